// MIF/MID to SXF: the conversion procedure. The reader hands each MIF object
// to the conversion's handler, which turns it into one SXF record.
#include "convert/Convert.h"
#include "sxf/detail/RecordCodec.h"
#include "convert/MapTable.h"
#include "convert/detail/MifReadAhead.h"
#include "convert/detail/MifToSxfHandler.h"
#include "convert/detail/SheetCrs.h"
#include "convert/detail/TableCodes.h"

#include "mif/MifReader.h"
#include "rsc/uRscClassifier.h"
#include "sxf/SxfWriter.h"

#include "util/CodePage.h"
#include "util/FileSystem.h"
#include "util/NumText.h"
#include "util/Text.h"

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

// The kind of system a passport's codes choose.
crs::TKind KindOfHeader(const TUserHeader& h) {
    if (PlaneUnitOf(h.PlaneUnit) == TPlaneUnit::Radians || PlaneUnitOf(h.PlaneUnit) == TPlaneUnit::Degrees) return crs::TKind::Geographic;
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

// A CoordSys clause in a message: its first 80 bytes at most.
std::string CoordSysForMessage(const std::string& text) {
    constexpr std::size_t kQuoted = 80;
    return Cp1251ToUtf8(text.size() <= kQuoted ? text : text.substr(0, kQuoted) + "...");
}

// The system of the MIF's CoordSys when it places the new sheet: always
// "from the MIF", else when the data type chosen is of the same kind and
// ellipsoid (a data type of another kind was chosen on purpose: it stands).
// Puts the codes and projection values it gives into the new passport.
std::optional<crs::TCrs> SystemFromMif(const TMifReader& reader, bool fromMif, detail::TMifToSxfHandler& handler,
                                       TUserHeader& header, std::array<double, 6>& projection) {
    if (reader.HeaderCoordSys.empty()) return std::nullopt;
    const std::optional<crs::TCrs> mif = crs::ParseCoordSys(reader.HeaderCoordSys);
    if (!mif) {
        if (fromMif)
            handler.Warn("line " + FormatInt(reader.HeaderCoordSysLine) + ": the CoordSys \"" +
                          CoordSysForMessage(reader.HeaderCoordSys) + "\" is not a system this converter knows; " +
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
    if (!hasPoints || PlaneUnitOf(h[sxfoff::PlaneUnit]) != TPlaneUnit::Metres) return;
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
// The passport of the new sheet from the settings: the data type, the
// sheet's names and its scale ("1:N" or N; anything else, or a scale that is
// not positive, gives the default).
TUserHeader PassportOf(const TMifToSxfSettings& settings) {
    const int dataType = settings.DataTypeFromMif ? kDefaultDataTypeIndex : settings.DataTypeIndex;
    TUserHeader header = DataTypeHeader(dataType);
    const std::string& path = settings.MifPaths.empty() ? settings.MifPath : settings.SxfPath;
    const std::size_t slash = path.find_last_of("/\\:");
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (settings.MifPaths.empty()) fileName += "/mid";
    else if (const std::size_t dot = fileName.rfind('.'); dot != std::string::npos && dot > 0) fileName.resize(dot);
    header.Name = Utf8ToCp1251(settings.SheetName.empty() ? fileName : settings.SheetName);
    header.Nomenclature = Utf8ToCp1251(settings.SheetNomenclature);
    std::string scaleText = settings.ScaleText;
    if (const auto colon = scaleText.find(':'); colon != std::string::npos) scaleText = scaleText.substr(colon + 1);
    const auto scale = ParseSettingInt(scaleText);
    header.Scale = scale && *scale > 0 ? *scale : kDefaultScale;
    return header;
}

// What the columns of the MIF stand for (the classifier, when given, is to
// outlive the plan); the semantic codes of the reader's columns follow it (0
// for a column that is no semantic).
detail::TTableCodes PlanTable(TMifReader& reader, const TRscClassifier* rsc) {
    std::vector<std::string> typeTexts;
    for (const auto& t : reader.ColumnTypes) typeTexts.push_back(t.TypeText);
    detail::TTableCodes table = detail::PlanColumns(reader.Columns, typeTexts, rsc);
    for (std::size_t i = 0; i < table.Columns.size(); ++i) {
        const auto& role = table.Columns[i];
        const bool semantic = role.Kind == detail::TColumnRole::Semantic || role.Kind == detail::TColumnRole::Other;
        reader.Columns[i].Code = semantic ? role.SemCode : 0;
    }
    return table;
}

// The columns the field-names object names: the semantic ones, when the
// names are kept. A code beyond 65535 is warned about and left out.
// The points an object keeps while it is read: one more than a record
// holds, so that a larger object is known (and left out) without holding it.
constexpr std::size_t kObjectPoints = detail::kMaxRecordPoints + 1;

// The columns whose cells the conversion never looks at: neither written
// nor tested by a rule of the mapping table.
std::vector<char> UnwantedColumns(const detail::TTableCodes& table) {
    std::vector<char> unwanted(table.Columns.size(), 0);
    for (std::size_t i = 0; i < table.Columns.size(); ++i)
        unwanted[i] = table.Columns[i].Kind == detail::TColumnRole::Skip;
    for (const auto& rule : table.Rules)
        for (const auto& test : rule.Tests)
            if (test.first < unwanted.size()) unwanted[test.first] = 0;
    return unwanted;
}

TSemanticTable NamedColumns(const TSemanticTable& readColumns, bool keepNames, detail::TMifToSxfHandler& handler) {
    TSemanticTable columns = readColumns;
    std::erase_if(columns, [](const TSiteSem& c) { return c.Code == 0; });
    for (const auto& c : columns)
        if (c.Code > 0xFFFF)
            handler.Warn("column " + TextToUtf8(c.Name, c.Utf8) + " would take the semantic code " + FormatInt(c.Code) +
                         ", beyond 65535: its values are left out");
    if (!keepNames) columns.clear();
    std::erase_if(columns, [](const TSiteSem& c) { return c.Code > 0xFFFF; });
    return columns;
}

// Places the written sheet by its system (the MIF's, else the one its
// passport and points give) and finishes it; the system's short name.
std::string FinishSheet(TSxfWriter& writer, const std::optional<crs::TCrs>& mifCrs, TConvertOwner& owner) {
    const bool hasPoints = writer.Bounds.MinX <= writer.Bounds.MaxX;
    const crs::TCrs placed = mifCrs ? *mifCrs : detail::SheetCrs(writer);
    if (placed.Known()) PlaceSheet(writer.Header, placed, writer.Bounds, hasPoints);
    owner.Syncing();
    writer.WriteFrame();
    return crs::Describe(placed);
}

std::uint16_t FirstSemCodeOf(const TMifToSxfSettings& settings) {
    const auto first = ParseSettingInt(std::string(Trim(settings.FirstSemCodeText)));
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(first.value_or(kDefaultFirstSemCode)) & 0xFFFF);
}

void CheckNotReplaced(const TMifReader& reader, const std::string& sxfPath) {
    if (!reader.MidFileName.empty() && SameExistingFile(reader.MidFileName, sxfPath))
        throw FileError(sxfPath, "the SXF file would replace the MID file it is made from");
}

std::unique_ptr<TRscClassifier> LoadRsc(const TMifToSxfSettings& settings) {
    if ((!settings.CodesFromTable && settings.MapPath.empty()) || settings.RscPath.empty()) return nullptr;
    return std::make_unique<TRscClassifier>(TRscClassifier::Load(settings.RscPath));
}

// What one pair of a sheet of several says in its header, read before
// anything is written.
struct TPairHeader {
    std::string Path;
    std::string CoordSys; // as written, code page 1251
    std::optional<crs::TCrs> Crs; // the system it means, when this converter knows it
    std::uint64_t Size = 0;
    std::vector<std::string> Columns; // the column names, UTF-8
};

// Two CoordSys clauses that this converter cannot read mean the same when
// they read the same but for blanks and letter case.
std::string FoldedCoordSys(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= 32) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return AsciiUpper(out);
}

bool SameSystem(const TPairHeader& a, const TPairHeader& b) {
    if (a.Crs.has_value() != b.Crs.has_value()) return false;
    if (!a.Crs) return FoldedCoordSys(a.CoordSys) == FoldedCoordSys(b.CoordSys);
    const crs::TCrs& x = *a.Crs;
    const crs::TCrs& y = *b.Crs;
    return x.Kind == y.Kind && x.Datum == y.Datum && x.Lon0 == y.Lon0 && x.Lat0 == y.Lat0 && x.Scale == y.Scale &&
           x.FalseEasting == y.FalseEasting && x.FalseNorthing == y.FalseNorthing && x.Shift == y.Shift;
}

std::string SystemText(const TPairHeader& pair) {
    if (pair.Crs) return crs::Describe(*pair.Crs);
    if (pair.CoordSys.empty()) return "no CoordSys";
    return "CoordSys " + CoordSysForMessage(pair.CoordSys);
}

// The headers of every pair, in order: each pair readable, none replaced by
// the sheet, all in one coordinate system.
std::vector<TPairHeader> ReadPairHeaders(const TMifToSxfSettings& settings) {
    std::vector<TPairHeader> pairs;
    for (const std::string& path : settings.MifPaths) {
        if (SameExistingFile(path, settings.SxfPath))
            throw FileError(settings.SxfPath, "the SXF file would replace the MIF file it is made from");
        TMifReader reader;
        reader.ReadMifHeader(path);
        CheckNotReplaced(reader, settings.SxfPath);
        TPairHeader pair{path, reader.HeaderCoordSys, std::nullopt, 0, {}};
        for (const TSiteSem& c : reader.Columns) pair.Columns.push_back(TextToUtf8(c.Name, c.Utf8));
        if (auto c = crs::ParseCoordSys(reader.HeaderCoordSys); c && c->Known()) pair.Crs = *c;
        std::error_code ec;
        const auto size = std::filesystem::file_size(PathFromUtf8(path), ec);
        pair.Size = ec ? 1 : std::max<std::uintmax_t>(size, 1);
        if (!pairs.empty() && !SameSystem(pairs.front(), pair))
            throw FileError(path, "its coordinate system \"" + SystemText(pair) + "\" differs from that of " +
                                      pairs.front().Path + " \"" + SystemText(pairs.front()) +
                                      "\"; the pairs of one sheet must share one");
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

// The roles of a pair's columns: by the mapping table's entry for it when
// there is one, else by the column names (when codes come from the table).
void PlanPair(TMifReader& reader, const std::string& path, const TMapTable* map, const TRscClassifier* rsc,
              bool codesFromTable, detail::TTableCodes& table) {
    if (!map) {
        if (codesFromTable) table = PlanTable(reader, rsc);
        return;
    }
    std::vector<std::string> typeTexts;
    for (const auto& t : reader.ColumnTypes) typeTexts.push_back(t.TypeText);
    table = detail::PlanMapped(map->ForPair(path), reader.Columns, typeTexts, rsc);
    for (std::size_t i = 0; i < table.Columns.size() && i < reader.Columns.size(); ++i) {
        const auto& role = table.Columns[i];
        const bool semantic = role.Kind == detail::TColumnRole::Semantic || role.Kind == detail::TColumnRole::Other;
        reader.Columns[i].Code = semantic ? role.SemCode : 0;
    }
}

// The mapping table of the settings, checked against every pair's columns
// and the classifier before anything is written; nullopt for none.
std::optional<TMapTable> LoadMap(const TMifToSxfSettings& settings, const std::vector<TPairHeader>& pairs,
                                 const TRscClassifier* rsc) {
    if (settings.MapPath.empty()) return std::nullopt;
    TMapTable map = TMapTable::Load(settings.MapPath);
    for (const TPairHeader& pair : pairs) map.CheckColumns(map.ForPair(pair.Path), pair.Path, pair.Columns);
    map.CheckClassifier(rsc);
    return map;
}

// What the mapping table did, for the summary: the codes used with the
// classifier's names, and the rules of the entries used that took no row.
void ReportMap(const TMapTable& map, const std::vector<TPairHeader>& pairs, const detail::TMifToSxfHandler& handler,
               const TRscClassifier* rsc, TMifToSxfStats& stats) {
    for (const auto& [key, n] : handler.CodeCounts) {
        const TRscObject* o = rsc ? rsc->FindObject(key.first, key.second) : nullptr;
        const auto lack = handler.LackRequired.find(key);
        stats.CodesUsed.push_back({key.first, key.second, n, o ? Cp1251ToUtf8(o->Name) : std::string(),
                                   lack == handler.LackRequired.end() ? 0 : lack->second});
    }
    std::vector<const TMapInput*> used;
    for (const TPairHeader& pair : pairs)
        if (const TMapInput* in = &map.ForPair(pair.Path); std::find(used.begin(), used.end(), in) == used.end())
            used.push_back(in);
    for (const TMapInput* in : used)
        for (const TMapRule& rule : in->Rules)
            if (!handler.RuleHits.contains(rule.Place)) stats.UnmatchedRules.push_back(rule.Place);
}

// The columns the field-names object of a sheet of several pairs names:
// every pair's, a semantic code once (the first pair's name for it).
TSemanticTable ColumnsOfPairs(const std::vector<TPairHeader>& pairs, const TMifToSxfSettings& settings,
                              const TMapTable* map, const TRscClassifier* rsc) {
    TSemanticTable columns;
    for (const TPairHeader& pair : pairs) {
        TMifReader reader;
        reader.FirstSemCode = FirstSemCodeOf(settings);
        reader.ReadMifHeader(pair.Path);
        detail::TTableCodes table;
        PlanPair(reader, pair.Path, map, rsc, settings.CodesFromTable, table);
        for (const TSiteSem& c : reader.Columns)
            if (std::none_of(columns.begin(), columns.end(), [&](const TSiteSem& k) { return k.Code == c.Code; }))
                columns.push_back(c);
    }
    return columns;
}

// Every pair of the settings, in order, into one sheet.
TMifToSxfStats ConvertPairs(const TMifToSxfSettings& Settings, TConvertOwner& Owner) {
    const std::vector<TPairHeader> pairs = ReadPairHeaders(Settings);
    const std::unique_ptr<TRscClassifier> rsc = LoadRsc(Settings);
    const std::optional<TMapTable> map = LoadMap(Settings, pairs, rsc.get());
    const TMapTable* mapping = map ? &*map : nullptr;
    TMifToSxfStats stats;
    TSxfWriter writer;
    detail::TTableCodes table;
    detail::TMifToSxfHandler handler(Owner, writer, Settings.CodesFromTable || map ? &table : nullptr, stats);
    handler.Rsc = rsc.get();
    TUserHeader header = PassportOf(Settings);
    std::array<double, 6> projection{};
    std::optional<crs::TCrs> mifCrs;
    std::uint64_t total = 0, done = 0;
    for (const TPairHeader& pair : pairs) total += pair.Size;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        detail::TMifReadAhead ahead(handler, Settings.ReadAhead);
        TMifReader reader(&ahead);
        reader.FirstSemCode = FirstSemCodeOf(Settings);
        reader.MaxObjectPoints = kObjectPoints;
        reader.ReadMifHeader(pairs[i].Path);
        if (i == 0) {
            mifCrs = SystemFromMif(reader, Settings.DataTypeFromMif, handler, header, projection);
            writer.CreateSxf(Settings.SxfPath, header, projection,
                             NamedColumns(ColumnsOfPairs(pairs, Settings, mapping, rsc.get()), Settings.KeepFieldNames, handler));
        }
        reader.ToRadians = PlaneUnitOf(header.PlaneUnit) == TPlaneUnit::Radians;
        PlanPair(reader, pairs[i].Path, mapping, rsc.get(), Settings.CodesFromTable, table);
        handler.SetSpan(100.0 * static_cast<double>(done) / static_cast<double>(total),
                        100.0 * static_cast<double>(done + pairs[i].Size) / static_cast<double>(total));
        if (pairs.size() > 1) handler.SetPairName(pairs[i].Path);
        const TMifToSxfInput before{pairs[i].Path, stats.Objects, stats.LeftOut};
        reader.UnwantedColumns = UnwantedColumns(table);
        const TSemanticTable columns = reader.Columns;
        ahead.Read(reader, pairs[i].Path);
        stats.SurplusRows += reader.SurplusRows;
        handler.FinishPair(columns);
        stats.Inputs.push_back({pairs[i].Path, stats.Objects - before.Objects, stats.LeftOut - before.LeftOut});
        done += pairs[i].Size;
    }
    handler.SetPairName({});
    handler.ReportUnclassified();
    stats.CoordSys = FinishSheet(writer, mifCrs, Owner);
    if (map) ReportMap(*map, pairs, handler, rsc.get(), stats);
    return stats;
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

TMifToSxfStats ConvertMifToSxf(const TMifToSxfSettings& Settings, TConvertOwner& Owner) {
    if (!Settings.MifPaths.empty()) return ConvertPairs(Settings, Owner);
    if (!Settings.MapPath.empty()) {
        // One pair with a mapping table: as a sheet of one pair, under the
        // name a single pair's sheet has.
        TMifToSxfSettings one = Settings;
        one.MifPaths = {Settings.MifPath};
        const std::size_t slash = Settings.MifPath.find_last_of("/\\:");
        if (one.SheetName.empty())
            one.SheetName = (slash == std::string::npos ? Settings.MifPath : Settings.MifPath.substr(slash + 1)) + "/mid";
        TMifToSxfStats stats = ConvertPairs(one, Owner);
        stats.Inputs.clear();
        return stats;
    }
    if (Settings.MifPath.empty()) throw FileError("(empty name)", "no MIF file given");
    if (SameExistingFile(Settings.MifPath, Settings.SxfPath))
        throw FileError(Settings.SxfPath, "the SXF file would replace the MIF file it is made from");

    TMifToSxfStats stats;
    TSxfWriter writer;
    detail::TTableCodes table;
    detail::TMifToSxfHandler handler(Owner, writer, Settings.CodesFromTable ? &table : nullptr, stats);
    detail::TMifReadAhead ahead(handler, Settings.ReadAhead);
    TMifReader reader(&ahead);
    TUserHeader header = PassportOf(Settings);
    std::array<double, 6> projection{};
    reader.FirstSemCode = FirstSemCodeOf(Settings);
    reader.MaxObjectPoints = kObjectPoints;

    // The header is read first for its column table and CoordSys (and so
    // that a missing or broken pair is reported before anything is created).
    reader.ReadMifHeader(Settings.MifPath);
    const std::optional<crs::TCrs> mifCrs = SystemFromMif(reader, Settings.DataTypeFromMif, handler, header, projection);
    reader.ToRadians = PlaneUnitOf(header.PlaneUnit) == TPlaneUnit::Radians;
    CheckNotReplaced(reader, Settings.SxfPath);
    const std::unique_ptr<TRscClassifier> rsc = LoadRsc(Settings);
    if (Settings.CodesFromTable) {
        table = PlanTable(reader, rsc.get());
        reader.UnwantedColumns = UnwantedColumns(table);
    }
    writer.CreateSxf(Settings.SxfPath, header, projection, NamedColumns(reader.Columns, Settings.KeepFieldNames, handler));
    handler.Rsc = rsc.get();
    ahead.Read(reader, Settings.MifPath);
    stats.SurplusRows = reader.SurplusRows;
    handler.ReportUnclassified();
    stats.CoordSys = FinishSheet(writer, mifCrs, Owner);
    return stats;
}

} // namespace sxfmif
