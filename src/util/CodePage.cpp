/*
 * Converts text between code page 1251, code page 866, KOI8-R, UTF-8 and UTF-16LE, with Unicode
 * code points as the meeting point. Single bytes become code points through tables and fixed
 * offsets, and Cp1251ByteOf is the one way back to a 1251 byte, so '?' substitution and the fit
 * test agree. NextUtf8 and AppendUtf8 decode and encode one character each, and the routines
 * taking a utf8 flag build on them to treat both text forms alike. Nothing is kept between calls.
 * Malformed input throws no error: it turns into U+FFFD or '?', and reading goes on.
 */
#include "util/CodePage.h"

#include <array>
#include <optional>

namespace sxfmif {
namespace {

// Code points of 1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Code page 866 bytes 0xF0..0xFF.
constexpr std::array<char16_t, 16> kCp866Tail = {
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// KOI8-R letters 0xC0..0xFF.
constexpr std::array<char16_t, 64> kKoi8Letters = {
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};

char32_t Koi8rToUnicode(unsigned char c) {
    if (c < 0x80) return c;
    if (c >= 0xC0) return kKoi8Letters[c - 0xC0];
    switch (c) {
    case 0x9A: return 0x00A0;
    case 0x9C: return 0x00B0;
    case 0x9D: return 0x00B2;
    case 0x9E: return 0x00B7;
    case 0x9F: return 0x00F7;
    case 0xA3: return 0x0451;
    case 0xB3: return 0x0401;
    case 0xBF: return 0x00A9;
    default: return 0xFFFD; // box drawing and the like: no 1251 form
    }
}

char32_t Cp866ToUnicode(unsigned char c) {
    if (c < 0x80) return c;
    // The Cyrillic letters lie in two runs around the box drawing: 0x80..0xAF give U+0410..U+043F,
    // and 0xE0..0xEF continue with U+0440..U+044F.
    if (c < 0xB0) return static_cast<char32_t>(0x0410 + (c - 0x80));
    if (c < 0xE0) return 0xFFFD; // box drawing
    if (c < 0xF0) return static_cast<char32_t>(0x0440 + (c - 0xE0));
    return kCp866Tail[c - 0xF0];
}

// Gives exactly one output byte per input byte, going through Unicode: 866 byte 0x80 becomes
// U+0410 and then 1251 byte 0xC0. A character without a 1251 byte comes out as '?'.
template <class F>
std::string Map(std::string_view text, F toUnicode) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) out.push_back(UnicodeToCp1251(toUnicode(static_cast<unsigned char>(ch))));
    return out;
}

} // namespace

char32_t Cp1251ToUnicode(unsigned char c) {
    if (c < 0x80) return c;
    if (c >= 0xC0) return static_cast<char32_t>(0x0410 + (c - 0xC0));
    return kCp1251High[c - 0x80];
}

namespace {

// The 1251 byte of a code point, or nothing.
std::optional<char> Cp1251ByteOf(char32_t cp) {
    if (cp < 0x80) return static_cast<char>(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<char>(0xC0 + (cp - 0x0410));
    // The table marks its unassigned byte 0x98 with U+FFFD. Without this test the search below
    // would find that slot and report the replacement character as fitting 1251.
    if (cp == 0xFFFD) return std::nullopt;
    // The position in the table gives the byte: U+0451 is at index 56, so its byte is 0x80 + 56 =
    // 0xB8.
    for (std::size_t i = 0; i < kCp1251High.size(); ++i)
        if (kCp1251High[i] == cp) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

} // namespace

char UnicodeToCp1251(char32_t cp) { return Cp1251ByteOf(cp).value_or('?'); }

bool FitsCp1251(char32_t cp) { return Cp1251ByteOf(cp).has_value(); }

void AppendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values past U+10FFFF have no UTF-8 form, so U+FFFD is written in their place
    // and the output stays well formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // The lead byte takes the bits above the low six, and the next byte takes those six:
        // U+0410 gives 0xD0 0x90.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The caller must pass a position inside the text, since the first byte is read unchecked. Each
// path moves the position by at least one byte, which is what ends the callers' loops.
char32_t NextUtf8(std::string_view text, std::size_t& at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
        ++at;
        return c;
    }
    const std::size_t len = Utf8SequenceLength(c);
    if (len == 0 || at + len > text.size()) {
        ++at;
        return 0xFFFD;
    }
    char32_t cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(text[at + k]);
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again as
            // a possible start of its own.
            ++at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are no characters.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The bytes 0xE0 0x80 0x80 decode to 0, below the least value 0x800 for three bytes, and are
    // refused. The two bytes after the lead then give a U+FFFD each.
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++at;
        return 0xFFFD;
    }
    at += len;
    return cp;
}

std::string TextToUtf8(std::string_view text, bool utf8) { return utf8 ? std::string(text) : Cp1251ToUtf8(text); }

// The flag is set on both outcomes, whatever it held before; an empty text counts as 1251. One
// character that does not fit discards the partial 1251 result, because a text is held wholly in
// one form.
std::string TextFromUtf8(std::string_view utf8Text, bool& utf8) {
    std::string out;
    out.reserve(utf8Text.size());
    for (std::size_t i = 0; i < utf8Text.size();) {
        // A malformed sequence (U+FFFD) has no 1251 form either: the text stays as it is.
        const auto b = Cp1251ByteOf(NextUtf8(utf8Text, i));
        if (!b) {
            utf8 = true;
            return std::string(utf8Text);
        }
        out.push_back(*b);
    }
    utf8 = false;
    return out;
}

std::size_t TextLength(std::string_view text, bool utf8) {
    if (!utf8) return text.size();
    std::size_t n = 0;
    // A malformed byte counts as one character, as NextUtf8 moves one byte for it.
    for (std::size_t i = 0; i < text.size(); ++n) NextUtf8(text, i);
    return n;
}

std::size_t Utf8Length(std::string_view text, bool utf8) {
    if (utf8) return text.size();
    std::size_t n = text.size();
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) continue;
        // Each byte is already counted once, so only the extra bytes are added. Byte 0xB9 is
        // U+2116, three bytes in UTF-8, and adds 2; a Cyrillic letter takes two bytes and adds 1.
        n += Cp1251ToUnicode(c) < 0x800 ? 1u : 2u;
    }
    return n;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // The byte at this index is the first one cut off; it exists because the text is longer than
    // the limit. While it is a continuation byte the cut falls inside a character and moves back:
    // 0xD0 0x90 0xD0 0x91 with a limit of 3 keeps 2 bytes.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    // An odd last byte is ignored, since a unit needs two.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t unit = static_cast<char32_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = static_cast<char32_t>(bytes[i + 2] | (bytes[i + 3] << 8));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
                // U+1F600. The low half is consumed only when it matches, so any other unit is
                // read on its own next.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, unit); // a lone surrogate becomes U+FFFD
    }
    return out;
}

namespace {

template <class F>
void ForEachChar(std::string_view text, bool utf8, F f) {
    if (!utf8) {
        for (char ch : text) f(Cp1251ToUnicode(static_cast<unsigned char>(ch)));
        return;
    }
    for (std::size_t i = 0; i < text.size();) f(NextUtf8(text, i));
}

} // namespace

// Adds no terminating zero unit. The number of bytes appended is twice what Utf16Units returns for
// the same text and flag.
void AppendUtf16Le(std::string& out, std::string_view text, bool utf8) {
    const auto unit = [&out](char32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    ForEachChar(text, utf8, [&](char32_t cp) {
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten
            // bits 0x200 give 0xDE00.
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    });
}

std::size_t Utf16Units(std::string_view text, bool utf8) {
    std::size_t n = 0;
    ForEachChar(text, utf8, [&n](char32_t cp) { n += cp >= 0x10000 ? 2 : 1; });
    return n;
}

std::string Cp866ToCp1251(std::string_view text) { return Map(text, Cp866ToUnicode); }
std::string Koi8rToCp1251(std::string_view text) { return Map(text, Koi8rToUnicode); }

std::string Utf16LeToCp1251(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t unit = static_cast<char32_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A surrogate pair: no 1251 form; consume the low half too.
            if (i + 3 < bytes.size()) {
                char32_t low = static_cast<char32_t>(bytes[i + 2] | (bytes[i + 3] << 8));
                // Skipping the low half makes a pair one '?' instead of two.
                if (low >= 0xDC00 && low <= 0xDFFF) i += 2;
            }
            out.push_back('?');
            continue;
        }
        out.push_back(UnicodeToCp1251(unit));
    }
    return out;
}

std::string Utf8ToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        std::size_t len = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (len == 0 || i + len > text.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        char32_t cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!ok) {
            out.push_back('?');
            // Stepping a single byte keeps what follows a broken sequence: 0xD0 0x41 gives '?' and
            // then 'A'.
            ++i;
            continue;
        }
        out.push_back(UnicodeToCp1251(cp));
        i += len;
    }
    return out;
}

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    // The unassigned byte 0x98 becomes U+FFFD, so it does not survive a round trip: converting
    // back gives '?'.
    for (char ch : text) AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

// Does not depend on the locale and leaves bytes from 0x80 up alone, so it works on 1251 and UTF-8
// texts alike; Cyrillic letters keep their case.
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace sxfmif
