#pragma once
// The system's 8-bit text is code page 1251 (Windows Cyrillic). These
// routines convert other encodings into it and out of it. Characters with no
// 1251 form become '?'.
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

} // namespace sxfmif
