// Labels as MIF Text objects with a box that gives them their size, turned
// along their baseline.
#include "mif/detail/MifGeometryWriter.h"
#include "mif/detail/TextPlace.h"

#include "util/NumText.h"

#include <cmath>
#include <numbers>

namespace sxfmif::detail {

namespace {

constexpr std::int32_t kFallbackScale = 100000;

// '"' and '\' escaped, control characters left out.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (static_cast<unsigned char>(c) >= 32) out += c;
    }
}

// What placing a label needs of its metric: its start and end in MIF units
// (easting or longitude first; k turns the stored unit into them) and how
// its text is made up.
TLabelInput LabelInputOf(const TSxfObjectMetric& metric, double k, std::size_t lineChars) {
    TLabelInput in;
    int pieces = 0;
    for (const auto& m : metric) {
        if (!in.HasStart && !m.Points.empty()) {
            in.HasStart = true;
            in.E1 = m.Points[0].Y * k;
            in.N1 = m.Points[0].X * k;
            if (m.Points.size() >= 2) {
                in.HasEnd = true;
                in.E2 = m.Points[1].Y * k;
                in.N2 = m.Points[1].X * k;
            }
            in.FirstChars = TextChars(m.Text, m.TextUtf8);
        }
        if (TextChars(m.Text, m.TextUtf8) > 0) ++pieces;
    }
    in.LineChars = lineChars;
    in.SeveralPieces = pieces > 1;
    return in;
}

// The Text clause with its box, font and angle.
void AppendTextClause(TMifGeometryOut& out, const TTextPlace& place, std::string_view text, bool degrees) {
    const TTextBox box = TextBoxOf(place);
    // Millimetres (in plane units): the start of a turned text comes back
    // from the box's corners, a rounding of each adding to its error.
    const int decimals = degrees ? 8 : 3;
    std::string& o = out.Text;
    o += "Text \"";
    AppendEscaped(o, text);
    o += "\"";
    o += kMifEol;
    o += "   ";
    for (const double v : {box.MinE, box.MinN, box.MaxE}) {
        AppendFixed(o, v, decimals);
        o += ' ';
    }
    AppendFixed(o, box.MaxN, decimals);
    o += kMifEol;
    o += "   ";
    o += out.Style && !out.Style->Font.empty() ? std::string_view(out.Style->Font) : "Font (\"Arial\",0,0,0)";
    o += kMifEol;
    // Degrees to 6 decimals: the far end of a baseline of 10 km then moves
    // by less than a millimetre.
    std::string angle = FormatFixed(place.Angle, 6);
    while (angle.back() == '0') angle.pop_back();
    if (angle.back() == '.') angle.pop_back();
    if (angle != "0" && angle != "360") {
        o += "   Angle ";
        o += angle;
        o += kMifEol;
    }
}

} // namespace

bool WriteLabelText(TMifGeometryOut& Out, const TSxfObjectMetric& Metric, const std::string& Text, bool Utf8) {
    const bool degrees = Out.CoordMode != ToByte(TPlaneUnit::Metres);
    const double k = Out.CoordMode == ToByte(TPlaneUnit::Radians) ? 180.0 / std::numbers::pi : 1.0;
    const TLabelInput in = LabelInputOf(Metric, k, TextChars(Text, Utf8));
    // Sizes on the sheet in ground units.
    const double scale = Out.SheetScale > 0 ? Out.SheetScale : kFallbackScale;
    const double perMm = scale / 1000.0 / (degrees ? kMetresPerDegree : 1.0);
    std::optional<double> height;
    if (Out.Style && Out.Style->TextHeightMm > 0) height = Out.Style->TextHeightMm * perMm;
    const auto place = PlaceLabel(in, kMinTextMm * perMm, kDefaultTextMm * perMm, height);
    if (!place) return false;
    AppendTextClause(Out, *place, Out.Charset ? Out.Charset->Convert(Text, Utf8) : std::string_view(Text), degrees);
    return true;
}

} // namespace sxfmif::detail
