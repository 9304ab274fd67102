#pragma once
// The system's 8-bit text is code page 1251 (Windows Cyrillic). These
// routines convert other encodings into it and out of it (characters with no
// 1251 form become '?'), and handle the texts that 1251 cannot hold.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sxfmif {

std::string Cp866ToCp1251(std::string_view text);
std::string Koi8rToCp1251(std::string_view text);
// UTF-16LE code units (bytes in pairs); stops at the first zero code unit.
std::string Utf16LeToCp1251(std::span<const std::uint8_t> bytes);
std::string Utf8ToCp1251(std::string_view text);
std::string Cp1251ToUtf8(std::string_view text);

// The text with the ASCII letters A to Z in lower case; other bytes as they are.
std::string AsciiLower(std::string text);
// The Unicode code point of one 1251 byte (0xFFFD for the one unassigned byte).
char32_t Cp1251ToUnicode(unsigned char c);
// The 1251 byte of a code point, or '?' when it has none.
char UnicodeToCp1251(char32_t cp);
// True when code page 1251 has a byte for the code point.
bool FitsCp1251(char32_t cp);

// ---- this system's texts ----
// A text is held in code page 1251 when 1251 has a byte for each of its
// characters. A text with a character that 1251 lacks is held in UTF-8, and
// whatever holds it says so: a flag beside it (named ...Utf8), or for a
// semantic its kind (127 and 128).

// The text as UTF-8.
std::string TextToUtf8(std::string_view Text, bool Utf8);
// A UTF-8 text in this system's form: code page 1251 when every character
// fits (Utf8 set false), else the UTF-8 itself (Utf8 set true).
std::string TextFromUtf8(std::string_view Utf8Text, bool& Utf8);
// The characters of a text, in either form.
std::size_t TextLength(std::string_view Text, bool Utf8);
// The bytes of a text as UTF-8.
std::size_t Utf8Length(std::string_view Text, bool Utf8);
// The longest start of a UTF-8 text of at most MaxBytes bytes that does not
// end inside a character.
std::string_view Utf8Prefix(std::string_view Utf8Text, std::size_t MaxBytes);

// ---- UTF-8 and UTF-16 ----
// The length of the UTF-8 sequence a byte beyond ASCII starts (2 to 4); 0
// when no well-formed sequence starts with it.
constexpr std::size_t Utf8SequenceLength(unsigned char lead) {
    return lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// The code point that starts at Text[At], At moved past it; a malformed
// sequence gives U+FFFD and moves one byte.
char32_t NextUtf8(std::string_view Text, std::size_t& At);
void AppendUtf8(std::string& Out, char32_t Cp);
// UTF-16LE code units (bytes in pairs) as UTF-8; stops at the first zero code
// unit. A lone surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::span<const std::uint8_t> Bytes);
// The text's UTF-16LE code units appended, two bytes each.
void AppendUtf16Le(std::string& Out, std::string_view Text, bool Utf8);
// The UTF-16 code units of a text in either form.
std::size_t Utf16Units(std::string_view Text, bool Utf8);

} // namespace sxfmif
