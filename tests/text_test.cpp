// Code pages and locale-free numbers.
#include "util/CodePage.h"
#include "util/NumText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace sxfmif;

TEST(CodePage, EightBitEncodingsReachCp1251) {
    // "Море" in each encoding.
    EXPECT_EQ(Cp866ToCp1251("\x8C\xAE\xE0\xA5"), "\xCC\xEE\xF0\xE5");
    EXPECT_EQ(Koi8rToCp1251("\xED\xCF\xD2\xC5"), "\xCC\xEE\xF0\xE5");
    // Ё/ё and a box-drawing character with no 1251 form.
    EXPECT_EQ(Cp866ToCp1251("\xF0\xF1\xB3"), "\xA8\xB8?");
    // Byte 0xB3 is a letter in KOI8-R and a box-drawing character in CP866, so a mix-up of the two
    // tables would show here.
    EXPECT_EQ(Koi8rToCp1251("\xB3\xA3\x80"), "\xA8\xB8?");
}

TEST(CodePage, Utf16AndUtf8) {
    // Little-endian units: 041C, 043E, 0041, 4E00, 0000, 0042. The last one, "B", follows the zero
    // and must not appear in the result.
    std::vector<std::uint8_t> utf16 = {0x1C, 0x04, 0x3E, 0x04, 0x41, 0x00, 0x00, 0x4E, 0x00, 0x00, 0x42, 0x00};
    EXPECT_EQ(Utf16LeToCp1251(utf16), "\xCC\xEE" "A?"); // CJK has no 1251 form; stops at the zero unit
    EXPECT_EQ(Utf8ToCp1251("Мо° €x"), "\xCC\xEE\xB0 \x88x");
    // A byte that cannot begin a UTF-8 sequence becomes one "?" and reading goes on with the next.
    // The literal is split because "a" would otherwise belong to the hexadecimal escape.
    EXPECT_EQ(Utf8ToCp1251("\xFF" "a"), "?a");
    EXPECT_EQ(Cp1251ToUtf8("\xCC\xEE\xB9"), "Мо№");
}

TEST(NumText, FormatsIndependentlyOfTheLocale) {
    // If the locale is not installed the call changes nothing and the checks still hold, but then
    // they say nothing about commas.
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // a comma locale, where installed
    struct Case {
        double v;
        const char* general;
    } cases[] = {{3.0, "3"},     {0.00001, "1E-5"}, {1e20, "1E20"},       {0.25, "0.25"}, {12.5, "12.5"},
                 {-1.5e-7, "-1.5E-7"}, {0.0001, "0.0001"}, {123456789012345.0, "123456789012345"}, {1e15, "1E15"}};
    // The cases pin where the exponent form begins: 0.0001 is plain and 0.00001 is not, 15 digits
    // before the point are plain and 1e15 is not. The exponent has neither a plus sign nor leading
    // zeros.
    for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.v), c.general);
    EXPECT_EQ(FormatFixed(6543210.5, 2), "6543210.50");
    // A negative value that rounds to zero loses its sign.
    EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
    // The second argument is a power of ten: -4 times 10^-1 is -0.4. Zeros left at the end of a
    // fraction go, so 1200 with -2 gives "12".
    EXPECT_EQ(FormatScaled(-4, -1), "-0.4");
    EXPECT_EQ(FormatScaled(5, -3), "0.005");
    EXPECT_EQ(FormatScaled(1200, -2), "12");
    EXPECT_EQ(FormatScaled(7, 2), "700");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

TEST(NumText, ParsesOnlyWholeTokens) {
    EXPECT_EQ(ParseDouble("37.5"), 37.5);
    EXPECT_EQ(ParseDouble("+1e3"), 1000.0);
    EXPECT_EQ(ParseDouble("-.5"), -0.5);
    // A number followed by anything else is refused as a whole, not read up to the first odd
    // character.
    for (const char* bad : {"", "20 30", "1,5", "abc", "1.5x", "+"}) EXPECT_FALSE(ParseDouble(bad)) << bad;
    EXPECT_EQ(ParseInt("-42"), -42);
    EXPECT_FALSE(ParseInt("4.2"));
}

// Fixed-point text takes a shortcut for ordinary coordinates; it must write
// exactly what the general formatter does, halfway cases included.
TEST(NumText, FixedTextMatchesTheGeneralFormatter) {
    auto reference = [](double v, int decimals) {
        // 1e300 with 15 decimals takes 301 digits, a point and 15 more, 317 characters in all.
        char buf[400];
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        std::string s(buf, res.ptr);
        // Drops the minus of a text made of zeros alone, such as "-0.00", as FormatFixed does.
        if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
        return s;
    };
    std::vector<double> values = {0.0, -0.0, 0.125, 0.375, -0.125, 2.5, 0.005, 1.005, 4850000.125, 7500000.994999,
                                  -0.004, -0.005, 1e-7, 999999.995, 0.1, 123.456, 1e14, 9.99e14, 1e15, 1e300, -1e-300,
                                  // carries through every digit, and the edges of the shortcut's range
                                  0.995, 9.996, -9.996, 99.9951, 0.9999996, -0.9999996, 999999999999.996,
                                  9999999999999.99, 99999999999999.9, 1e13 - 0.001, -1e15 + 1, 0.5, -0.5, 1.5,
                                  std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    // A fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> plane(-1e7, 1e7), degrees(-180, 180);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(plane(rng));
        values.push_back(degrees(rng));
        // For example 12.345 becomes 12.3455, where the stored double decides which way the third
        // decimal rounds.
        values.push_back(std::round(plane(rng) * 1000) / 1000 + 0.0005); // near halfway at 3 decimals
    }
    for (double v : values)
        for (int decimals : {0, 1, 2, 3, 6, 9, 15}) ASSERT_EQ(FormatFixed(v, decimals), reference(v, decimals)) << v;
}

// Plain decimals take a shortcut past the general parser; it must give the
// very same double, and leave every other text to the general parser.
TEST(NumText, PlainDecimalsReadAsTheGeneralParserReadsThem) {
    auto reference = [](std::string_view t) -> std::optional<double> {
        // std::from_chars does not take a leading plus, which ParseDouble accepts.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        double v = 0;
        auto res = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
        return v;
    };
    // Fifteen nines are below 2^53 and exact in a double; sixteen are above it and need correct
    // rounding.
    std::vector<std::string> tokens = {"0", "-0", "+0", "12", "-7492820.08", ".5", "5.", "-.5", "000123.4500",
                                       "999999999999999", "9999999999999999", "0.999999999999999", "12345678901234567890123",
                                       "1.5e3", "1..2", "-", ".", "-.", "1-2", "0.1", "0.3", "4849263.135", "--1", "1.2.3"};
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int> digits(1, 17), digit(0, 9), place(0, 17);
    for (int i = 0; i < 20000; ++i) {
        std::string t = i % 2 ? "-" : "";
        // When the place is not below the number of digits the token gets no point; place 0 gives
        // one that starts with the point.
        const int n = digits(rng), point = place(rng);
        for (int k = 0; k < n; ++k) {
            if (k == point) t += '.';
            t += static_cast<char>('0' + digit(rng));
        }
        tokens.push_back(t);
    }
    for (const auto& t : tokens) {
        const auto got = ParseDouble(t), want = reference(t);
        ASSERT_EQ(got.has_value(), want.has_value()) << t;
        if (got) {
            // -0.0 == 0.0 is true, so the sign of "-0" has to be compared by itself.
            ASSERT_EQ(std::signbit(*got), std::signbit(*want)) << t;
            ASSERT_EQ(*got, *want) << t;
        }
    }
}
