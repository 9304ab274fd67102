#include "convert/Styles.h"

#include "records/SxfCodes.h"
#include "util/NumText.h"

#include <algorithm>
#include <cmath>

namespace sxfmif {

namespace {

// MapInfo pen patterns, brush patterns and symbol shapes used here.
constexpr int kPenSolid = 2;
constexpr int kPenDashed = 5;
constexpr int kBrushNone = 1;
constexpr int kBrushSolid = 2;
// Hatches: horizontal, vertical, rising (/) and falling (\) diagonals, and
// the two crossings.
constexpr int kBrushHorizontal = 3;
constexpr int kBrushVertical = 4;
constexpr int kBrushRising = 5;
constexpr int kBrushFalling = 6;
constexpr int kBrushGrid = 7;
constexpr int kBrushDiagonalCross = 8;
constexpr int kSymbolCircle = 34;
constexpr int kSymbolStar = 35;
constexpr int kSymbolSquare = 32;
constexpr int kSymbolSize = 8; // points
constexpr double kMicrometresPerPoint = 25400.0 / 72.0;

std::string Clause(const char* name, std::initializer_list<std::int64_t> values) {
    std::string s = name;
    s += " (";
    bool first = true;
    for (auto v : values) {
        if (!first) s += ',';
        first = false;
        AppendInt(s, v);
    }
    return s + ")";
}

std::int64_t Rgb(const std::optional<TRscColor>& c) { return c ? static_cast<std::int64_t>(c->Rgb()) : 0; }

// The MapInfo hatch nearest the classifier's: its lines' angle to the
// nearest eighth of a turn, crossed where it hatches twice.
int HatchPattern(const TRscStyle& st) {
    const std::uint32_t a = st.HatchAngle % 180;
    const std::uint32_t nearest = ((a + 22) / 45) % 4 * 45; // 0, 45, 90 or 135
    if (st.CrossHatch) return nearest == 0 || nearest == 90 ? kBrushGrid : kBrushDiagonalCross;
    switch (nearest) {
    case 0: return kBrushHorizontal;
    case 45: return kBrushRising;
    case 90: return kBrushVertical;
    default: return kBrushFalling;
    }
}

} // namespace

int MifPenWidth(std::uint32_t Micrometres) {
    if (Micrometres == 0) return 1;
    const double tenths = std::round(Micrometres / kMicrometresPerPoint * 10.0);
    return static_cast<int>(std::clamp(10.0 + tenths, 11.0, 2047.0));
}

std::optional<TMifStyle> MifStyleOf(const TRscObject& Object, int Local) {
    const TRscStyle& st = Object.Style;
    if (st.Kind == 0) return std::nullopt;
    TMifStyle out;
    // The first of the colours the drawing has that is not white, else white.
    auto first = [](std::initializer_list<std::optional<TRscColor>> colors) -> std::optional<TRscColor> {
        std::optional<TRscColor> white;
        for (const auto& c : colors) {
            if (c && !IsWhite(*c)) return c;
            if (c && !white) white = c;
        }
        return white;
    };
    switch (static_cast<TLocal>(Local)) {
    case TLocal::Line:
    case TLocal::Vector: {
        const auto color = first({st.LineColor, st.FillColor, st.HatchColor, st.SymbolColor});
        if (!color) return std::nullopt;
        const bool dashed = st.Dashed && color == st.LineColor;
        out.Pen = Clause("Pen", {MifPenWidth(st.LineWidth), dashed ? kPenDashed : kPenSolid, Rgb(color)});
        break;
    }
    case TLocal::Area: {
        if (st.HatchColor)
            out.Brush = st.FillColor ? Clause("Brush", {HatchPattern(st), Rgb(st.HatchColor), Rgb(st.FillColor)})
                                     : Clause("Brush", {HatchPattern(st), Rgb(st.HatchColor)});
        else if (st.FillColor)
            out.Brush = Clause("Brush", {kBrushSolid, Rgb(st.FillColor)});
        else if (st.LineColor || st.SymbolColor)
            out.Brush = Clause("Brush", {kBrushNone, 0}); // an outline, or signs over the ground: no fill
        else
            return std::nullopt;
        const auto border = first({st.LineColor, st.HatchColor, st.FillColor, st.SymbolColor});
        out.Pen = Clause("Pen", {1, st.Dashed && border == st.LineColor ? kPenDashed : kPenSolid, Rgb(border)});
        break;
    }
    case TLocal::Point: {
        const auto color = first({st.SymbolColor, st.LineColor, st.FillColor, st.HatchColor,
                                  st.Text ? st.Text->Color : std::nullopt});
        // Vector and TrueType symbols have no MapInfo counterpart: a star
        // stands for a drawn sign, a circle for a plain point, a square for
        // anything else.
        const int shape = st.Kind == TRscStyle::kVectorSymbol || st.Kind == TRscStyle::kTrueTypeSymbol ? kSymbolStar
                          : st.Kind == TRscStyle::kPoint                                                 ? kSymbolCircle
                                                                                                         : kSymbolSquare;
        out.Symbol = Clause("Symbol", {shape, Rgb(color), kSymbolSize});
        break;
    }
    case TLocal::Label:
    case TLocal::Template: {
        if (!st.Text) return std::nullopt;
        const int style = (st.Text->Weight >= 700 ? 1 : 0) | (st.Text->Italic ? 2 : 0) | (st.Text->Underline ? 4 : 0);
        // The classifier's font family when its font table names one.
        std::string family;
        for (char c : st.Text->FontName)
            if (c != '"' && static_cast<unsigned char>(c) >= 32) family += c;
        if (family.empty()) family = "Arial";
        out.Font = "Font (\"" + family + "\"," + FormatInt(style) + ",0," + FormatInt(Rgb(st.Text->Color)) + ")";
        out.TextHeightMm = st.Text->Height / 1000.0;
        break;
    }
    default:
        return std::nullopt;
    }
    return out;
}

} // namespace sxfmif
