// sxfmif info FILE.sxf: a short human summary of an SXF file.
#include "Commands.h"
#include "SxfOpen.h"

#include "convert/Convert.h"

#include "util/CodePage.h"
#include "util/NumText.h"

#include <cstdio>
#include <map>
#include <string>

namespace sxfmif::cli {

namespace {

std::string HeaderTextUtf8(const TSxfParser& p, std::size_t offset, std::size_t width) {
    std::string raw = HeaderText(p.Header, offset, width);
    switch (p.Header[sxfoff::TextEncoding]) {
    case sxfcode::TextCp866: raw = Cp866ToCp1251(raw); break;
    case sxfcode::TextKoi8r: raw = Koi8rToCp1251(raw); break;
    default: break;
    }
    return Cp1251ToUtf8(raw);
}

std::string PlaneUnitText(std::uint8_t unit) {
    switch (unit) {
    case sxfcode::PlaneMetres: return "0 (metres)";
    case sxfcode::PlaneRadians: return "64 (radians)";
    case sxfcode::PlaneDegrees: return "65 (degrees)";
    default: return FormatInt(unit) + " (unknown)";
    }
}

int RunInfo(const std::string& path) {
    TSxfParser parser(nullptr, 0);
    OpenOrThrow(parser, path);
    std::map<int, std::int64_t> byLocal;
    std::map<int, std::int64_t> semCount;
    std::int64_t found = 0, damaged = 0;
    parser.ResetBounds(); // the extent of the points helps place the sheet
    for (bool ok = parser.FirstObject(); ok; ok = parser.NextObject()) {
        ++found;
        if (found > 1 || !parser.HasNamesObject()) parser.UpdateBounds(parser.Current.Metric, false);
        if (parser.RecordDamaged) ++damaged;
        ++byLocal[RecordLocal(parser.Current)];
        for (const auto& s : parser.Current.Semantics) ++semCount[s.Code];
    }
    std::string out;
    auto line = [&](const char* label, const std::string& value) {
        out += label;
        out += value;
        out += '\n';
    };
    line("File:             ", path);
    line("Version:          ", parser.VersionText());
    line("Sheet name:       ", HeaderTextUtf8(parser, sxfoff::SheetName, 32));
    line("Nomenclature:     ", HeaderTextUtf8(parser, sxfoff::Nomenclature, 32));
    line("Scale:            ", "1:" + FormatInt(parser.ScaleDenominator()));
    if (parser.IsDeviceUnits())
        line("Coordinates:      ", "device units, resolution " + FormatInt(parser.Resolution()) +
                                       " per metre (read as real coordinates)");
    else
        line("Coordinates:      ", "real coordinates");
    line("Plane unit:       ", PlaneUnitText(parser.PlaneUnit()));
    line("Ellipsoid:        ", FormatInt(parser.EllipsoidKind()));
    line("Projection:       ", FormatInt(parser.Header[sxfoff::ProjectionKind]));
    line("Coordinate system:", " " + FormatInt(parser.Header[sxfoff::CoordSystem]));
    line("EPSG code:        ", FormatInt(HeaderGet<std::int32_t>(parser.Header, sxfoff::Epsg)));
    line("Placed in:        ", SheetCoordSysName(parser));
    line("Records:          ", FormatInt(parser.RecordCount()) + " stated, " + FormatInt(found) + " found");
    static const char* names[] = {"lines", "areas", "points", "labels", "vectors", "templates"};
    std::string objects;
    for (const auto& [local, n] : byLocal) {
        if (!objects.empty()) objects += ", ";
        objects += FormatInt(n) + " " + (local < 6 ? names[local] : "of localization " + FormatInt(local));
    }
    line("Objects:          ", objects.empty() ? "none" : objects);
    line("Damaged records:  ", FormatInt(damaged) + " read in part, " + FormatInt(parser.SkippedRecords) +
                                   " skipped");
    std::string sems;
    for (const auto& [code, n] : semCount) {
        if (!sems.empty()) sems += ", ";
        sems += FormatInt(code) + " (" + FormatInt(n) + ")";
    }
    line("Semantic codes:   ", sems.empty() ? "none" : sems);
    std::fputs(out.c_str(), stdout);
    return 0;
}

} // namespace

void RegisterInfo(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("info", "Print a short summary of an SXF file");
    auto path = std::make_shared<std::string>();
    cmd->add_option("FILE", *path, "SXF file")->required();
    cmd->callback([&action, path] { action = [path] { return RunInfo(*path); }; });
}

} // namespace sxfmif::cli
