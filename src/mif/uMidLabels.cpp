// Writing side of TMidParser: labels as MIF Text objects with a box that
// gives them their size, turned along their baseline.
#include "mif/uMidParser.h"

#include "mif/detail/TextPlace.h"
#include "util/NumText.h"

#include <cmath>
#include <numbers>

namespace sxfmif {

namespace {

constexpr std::string_view kEol = "\r\n";
constexpr std::int32_t kFallbackScale = 100000;

// '"' and '\' escaped, control characters left out.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (static_cast<unsigned char>(c) >= 32) out += c;
    }
}

} // namespace

bool TMidParser::WriteLabel(const TSxfObjectMetric& Metric, const std::string& Text) {
    const bool degrees = CoordMode != 0;
    // Points in MIF units: easting (or longitude) first.
    auto east = [&](const TSxfPoint& p) { return CoordMode == 64 ? p.Y * 180.0 / std::numbers::pi : p.Y; };
    auto north = [&](const TSxfPoint& p) { return CoordMode == 64 ? p.X * 180.0 / std::numbers::pi : p.X; };

    detail::TLabelInput in;
    int pieces = 0;
    for (const auto& m : Metric) {
        if (!in.HasStart && !m.Points.empty()) {
            in.HasStart = true;
            in.E1 = east(m.Points[0]);
            in.N1 = north(m.Points[0]);
            if (m.Points.size() >= 2) {
                in.HasEnd = true;
                in.E2 = east(m.Points[1]);
                in.N2 = north(m.Points[1]);
            }
            in.FirstChars = detail::TextChars(m.Text);
        }
        if (detail::TextChars(m.Text) > 0) ++pieces;
    }
    in.LineChars = detail::TextChars(Text);
    in.SeveralPieces = pieces > 1;

    // Sizes on the sheet in ground units.
    const double scale = SheetScale > 0 ? SheetScale : kFallbackScale;
    const double perMm = scale / 1000.0 / (degrees ? detail::kMetresPerDegree : 1.0);
    const auto place = detail::PlaceLabel(in, detail::kMinTextMm * perMm, detail::kDefaultTextMm * perMm, std::nullopt);
    if (!place) return false;

    const detail::TTextBox box = detail::TextBoxOf(*place);
    const int decimals = degrees ? 6 : 2;
    MifText += "Text \"";
    AppendEscaped(MifText, Text);
    MifText += "\"";
    MifText += kEol;
    MifText += "   ";
    AppendFixed(MifText, box.MinE, decimals);
    MifText += ' ';
    AppendFixed(MifText, box.MinN, decimals);
    MifText += ' ';
    AppendFixed(MifText, box.MaxE, decimals);
    MifText += ' ';
    AppendFixed(MifText, box.MaxN, decimals);
    MifText += kEol;
    MifText += "   Font (\"Arial\",0,0,0)";
    MifText += kEol;
    // Degrees to 6 decimals: the far end of a baseline of 10 km then moves
    // by less than a millimetre.
    std::string angle = FormatFixed(place->Angle, 6);
    while (angle.back() == '0') angle.pop_back();
    if (angle.back() == '.') angle.pop_back();
    if (angle != "0" && angle != "360") {
        MifText += "   Angle ";
        MifText += angle;
        MifText += kEol;
    }
    return true;
}

} // namespace sxfmif
