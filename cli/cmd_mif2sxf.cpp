// sxfmif mif2sxf FILE.mif... [-o OUT.sxf] [settings]: converts MIF/MID pairs
// to SXF files.
#include "Batch.h"
#include "util/CodePage.h"
#include "Commands.h"

#include "convert/Convert.h"
#include "convert/MadeFolders.h"
#include "records/uConvertTypes.h"
#include "util/FileSystem.h"
#include "util/NumText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sxfmif::cli {

namespace {

// Converts MIF/MID pairs to SXF files as the command line asks. RegisterMif2Sxf ties the options
// to one shared struct, and its callback checks -o and leaves an action that starts RunMif2Sxf
// later. That function gives each pair a job of its own, or with --merge hands all pairs to
// RunMerge as a single job, and RunBatch runs the jobs. Every job builds on SettingsOf and
// converts through ConvertTimed, whose statistics Summary, PairLines and MapLines turn into the
// text the job returns. The options are only read once parsing is done, so jobs running side by
// side can share them.
struct Mif2SxfOptions {
    std::vector<std::string> inputs;
    std::string output;
    std::string scale = "1:100000";
    std::string firstCode = "1000";
    int dataType = -1; // none given: from the MIF's CoordSys
    std::string sheet;
    std::string name;
    TObjectCodeTexts codes;
    bool keepNames = false;
    bool quiet = false;
    bool recursive = false;
    bool strict = false;
    // 0 means not given: RunMif2Sxf then asks DefaultJobs() for the number of threads.
    int jobs = 0;
    bool fixedCodes = false;
    std::string rsc;
    bool merge = false;
    std::string map;
};

// The conversion's owner: the batch's progress and warnings, and the
// classification codes of the command line.
class CliOwner : public TBatchOwner {
public:
    // The codes are kept by reference, so the options they belong to must outlive the owner.
    // ConvertTimed keeps to this by making the owner as a local for one conversion.
    CliOwner(TBatchOwner& base, const TObjectCodeTexts& codes) : TBatchOwner(base), codes_(codes) {}
    TObjectCodeTexts CodeTexts() override { return codes_; }

private:
    const TObjectCodeTexts& codes_;
};

// The test for an empty name comes first because back() on an empty string is undefined. On
// Windows both slashes count; elsewhere a backslash is an ordinary character of a file name.
bool EndsWithSeparator(const std::string& name) {
    if (name.empty()) return false;
#ifdef _WIN32
    return name.back() == '/' || name.back() == '\\';
#else
    return name.back() == '/';
#endif
}

// The error_code form does not throw for a path that is missing or cannot be examined: the answer
// is then simply false, so an output that does not exist yet counts as no folder.
bool IsFolder(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_directory(PathFromUtf8(name), ec);
}

std::string Summary(const std::string& input, const std::string& output, const TMifToSxfStats& stats, double seconds) {
    std::string s = input + " -> " + output + ": " + FormatInt(stats.Objects) + " object" +
                    (stats.Objects == 1 ? "" : "s");
    if (!stats.PerClause.empty()) {
        s += " (";
        bool first = true;
        for (const auto& [clause, n] : stats.PerClause) {
            if (!first) s += ", ";
            first = false;
            s += FormatInt(n) + " " + AsciiLower(clause);
        }
        s += ")";
    }
    s += ", " + FormatInt(stats.LeftOut) + " left out";
    // The reasons: "3 left out: no geometry".
    bool firstWhy = true;
    for (const auto& [why, n] : stats.LeftOutWhy) {
        s += firstWhy ? ": " : "; ";
        // A single reason needs no count, as the total before it is the same number. Two reasons
        // are counted apart: "3 left out: 2 no geometry; 1 ...".
        if (stats.LeftOutWhy.size() > 1) s += FormatInt(n) + " ";
        s += why;
        firstWhy = false;
    }
    // Damage in the pair, never silent.
    if (stats.ReadInPart > 0)
        s += ", " + FormatInt(stats.ReadInPart) + " read in part (the MIF text ends inside " +
             (stats.ReadInPart == 1 ? "it" : "them") + ")";
    if (stats.SurplusRows > 0)
        s += ", " + FormatInt(stats.SurplusRows) + " MID row" + (stats.SurplusRows == 1 ? "" : "s") + " left over";
    s += ", " + FormatInt(stats.CodeChanged) + " changed code, " + FormatInt(stats.LostSemantics) + " lost a semantic";
    if (!stats.Warnings.empty())
        s += ", " + FormatInt(static_cast<std::int64_t>(stats.Warnings.size())) + " warning" +
             (stats.Warnings.size() == 1 ? "" : "s");
    s += ", placed in " + stats.CoordSys + ", " + FormatFixed(seconds, 2) + " s";
    return s;
}

// Holds only what is the same for every job. The caller still has to set the paths: MifPath and
// SxfPath for a single pair, MifPaths and SxfPath for a merged sheet.
TMifToSxfSettings SettingsOf(const Mif2SxfOptions& options) {
    TMifToSxfSettings settings;
    settings.ScaleText = options.scale;
    settings.FirstSemCodeText = options.firstCode;
    // The range check of --datatype lets no negative number in, so -1 can only be the default and
    // means that the option was not given. The index still gets a valid value then, the default
    // one, for a MIF whose CoordSys is not known.
    settings.DataTypeFromMif = options.dataType < 0;
    settings.DataTypeIndex = options.dataType < 0 ? kDefaultDataTypeIndex : options.dataType;
    settings.SheetNomenclature = options.sheet;
    settings.SheetName = options.name;
    settings.KeepFieldNames = options.keepNames;
    settings.CodesFromTable = !options.fixedCodes;
    settings.RscPath = options.rsc;
    settings.MapPath = options.map;
    return settings;
}

// One line per pair of a merged sheet: "roads.mif: 3 objects, 0 left out".
std::string PairLines(const TMifToSxfStats& stats) {
    // Each line ends with its line break, so that the summary RunMerge appends starts on a line of
    // its own.
    std::string s;
    for (const TMifToSxfInput& in : stats.Inputs)
        s += in.MifPath + ": " + FormatInt(in.Objects) + " object" + (in.Objects == 1 ? "" : "s") + ", " +
             FormatInt(in.LeftOut) + " left out\n";
    return s;
}

// With a mapping table: the codes used (with the classifier's names), the
// rules that took no row and the rows that fell back, after the summary.
std::string MapLines(const Mif2SxfOptions& options, const TMifToSxfStats& stats) {
    // Each line here starts with its line break instead of ending with one, because the text is
    // appended to a summary that has none. Without --map nothing is added.
    if (options.map.empty()) return {};
    static constexpr const char* kLocals[] = {"line", "area", "point", "label", "vector", "template"};
    std::string s;
    // A localization number past the six names prints "?" instead of reading beyond the array. A
    // use of two objects comes out as "code 123 line: 2 objects", followed by the classifier's
    // name if there is one.
    for (const TMifToSxfCodeUse& use : stats.CodesUsed)
        s += "\n  code " + FormatInt(use.Code) + " " + (use.Local < 6 ? kLocals[use.Local] : "?") + ": " +
             FormatInt(use.Objects) + " object" + (use.Objects == 1 ? "" : "s") + (use.Name.empty() ? "" : ", " + use.Name) +
             (use.LackRequired > 0 ? ", " + FormatInt(use.LackRequired) + " without a semantic the classifier requires" : "");
    for (const std::string& place : stats.UnmatchedRules) s += "\n  rule " + place + " took no row";
    s += "\n  " + FormatInt(stats.FellBack) + " row" + (stats.FellBack == 1 ? "" : "s") +
         " no rule took (the code of the settings for their kind)";
    return s;
}

// Whether -o names a folder: written with a trailing separator, or an
// existing folder when more than one input or a folder is given.
bool OutputIsFolder(const Mif2SxfOptions& options) {
    // With an existing folder "out", -o out is a folder for two inputs or for a folder given as
    // input, but not for one MIF file, which RunMif2Sxf then refuses. "out/" is a folder in every
    // case, even before it exists.
    const bool anyFolder = std::any_of(options.inputs.begin(), options.inputs.end(), IsFolder);
    return EndsWithSeparator(options.output) ||
           (IsFolder(options.output) && (anyFolder || options.inputs.size() > 1));
}

// The -o given fits the inputs: checked before anything is converted.
void CheckOutput(const Mif2SxfOptions& options) {
    // Only the spelling of the name is judged here; an existing folder named without a separator
    // is refused in RunMerge.
    if (options.merge && (options.output.empty() || EndsWithSeparator(options.output)))
        throw CLI::ValidationError("--merge", "needs -o with the SXF file to write");
    // A merge takes many inputs into one file by design, so the rule of one input per output file
    // below must not reach it.
    if (options.merge) return;
    if (options.output.empty() || OutputIsFolder(options)) return;
    // A folder counts as more than one input however many MIF files it holds, since its content is
    // not listed yet at this point.
    const bool anyFolder = std::any_of(options.inputs.begin(), options.inputs.end(), IsFolder);
    if (options.inputs.size() > 1 || anyFolder)
        throw CLI::ValidationError("-o", "an output file can be given for one input only (a folder ends with /)");
}

// One conversion of a batch, timed (seconds); quiet, but never silent about
// damage: one line; a loss marks the batch's file.
TMifToSxfStats ConvertTimed(const TMifToSxfSettings& settings, const Mif2SxfOptions& options, TBatchOwner& base,
                            double& seconds) {
    CliOwner owner(base, options.codes);
    // The steady clock is not moved by changes to the system time, so the seconds cannot come out
    // negative.
    const auto start = std::chrono::steady_clock::now();
    TMifToSxfStats stats = ConvertMifToSxf(settings, owner);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // In quiet mode only the number of warnings is told, as in "2 warnings", not their texts.
    if (owner.Quiet() && !stats.Warnings.empty())
        owner.Notice(FormatInt(static_cast<std::int64_t>(stats.Warnings.size())) + " warning" +
                     (stats.Warnings.size() == 1 ? "" : "s"));
    // The mark goes to base and not to owner, which is a separate object that ends with this
    // function and would take the mark with it.
    if (stats.WithLoss()) base.MarkLoss();
    return stats;
}

// Every pair into the one sheet -o names: one job, whose progress runs over
// the bytes of every pair.
int RunMerge(const Mif2SxfOptions& options, const TCliStreams& io) {
    const std::vector<TBatchJob> pairs = ListInputs(options.inputs, ".mif", options.recursive);
    if (pairs.empty()) throw Error("no MIF files found");
    if (IsFolder(options.output))
        throw FileError(options.output, "is a folder; a merged sheet is one SXF file: give its name");
    // The one job stands for the whole sheet, so it goes under the name of the output, and its
    // size is the sum over the pairs: 10 and 30 bytes make a job of 40.
    TBatchJob sheet;
    sheet.Input = options.output;
    sheet.Output = options.output;
    TMifToSxfSettings settings = SettingsOf(options);
    settings.SxfPath = options.output;
    for (const TBatchJob& pair : pairs) {
        // One refused input ends the whole merge before any pair is converted, so no sheet is
        // written that lacks a pair.
        if (!pair.Refusal.empty()) throw FileError(pair.Input, pair.Refusal);
        settings.MifPaths.push_back(pair.Input);
        sheet.Size += pair.Size;
    }
    // The job passed in is not needed, because settings already holds every path. The lambda
    // refers to locals of this function and must not be used after it returns.
    auto convert = [&](const TBatchJob&, TBatchOwner& base) {
        double seconds = 0;
        const TMifToSxfStats stats = ConvertTimed(settings, options, base, seconds);
        const std::string pairsText = FormatInt(static_cast<std::int64_t>(pairs.size())) + " pair" + (pairs.size() == 1 ? "" : "s");
        return PairLines(stats) + Summary(pairsText, settings.SxfPath, stats, seconds) + MapLines(options, stats);
    };
    // One job on one thread, which is why -j has no effect on a merge.
    return RunBatch({sheet}, 1, options.quiet, convert, options.strict, io);
}

int RunMif2Sxf(const Mif2SxfOptions& options, const TCliStreams& io) {
    if (options.merge) return RunMerge(options, io);
    std::vector<TBatchJob> jobs = ListInputs(options.inputs, ".mif", options.recursive);
    if (jobs.empty()) throw Error("no MIF files found");
    const bool outputIsFolder = OutputIsFolder(options);
    // A folder given as the output file would fail only after the
    // conversion, at the rename: it is refused before anything is read.
    if (!options.output.empty() && !outputIsFolder && IsFolder(options.output))
        throw FileError(options.output, "is a folder; give " + options.output +
                                            "/ to write the SXF file into it under the MIF file's name");
    // Every job gets its output before the check in the next line, which needs the full list of
    // names to find two jobs that would write the same file.
    for (auto& job : jobs) job.Output = BatchSxfOutput(job, options.output, outputIsFolder);
    RefuseSharedOutputs(jobs);
    TMadeFolders made;
    const int threads = options.jobs > 0 ? options.jobs : DefaultJobs();
    // Conversions that run side by side keep the processors busy already: a
    // pair is read ahead on a thread of its own only when its conversion runs
    // alone.
    const bool alone = threads <= 1 || jobs.size() <= 1;
    auto convert = [&](const TBatchJob& job, TBatchOwner& base) {
        // Each job fills settings of its own, because the paths differ and several jobs may be
        // running at the same time.
        TMifToSxfSettings settings = SettingsOf(options);
        settings.ReadAhead = alone;
        settings.MifPath = job.Input;
        settings.SxfPath = job.Output;
        // Folders are made only when -o names one, just before the conversion that needs them. All
        // jobs share made, so calls can come from several threads.
        if (outputIsFolder) made.Make(Utf8FromPath(PathFromUtf8(job.Output).parent_path()));
        double seconds = 0;
        const TMifToSxfStats stats = ConvertTimed(settings, options, base, seconds);
        return Summary(job.Input, settings.SxfPath, stats, seconds) + MapLines(options, stats);
    };
    const int code = RunBatch(jobs, threads, options.quiet, convert, options.strict, io);
    // This has to wait for the batch: only when every job has ended is it known which of the
    // folders made stayed empty.
    made.RemoveEmpty();
    return code;
}

// The first semantic code: a whole number from 0 to 65535 (a larger one
// would wrap around in the two bytes an SXF code has).
std::string CheckFirstCode(const std::string& text) {
    // CLI11 takes an empty text from a validator as acceptance and any other as the error to show.
    // "0" and "65535" pass, while "-1", "65536" and a text that is no number are refused.
    const auto value = ParseSettingInt(text);
    if (!value || *value < 0 || *value > 65535) return "the first semantic code must be a number from 0 to 65535: " + text;
    return {};
}

} // namespace

void RegisterMif2Sxf(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("mif2sxf", "Convert MIF/MID pairs to SXF files");
    // CLI11 keeps references to these fields and writes to them while parsing, after this function
    // has returned. The shared pointer, copied into the callback and then into the action, keeps
    // them alive until the run ends.
    auto opt = std::make_shared<Mif2SxfOptions>();
    AddInputFiles(*cmd, opt->inputs, "MIF files (each with its MID file beside it), or folders of them");
    AddOutputOption(*cmd, opt->output,
                    "the SXF file to write (one input only), or with a trailing / the folder for the SXF files "
                    "(an existing folder when several inputs or a folder are given); default: beside each MIF file");
    cmd->add_option("--scale", opt->scale, "map scale as 1:N")->capture_default_str();
    cmd->add_option("--first-code", opt->firstCode, "semantic code before the first column's (0-65535)")
        ->check(CLI::Validator(CheckFirstCode, "CODE"))
        ->capture_default_str();
    cmd->add_option("--datatype", opt->dataType,
                    "data type of the coordinates, 0-6 (see below); default: from the MIF's CoordSys")
        ->check(CLI::Range(0, kDataTypeCount - 1));
    cmd->add_option("--sheet", opt->sheet, "sheet nomenclature for the passport");
    cmd->add_option("--name", opt->name, "sheet name for the passport (default: the MIF file's name and /mid)");
    cmd->add_option("--line-code", opt->codes.Line, "classification code of lines")->capture_default_str();
    cmd->add_option("--area-code", opt->codes.Area, "classification code of areas")->capture_default_str();
    cmd->add_option("--point-code", opt->codes.Point, "classification code of points")->capture_default_str();
    cmd->add_option("--label-code", opt->codes.Label, "classification code of labels")->capture_default_str();
    cmd->add_flag("--fixed-codes", opt->fixedCodes,
                  "every object takes the code of its kind and every column a code from --first-code, "
                  "even when the table has CODE, LOCAL or SEMn columns");
    AddRscOption(*cmd, opt->rsc,
                 "classifier (.rsc): its semantic short names name columns, its coded value names turn back into codes");
    cmd->add_flag("--merge", opt->merge,
                  "every pair (in the order given, a folder's sorted) into the one SXF file -o names, with one "
                  "passport (--name default: the file's stem); the pairs must share one coordinate system; -j is "
                  "ignored");
    // Parsing checks only that the file exists; its content is not looked at here.
    cmd->add_option("--map", opt->map,
                    "mapping table (JSON) giving codes, localizations and semantics by each pair's columns")
        ->check(CLI::ExistingFile);
    cmd->add_flag("--keep-names", opt->keepNames, "write the column names as a field-names object first");
    AddRecursiveFlag(*cmd, opt->recursive, "take the MIF files in the subfolders of a folder given too");
    AddJobsOption(*cmd, opt->jobs, "files converted at once (default: the number of cores)");
    AddQuietFlag(*cmd, opt->quiet, "no progress bar, summary or warnings");
    AddStrictFlag(*cmd, opt->strict,
                  "exit with 1 when an object that holds geometry is left out (coordinates not numbers, too large "
                  "for an SXF record); objects without geometry do not count, and the SXF file is still written");

    // The list is built from the same table and count that bound --datatype, so the help and the
    // accepted range stay in step when a data type is added.
    std::string footer = "Data types (--datatype):\n";
    for (int i = 0; i < kDataTypeCount; ++i) {
        const bool radians = PlaneUnitOf(DataTypeHeader(i).PlaneUnit) == TPlaneUnit::Radians;
        footer += "  " + FormatInt(i) + "  " + DataTypeItem(i)->Caption + (radians ? " (radians)" : " (metres)") + "\n";
    }
    footer += "Without --datatype the MIF's CoordSys sets the passport's coordinate system; a MIF without\n"
              "one this program knows is converted as with data type " + FormatInt(kDefaultDataTypeIndex) + ".\n"
              "Coordinates are taken as degrees and stored as radians for the data types in radians,\n"
              "and taken as they are (metres) for the others.";
    cmd->footer(footer);

    cmd->callback([&action, opt] {
        // Checked in the callback and not in the action, because CLI11 runs callbacks as part of
        // parsing: a ValidationError thrown here is reported like any other wrong option, before
        // any work starts.
        CheckOutput(*opt);
        // action belongs to the caller and is only assigned here; the conversion starts when the
        // caller invokes it.
        action = [opt](const TCliStreams& io) { return RunMif2Sxf(*opt, io); };
    });
}

} // namespace sxfmif::cli
