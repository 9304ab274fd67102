#include "util/NumText.h"

#include "util/ExactDecimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <system_error>

namespace sxfmif {

namespace {

constexpr std::uint64_t kPow10Int[] = {1,
                                       10,
                                       100,
                                       1000,
                                       10000,
                                       100000,
                                       1000000,
                                       10000000,
                                       100000000,
                                       1000000000,
                                       10000000000,
                                       100000000000,
                                       1000000000000,
                                       10000000000000,
                                       100000000000000,
                                       1000000000000000};

// "00" to "99": two digits at a time.
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// The decimal digits of v, exactly `width` of them (leading zeros), written
// backwards so that they end at end; returns where they start.
char* DigitsBefore(char* end, std::uint64_t v, int width) {
    while (width >= 2) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
        width -= 2;
    }
    if (width == 1) *--end = static_cast<char>('0' + v % 10);
    return end;
}

// The decimal digits of v (at least one), ending at end; returns where they start.
char* DigitsBefore(char* end, std::uint64_t v) {
    while (v >= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * v, 2);
    } else {
        *--end = static_cast<char>('0' + v);
    }
    return end;
}

} // namespace

// The common case without the general fixed-point formatter: value *
// 10^decimals rounded to a whole number, written digit pair by digit pair,
// with its decimal point. Taken only where that whole number is certainly
// the correctly rounded one, which is what the general formatter writes: the
// product (exact but for one rounding, since the power of ten is exact) well
// below 2^53 and far enough from any halfway point that its rounding error
// cannot cross one.
char* WriteFixedFast(char* out, double value, int decimals) {
    if (decimals == 2) return WriteFixedFastD<2>(out, value);
    if (decimals == 6) return WriteFixedFastD<6>(out, value);
    return detail::WriteFixedGeneral(out, value, decimals);
}

char* detail::WriteFixedGeneral(char* out, double value, int decimals) {
    if (decimals < 0 || decimals >= static_cast<int>(std::size(kPow10Int))) return nullptr;
    const double scaled = value * kExactPow10[decimals];
    const double magnitude = std::fabs(scaled);
    if (!(magnitude < 1e15)) return nullptr; // NaN too
    std::uint64_t whole = 0;
    if (!RoundedWhole(magnitude, whole)) return nullptr;
    // The length first, then the text right to left: the fraction's digits,
    // the point, the whole part (one digit at least), the sign of a nonzero
    // result.
    const std::uint64_t unit = kPow10Int[decimals];
    const std::uint64_t integral = whole / unit;
    const std::uint64_t fraction = whole % unit;
    int digits = 1;
    while (digits < 16 && integral >= kPow10Int[digits]) ++digits;
    const bool negative = scaled < 0 && whole != 0;
    char* const end = out + (negative ? 1 : 0) + digits + (decimals > 0 ? decimals + 1 : 0);
    char* p = end;
    if (decimals > 0) {
        p = DigitsBefore(p, fraction, decimals);
        *--p = '.';
    }
    DigitsBefore(p, integral);
    if (negative) *out = '-';
    return end;
}

void AppendFixed(std::string& out, double value, int decimals) {
    std::array<char, kFixedFastMax> fast;
    if (char* end = WriteFixedFast(fast.data(), value, decimals)) {
        out.append(fast.data(), end);
        return;
    }
    std::array<char, 400> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        out += "0";
        return;
    }
    std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    // "-0.00" reads oddly and is the same number as "0.00".
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string_view::npos) s.remove_prefix(1);
    out.append(s);
}

std::string FormatFixed(double value, int decimals) {
    std::string s;
    AppendFixed(s, value, decimals);
    return s;
}

std::string FormatGeneral(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
    if (value == 0) return "0";
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, 14);
    std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    bool negative = s.front() == '-';
    if (negative) s.remove_prefix(1);
    auto e = s.find('e');
    std::string digits;
    for (char c : s.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            auto intLen = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
            } else {
                out += digits.substr(0, intLen);
                out += '.';
                out += digits.substr(intLen);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

std::string FormatShortest(double value) {
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return std::string(buf.data(), res.ptr);
}

void AppendInt(std::string& out, std::int64_t value) {
    std::array<char, 24> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.append(buf.data(), res.ptr);
}

std::string FormatInt(std::int64_t value) {
    std::string s;
    AppendInt(s, value);
    return s;
}

std::string FormatScaled(std::int64_t mantissa, int scale) {
    bool negative = mantissa < 0;
    std::string digits = FormatInt(mantissa);
    if (negative) digits.erase(0, 1);
    if (mantissa == 0) return "0";
    if (scale >= 0) {
        if (scale > 30) return FormatGeneral(static_cast<double>(mantissa) * std::pow(10.0, scale));
        digits.append(static_cast<std::size_t>(scale), '0');
    } else {
        auto frac = static_cast<std::size_t>(-scale);
        if (frac > 30) return FormatGeneral(static_cast<double>(mantissa) * std::pow(10.0, scale));
        if (digits.size() <= frac) digits = std::string(frac - digits.size() + 1, '0') + digits;
        std::string whole = digits.substr(0, digits.size() - frac);
        std::string part = digits.substr(digits.size() - frac);
        while (!part.empty() && part.back() == '0') part.pop_back();
        digits = part.empty() ? whole : whole + "." + part;
    }
    return negative ? "-" + digits : digits;
}

std::optional<double> ParseDouble(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return std::nullopt;
    double v = 0;
    const char* const end = token.data() + token.size();
    if (ScanExactDecimal(token.data(), end, v) == end) return v;
    auto res = std::from_chars(token.data(), token.data() + token.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != token.data() + token.size()) return std::nullopt;
    return v;
}

bool IsNonFiniteText(std::string_view token) {
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) token.remove_prefix(1);
    if (token.empty()) return false;
    // Windows: "1.#" and letters or digits ("1.#QNAN", "1.#IND00", "1.#INF";
    // printed with few decimals, rounded ones such as "1.#R").
    if (token.size() > 3 && token.substr(0, 3) == "1.#") {
        for (char c : token.substr(3))
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
        return true;
    }
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::string word;
    for (char c : token.substr(0, std::min<std::size_t>(token.size(), 9))) word += lower(c);
    if (word == "nan" || word == "inf" || word == "infinity") return true;
    // "nan(ind)", "nan(snan)", "nan(0x7ff8)": a NaN with its kind.
    if (word.size() > 4 && word.substr(0, 4) == "nan(" && token.back() == ')') return true;
    // A decimal too large for a double (one too small is a number near zero).
    double v = 0;
    const auto res = std::from_chars(token.data(), token.data() + token.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range && res.ptr == token.data() + token.size()) {
        const std::size_t e = token.find_first_of("eE");
        return e == std::string_view::npos || e + 1 >= token.size() || token[e + 1] != '-';
    }
    return false;
}

std::optional<std::int64_t> ParseInt(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return std::nullopt;
    std::int64_t v = 0;
    auto res = std::from_chars(token.data(), token.data() + token.size(), v);
    if (res.ec != std::errc() || res.ptr != token.data() + token.size()) return std::nullopt;
    return v;
}

} // namespace sxfmif
