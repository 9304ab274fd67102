#pragma once
// Small byte-text helpers shared by the readers and writers: trimming, ASCII
// case and the UTF-8 byte order mark.
#include <string>
#include <string_view>

namespace sxfmif {

// The text without the bytes up to 32 (spaces and every control byte) at
// either end.
constexpr std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

// The text without spaces, tabs and line ends at either end; other control
// bytes stay.
constexpr std::string_view TrimSpaces(std::string_view s) {
    constexpr auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The text with ASCII a-z made A-Z; every other byte as it is.
inline std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Takes a UTF-8 byte order mark off the front of s; true when there was one.
constexpr bool StripUtf8Bom(std::string_view& s) {
    if (!s.starts_with(kUtf8Bom)) return false;
    s.remove_prefix(kUtf8Bom.size());
    return true;
}

} // namespace sxfmif
