#include "util/NumText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace sxfmif {

void AppendFixed(std::string& out, double value, int decimals) {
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
    auto res = std::from_chars(token.data(), token.data() + token.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != token.data() + token.size()) return std::nullopt;
    return v;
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
