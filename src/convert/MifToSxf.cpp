// MIF/MID to SXF: the conversion procedure and the handler that turns each
// MIF object the reader delivers into one SXF record.
#include "convert/Convert.h"
#include "convert/detail/MifObjectBuilder.h"
#include "convert/detail/ParserScope.h"
#include "convert/detail/SheetCrs.h"
#include "convert/detail/TableCodes.h"

#include "mif/uMidParser.h"
#include "rsc/uRscClassifier.h"
#include "sxf/uSxfParser.h"

#include "util/CodePage.h"
#include "util/FileSystem.h"
#include "util/NumText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <memory>
#include <system_error>

namespace sxfmif {

namespace {

constexpr std::int32_t kDefaultScale = 100000;
constexpr std::int32_t kDefaultFirstSemCode = 1000;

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

// The system of the MIF's CoordSys when it places the new sheet: always
// "from the MIF", else when the data type chosen is of the same kind and
// ellipsoid (a data type of another kind was chosen on purpose: it stands).
// Puts the codes and projection values it gives into the new passport.
std::optional<crs::TCrs> SystemFromMif(const TMifReader& reader, bool fromMif, TConvertOwner& owner,
                                       TUserHeader& header, std::array<double, 6>& projection) {
    if (reader.HeaderCoordSys.empty()) return std::nullopt;
    const std::optional<crs::TCrs> mif = crs::ParseCoordSys(reader.HeaderCoordSys);
    if (!mif) {
        if (fromMif)
            owner.Warning("line " + FormatInt(reader.HeaderCoordSysLine) + ": the CoordSys \"" +
                          Cp1251ToUtf8(reader.HeaderCoordSys) + "\" is not a system this converter knows; " +
                          "the passport is filled from the data type");
        return std::nullopt;
    }
    if (!mif->Known()) return std::nullopt;
    const crs::TMathBasis b = crs::BasisFromCrs(*mif);
    if (fromMif) ApplyBasis(header, b);
    else if (KindOfHeader(header) != mif->Kind || b.Ellipsoid != header.EllipsoidKind) return std::nullopt;
    projection = crs::CreateSxfProjection(b);
    return mif;
}

// A frame corner in radians to 1e-11 (0.06 mm on the ground): the math
// libraries of different systems differ in the last bits of their
// trigonometry, and the same sheet should give the same bytes everywhere.
double FrameRadians(double v) { return std::round(v * 1e11) / 1e11; }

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
        geo[2 * i] = FrameRadians(lat * std::numbers::pi / 180);
        geo[2 * i + 1] = FrameRadians(lon * std::numbers::pi / 180);
    }
    for (std::size_t i = 0; i < 8; ++i) HeaderSet<double>(h, sxfoff::GeoFrame + 8 * i, geo[i]);
}
// The owner sees the column roles exactly while the conversion runs.
class TTableCodesScope {
public:
    TTableCodesScope(TConvertOwner& owner, const detail::TTableCodes* table)
        : owner_(owner), previous_(owner.FTableCodes) {
        owner_.FTableCodes = table;
    }
    ~TTableCodesScope() { owner_.FTableCodes = previous_; }
    TTableCodesScope(const TTableCodesScope&) = delete;
    TTableCodesScope& operator=(const TTableCodesScope&) = delete;

private:
    TConvertOwner& owner_;
    const detail::TTableCodes* previous_;
};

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
        if (FSxfParser) FSxfParser->WriteObject(FSxfParser->Writer().NamesObject);
        return;
    }
    const TMifObject& m = *reinterpret_cast<const TMifObject*>(LParam);
    detail::TBuiltSxfObject built = detail::BuildSxfObject(m, CodeTexts(), FTableCodes);
    if (m.Kind >= 0 && !m.NotNumbers) {
        if (!built.CodeFromTable) ++MifStats.CodeChanged;
        if (built.LostSemantic) ++MifStats.LostSemantics;
    }
    for (const auto& w : built.Warnings) Warning(w);
    if (built.LeftOutWhy.empty() && FSxfParser) {
        if (FSxfParser->WriteObject(built.Obj)) {
            ++MifStats.Objects;
            ++MifStats.PerClause[m.Clause];
        } else {
            built.LeftOutKind = "too large";
            built.LeftOutWhy = "it does not fit an SXF record";
        }
    }
    if (!built.LeftOutWhy.empty()) {
        ++MifStats.LeftOut;
        ++MifStats.LeftOutWhy[built.LeftOutKind];
        if (built.LeftOutKind != "no geometry" && built.LeftOutKind != "no points") ++MifStats.Lost;
        // Objects without geometry are only counted: a pair may hold many.
        if (m.Kind >= 0 || m.NotNumbers) Warning(detail::DescribeMifObject(m) + " is left out: " + built.LeftOutWhy);
    }
    if (!ProcessPendingEvents()) throw TCancelled();
}

void TConvertOwner::MifWarning(const std::string& Text) { Warning(Text); }

TMifToSxfStats ConvertMifToSxf(const TMifToSxfSettings& Settings, TConvertOwner& Owner) {
    if (Settings.MifPath.empty()) throw FileError("(empty name)", "no MIF file given");
    if (SameFile(Settings.MifPath, Settings.SxfPath))
        throw FileError(Settings.SxfPath, "the SXF file would replace the MIF file it is made from");

    TMidParser readerFront(&Owner);
    TSxfParser writerFront;
    TMifReader& reader = readerFront.Reader();
    TSxfWriter& writer = writerFront.Writer();
    detail::TParserScope scope(Owner, writerFront, readerFront);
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

    const std::optional<crs::TCrs> mifCrs = SystemFromMif(reader, Settings.DataTypeFromMif, Owner, header, projection);
    reader.ToRadians = header.PlaneUnit == crs::code::UnitRadian;
    if (!reader.MidFileName.empty() && SameFile(reader.MidFileName, Settings.SxfPath))
        throw FileError(Settings.SxfPath, "the SXF file would replace the MID file it is made from");
    std::unique_ptr<TRscClassifier> rsc;
    if (Settings.CodesFromTable && !Settings.RscPath.empty())
        rsc = std::make_unique<TRscClassifier>(TRscClassifier::Load(Settings.RscPath));
    detail::TTableCodes table;
    if (Settings.CodesFromTable) {
        std::vector<std::string> typeTexts;
        for (const auto& t : reader.ColumnTypes) typeTexts.push_back(t.TypeText);
        table = detail::PlanColumns(reader.Columns, typeTexts, rsc.get());
        for (std::size_t i = 0; i < table.Columns.size(); ++i) {
            const auto& role = table.Columns[i];
            auto& column = reader.Columns[i];
            const bool semantic = role.Kind == detail::TColumnRole::Semantic || role.Kind == detail::TColumnRole::Other;
            column.Code = semantic ? role.SemCode : 0;
        }
    }
    TTableCodesScope tableScope(Owner, Settings.CodesFromTable ? &table : nullptr);
    TSemanticTable columns = reader.Columns;
    std::erase_if(columns, [](const TSiteSem& c) { return c.Code == 0; });
    for (const auto& c : columns)
        if (c.Code > 0xFFFF)
            Owner.Warning("column " + TextToUtf8(c.Name, c.Utf8) + " would take the semantic code " + FormatInt(c.Code) +
                          ", beyond 65535: its values are left out");
    if (!Settings.KeepFieldNames) columns.clear();
    columns.erase(std::remove_if(columns.begin(), columns.end(), [](const TSiteSem& c) { return c.Code > 0xFFFF; }),
                  columns.end());

    writer.CreateSxf(Settings.SxfPath, header, projection, columns);
    reader.ReadMif(Settings.MifPath);
    const bool hasPoints = writer.Bounds.MinX <= writer.Bounds.MaxX;
    const crs::TCrs placed = mifCrs ? *mifCrs : detail::SheetCrs(writer);
    if (placed.Known()) PlaceSheet(writer.Header, placed, writer.Bounds, hasPoints);
    Owner.Syncing();
    writer.WriteFrame();
    Owner.MifStats.CoordSys = crs::Describe(placed);
    return Owner.MifStats;
}

} // namespace sxfmif
