#pragma once
// Numbers as text, independent of the locale: std::to_chars and
// std::from_chars only. A parse succeeds only when it consumed the whole token.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace sxfmif {

// Plain decimal notation with exactly `decimals` digits after the point.
void AppendFixed(std::string& out, double value, int decimals);
// The longest text WriteFixedFast writes.
inline constexpr std::size_t kFixedFastMax = 32;
// AppendFixed's text written at out (room for kFixedFastMax characters) for
// the values that take no general formatter: decimals in 0..15, magnitudes
// below 1e15 / 10^decimals, not within rounding error of a halfway point.
// Returns the end of the text, or nullptr (nothing written) for the rest.
char* WriteFixedFast(char* out, double value, int decimals);
// The same for metres (2 decimals) and degrees (6), inline: whole parts
// below 10^8 are written four digits at a time from a table; larger ones
// take the general way.
template <int Decimals>
char* WriteFixedFastD(char* out, double value);
std::string FormatFixed(double value, int decimals);
// 15 significant digits, trailing zeros dropped; plain notation for
// magnitudes in [1e-4, 1e15), otherwise "1.5E-7" style.
std::string FormatGeneral(double value);
// The shortest text that reads back as the same double.
std::string FormatShortest(double value);
void AppendInt(std::string& out, std::int64_t value);
std::string FormatInt(std::int64_t value);
// An integer mantissa scaled by 10^scale, written exactly ("-4", -1 -> "-0.4").
std::string FormatScaled(std::int64_t mantissa, int scale);

// A decimal number with optional sign, '.' and exponent; the whole token.
std::optional<double> ParseDouble(std::string_view token);
std::optional<std::int64_t> ParseInt(std::string_view token);
// A token that stands for a value that is no finite number, as C runtimes
// write them: "nan", "inf", "infinity" (any letter case, signed, "nan(...)"),
// the Windows forms "1.#QNAN", "-1.#IND", "1.#INF" (also with digits after
// them, "1.#QNAN0"), and decimals beyond the range of a double ("1e400").
bool IsNonFiniteText(std::string_view token);

namespace detail {

// WriteFixedFast without the inline ways for metres and degrees.
char* WriteFixedGeneral(char* out, double value, int decimals);

// The magnitude (a scaled value's, below 2^52) rounded half up into whole,
// which is std::round's result on it; false when it lies within rounding
// error of a halfway point, where the scaled value may round the other way
// than the exact one.
inline bool RoundedWhole(double magnitude, std::uint64_t& whole) {
    // Below 2^52 adding one half is exact.
    whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(magnitude + 0.5));
    const double miss = std::fabs(std::fabs(magnitude - static_cast<double>(whole)) - 0.5);
    return miss > magnitude * 1e-15 + 1e-15;
}

// "0000" to "9999", the characters of each in the order of its bytes.
constexpr std::array<std::uint32_t, 10000> MakeFourDigits() {
    std::array<std::uint32_t, 10000> t{};
    for (std::uint32_t v = 0; v < 10000; ++v) {
        const char c[4] = {static_cast<char>('0' + v / 1000), static_cast<char>('0' + v / 100 % 10),
                           static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
        t[v] = std::uint32_t{static_cast<unsigned char>(c[0])} | std::uint32_t{static_cast<unsigned char>(c[1])} << 8 |
               std::uint32_t{static_cast<unsigned char>(c[2])} << 16 | std::uint32_t{static_cast<unsigned char>(c[3])} << 24;
    }
    return t;
}
// Little-endian: the first character in the lowest byte.
inline constexpr std::array<std::uint32_t, 10000> kFourDigits = MakeFourDigits();

// The digits of v < 10^8 without leading zeros (one at least); returns their end.
inline char* WriteUpTo8Digits(char* p, std::uint32_t v) {
    const std::uint32_t high = v / 10000, low = v % 10000;
    const std::uint32_t lead = high ? high : low;
    const int n = 1 + (lead >= 10) + (lead >= 100) + (lead >= 1000);
    // The table's last n characters, written as four bytes.
    const std::uint32_t first = kFourDigits[lead] >> (8 * (4 - n));
    std::memcpy(p, &first, 4);
    p += n;
    if (high) {
        std::memcpy(p, &kFourDigits[low], 4);
        p += 4;
    }
    return p;
}

} // namespace detail

template <int Decimals>
inline char* WriteFixedFastD(char* out, double value) {
    static_assert(Decimals == 2 || Decimals == 6);
    // The table holds its characters in the order of the bytes of a little-endian number.
    if constexpr (std::endian::native != std::endian::little) return detail::WriteFixedGeneral(out, value, Decimals);
    constexpr double scale = Decimals == 2 ? 1e2 : 1e6;
    constexpr std::uint64_t unit = Decimals == 2 ? 100 : 1000000;
    const double scaled = value * scale;
    const double magnitude = std::fabs(scaled);
    // Whole parts of eight digits at most (NaN goes the general way too).
    if (!(magnitude < 99999999.0 * scale)) return detail::WriteFixedGeneral(out, value, Decimals);
    std::uint64_t whole = 0;
    if (!detail::RoundedWhole(magnitude, whole)) return nullptr;
    char* p = out;
    *p = '-';
    p += (scaled < 0 && whole != 0) ? 1 : 0;
    p = detail::WriteUpTo8Digits(p, static_cast<std::uint32_t>(whole / unit));
    *p = '.';
    const auto fraction = static_cast<std::uint32_t>(whole % unit);
    if constexpr (Decimals == 2) {
        const std::uint32_t digits = detail::kFourDigits[fraction] >> 16;
        std::memcpy(p + 1, &digits, 2);
        return p + 3;
    } else {
        const std::uint32_t first = detail::kFourDigits[fraction / 10000] >> 16;
        std::memcpy(p + 1, &first, 2);
        std::memcpy(p + 3, &detail::kFourDigits[fraction % 10000], 4);
        return p + 7;
    }
}

} // namespace sxfmif
