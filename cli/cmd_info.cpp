// sxfmif info [FILE.sxf] [--rsc FILE.rsc]: a short human summary of an SXF
// file, of a classifier, or of both.
#include "Commands.h"
#include "SxfOpen.h"

#include "convert/Convert.h"
#include "convert/Variant.h"
#include "rsc/uRscClassifier.h"

#include "util/CodePage.h"
#include "util/Messages.h"
#include "util/NumText.h"
#include "util/ReportLine.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sxfmif::cli {

namespace {

// The three known units print a fixed text; any other value keeps its number in front of
// "(unknown)", so the reader can look it up.
std::string PlaneUnitText(std::uint8_t unit) {
    switch (PlaneUnitOf(unit)) {
    case TPlaneUnit::Metres: return "0 (metres)";
    case TPlaneUnit::Radians: return "64 (radians)";
    case TPlaneUnit::Degrees: return "65 (degrees)";
    default: return FormatInt(unit) + " (unknown)";
    }
}

// Returns the lines instead of printing them, because they serve both as the whole report and as
// the tail of a sheet's report. Names are stored in code page 1251 and turned into UTF-8 here; the
// code in brackets is left out when empty.
std::string ClassifierInfo(const TRscClassifier& rsc) {
    std::string out;
    AddReportLine(out, "Classifier:", rsc.FileName());
    std::string name = Cp1251ToUtf8(rsc.Name());
    if (!rsc.ClassifierCode().empty()) name += " (" + Cp1251ToUtf8(rsc.ClassifierCode()) + ")";
    AddReportLine(out, "Classifier name:", name);
    AddReportLine(out, "Classifier scale:", "1:" + FormatInt(rsc.Scale()));
    AddReportLine(out, "Classifier holds:",
                  FormatInt(static_cast<std::int64_t>(rsc.Objects().size())) + " objects, " +
                      FormatInt(static_cast<std::int64_t>(rsc.Semantics().size())) + " semantics, " +
                      FormatInt(static_cast<std::int64_t>(rsc.Layers().size())) + " layers, " +
                      FormatInt(static_cast<std::int64_t>(rsc.Series().size())) + " series");
    return out;
}

// What the records of a sheet hold, counted in one pass.
struct TRecordCounts {
    // Keyed by localization; the map's order is also the order in which the kinds are listed.
    std::map<int, std::int64_t> ByLocal;
    // One entry for each of the 65536 values a 16-bit code can take, so counting needs no range
    // check.
    std::vector<std::int64_t> BySemantic = std::vector<std::int64_t>(std::size_t{1} << 16, 0); // by semantic code
    std::int64_t Found = 0;
    std::int64_t Damaged = 0;
    std::int64_t Named = 0; // records the classifier names
};

// Walks the whole file once and leaves the parser with the extent of its records, which RunInfo
// relies on afterwards. The Keep switches stay off, so points and semantic values are not to be
// expected from this parser later.
TRecordCounts CountRecords(TSxfReader& parser, const TRscClassifier* rsc) {
    TRecordCounts counts;
    parser.ResetBounds(); // the extent of the points helps place the sheet
    parser.KeepPoints = false;
    parser.KeepSemanticValues = false; // the codes are counted, not the values
    for (bool ok = parser.FirstObject(); ok; ok = parser.NextObject()) {
        ++counts.Found;
        // When the sheet has a names object, the first record is left out of the extent; it is
        // still counted in the lines below. Found has already gone up, so 1 means the first
        // record.
        if (counts.Found > 1 || !parser.HasNamesObject()) parser.AddToBounds(parser.RecordExtent);
        if (rsc && ClassifierObjectOf(*rsc, parser.Current))
            ++counts.Named;
        if (parser.RecordDamaged) ++counts.Damaged;
        ++counts.ByLocal[RecordLocal(parser.Current)];
        // Uses the parser's list of codes, which does not depend on the values that were switched
        // off above.
        for (const std::uint16_t code : parser.SemanticCodes) ++counts.BySemantic[code];
    }
    return counts;
}

// The passport's lines: names, scale and coordinate system.
void AddPassportLines(std::string& out, const std::string& path, const TSxfReader& parser) {
    AddReportLine(out, "File:", path);
    AddReportLine(out, "Version:", parser.VersionText());
    AddReportLine(out, "Sheet name:", PassportTextUtf8(parser.Header, sxfoff::SheetName, 32));
    AddReportLine(out, "Nomenclature:", PassportTextUtf8(parser.Header, sxfoff::Nomenclature, 32));
    AddReportLine(out, "Scale:", "1:" + FormatInt(parser.ScaleDenominator()));
    if (parser.IsDeviceUnits())
        AddReportLine(out, "Coordinates:",
                      "device units, resolution " + FormatInt(parser.Resolution()) + " per metre (read as real coordinates)");
    else
        AddReportLine(out, "Coordinates:", "real coordinates");
    AddReportLine(out, "Plane unit:", PlaneUnitText(parser.PlaneUnit()));
    AddReportLine(out, "Ellipsoid:", FormatInt(parser.EllipsoidKind()));
    AddReportLine(out, "Projection:", FormatInt(parser.Header[sxfoff::ProjectionKind]));
    AddReportLine(out, "Coordinate system:", FormatInt(parser.Header[sxfoff::CoordSystem]));
    AddReportLine(out, "EPSG code:", FormatInt(HeaderGet<std::int32_t>(parser.Header, sxfoff::Epsg)));
}

// "3 lines, 2 areas" or "none".
std::string ObjectsText(const TRecordCounts& counts) {
    static const char* names[] = {"lines", "areas", "points", "labels", "vectors", "templates"};
    std::string objects;
    // Only kinds that occur are in the map, so no zero counts are listed. Four records of
    // localization 7, which has no name here, read "4 of localization 7".
    for (const auto& [local, n] : counts.ByLocal) {
        if (!objects.empty()) objects += ", ";
        objects += FormatInt(n) + " " + (local < 6 ? names[local] : "of localization " + FormatInt(local));
    }
    return objects.empty() ? "none" : objects;
}

// "4 (12), 9 (1)": each semantic code with the records holding it, or "none".
std::string SemanticsText(const TRecordCounts& counts) {
    std::string sems;
    // Goes through the table by index, so codes come out in rising order, and the many codes with
    // no count are skipped.
    for (std::size_t code = 0; code < counts.BySemantic.size(); ++code) {
        const std::int64_t n = counts.BySemantic[code];
        if (n == 0) continue;
        if (!sems.empty()) sems += ", ";
        sems += FormatInt(static_cast<std::int64_t>(code)) + " (" + FormatInt(n) + ")";
    }
    return sems.empty() ? "none" : sems;
}

int RunInfo(const std::string& path, const std::string& rscPath, const TCliStreams& io) {
    std::unique_ptr<TRscClassifier> rsc;
    if (!rscPath.empty()) rsc = std::make_unique<TRscClassifier>(TRscClassifier::Load(rscPath));
    // With no FILE the classifier must be there: the callback in RegisterInfo refuses a command
    // line that gives neither, so rsc is not null here.
    if (path.empty()) {
        io.Out << ClassifierInfo(*rsc);
        return 0;
    }
    TSxfReader parser;
    OpenOrThrow(parser, path);
    // Has to come before SheetCoordSysName, which is given the same parser with the extent
    // gathered in this pass.
    const TRecordCounts counts = CountRecords(parser, rsc.get());
    std::string out;
    AddPassportLines(out, path, parser);
    std::string why;
    AddReportLine(out, "Placed in:", SheetCoordSysName(parser, &why));
    // The reason goes to Err, so the report on Out keeps to its fixed lines; it appears before the
    // report, which is still being gathered.
    if (!why.empty())
        io.Err << ("sxfmif: " + path + ": warning: " + msg::Translate(why, msg::LanguageFromEnvironment()) + "\n")
               << std::flush;
    // The header's count and the number really read stand side by side, so a file that is cut
    // short shows up as, say, "120 stated, 95 found".
    AddReportLine(out, "Records:", FormatInt(parser.RecordCount()) + " stated, " + FormatInt(counts.Found) + " found");
    AddReportLine(out, "Objects:", ObjectsText(counts));
    AddReportLine(out, "Damaged records:",
                  FormatInt(counts.Damaged) + " read in part, " + FormatInt(parser.SkippedRecords) + " skipped");
    AddReportLine(out, "Semantic codes:", SemanticsText(counts));
    if (rsc) {
        out += ClassifierInfo(*rsc);
        AddReportLine(out, "Codes known:",
                      FormatInt(counts.Named) + " of " + FormatInt(counts.Found) + " records have a classifier name");
    }
    // The report is written in one go at the end; if reading the file throws, no half report is
    // left on Out.
    io.Out << out;
    return 0;
}

} // namespace

void RegisterInfo(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("info", "Print a short summary of an SXF file, a MIF/MID pair and/or a classifier");
    auto path = std::make_shared<std::string>();
    auto rsc = std::make_shared<std::string>();
    // Not marked as required, since --rsc alone is a valid use; the callback checks that at least
    // one of the two was given.
    cmd->add_option("FILE", *path, "SXF file, or MIF file (with its MID file beside it)");
    AddRscOption(*cmd, *rsc, "classifier (.rsc): its name, scale and counts");
    cmd->callback([&action, path, rsc] {
        // Thrown while parsing, so RunCli handles it as a wrong command line and returns 2, not 1.
        if (path->empty() && rsc->empty()) throw CLI::ValidationError("FILE", "an SXF file, a MIF file or --rsc is needed");
        action = [path, rsc](const TCliStreams& io) {
            // A MIF path goes to its own summary, which is not given the classifier.
            return IsMifPath(*path) ? RunMifInfo(*path, io) : RunInfo(*path, *rsc, io);
        };
    });
}

} // namespace sxfmif::cli
