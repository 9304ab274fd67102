#pragma once
// Numbers as text, independent of the locale: std::to_chars and
// std::from_chars only. A parse succeeds only when it consumed the whole token.
#include <cstddef>
#include <cstdint>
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

} // namespace sxfmif
