// sxfmif info [FILE.sxf] [--rsc FILE.rsc]: a short human summary of an SXF
// file, of a classifier, or of both.
#include "Commands.h"
#include "SxfOpen.h"

#include "convert/Convert.h"
#include "rsc/uRscClassifier.h"

#include "util/CodePage.h"
#include "util/Messages.h"
#include "util/NumText.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sxfmif::cli {

namespace {

std::string HeaderTextUtf8(const TSxfReader& p, std::size_t offset, std::size_t width) {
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

std::string ClassifierInfo(const TRscClassifier& rsc) {
    std::string out;
    out += "Classifier:       " + rsc.FileName() + "\n";
    out += "Classifier name:  " + Cp1251ToUtf8(rsc.Name());
    if (!rsc.ClassifierCode().empty()) out += " (" + Cp1251ToUtf8(rsc.ClassifierCode()) + ")";
    out += "\n";
    out += "Classifier scale: 1:" + FormatInt(rsc.Scale()) + "\n";
    out += "Classifier holds: " + FormatInt(static_cast<std::int64_t>(rsc.Objects().size())) + " objects, " +
           FormatInt(static_cast<std::int64_t>(rsc.Semantics().size())) + " semantics, " +
           FormatInt(static_cast<std::int64_t>(rsc.Layers().size())) + " layers\n";
    return out;
}

int RunInfo(const std::string& path, const std::string& rscPath) {
    std::unique_ptr<TRscClassifier> rsc;
    if (!rscPath.empty()) rsc = std::make_unique<TRscClassifier>(TRscClassifier::Load(rscPath));
    if (path.empty()) {
        std::fputs(ClassifierInfo(*rsc).c_str(), stdout);
        return 0;
    }
    TSxfReader parser;
    OpenOrThrow(parser, path);
    std::map<int, std::int64_t> byLocal;
    std::vector<std::int64_t> semCount(std::size_t{1} << 16, 0); // by semantic code
    std::int64_t found = 0, damaged = 0, named = 0;
    parser.ResetBounds(); // the extent of the points helps place the sheet
    parser.KeepPoints = false;
    parser.KeepSemanticValues = false; // the codes are counted, not the values
    for (bool ok = parser.FirstObject(); ok; ok = parser.NextObject()) {
        ++found;
        if (found > 1 || !parser.HasNamesObject()) parser.AddToBounds(parser.RecordExtent);
        if (rsc && rsc->FindObject(static_cast<std::uint32_t>(parser.Current.Code), RecordLocal(parser.Current))) ++named;
        if (parser.RecordDamaged) ++damaged;
        ++byLocal[RecordLocal(parser.Current)];
        for (const std::uint16_t code : parser.SemanticCodes) ++semCount[code];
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
    std::string why;
    line("Placed in:        ", SheetCoordSysName(parser, &why));
    if (!why.empty())
        std::fputs(("sxfmif: " + path + ": warning: " + msg::Translate(why, msg::LanguageFromEnvironment()) + "\n").c_str(),
                   stderr);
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
    for (std::size_t code = 0; code < semCount.size(); ++code) {
        const std::int64_t n = semCount[code];
        if (n == 0) continue;
        if (!sems.empty()) sems += ", ";
        sems += FormatInt(static_cast<std::int64_t>(code)) + " (" + FormatInt(n) + ")";
    }
    line("Semantic codes:   ", sems.empty() ? "none" : sems);
    if (rsc) {
        out += ClassifierInfo(*rsc);
        line("Codes known:      ", FormatInt(named) + " of " + FormatInt(found) + " records have a classifier name");
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

} // namespace

void RegisterInfo(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("info", "Print a short summary of an SXF file, a MIF/MID pair and/or a classifier");
    auto path = std::make_shared<std::string>();
    auto rsc = std::make_shared<std::string>();
    cmd->add_option("FILE", *path, "SXF file, or MIF file (with its MID file beside it)");
    cmd->add_option("--rsc", *rsc, "classifier (.rsc): its name, scale and counts")->check(CLI::ExistingFile);
    cmd->callback([&action, path, rsc] {
        if (path->empty() && rsc->empty()) throw CLI::ValidationError("FILE", "an SXF file, a MIF file or --rsc is needed");
        action = [path, rsc] { return IsMifPath(*path) ? RunMifInfo(*path) : RunInfo(*path, *rsc); };
    });
}

} // namespace sxfmif::cli
