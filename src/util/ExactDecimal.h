#pragma once
// Plain decimal numbers read without the general parser, where its result is
// certain: the digits form a whole number below 2^53 (exact as a double) and
// the point divides it by a power of ten that is exact as a double too, one
// correctly rounded operation on exact operands. The result is then the
// correctly rounded value of the text, which is what std::from_chars gives.
#include <cstdint>

namespace sxfmif {

inline constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// Reads "-7492820.08", "12", ".5", "5." (an optional minus, digits, an
// optional point and digits, at least one digit, no exponent) at p, where the
// text ends at end. Returns where the number stops (end, or the first
// character that is no part of it), or nullptr when the text there is no
// such number or its value is not certain this way (more than 19 digits, a
// whole number of 2^53 or more).
inline const char* ScanExactDecimal(const char* p, const char* end, double& out) {
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    // Past 19 digits the number wraps around; such a text is refused below.
    // (Plain loops on a local pointer: the pointer stays in a register.)
    std::uint64_t mantissa = 0;
    const char* const whole = p;
    while (p != end && static_cast<unsigned>(*p - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    auto digits = p - whole;
    decltype(digits) fraction = 0;
    if (p != end && *p == '.') {
        const char* const part = ++p;
        while (p != end && static_cast<unsigned>(*p - '0') < 10) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        fraction = p - part;
        digits += fraction;
    }
    if (digits == 0 || digits > 19 || mantissa >= (std::uint64_t{1} << 53)) return nullptr;
    double v = static_cast<double>(mantissa);
    if (fraction > 0) v /= kExactPow10[fraction];
    out = negative ? -v : v;
    return p;
}

} // namespace sxfmif
