#include "mif/detail/TextPlace.h"

#include "util/CodePage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sxfmif::detail {

namespace {

struct TTurn {
    double C, S;
};

// Cosine and sine of an angle in degrees; exact at the quarter turns, so that
// a text at 90 degrees has a box exactly as wide as it is high.
TTurn Turn(double degrees) {
    const double a = NormalAngle(degrees);
    if (a == 0) return {1, 0};
    if (a == 90) return {0, 1};
    if (a == 180) return {-1, 0};
    if (a == 270) return {0, -1};
    const double r = a * std::numbers::pi / 180.0;
    return {std::cos(r), std::sin(r)};
}

// |cos 2a| below which the box of a text turned by a cannot tell its width
// from its height.
constexpr double kDiagonalLimit = 0.05;

} // namespace

bool NearDiagonal(double Angle) {
    const TTurn t = Turn(Angle);
    return std::fabs(t.C * t.C - t.S * t.S) < kDiagonalLimit;
}

double NormalAngle(double Degrees) {
    if (!std::isfinite(Degrees)) return 0;
    double a = std::fmod(Degrees, 360.0);
    if (a < 0) a += 360.0;
    if (a >= 360.0) a = 0;
    return a;
}

TTextBox TextBoxOf(const TTextPlace& Place) {
    const TTurn t = Turn(Place.Angle);
    // The corners are the start plus {0, W} along the baseline plus {0, H}
    // across it; per axis the extremes add up independently.
    const double wE = Place.Width * t.C, wN = Place.Width * t.S;
    const double hE = -Place.Height * t.S, hN = Place.Height * t.C;
    return {Place.E + std::min(0.0, wE) + std::min(0.0, hE), Place.N + std::min(0.0, wN) + std::min(0.0, hN),
            Place.E + std::max(0.0, wE) + std::max(0.0, hE), Place.N + std::max(0.0, wN) + std::max(0.0, hN)};
}

double TextHeightOf(const TTextBox& Box, double Angle, double WidthPerHeight) {
    const TTurn t = Turn(Angle);
    // A text turned by quarter turns shows its height as is.
    if (t.S == 0) return Box.MaxN - Box.MinN;
    if (t.C == 0) return Box.MaxE - Box.MinE;
    const double c = std::fabs(t.C), s = std::fabs(t.S);
    const double boxW = Box.MaxE - Box.MinE, boxH = Box.MaxN - Box.MinN;
    // Box width + box height = (W + H)(|cos| + |sin|), W = ratio * H.
    const double ratio = std::max(WidthPerHeight, 0.0);
    const double estimate = std::max((boxW + boxH) / ((ratio + 1.0) * (c + s)), 0.0);
    // A box that the estimate does not reproduce was made with a height of
    // its own (a classifier's): box width = W|cos| + H|sin| and box height =
    // W|sin| + H|cos| give it, unless the turn is too near 45 degrees to
    // tell width from height.
    const double w = ratio * estimate;
    const double slack = 1e-4 * (boxW + boxH);
    if (std::fabs(w * c + estimate * s - boxW) <= slack && std::fabs(w * s + estimate * c - boxH) <= slack) return estimate;
    if (NearDiagonal(Angle)) return estimate;
    const double det = c * c - s * s;
    const double height = (boxH * c - boxW * s) / det;
    const double width = (boxW * c - boxH * s) / det;
    if (!(height > 0) || width < -slack) return estimate;
    return height;
}

TTextPlace TextPlaceOf(const TTextBox& Box, double Angle, double Height) {
    const TTurn t = Turn(Angle);
    const double turn = std::fabs(t.C) + std::fabs(t.S);
    const double sum = (Box.MaxE - Box.MinE) + (Box.MaxN - Box.MinN);
    TTextPlace p;
    p.Angle = NormalAngle(Angle);
    p.Height = std::max(Height, 0.0);
    p.Width = std::max(sum / turn - p.Height, 0.0);
    const double wE = p.Width * t.C, wN = p.Width * t.S;
    const double hE = -p.Height * t.S, hN = p.Height * t.C;
    // The start lies on one edge of the box per axis, or as near to one as
    // the turn allows; measured from that edge it depends least on the
    // width and height, so that a text that is not turned starts exactly at
    // the lower-left corner, whatever its size.
    auto start = [](double lo, double hi, double w, double h) {
        const double offLo = std::min(0.0, w) + std::min(0.0, h);
        const double offHi = std::max(0.0, w) + std::max(0.0, h);
        return -offLo <= offHi ? lo - offLo : hi - offHi;
    };
    p.E = start(Box.MinE, Box.MaxE, wE, hE);
    p.N = start(Box.MinN, Box.MaxN, wN, hN);
    return p;
}

std::size_t TextChars(std::string_view Text, bool Utf8) {
    // A UTF-8 character is its first byte (the bytes after it are 0x80..0xBF).
    return static_cast<std::size_t>(std::count_if(Text.begin(), Text.end(), [Utf8](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 32 && !(Utf8 && (b & 0xC0) == 0x80);
    }));
}

std::string LabelLine(const TSxfObjectMetric& Metric, bool& Utf8) {
    Utf8 = std::any_of(Metric.begin(), Metric.end(), [](const TSxfMetric& m) { return m.TextUtf8; });
    std::string line;
    for (const auto& m : Metric) {
        // A piece in 1251 joins a UTF-8 line as UTF-8.
        const std::string text = Utf8 && !m.TextUtf8 ? TextToUtf8(m.Text, false) : m.Text;
        std::string piece;
        for (char c : text) piece += (c == '\n' || c == '\r') ? ' ' : c;
        const auto b = piece.find_first_not_of(' ');
        if (b == std::string::npos) continue;
        const auto e = piece.find_last_not_of(' ');
        if (!line.empty()) line += ' ';
        line.append(piece, b, e - b + 1);
    }
    return line;
}

std::optional<TTextPlace> PlaceLabel(const TLabelInput& In, double MinHeight, double DefaultHeight,
                                     std::optional<double> Height) {
    if (!In.HasStart || !std::isfinite(In.E1) || !std::isfinite(In.N1)) return std::nullopt;
    TTextPlace p;
    p.E = In.E1;
    p.N = In.N1;
    double baseline = 0;
    if (In.HasEnd && std::isfinite(In.E2) && std::isfinite(In.N2)) {
        const double dE = In.E2 - In.E1, dN = In.N2 - In.N1;
        baseline = std::hypot(dE, dN);
        if (baseline > 0) p.Angle = NormalAngle(std::atan2(dN, dE) * 180.0 / std::numbers::pi);
    }
    const double lineChars = static_cast<double>(std::max<std::size_t>(In.LineChars, 1));
    const double firstChars = static_cast<double>(std::max<std::size_t>(In.FirstChars > 0 ? In.FirstChars : In.LineChars, 1));
    const double floor = std::isfinite(MinHeight) ? std::max(MinHeight, 0.0) : 0.0;
    if (Height && std::isfinite(*Height) && *Height > 0) {
        p.Height = std::max(*Height, floor);
        // Near the diagonal a box cannot tell width from height: the width
        // then follows the characters, as a reader of the box assumes.
        p.Width = baseline > 0 && !In.SeveralPieces && !NearDiagonal(p.Angle) ? baseline
                                                                              : kCharWidthPerHeight * p.Height * lineChars;
    } else {
        const double estimate = baseline > 0 ? baseline / firstChars / kCharWidthPerHeight : DefaultHeight;
        p.Height = std::max(std::isfinite(estimate) ? estimate : 0.0, floor);
        // As long as the characters of the line: the baseline itself for a
        // label of one piece whose height was not raised to the floor.
        p.Width = kCharWidthPerHeight * p.Height * lineChars;
    }
    return p;
}

} // namespace sxfmif::detail
