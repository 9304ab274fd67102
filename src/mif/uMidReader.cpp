// Reading side of TMidParser: walks a MIF/MID pair object by object and hands
// every object, with the values of its MID row, to the owner.
//
// Both files are read as streams of lines, so memory does not grow with the
// size of the pair. Every MIF object takes exactly one MID row, whatever its
// clause, so the rows stay in step with the objects.
#include "mif/uMidParser.h"

#include "mif/detail/TextPlace.h"

#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/NumText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <numbers>
#include <system_error>

namespace sxfmif {

namespace {

// The MIF text ended inside an object: the object keeps what was read.
struct TTextEnd {};

// Segments of a full ellipse when a curved clause is traced as a polygon.
constexpr int kEllipseSegments = 72;

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimView(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Upper(a) == Upper(b);
}

// The first word of a line and the rest after it.
std::string_view FirstWord(std::string_view line) {
    std::size_t e = 0;
    while (e < line.size() && !IsSpace(line[e])) ++e;
    return line.substr(0, e);
}

bool IsClause(std::string_view word) {
    static const char* const kClauses[] = {"NONE", "POINT", "LINE", "PLINE", "REGION", "ARC", "TEXT",
                                           "RECT", "ROUNDRECT", "ELLIPSE", "MULTIPOINT", "COLLECTION"};
    for (const char* c : kClauses)
        if (word == c) return true;
    return false;
}

// Lines that describe how the object before them looks.
bool IsStyle(std::string_view word) {
    static const char* const kStyles[] = {"PEN", "BRUSH", "SYMBOL", "SMOOTH", "CENTER", "FONT",
                                          "SPACING", "JUSTIFY", "ANGLE", "LABEL"};
    for (const char* c : kStyles)
        if (word == c) return true;
    return false;
}

// Well-formed UTF-8 holding at least one sequence beyond ASCII.
bool IsMultibyteUtf8(std::string_view s) {
    bool multibyte = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        multibyte = true;
        i += len;
    }
    return multibyte;
}

bool StartsLikeNumber(std::string_view word) {
    if (word.empty()) return false;
    char c = word.front();
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

struct XY {
    double x, y;
};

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

// The MID file beside a MIF file: the same name with the extension .mid in
// any letter case.
std::string FindMidFile(const std::string& mifPath) {
    namespace fs = std::filesystem;
    const fs::path mif = PathFromUtf8(mifPath);
    fs::path wanted = mif;
    wanted.replace_extension(".mid");
    std::error_code ec;
    for (const char* ext : {".mid", ".MID", ".Mid"}) {
        fs::path p = mif;
        p.replace_extension(ext);
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    const fs::path dir = mif.has_parent_path() ? mif.parent_path() : fs::path(".");
    const std::string want = Upper(wanted.filename().string());
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (Upper(it->path().filename().string()) == want && it->is_regular_file(ec)) return it->path().string();
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------- lines and tokens

bool TMidParser::GetLine() {
    linePos_ = 0;
    return mifIn_->Next(line_);
}

[[noreturn]] void TMidParser::Fail(const std::string& What) const {
    throw MifFormatError(MifFileName, mifIn_ ? mifIn_->LineNumber() : 0, What);
}

// The next token of the current line; false when the line has no more.
bool TMidParser::NextToken(std::string_view& Token) {
    while (linePos_ < line_.size() && IsSpace(line_[linePos_])) ++linePos_;
    if (linePos_ >= line_.size()) return false;
    const std::size_t start = linePos_;
    while (linePos_ < line_.size() && !IsSpace(line_[linePos_])) ++linePos_;
    Token = std::string_view(line_).substr(start, linePos_ - start);
    return true;
}

// The next token, on this line or a later one; TTextEnd at the end of the text.
bool TMidParser::NextLineToken(std::string_view& Token) {
    while (!NextToken(Token))
        if (!GetLine()) throw TTextEnd{};
    return true;
}

double TMidParser::NumberToken(const char* What) {
    std::string_view token;
    NextLineToken(token);
    auto v = ParseDouble(token);
    if (!v || !std::isfinite(*v)) Fail(std::string("expected ") + What + ", found \"" + std::string(token) + "\"");
    return *v;
}

std::int64_t TMidParser::CountToken(const char* What) {
    std::string_view token;
    NextLineToken(token);
    auto v = ParseInt(token);
    if (!v || *v < 0) Fail(std::string("expected ") + What + ", found \"" + std::string(token) + "\"");
    return *v;
}

// One coordinate pair "x y": easting (or longitude) first.
bool TMidParser::SplitCoords(TMifPoint& Point, std::int32_t Part) {
    const double x = NumberToken("a coordinate");
    const double y = NumberToken("a coordinate");
    const double k = ToRadians ? std::numbers::pi / 180 : 1.0;
    Point = {y * k, x * k, Part};
    return true;
}

// A quoted MIF string with its \" \\ and \n escapes; on this line or the next.
std::string TMidParser::QuotedText() {
    while (linePos_ < line_.size() && IsSpace(line_[linePos_])) ++linePos_;
    while (linePos_ >= line_.size()) {
        if (!GetLine()) throw TTextEnd{};
        while (linePos_ < line_.size() && IsSpace(line_[linePos_])) ++linePos_;
    }
    std::string text;
    if (line_[linePos_] != '"') {
        // Not quoted: the rest of the line.
        text = std::string(TrimView(std::string_view(line_).substr(linePos_)));
        linePos_ = line_.size();
        return ToText(text);
    }
    std::size_t i = linePos_ + 1;
    for (; i < line_.size(); ++i) {
        const char c = line_[i];
        if (c == '"') {
            ++i;
            break;
        }
        if (c == '\\' && i + 1 < line_.size()) {
            const char e = line_[i + 1];
            if (e == '"' || e == '\\') {
                text += e;
                ++i;
                continue;
            }
            if (e == 'n' || e == 'N') {
                text += '\n';
                ++i;
                continue;
            }
        }
        text += c;
    }
    linePos_ = i;
    return ToText(text);
}

// Text of the pair in code page 1251. A "Neutral" charset (or none) names no
// encoding; a text in it that is well-formed UTF-8 with letters beyond ASCII
// is taken as UTF-8 (GDAL writes UTF-8 data that way), since 1251 text almost
// never forms valid UTF-8.
std::string TMidParser::ToText(std::string_view Raw) const {
    if (utf8_ || (neutral_ && IsMultibyteUtf8(Raw))) return Utf8ToCp1251(Raw);
    return std::string(Raw);
}

// ---------------------------------------------------------------- header

void TMidParser::ReadMifHeader(const std::string& FileName) {
    Columns.clear();
    Charset.clear();
    HeaderCoordSys.clear();
    HeaderCoordSysLine = 0;
    utf8_ = false;
    neutral_ = true; // until a Charset line names one
    Delimiter = '\t'; // when the header names none
    MifFileName = FileName;
    midIn_.reset();
    mifIn_ = std::make_unique<detail::TLineReader>(FileName);

    bool first = true;
    bool data = false;
    bool inCoordSys = false; // lines of the clause may follow its first one
    while (!data) {
        if (!GetLine()) Fail("the MIF header ends without a Data line");
        std::string_view line = line_;
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3); // UTF-8 byte order mark
        first = false;
        line = TrimView(line);
        const std::string word = Upper(FirstWord(line));
        const std::string_view rest = TrimView(line.substr(FirstWord(line).size()));
        static const char* const kHeaderWords[] = {"VERSION", "CHARSET", "DELIMITER", "UNIQUE", "INDEX",
                                                   "COORDSYS", "TRANSFORM", "COLUMNS", "DATA"};
        const bool headerWord = std::find(std::begin(kHeaderWords), std::end(kHeaderWords), word) !=
                                std::end(kHeaderWords);
        if (inCoordSys && !headerWord && !line.empty()) {
            HeaderCoordSys += ' ';
            HeaderCoordSys += line;
            continue;
        }
        inCoordSys = false;
        if (word == "COORDSYS") {
            HeaderCoordSys = std::string(rest);
            HeaderCoordSysLine = mifIn_->LineNumber();
            inCoordSys = true;
        } else if (word == "DATA") {
            data = true;
        } else if (word == "DELIMITER") {
            if (rest.size() == 1) Delimiter = rest[0];
            else if (rest.size() == 3 && rest[0] == '"' && rest[2] == '"') Delimiter = rest[1];
            else if (rest == "\"\\t\"") Delimiter = '\t';
            else Fail("cannot read the delimiter " + std::string(rest));
        } else if (word == "CHARSET") {
            std::string_view cs = rest;
            if (cs.size() >= 2 && cs.front() == '"' && cs.back() == '"') cs = cs.substr(1, cs.size() - 2);
            Charset = std::string(cs);
            const std::string u = Upper(cs);
            utf8_ = u == "UTF-8" || u == "UTF8";
            neutral_ = u == "NEUTRAL";
        } else if (word == "COLUMNS") {
            auto n = ParseInt(rest);
            if (!n || *n < 0) Fail("the Columns count \"" + std::string(rest) + "\" is not a number");
            for (std::int64_t i = 1; i <= *n && !data; ++i) {
                if (!GetLine()) Fail("the MIF header ends inside its column list");
                const std::string_view col = TrimView(line_);
                if (Upper(col) == "DATA") {
                    data = true; // fewer columns than announced
                    break;
                }
                const std::string_view name = FirstWord(col);
                if (name.empty()) Fail("a column line is empty");
                TSiteSem column;
                column.Name = ToText(name);
                column.Code = static_cast<std::int32_t>(FirstSemCode + i);
                Columns.push_back(std::move(column));
            }
        }
        // Version, Unique, Index, CoordSys and its continuation, Transform:
        // nothing this reader needs.
    }
    MidFileName = FindMidFile(FileName);
    if (!MidFileName.empty()) {
        midIn_ = std::make_unique<detail::TLineReader>(MidFileName);
    } else if (!Columns.empty()) {
        std::filesystem::path mid = PathFromUtf8(FileName);
        mid.replace_extension(".mid");
        throw FileError(mid.string(), "cannot open: the MID file is missing");
    }
}

// ---------------------------------------------------------------- objects

void TMidParser::ResetObject() {
    Current.Kind = -1;
    Current.Points.clear();
    Current.Values.clear();
    Current.Text.clear();
    Current.Clause.clear();
    Current.Line = 0;
    Current.Row = 0;
}

// Reads the geometry of one clause (the clause word already taken) into one
// object, or into one object per part of a collection.
void TMidParser::ReadClause(const std::string& Clause, std::vector<TMifObject>& Parts) {
    TMifObject obj;
    obj.Kind = -1;
    obj.Clause = Clause;
    obj.Line = mifIn_->LineNumber();
    const double k = ToRadians ? std::numbers::pi / 180 : 1.0;
    auto addTraced = [&](const std::vector<XY>& pts) {
        for (const auto& p : pts) obj.Points.push_back({p.y * k, p.x * k, 0});
    };
    try {
        if (Clause == "NONE") {
            return;
        } else if (Clause == "POINT") {
            obj.Kind = 2;
            TMifPoint p;
            SplitCoords(p, 0);
            obj.Points.push_back(p);
        } else if (Clause == "LINE") {
            obj.Kind = 0;
            for (int i = 0; i < 2; ++i) {
                TMifPoint p;
                SplitCoords(p, 0);
                obj.Points.push_back(p);
            }
        } else if (Clause == "PLINE") {
            obj.Kind = 0;
            std::string_view token;
            NextLineToken(token);
            std::int64_t sections = 1;
            bool multiple = SameWord(token, "MULTIPLE");
            if (multiple) sections = CountToken("a section count");
            else linePos_ = static_cast<std::size_t>(token.data() - line_.data()); // the count, read below
            for (std::int64_t s = 0; s < sections; ++s) {
                const std::int64_t n = CountToken("a point count");
                for (std::int64_t i = 0; i < n; ++i) {
                    TMifPoint p;
                    SplitCoords(p, static_cast<std::int32_t>(s));
                    obj.Points.push_back(p);
                }
            }
        } else if (Clause == "REGION") {
            obj.Kind = 1;
            const std::int64_t polygons = CountToken("a polygon count");
            // Polygons in file order; an empty one takes no contour number.
            std::int32_t part = 0;
            for (std::int64_t r = 0; r < polygons; ++r) {
                const std::int64_t n = CountToken("a point count");
                for (std::int64_t i = 0; i < n; ++i) {
                    TMifPoint p;
                    SplitCoords(p, part);
                    obj.Points.push_back(p);
                }
                if (n > 0) ++part;
            }
        } else if (Clause == "MULTIPOINT") {
            obj.Kind = 2;
            const std::int64_t n = CountToken("a point count");
            for (std::int64_t i = 0; i < n; ++i) {
                TMifPoint p;
                SplitCoords(p, static_cast<std::int32_t>(i));
                obj.Points.push_back(p);
            }
        } else if (Clause == "TEXT") {
            obj.Kind = 3;
            obj.Text = QuotedText();
            for (int i = 0; i < 2; ++i) {
                TMifPoint p;
                SplitCoords(p, 0);
                obj.Points.push_back(p);
            }
        } else if (Clause == "RECT" || Clause == "ROUNDRECT" || Clause == "ELLIPSE" || Clause == "ARC") {
            obj.Kind = Clause == "ARC" ? 0 : 1;
            double c[4];
            for (double& v : c) v = NumberToken("a coordinate");
            if (Clause == "RECT") {
                addTraced({{c[0], c[1]}, {c[0], c[3]}, {c[2], c[3]}, {c[2], c[1]}, {c[0], c[1]}});
            } else if (Clause == "ROUNDRECT") {
                addTraced(TraceRoundRect(c[0], c[1], c[2], c[3], NumberToken("a corner diameter")));
            } else if (Clause == "ELLIPSE") {
                addTraced(TraceArc(c[0], c[1], c[2], c[3], 0, 360, kEllipseSegments));
            } else {
                const double from = NumberToken("a start angle");
                const double to = NumberToken("an end angle");
                double sweep = std::fmod(to - from, 360.0);
                if (sweep <= 0) sweep += 360;
                const int segments = std::max(2, static_cast<int>(std::ceil(kEllipseSegments * sweep / 360)));
                addTraced(TraceArc(c[0], c[1], c[2], c[3], from, sweep, segments));
            }
        } else if (Clause == "COLLECTION") {
            const std::int64_t count = CountToken("a part count");
            for (std::int64_t i = 0; i < count; ++i) {
                // The next part clause, past blank and style lines.
                std::string word;
                for (;;) {
                    if (!GetLine()) return;
                    std::string_view w;
                    if (!NextToken(w)) continue;
                    word = Upper(w);
                    if (IsStyle(word)) continue;
                    break;
                }
                if (word != "REGION" && word != "PLINE" && word != "LINE" && word != "MULTIPOINT" && word != "POINT")
                    Fail("a collection part cannot be " + word);
                std::vector<TMifObject> sub;
                ReadClause(word, sub);
                for (auto& s : sub) {
                    s.Clause = Clause;
                    Parts.push_back(std::move(s));
                }
            }
            return;
        }
    } catch (const TTextEnd&) {
        // The text ended inside the object: it keeps the points read.
        if (Clause == "COLLECTION") return;
    }
    if (obj.Kind >= 0) Parts.push_back(std::move(obj));
}

void TMidParser::PlaceText(TMifObject& Obj) const {
    if (Obj.Points.size() != 2) return;
    const double k = ToRadians ? std::numbers::pi / 180 : 1.0;
    const TMifPoint a = Obj.Points[0], b = Obj.Points[1];
    const detail::TTextBox box{std::min(a.Y, b.Y) / k, std::min(a.X, b.X) / k, std::max(a.Y, b.Y) / k,
                               std::max(a.X, b.X) / k};
    // Without a height of its own, a text is taken to be as wide as its
    // characters at 0.6 of the height each (as labels are written).
    const auto chars = static_cast<double>(std::max<std::size_t>(detail::TextChars(Obj.Text), 1));
    const double height = detail::TextHeightOf(box, Obj.Angle, detail::kCharWidthPerHeight * chars);
    const detail::TTextPlace place = detail::TextPlaceOf(box, Obj.Angle, height);
    const double r = place.Angle * std::numbers::pi / 180;
    const double endE = place.E + place.Width * std::cos(r), endN = place.N + place.Width * std::sin(r);
    Obj.Angle = place.Angle;
    Obj.Points[0] = {place.N * k, place.E * k, a.Part};
    Obj.Points[1] = {endN * k, endE * k, a.Part};
}

// Takes the next MID row for the object numbered Row (1-based).
void TMidParser::ReadRow(TMifObject& Obj, std::int64_t Row) {
    Obj.Values.clear();
    std::string row;
    if (midIn_ && midIn_->Next(row)) {
        if (Row == 1 && row.compare(0, 3, "\xEF\xBB\xBF") == 0) row.erase(0, 3); // UTF-8 byte order mark
        SplitRow(Obj, row);
        return;
    }
    if (Columns.empty()) return; // no columns: rows are empty, the MID file may be absent
    throw MifFormatError(MidFileName, midIn_ ? midIn_->LineNumber() + 1 : 1,
                         "no row for object " + FormatInt(Row) + " (MIF line " + FormatInt(Obj.Line) + ")");
}

// Splits one MID row into cells. A quoted cell keeps everything between its
// quotes, "" standing for one quote; blanks around a delimiter are trimmed.
void TMidParser::SplitRow(TMifObject& Obj, const std::string& Row) {
    const std::string_view row = Row;
    const char delim = Delimiter;
    auto blank = [delim](char c) { return c != delim && IsSpace(c); };
    std::vector<std::string> cells;
    std::size_t i = 0;
    const std::size_t n = row.size();
    while (i < n && blank(row[i])) ++i;
    if (i < n || row.find(delim) != std::string_view::npos) {
        for (;;) {
            while (i < n && blank(row[i])) ++i;
            std::string cell;
            if (i < n && row[i] == '"') {
                ++i;
                while (i < n) {
                    if (row[i] == '"') {
                        if (i + 1 < n && row[i + 1] == '"') {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    cell += row[i++];
                }
                // Anything between the closing quote and the delimiter.
                const std::size_t start = i;
                while (i < n && row[i] != delim) ++i;
                std::string_view tail = row.substr(start, i - start);
                while (!tail.empty() && blank(tail.back())) tail.remove_suffix(1);
                while (!tail.empty() && blank(tail.front())) tail.remove_prefix(1);
                cell += tail;
            } else {
                const std::size_t start = i;
                while (i < n && row[i] != delim) ++i;
                std::string_view v = row.substr(start, i - start);
                while (!v.empty() && blank(v.back())) v.remove_suffix(1);
                cell = std::string(v);
            }
            cells.push_back(std::move(cell));
            if (i >= n) break;
            ++i; // the delimiter: another cell follows, empty when the row ends here
        }
    }
    Obj.Values.resize(cells.size());
    for (std::size_t j = 0; j < cells.size(); ++j) {
        TSiteSem& v = Obj.Values[j];
        v.Value = ToText(cells[j]);
        v.Code = j < Columns.size() && !v.Value.empty() ? Columns[j].Code : 0;
    }
}

void TMidParser::Deliver(TMifObject& Obj, bool& Announced) {
    const std::uint64_t size = mifIn_->Size();
    const std::uint64_t done = std::min(mifIn_->Consumed(), size);
    const auto percent = static_cast<std::int32_t>(size == 0 ? 100 : (done * 100 + size / 2) / size);
    Current = std::move(Obj);
    if (OwnerWnd) {
        if (!Announced) OwnerWnd->WMMifObject(percent, -1);
        Announced = true;
        OwnerWnd->WMMifObject(percent, reinterpret_cast<std::intptr_t>(&Current));
    }
    ResetObject();
}

void TMidParser::ReadMif(const std::string& FileName) {
    if (Mode == 1) return;
    ReadMifHeader(FileName);
    ResetObject();
    bool announced = false;
    std::int64_t rows = 0;
    // A text waits for the style lines after it (its angle) and goes out
    // when the next clause starts.
    std::vector<TMifObject> pending;
    auto flush = [&] {
        for (auto& part : pending) {
            if (part.Kind == 3) PlaceText(part);
            Deliver(part, announced);
        }
        pending.clear();
    };
    while (GetLine()) {
        std::string_view w;
        if (!NextToken(w)) continue;
        const std::string word = Upper(w);
        if (IsStyle(word)) {
            std::string_view value;
            if (word == "ANGLE" && NextToken(value))
                if (const auto a = ParseDouble(value); a && std::isfinite(*a))
                    for (auto& part : pending) part.Angle = *a;
            continue;
        }
        if (StartsLikeNumber(word)) continue; // surplus coordinates of the object before
        if (!IsClause(word)) Fail("unknown clause \"" + std::string(w) + "\"");
        flush();
        const std::int64_t line = mifIn_->LineNumber();
        std::vector<TMifObject> parts;
        ReadClause(word, parts);
        ++rows;
        TMifObject rowHolder;
        rowHolder.Line = line;
        ReadRow(rowHolder, rows);
        for (auto& part : parts) {
            part.Values = rowHolder.Values;
            part.Row = rows;
            if (part.Kind == 3) pending.push_back(std::move(part));
            else Deliver(part, announced);
        }
    }
    flush();
    Columns.clear();
    mifIn_.reset();
    midIn_.reset();
}

} // namespace sxfmif
