#pragma once
// The character sets a MIF header names (Charset "WindowsLatin1"): what each
// byte of such a text is, for reading a pair's texts into this system's texts
// (code page 1251, or UTF-8 where 1251 lacks a character), and writing texts
// in a charset chosen to hold them.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sxfmif {

// The characters of the bytes 0x80..0xFF of an 8-bit code page (U+FFFD where
// a byte has none); the bytes below are ASCII.
using TCodePageHigh = std::array<char16_t, 128>;

struct TCharset {
    enum class TForm : std::uint8_t {
        Bytes,   // one byte per character, by its table
        Utf8,    // UTF-8
        Neutral, // no encoding named: bytes as they are
    };
    const char* Name; // as a MIF header writes it
    TForm Form;
    const TCodePageHigh* High; // Bytes only
};

// Every charset this system reads, WindowsCyrillic first.
std::span<const TCharset> KnownCharsets();
// The charset of a MIF Charset name, letter case aside; nullptr when the name
// is none of them.
const TCharset* FindCharset(std::string_view Name);
const TCharset& Cp1251Charset();
const TCharset& Utf8Charset();

// The character of a byte of an 8-bit charset.
inline char32_t CharsetChar(const TCharset& Cs, unsigned char Byte) {
    return Byte < 0x80 ? char32_t{Byte} : char32_t{(*Cs.High)[Byte - 0x80]};
}
// The byte of a character in an 8-bit charset, or nothing (UTF-8 holds every
// character; Neutral none beyond ASCII).
std::optional<unsigned char> CharsetByte(const TCharset& Cs, char32_t Cp);
bool CharsetHolds(const TCharset& Cs, char32_t Cp);

// Text of an 8-bit charset in this system's form (see CodePage.h): code page
// 1251 when every character fits, else UTF-8 (Utf8 set true).
std::string TextFromCharset(const TCharset& Cs, std::string_view Raw, bool& Utf8);

// The characters beyond ASCII that a set of texts uses, for choosing a
// charset that holds them all.
class TTextCensus {
public:
    void Add(std::string_view Text, bool Utf8);
    // True when some text has a character that code page 1251 lacks.
    bool Beyond1251() const { return !beyond1251_.empty(); }
    // The first such character met.
    char32_t FirstBeyond1251() const { return first_; }
    // Every character beyond ASCII met.
    std::vector<char32_t> Characters() const;

private:
    std::bitset<128> cp1251High_;    // of texts held in 1251
    std::set<char32_t> utf8Chars_;   // of texts held in UTF-8
    std::set<char32_t> beyond1251_;
    char32_t first_ = 0;
};

// The charset for texts of this census: WindowsCyrillic when 1251 holds them
// all (what this system always wrote), else the first 8-bit charset (Windows
// code pages, then ISO 8859) that holds every character, else UTF-8.
const TCharset& ChooseCharset(const TTextCensus& Census);

// Writes this system's texts in one charset. A character the charset has no
// byte for becomes '?' and is counted.
class TCharsetWriter {
public:
    explicit TCharsetWriter(const TCharset& Cs);
    const TCharset& Charset() const { return *cs_; }
    // The text in the charset: the text itself when nothing changes (a 1251
    // text written as WindowsCyrillic), else a view of a buffer of the
    // writer's that the next call reuses.
    std::string_view Convert(std::string_view Text, bool Utf8) {
        return !Utf8 && identity1251_ ? Text : Converted(Text, Utf8);
    }
    // Characters written as '?', and the first of them.
    std::int64_t Unwritable = 0;
    char32_t FirstUnwritable = 0;

private:
    std::string_view Converted(std::string_view Text, bool Utf8);
    void Put(char32_t Cp);
    const TCharset* cs_;
    bool identity1251_;
    std::vector<std::pair<char32_t, unsigned char>> bytes_; // character -> byte, sorted
    std::string buf_;
};

// "U+00E5" and the character itself in UTF-8, for messages.
std::string DescribeChar(char32_t Cp);

} // namespace sxfmif
