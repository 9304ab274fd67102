#include "mif/detail/MifClauses.h"

#include "util/NumText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <numbers>

namespace sxfmif::detail {

namespace {

// The text ended inside an object.
struct TTextEnd {};
// An object with coordinates that are no numbers ended before its clause
// was complete.
struct TObjectCut {};

// Segments of a full ellipse when a curved clause is traced as a polygon.
constexpr int kEllipseSegments = 72;

struct XY {
    double x, y;
};

std::string_view Take(TClauseContext& c) {
    std::string_view token;
    const std::int64_t line = c.In.LineNumber();
    if (!c.In.AnyToken(token)) throw TTextEnd{};
    c.TokenStartsLine = c.In.LineNumber() != line;
    return token;
}

// A token that has no place where it stands: an error, unless the object
// already has coordinates that are no numbers, whose clause then ends here.
[[noreturn]] void Misplaced(TClauseContext& c, std::string_view token, const char* what) {
    if (c.NotNumbers) {
        if (c.TokenStartsLine) c.In.Reread(token);
        throw TObjectCut{};
    }
    c.In.Fail(std::string("expected ") + what + ", found " + QuoteForMessage(token));
}

double Number(TClauseContext& c, const char* what) {
    const std::string_view token = Take(c);
    auto v = ParseDouble(token);
    if (v && std::isfinite(*v)) return *v;
    if (v || IsNonFiniteText(token)) {
        c.NotNumbers = true;
        return std::numeric_limits<double>::quiet_NaN();
    }
    Misplaced(c, token, what);
}

std::int64_t CountFrom(TClauseContext& c, std::string_view token, const char* what) {
    auto v = ParseInt(token);
    if (!v || *v < 0) Misplaced(c, token, what);
    return *v;
}

std::int64_t Count(TClauseContext& c, const char* what) { return CountFrom(c, Take(c), what); }

// One coordinate pair "x y": easting (or longitude) first.
TMifPoint Coords(TClauseContext& c, std::int32_t part) {
    const double x = Number(c, "a coordinate");
    const double y = Number(c, "a coordinate");
    return {y * c.Factor, x * c.Factor, part};
}

// The most points a coordinate block makes room for before they are read.
constexpr std::int64_t kReservedPairs = 1 << 16;

// The points of a batch of numbers read as pairs "x y", numbered from i:
// appended by one insert that builds each point in its place.
template <class TPartOf>
struct TPairPoints {
    using iterator_category = std::forward_iterator_tag;
    using value_type = TMifPoint;
    using difference_type = std::ptrdiff_t;
    using pointer = const TMifPoint*;
    using reference = TMifPoint;
    const double* xy = nullptr;
    std::int64_t i = 0;
    double f = 1;
    const TPartOf* partOf = nullptr;
    TMifPoint operator*() const { return {xy[1] * f, xy[0] * f, (*partOf)(i)}; }
    TPairPoints& operator++() {
        xy += 2;
        ++i;
        return *this;
    }
    TPairPoints operator++(int) {
        TPairPoints before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TPairPoints& o) const { return xy == o.xy; }
};

// n coordinate pairs onto points, the part of pair i given by partOf(i).
// The pairs are taken a batch at a time while they are plain decimals in the
// read window; the first number that is not goes the general way (Number,
// with its errors), and the batches go on after its pair.
template <class TPartOf>
void ReadPairs(TClauseContext& c, TMifObject& obj, std::int64_t n, TPartOf partOf) {
    constexpr std::int64_t kBatch = 256;
    double xy[2 * kBatch];
    const double f = c.Factor;
    auto& points = obj.Points;
    // Room for the pairs announced, up to kReservedPairs (a count in the
    // file is no promise) and to the points an object keeps, and by half
    // again at least, so that many short sections take few reallocations.
    const std::size_t room = c.MaxPoints > points.size() ? c.MaxPoints - points.size() : 0;
    const auto announced = std::min(static_cast<std::size_t>(std::min(n, kReservedPairs)), room);
    if (points.capacity() - points.size() < announced)
        points.reserve(std::min(std::max(points.size() + announced, points.capacity() / 2 * 3), c.MaxPoints));
    std::int64_t i = 0;
    while (i < n) {
        const auto want = static_cast<std::size_t>(2 * std::min(n - i, kBatch));
        const std::size_t got = c.In.FastNumbers(xy, want);
        std::size_t k = 0;
        // The batch's whole pairs that the object keeps in one step, built
        // in place; the others are only counted.
        const std::size_t at = points.size();
        const std::size_t kept = std::min(got / 2, c.MaxPoints > at ? c.MaxPoints - at : 0);
        const TPairPoints<TPartOf> from{xy, i, f, &partOf};
        TPairPoints<TPartOf> to = from;
        to.xy += 2 * kept;
        points.insert(points.end(), from, to);
        k = 2 * kept;
        i += static_cast<std::int64_t>(kept);
        for (; k + 1 < got; k += 2, ++i) ++obj.PointsLeftOut;
        if (got < want) {
            const double x = k < got ? xy[k] : Number(c, "a coordinate");
            const double y = Number(c, "a coordinate");
            if (points.size() < c.MaxPoints) points.push_back({y * f, x * f, partOf(i)});
            else ++obj.PointsLeftOut;
            ++i;
        }
    }
}

// An ellipse in its bounding box, from angle `from` sweeping `sweep` degrees
// counter-clockwise, as `segments` segments.
std::vector<XY> TraceArc(double x1, double y1, double x2, double y2, double from, double sweep, int segments) {
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const double rx = std::fabs(x2 - x1) / 2, ry = std::fabs(y2 - y1) / 2;
    std::vector<XY> pts;
    pts.reserve(static_cast<std::size_t>(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const double t = (from + sweep * i / segments) * std::numbers::pi / 180;
        pts.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
    }
    return pts;
}

std::vector<XY> TraceRoundRect(double x1, double y1, double x2, double y2, double diameter) {
    const double xl = std::min(x1, x2), xr = std::max(x1, x2);
    const double yb = std::min(y1, y2), yt = std::max(y1, y2);
    const double rx = std::min(std::fabs(diameter) / 2, (xr - xl) / 2);
    const double ry = std::min(std::fabs(diameter) / 2, (yt - yb) / 2);
    if (rx <= 0 || ry <= 0) return {{xl, yb}, {xl, yt}, {xr, yt}, {xr, yb}, {xl, yb}};
    // Corner centres counter-clockwise from the north-east, each with the
    // quarter it rounds.
    const XY centres[4] = {{xr - rx, yt - ry}, {xl + rx, yt - ry}, {xl + rx, yb + ry}, {xr - rx, yb + ry}};
    constexpr int kQuarter = kEllipseSegments / 4;
    std::vector<XY> pts;
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i <= kQuarter; ++i) {
            const double t = (90.0 * c + 90.0 * i / kQuarter) * std::numbers::pi / 180;
            pts.push_back({centres[c].x + rx * std::cos(t), centres[c].y + ry * std::sin(t)});
        }
    }
    pts.push_back(pts.front());
    return pts;
}

// The object being read: pushed to Parts first, so that it keeps its
// points when the text ends inside it.
TMifObject& Begin(TClauseContext& c, const std::string& keyword, TMifKind kind) {
    TMifObject& obj = c.Parts.emplace_back();
    if (c.Spare && c.Parts.size() == 1) {
        obj.Points.swap(*c.Spare);
        obj.Points.clear();
    }
    obj.Kind = ToInt(kind);
    obj.Clause = keyword;
    obj.Line = c.In.LineNumber();
    return obj;
}

void AddTraced(TClauseContext& c, TMifObject& obj, const std::vector<XY>& pts) {
    for (const auto& p : pts) obj.Points.push_back({p.y * c.Factor, p.x * c.Factor, 0});
}

void ReadNone(TClauseContext&, const std::string&) {}

void ReadPoint(TClauseContext& c, const std::string& k) {
    TMifObject& obj = Begin(c, k, TMifKind::Point);
    obj.Points.push_back(Coords(c, 0));
}

void ReadLine(TClauseContext& c, const std::string& k) {
    TMifObject& obj = Begin(c, k, TMifKind::Line);
    for (int i = 0; i < 2; ++i) obj.Points.push_back(Coords(c, 0));
}

// "Pline n" or "Pline Multiple sections", each section "n" and its points.
void ReadPline(TClauseContext& c, const std::string& k) {
    TMifObject& obj = Begin(c, k, TMifKind::Line);
    const std::string_view token = Take(c);
    std::int64_t sections = 1;
    std::int64_t first = -1;
    if (KeywordOf(token) == "MULTIPLE") sections = Count(c, "a section count");
    else first = CountFrom(c, token, "a point count");
    for (std::int64_t s = 0; s < sections; ++s) {
        const std::int64_t n = s == 0 && first >= 0 ? first : Count(c, "a point count");
        ReadPairs(c, obj, n, [s](std::int64_t) { return static_cast<std::int32_t>(s); });
    }
}

void ReadRegion(TClauseContext& c, const std::string& k) {
    TMifObject& obj = Begin(c, k, TMifKind::Area);
    const std::int64_t polygons = Count(c, "a polygon count");
    // Polygons in file order; an empty one takes no contour number.
    std::int32_t part = 0;
    for (std::int64_t r = 0; r < polygons; ++r) {
        const std::int64_t n = Count(c, "a point count");
        ReadPairs(c, obj, n, [part](std::int64_t) { return part; });
        if (n > 0) ++part;
    }
}

void ReadMultipoint(TClauseContext& c, const std::string& k) {
    TMifObject& obj = Begin(c, k, TMifKind::Point);
    const std::int64_t n = Count(c, "a point count");
    ReadPairs(c, obj, n, [](std::int64_t i) { return static_cast<std::int32_t>(i); });
}

// "Text "..."" (the text on this line or the next) and its box.
void ReadText(TClauseContext& c, const std::string& k) {
    TMifObject& obj = Begin(c, k, TMifKind::Label);
    while (c.In.PeekOnLine() < 0)
        if (!c.In.NextLine()) throw TTextEnd{};
    // Not quoted: the rest of the line.
    obj.Text = c.ToText(c.In.PeekOnLine() == '"' ? c.In.QuotedString() : c.In.RestOfLine(), obj.TextUtf8);
    for (int i = 0; i < 2; ++i) obj.Points.push_back(Coords(c, 0));
}

void ReadRect(TClauseContext& c, const std::string& k) {
    TMifObject& obj = Begin(c, k, TMifKind::Area);
    double v[4];
    for (double& x : v) x = Number(c, "a coordinate");
    AddTraced(c, obj, {{v[0], v[1]}, {v[0], v[3]}, {v[2], v[3]}, {v[2], v[1]}, {v[0], v[1]}});
}

void ReadRoundRect(TClauseContext& c, const std::string& k) {
    TMifObject& obj = Begin(c, k, TMifKind::Area);
    double v[4];
    for (double& x : v) x = Number(c, "a coordinate");
    AddTraced(c, obj, TraceRoundRect(v[0], v[1], v[2], v[3], Number(c, "a corner diameter")));
}

void ReadEllipse(TClauseContext& c, const std::string& k) {
    TMifObject& obj = Begin(c, k, TMifKind::Area);
    double v[4];
    for (double& x : v) x = Number(c, "a coordinate");
    AddTraced(c, obj, TraceArc(v[0], v[1], v[2], v[3], 0, 360, kEllipseSegments));
}

void ReadArc(TClauseContext& c, const std::string& k) {
    TMifObject& obj = Begin(c, k, TMifKind::Line);
    double v[4];
    for (double& x : v) x = Number(c, "a coordinate");
    // The angles within a turn first (exactly so), so that any two finite
    // angles give a sweep of (0, 360].
    const double from = std::fmod(Number(c, "a start angle"), 360.0);
    const double to = std::fmod(Number(c, "an end angle"), 360.0);
    if (c.NotNumbers) return;
    double sweep = std::fmod(to - from, 360.0);
    if (sweep <= 0) sweep += 360;
    const int segments = std::max(2, static_cast<int>(std::ceil(kEllipseSegments * sweep / 360)));
    AddTraced(c, obj, TraceArc(v[0], v[1], v[2], v[3], from, sweep, segments));
}

void ReadCollection(TClauseContext& c, const std::string& k);

using TClauseReader = void (*)(TClauseContext&, const std::string& Keyword);
struct TClauseEntry {
    std::string_view Keyword;
    TClauseReader Read;
    bool InCollection; // may be a part of a collection
};

constexpr std::array<TClauseEntry, 12> kClauses = {{
    {"NONE", ReadNone, false},
    {"POINT", ReadPoint, true},
    {"LINE", ReadLine, true},
    {"PLINE", ReadPline, true},
    {"REGION", ReadRegion, true},
    {"ARC", ReadArc, false},
    {"TEXT", ReadText, false},
    {"RECT", ReadRect, false},
    {"ROUNDRECT", ReadRoundRect, false},
    {"ELLIPSE", ReadEllipse, false},
    {"MULTIPOINT", ReadMultipoint, true},
    {"COLLECTION", ReadCollection, false},
}};

const TClauseEntry* FindEntry(std::string_view keyword) {
    for (const auto& e : kClauses)
        if (e.Keyword == keyword) return &e;
    return nullptr;
}

// "Collection n" and n part clauses (regions, lines, points), each part an
// object of its own under the clause COLLECTION.
void ReadCollection(TClauseContext& c, const std::string& k) {
    const std::int64_t count = Count(c, "a part count");
    for (std::int64_t i = 0; i < count; ++i) {
        // The next part clause, past blank and style lines.
        std::string word;
        for (;;) {
            if (!c.In.NextLine()) return;
            std::string_view w;
            if (!c.In.Token(w)) continue;
            word = KeywordOf(w);
            if (IsStyleClause(word)) continue;
            if (word.size() < w.size()) c.In.PutBack(w.substr(word.size()));
            break;
        }
        const TClauseEntry* part = FindEntry(word);
        if (!part || !part->InCollection) c.In.Fail("a collection part cannot be " + QuoteForMessage(word));
        const std::size_t before = c.Parts.size();
        try {
            part->Read(c, word);
        } catch (const TTextEnd&) {
            c.TextEnded = true;
        }
        for (std::size_t j = before; j < c.Parts.size(); ++j) c.Parts[j].Clause = k;
        if (c.TextEnded) return;
    }
}

} // namespace

bool AllFinite(const std::vector<TMifPoint>& Points) {
    return std::all_of(Points.begin(), Points.end(),
                       [](const TMifPoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
}

bool IsObjectClause(std::string_view Keyword) { return FindEntry(Keyword) != nullptr; }

void ReadObjectClause(TClauseContext& Context, const std::string& Keyword) {
    const TClauseEntry* e = FindEntry(Keyword);
    if (!e) Context.In.Fail("unknown clause " + QuoteForMessage(Keyword));
    try {
        e->Read(Context, Keyword);
    } catch (const TTextEnd&) {
        Context.TextEnded = true;
    } catch (const TObjectCut&) {
    }
    // Numbers read can still give points beyond a double (an ellipse or an
    // arc traced in a box of +-1e308): the object cannot be placed either.
    if (!Context.NotNumbers)
        for (const TMifObject& part : Context.Parts)
            if (!AllFinite(part.Points)) Context.NotNumbers = true;
}

bool IsStyleClause(std::string_view Keyword) {
    static constexpr std::array<std::string_view, 10> kStyles = {"PEN",    "BRUSH",   "SYMBOL",  "SMOOTH", "CENTER",
                                                                "FONT",   "SPACING", "JUSTIFY", "ANGLE",  "LABEL"};
    return std::find(kStyles.begin(), kStyles.end(), Keyword) != kStyles.end();
}

std::vector<std::string> ClauseKeywords() {
    std::vector<std::string> out;
    for (const auto& e : kClauses) out.emplace_back(e.Keyword);
    return out;
}

} // namespace sxfmif::detail
