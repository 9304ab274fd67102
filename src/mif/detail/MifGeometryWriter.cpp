#include "mif/detail/MifGeometryWriter.h"

#include "mif/detail/TextPlace.h"
#include "util/NumText.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sxfmif::detail {

namespace {

void Line(std::string& out, std::string_view text) {
    out += text;
    out += kMifEol;
}

// A clause keyword (or nothing, for a section) and a count: "Region 2", " 5".
void CountLine(std::string& out, std::string_view keyword, std::size_t count) {
    out += keyword;
    out += ' ';
    AppendInt(out, static_cast<std::int64_t>(count));
    out += kMifEol;
}

// A point in the units of the MIF text: easting (or longitude) and northing
// (or latitude); radians become degrees.
struct TOutPoint {
    double E, N;
};
TOutPoint OutPoint(std::int32_t coordMode, const TSxfPoint& p) {
    if (coordMode == ToByte(TPlaneUnit::Radians)) return {p.Y * 180.0 / std::numbers::pi, p.X * 180.0 / std::numbers::pi};
    return {p.Y, p.X};
}

// Metres with 2 decimals, degrees with 6.
void AppendPair(std::string& out, std::int32_t coordMode, double e, double n) {
    const int decimals = coordMode == ToByte(TPlaneUnit::Metres) ? 2 : 6;
    AppendFixed(out, e, decimals);
    out += ' ';
    AppendFixed(out, n, decimals);
}

// A style clause of the object's own, or the usual one.
void StyleLine(TMifGeometryOut& out, const std::string TMifStyle::*clause, std::string_view usual) {
    Line(out.Text, out.Style && !(out.Style->*clause).empty() ? std::string_view(out.Style->*clause) : usual);
}

// The longest coordinate line the shortcut writes.
constexpr std::size_t kCoordLineMax = 3 + 2 * kFixedFastMax + 1 + kMifEol.size();

// One coordinate line at p: "   E N" and the line break, where both numbers
// take the fixed-point shortcut (it may use the whole kCoordLineMax bytes as
// scratch space); nullptr for the rest.
template <int Decimals>
char* FastCoordLine(char* p, const TOutPoint& q) {
    std::memcpy(p, "   ", 3);
    char* end = WriteFixedFastD<Decimals>(p + 3, q.E);
    if (!end) return nullptr;
    *end = ' ';
    end = WriteFixedFastD<Decimals>(end + 1, q.N);
    if (!end) return nullptr;
    std::memcpy(end, kMifEol.data(), kMifEol.size());
    return end + kMifEol.size();
}

// One line per point, written into the file in place; numbers beyond the
// shortcut take the general way.
void CoordLines(TMifGeometryOut& out, const TSxfPointArray& points) {
    TOutputFile& file = out.File;
    file.Write(out.Text);
    out.Text.clear();
    std::span<char> room = file.Room(kCoordLineMax);
    char* p = room.data();
    for (const auto& point : points) {
        if (static_cast<std::size_t>(room.data() + room.size() - p) < kCoordLineMax) {
            file.Took(static_cast<std::size_t>(p - room.data()));
            room = file.Room(kCoordLineMax);
            p = room.data();
        }
        const TOutPoint q = OutPoint(out.CoordMode, point);
        if (char* end = out.CoordMode == ToByte(TPlaneUnit::Metres) ? FastCoordLine<2>(p, q) : FastCoordLine<6>(p, q)) {
            p = end;
            continue;
        }
        file.Took(static_cast<std::size_t>(p - room.data()));
        std::string line = "   ";
        AppendPair(line, out.CoordMode, q.E, q.N);
        line += kMifEol;
        file.Write(line);
        room = file.Room(kCoordLineMax);
        p = room.data();
    }
    file.Took(static_cast<std::size_t>(p - room.data()));
}

const TSxfPoint* FirstPoint(const TSxfObjectMetric& metric) {
    for (const auto& m : metric)
        if (!m.Points.empty()) return &m.Points.front();
    return nullptr;
}

// Contours with enough points for their clause.
std::size_t Sections(const TSxfObjectMetric& metric, std::size_t least) {
    std::size_t n = 0;
    for (const auto& m : metric) n += m.Points.size() >= least ? 1u : 0u;
    return n;
}

void PointClause(TMifGeometryOut& out, const TSxfPoint& p) {
    out.Text += "Point ";
    AppendMifCoords(out, p);
    out.Text += kMifEol;
    StyleLine(out, &TMifStyle::Symbol, "Symbol (41,0,12)");
}

// One Pline per contour of two points or more: a plain Pline for one, a
// Pline Multiple for several.
void PlineClause(TMifGeometryOut& out, const TSxfObjectMetric& metric, std::size_t sections) {
    if (sections == 1) {
        for (const auto& m : metric)
            if (m.Points.size() >= 2) {
                CountLine(out.Text, "Pline", m.Points.size());
                CoordLines(out, m.Points);
            }
    } else {
        CountLine(out.Text, "Pline Multiple", sections);
        for (const auto& m : metric)
            if (m.Points.size() >= 2) {
                CountLine(out.Text, "", m.Points.size());
                CoordLines(out, m.Points);
            }
    }
    StyleLine(out, &TMifStyle::Pen, "Pen (1,2,0)");
}

// A line: one section per contour of two points or more.
bool WriteLineObject(TMifGeometryOut& out, const TSxfObjectMetric& metric) {
    const std::size_t k = Sections(metric, 2);
    if (k == 0) return false;
    PlineClause(out, metric, k);
    return true;
}

// An area: one polygon per ring of three points or more.
bool WriteAreaObject(TMifGeometryOut& out, const TSxfObjectMetric& metric) {
    const std::size_t k = Sections(metric, 3);
    if (k == 0) return false;
    CountLine(out.Text, "Region", k);
    for (const auto& m : metric)
        if (m.Points.size() >= 3) {
            CountLine(out.Text, "", m.Points.size());
            CoordLines(out, m.Points);
        }
    StyleLine(out, &TMifStyle::Pen, "Pen (1,2,0)");
    StyleLine(out, &TMifStyle::Brush, "Brush (34,0)");
    return true;
}

// A point: its first point.
bool WritePointObject(TMifGeometryOut& out, const TSxfObjectMetric& metric) {
    const TSxfPoint* p = FirstPoint(metric);
    if (!p) return false;
    PointClause(out, *p);
    return true;
}

// A label: a Text along its baseline.
bool WriteLabelObject(TMifGeometryOut& out, const TSxfObjectMetric& metric) {
    bool utf8 = false;
    const std::string text = LabelLine(metric, utf8);
    return WriteLabelText(out, metric, text, utf8);
}

// A vector: its two points as a Line, so that both come back as they were.
bool WriteVectorObject(TMifGeometryOut& out, const TSxfObjectMetric& metric);

// A label template: a Text with its own text or, failing that, its semantic
// text; a template with no text at all is a point.
bool WriteTemplateObject(TMifGeometryOut& out, const TSxfObjectMetric& metric) {
    bool utf8 = false;
    std::string text = LabelLine(metric, utf8);
    if (text.empty()) {
        text = std::string(out.TemplateText);
        utf8 = out.TemplateTextUtf8;
    }
    if (!text.empty()) return WriteLabelText(out, metric, text, utf8);
    const TSxfPoint* p = FirstPoint(metric);
    if (!p) return false;
    out.TemplateWithoutText = true;
    PointClause(out, *p);
    return true;
}

// Vectors, templates and the rest: their contours as lines; failing that,
// their points as a point or a multipoint.
bool WriteOtherObject(TMifGeometryOut& out, const TSxfObjectMetric& metric) {
    if (WriteLineObject(out, metric)) return true;
    std::size_t n = 0;
    for (const auto& m : metric) n += m.Points.size();
    if (n == 1) {
        PointClause(out, *FirstPoint(metric));
        return true;
    }
    if (n == 0) return false;
    CountLine(out.Text, "Multipoint", n);
    for (const auto& m : metric) CoordLines(out, m.Points);
    StyleLine(out, &TMifStyle::Symbol, "Symbol (41,0,12)");
    return true;
}

bool WriteVectorObject(TMifGeometryOut& out, const TSxfObjectMetric& metric) {
    if (metric.size() != 1 || metric[0].Points.size() != 2) return WriteOtherObject(out, metric);
    out.Text += "Line ";
    AppendMifCoords(out, metric[0].Points[0]);
    out.Text += ' ';
    AppendMifCoords(out, metric[0].Points[1]);
    out.Text += kMifEol;
    StyleLine(out, &TMifStyle::Pen, "Pen (1,2,0)");
    return true;
}

using TKindWriter = bool (*)(TMifGeometryOut&, const TSxfObjectMetric&);
// Indexed by the object kind: line, area, point, label, vector, template.
constexpr std::array<TKindWriter, 6> kKindWriters = {WriteLineObject,  WriteAreaObject,   WritePointObject,
                                                     WriteLabelObject, WriteVectorObject, WriteTemplateObject};

} // namespace

std::optional<double> VectorAngle(std::int32_t CoordMode, const TSxfObjectMetric& Metric) {
    const TSxfMetric* m = nullptr;
    for (const auto& c : Metric)
        if (!c.Points.empty()) {
            m = &c;
            break;
        }
    if (!m || m->Points.size() < 2) return std::nullopt;
    const TOutPoint a = OutPoint(CoordMode, m->Points[0]), b = OutPoint(CoordMode, m->Points[1]);
    if (!std::isfinite(a.E) || !std::isfinite(a.N) || !std::isfinite(b.E) || !std::isfinite(b.N)) return std::nullopt;
    return NormalAngle(std::atan2(b.N - a.N, b.E - a.E) * 180.0 / std::numbers::pi);
}

void AppendMifCoords(TMifGeometryOut& Out, const TSxfPoint& Point) {
    const TOutPoint p = OutPoint(Out.CoordMode, Point);
    AppendPair(Out.Text, Out.CoordMode, p.E, p.N);
}

bool WriteMifGeometry(TMifGeometryOut& Out, const TSxfObjectMetric& Metric, int Kind) {
    const TKindWriter writer = Kind >= 0 && static_cast<std::size_t>(Kind) < kKindWriters.size()
                                   ? kKindWriters[static_cast<std::size_t>(Kind)]
                                   : WriteOtherObject;
    if (writer(Out, Metric)) return true;
    Line(Out.Text, "None");
    return false;
}

} // namespace sxfmif::detail
