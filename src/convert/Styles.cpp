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
constexpr int kBrushSolid = 2;
constexpr int kBrushHatched = 5; // diagonal lines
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
    const bool dashed = st.Kind == TRscStyle::kDashedLine;
    const auto lineColor = st.LineColor ? st.LineColor : st.FillColor;
    switch (static_cast<TLocal>(Local)) {
    case TLocal::Line:
    case TLocal::Vector:
        if (!lineColor) return std::nullopt;
        out.Pen = Clause("Pen", {MifPenWidth(st.LineWidth), dashed ? kPenDashed : kPenSolid, Rgb(lineColor)});
        break;
    case TLocal::Area: {
        const auto fill = st.FillColor ? st.FillColor : st.LineColor;
        if (!fill) return std::nullopt;
        out.Brush = Clause("Brush", {st.Kind == TRscStyle::kHatchedArea ? kBrushHatched : kBrushSolid, Rgb(fill)});
        out.Pen = Clause("Pen", {1, dashed ? kPenDashed : kPenSolid, Rgb(st.LineColor ? st.LineColor : fill)});
        break;
    }
    case TLocal::Point: {
        const auto color = st.LineColor ? st.LineColor : st.FillColor ? st.FillColor : st.Text ? st.Text->Color : std::nullopt;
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
