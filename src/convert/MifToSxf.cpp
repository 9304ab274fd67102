// MIF/MID to SXF: the conversion procedure and the handler that turns each
// MIF object the reader delivers into one SXF record.
#include "convert/Convert.h"
#include "convert/detail/ParserScope.h"
#include "convert/detail/SheetCrs.h"

#include "util/CodePage.h"
#include "util/FileSystem.h"
#include "util/NumText.h"

#include <algorithm>
#include <filesystem>
#include <numbers>
#include <system_error>
#include <unordered_map>

namespace sxfmif {

namespace {

constexpr std::int32_t kDefaultScale = 100000;
constexpr std::int32_t kDefaultFirstSemCode = 1000;
constexpr std::int32_t kDefaultObjectCode = 10000000;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view TrimControls(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

std::string Describe(const TMifObject& m) {
    std::string s = "MIF object " + FormatInt(m.Row);
    if (!m.Clause.empty()) s += " (" + m.Clause + " at line " + FormatInt(m.Line) + ")";
    return s;
}

// The localization an object comes back to: a LOCAL column (as written
// from SXF) turns a two-point Line back into a vector (4) and a Text into a
// label template (5); every other object keeps the kind of its clause.
int LocalOf(const TMifObject& m, const TSemanticTable* columns) {
    if (!columns) return m.Kind;
    for (const auto& c : *columns) {
        std::string name = c.Name;
        for (char& ch : name)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (name != "LOCAL") continue;
        for (const auto& cell : m.Values) {
            if (cell.Code != c.Code) continue;
            const auto v = ParseInt(std::string(TrimControls(cell.Value)));
            if (v && *v == 4 && m.Kind == 0 && m.Points.size() == 2) return 4;
            if (v && *v == 5 && m.Kind == 3) return 5;
        }
        break;
    }
    return m.Kind;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), ec) && !ec;
}

// The kind of system a passport's codes choose.
crs::TKind KindOfHeader(const TUserHeader& h) {
    if (h.PlaneUnit == crs::code::UnitRadian || h.PlaneUnit == crs::code::UnitDegree) return crs::TKind::Geographic;
    switch (h.ProjectionKind) {
    case crs::code::ProjectionTransverseMercator:
    case crs::code::ProjectionUtm: return crs::TKind::TransverseMercator;
    case crs::code::ProjectionWebMercator: return crs::TKind::WebMercator;
    default: return crs::TKind::None;
    }
}

// Puts a system's codes into a new passport: the fields the data type
// filled stay where the system leaves them open.
//
// The EPSG field stays zero: the codes and parameters say the same, and
// common readers (GDAL 3.6 among them) that see an EPSG code there stop
// reading the passport before its coordinate flags and read every point as
// 0, 0.
void ApplyBasis(TUserHeader& h, const crs::TMathBasis& b) {
    h.EllipsoidKind = b.Ellipsoid;
    h.ProjectionKind = b.Projection;
    h.CoordSystem = b.CoordSystem;
    h.PlaneUnit = b.PlaneUnit;
}

// The placement a finished sheet gets from its system and the extent of its
// points: the projection parameters and, for a plane sheet, the geodetic
// frame (radians) of the rectangular one.
void PlaceSheet(TSxfHeader& h, const crs::TCrs& c, const TBounds& bounds, bool hasPoints) {
    const crs::TMathBasis b = crs::BasisFromCrs(c);
    const double params[6] = {b.StdParallel1, b.StdParallel2, b.CentralMeridian,
                              b.OriginLatitude, b.FalseNorthing, b.FalseEasting};
    for (std::size_t i = 0; i < 6; ++i) HeaderSet<double>(h, sxfoff::ProjectionParams + 8 * i, params[i]);
    if (!hasPoints || h[sxfoff::PlaneUnit] != crs::code::UnitMetre) return;
    const double corners[4][2] = {{bounds.MinX, bounds.MinY},
                                  {bounds.MaxX, bounds.MinY},
                                  {bounds.MaxX, bounds.MaxY},
                                  {bounds.MinX, bounds.MaxY}};
    double geo[8];
    for (std::size_t i = 0; i < 4; ++i) {
        double lat = 0, lon = 0;
        if (!crs::PlaneToGeographic(c, corners[i][0], corners[i][1], lat, lon)) return;
        geo[2 * i] = lat * std::numbers::pi / 180;
        geo[2 * i + 1] = lon * std::numbers::pi / 180;
    }
    for (std::size_t i = 0; i < 8; ++i) HeaderSet<double>(h, sxfoff::GeoFrame + 8 * i, geo[i]);
}

} // namespace

std::optional<std::int32_t> ParseSettingInt(const std::string& Text) {
    std::string_view s = Text;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string_view rest = s.substr(i);
    if (rest.empty()) return std::nullopt;
    std::int64_t value = 0;
    std::size_t hexStart = 0;
    if (rest.front() == '$' || rest.front() == 'x' || rest.front() == 'X') hexStart = 1;
    else if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) hexStart = 2;
    if (hexStart > 0) {
        std::string_view digits = rest.substr(hexStart);
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        std::uint32_t u = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            u = (u << 4) | static_cast<std::uint32_t>(d);
        }
        const auto pattern = static_cast<std::int32_t>(u);
        // A negated pattern wraps in 32 bits, as the pattern itself does.
        return negative ? static_cast<std::int32_t>(0u - u) : pattern;
    }
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void TConvertOwner::WMMifObject(std::int32_t WParam, std::intptr_t LParam) {
    SetProgress(std::clamp(WParam, 0, 100));
    if (LParam == -1) {
        // Objects follow: the field-names object goes first (nothing is
        // written when no column table was given).
        if (FSxfParser) FSxfParser->WriteObject(FSxfParser->NamesObject);
        return;
    }
    const TMifObject& m = *reinterpret_cast<const TMifObject*>(LParam);

    TSxfObj obj;
    const int local = LocalOf(m, FMidParser ? &FMidParser->Columns : nullptr);
    InitSxfObj(obj, local, false, false, false);
    // A label template carries its text after its contour as a label does.
    if (local == 5) obj.Flags2 = static_cast<std::uint8_t>(obj.Flags2 | sxfcode::Flags2Text);
    const TObjectCodeTexts codes = CodeTexts();
    const std::string* codeText = nullptr;
    switch (m.Kind) {
    case 0: codeText = &codes.Line; break;
    case 1: codeText = &codes.Area; break;
    case 2: codeText = &codes.Point; break;
    case 3: codeText = &codes.Label; break;
    default: break;
    }
    if (codeText) obj.Code = ParseSettingInt(*codeText).value_or(kDefaultObjectCode);

    // One contour per distinct Part, in the order the parts first appear:
    // the first polygon of a region is the main contour. A part's points
    // usually follow each other, so the last part found is tried first.
    std::unordered_map<std::int32_t, std::int32_t> contourOfPart;
    std::int32_t lastPart = 0;
    std::int32_t lastContour = -1;
    for (const auto& p : m.Points) {
        if (lastContour < 0 || p.Part != lastPart) {
            const auto [it, added] = contourOfPart.try_emplace(p.Part, static_cast<std::int32_t>(contourOfPart.size()));
            if (added) obj.Metric.emplace_back();
            lastPart = p.Part;
            lastContour = it->second;
        }
        AddSxfPoint(obj, lastContour, p.X, p.Y, kNoHeight);
    }
    const std::size_t parts = contourOfPart.size();
    if (m.Kind == 1) {
        // Area contours are closed rings.
        for (std::size_t i = 0; i < obj.Metric.size(); ++i) {
            const auto& pts = obj.Metric[i].Points;
            if (pts.size() > 1 && (pts.front().X != pts.back().X || pts.front().Y != pts.back().Y)) {
                const TSxfPoint first = pts.front();
                AddSxfPoint(obj, static_cast<std::int32_t>(i), first.X, first.Y, kNoHeight);
            }
        }
    }
    obj.SubobjectCount = static_cast<std::uint16_t>(parts == 0 ? 0 : std::min<std::size_t>(parts - 1, 0xFFFF));
    if (m.Kind == 3 && !obj.Metric.empty()) {
        obj.Metric[0].Text = m.Text;
        if (m.Text.size() > 255) Warning(Describe(m) + ": the label text is cut to 255 bytes");
    }
    // Semantic codes are 16 bits; a column whose code does not fit was
    // reported when the conversion started.
    for (const auto& cell : m.Values)
        if (cell.Code > 0 && cell.Code <= 0xFFFF) AddSxfTextSemantic(obj, cell.Code, cell.Value);
    if (!obj.Semantics.empty()) obj.Flags1 = static_cast<std::uint8_t>(obj.Flags1 | 2);

    std::string why;
    if (m.Points.empty()) why = "it has no points";
    else if (parts > 0x10000) why = "it has more than 65536 parts";
    for (std::size_t i = 1; i < obj.Metric.size() && why.empty(); ++i)
        if (obj.Metric[i].Points.size() > 0xFFFF)
            why = "its part " + FormatInt(static_cast<std::int64_t>(i) + 1) + " has " +
                  FormatInt(static_cast<std::int64_t>(obj.Metric[i].Points.size())) +
                  " points, more than an SXF subobject can hold (65535)";
    if (why.empty() && FSxfParser) {
        if (FSxfParser->WriteObject(obj)) {
            ++MifStats.Objects;
            ++MifStats.PerClause[m.Clause];
        } else {
            why = "it does not fit an SXF record";
        }
    }
    if (!why.empty()) {
        ++MifStats.LeftOut;
        Warning(Describe(m) + " is left out: " + why);
    }
    if (!ProcessPendingEvents()) throw TCancelled();
}

TMifToSxfStats ConvertMifToSxf(const TMifToSxfSettings& Settings, TConvertOwner& Owner) {
    if (Settings.MifPath.empty()) throw FileError("(empty name)", "no MIF file given");
    if (SameFile(Settings.MifPath, Settings.SxfPath))
        throw FileError(Settings.SxfPath, "the SXF file would replace the MIF file it is made from");

    TMidParser reader(&Owner, 0);
    TSxfParser writer(nullptr, 1);
    detail::TParserScope scope(Owner, writer, reader);
    Owner.MifStats = TMifToSxfStats{};

    const int dataType = Settings.DataTypeFromMif ? kDefaultDataTypeIndex : Settings.DataTypeIndex;
    TUserHeader header = DataTypeHeader(dataType);
    std::array<double, 6> projection{};

    const std::string& path = Settings.MifPath;
    const std::size_t slash = path.find_last_of("/\\:");
    header.Name = Settings.SheetName.empty()
                      ? Utf8ToCp1251(slash == std::string::npos ? path : path.substr(slash + 1)) + "/mid"
                      : Utf8ToCp1251(Settings.SheetName);
    header.Nomenclature = Utf8ToCp1251(Settings.SheetNomenclature);

    // "1:N" or N; anything else, or a scale that is not positive, gives the default.
    std::string scaleText = Settings.ScaleText;
    if (const auto colon = scaleText.find(':'); colon != std::string::npos) scaleText = scaleText.substr(colon + 1);
    const auto scale = ParseSettingInt(scaleText);
    header.Scale = scale && *scale > 0 ? *scale : kDefaultScale;

    const auto first = ParseSettingInt(std::string(TrimControls(Settings.FirstSemCodeText)));
    reader.FirstSemCode = static_cast<std::uint16_t>(static_cast<std::uint32_t>(first.value_or(kDefaultFirstSemCode)) & 0xFFFF);

    // The header is read first for its column table and CoordSys (and so
    // that a missing or broken pair is reported before anything is created).
    reader.ReadMifHeader(Settings.MifPath);

    // The system of the MIF's CoordSys: it places the sheet "from the MIF",
    // and it gives the parameters of a data type of the same kind.
    std::optional<crs::TCrs> mifCrs;
    if (!reader.HeaderCoordSys.empty()) {
        mifCrs = crs::ParseCoordSys(reader.HeaderCoordSys);
        if (!mifCrs && Settings.DataTypeFromMif)
            Owner.Warning("line " + FormatInt(reader.HeaderCoordSysLine) + ": the CoordSys \"" +
                          Cp1251ToUtf8(reader.HeaderCoordSys) + "\" is not a system this converter knows; " +
                          "the passport is filled from the data type");
    }
    const bool placedByMif = mifCrs && mifCrs->Known();
    bool useMifCrs = false;
    if (placedByMif && Settings.DataTypeFromMif) {
        ApplyBasis(header, crs::BasisFromCrs(*mifCrs));
        projection = crs::CreateSxfProjection(crs::BasisFromCrs(*mifCrs));
        useMifCrs = true;
    } else if (placedByMif) {
        const crs::TMathBasis b = crs::BasisFromCrs(*mifCrs);
        useMifCrs = KindOfHeader(header) == mifCrs->Kind && b.Ellipsoid == header.EllipsoidKind;
        // A data type of another kind was chosen on purpose: it stands.
        if (useMifCrs) projection = crs::CreateSxfProjection(b);
    }
    reader.ToRadians = header.PlaneUnit == crs::code::UnitRadian;
    if (!reader.MidFileName.empty() && SameFile(reader.MidFileName, Settings.SxfPath))
        throw FileError(Settings.SxfPath, "the SXF file would replace the MID file it is made from");
    TSemanticTable columns = reader.Columns;
    for (const auto& c : columns)
        if (c.Code > 0xFFFF)
            Owner.Warning("column " + Cp1251ToUtf8(c.Name) + " would take the semantic code " + FormatInt(c.Code) +
                          ", beyond 65535: its values are left out");
    if (!Settings.KeepFieldNames) columns.clear();
    columns.erase(std::remove_if(columns.begin(), columns.end(), [](const TSiteSem& c) { return c.Code > 0xFFFF; }),
                  columns.end());

    writer.CreateSxf(Settings.SxfPath, header, projection, columns);
    reader.ReadMif(Settings.MifPath);
    const bool hasPoints = writer.Bounds.MinX <= writer.Bounds.MaxX;
    const crs::TCrs placed = useMifCrs ? *mifCrs : detail::SheetCrs(writer);
    if (placed.Known()) PlaceSheet(writer.Header, placed, writer.Bounds, hasPoints);
    writer.WriteFrame();
    return Owner.MifStats;
}

} // namespace sxfmif
