// sxfmif sxf2mif FILE.sxf|FOLDER... [-o DIR] [-r] [-j N] [--quiet]: each SXF
// file to a MIF/MID pair named after it.
#include "Batch.h"
#include "Commands.h"

#include "convert/MadeFolders.h"

#include "util/Charsets.h"
#include "util/FileSystem.h"
#include "util/NumText.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sxfmif::cli {

namespace {

// Registers the sxf2mif subcommand and runs the conversion it stands for. Parsing fills one shared
// options object; the subcommand's callback then only stores an action, which runs later with the
// output streams it is given. That run lists the inputs, gives each job its output, refuses
// outputs that collide and hands the jobs to RunBatch, which gets Convert as the work for one file
// and receives a summary line back. All jobs share the same settings and one record of the folders
// made, which is used for the clean-up after the batch.
struct Sxf2MifOptions {
    std::vector<std::string> inputs;
    // Empty when -o is not given; each pair then goes beside its SXF file.
    std::string folder;
    bool quiet = false;
    bool recursive = false;
    bool strict = false;
    // 0 stands for "not given": RunSxf2Mif then takes DefaultJobs().
    int jobs = 0;
    TSxfToMifSettings settings;
};

std::string Convert(const TBatchJob& job, const std::string& root, const TSxfToMifSettings& settings,
                    TMadeFolders& made, TBatchOwner& owner) {
    // A steady clock, so setting the system time during a run cannot distort the seconds. The time
    // includes making the folder.
    const auto start = std::chrono::steady_clock::now();
    const std::string folder = made.Mirror(root, job.RelativeFolder);
    TSxfToMifStats stats = ConvertSxfToMif(job.Input, folder, owner, settings);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The parentheses around each choice are needed: + binds tighter than ?:, so without them the
    // joined text would become the condition.
    std::string line = job.Input + " (" + (stats.Nomenclature.empty() ? "no nomenclature" : stats.Nomenclature) + ", " +
                       (stats.SheetName.empty() ? "no name" : "\"" + stats.SheetName + "\"") + ", " + stats.CoordSys +
                       ") -> " + stats.MifPath + ", " + stats.MidPath;
    // The line already names one pair, so three pairs give "and 2 more pairs". The size is cast to
    // a signed type before 1 is taken off.
    if (stats.Pairs.size() > 1) line += " and " + FormatInt(static_cast<std::int64_t>(stats.Pairs.size()) - 1) + " more pairs";
    line += ": " + FormatInt(stats.Objects) + " objects";
    if (stats.Objects == 0) line += " (nothing was converted)";
    if (stats.NoneObjects > 0) line += " (" + FormatInt(stats.NoneObjects) + " without geometry)";
    if (stats.TemplatesWithoutText > 0)
        line += ", " + FormatInt(stats.TemplatesWithoutText) + " label templates without text written as points";
    line += ", " + FormatInt(stats.Damaged) + " damaged records";
    line += ", " + FormatInt(stats.Skipped) + " records skipped";
    if (!stats.RscPath.empty())
        line += ", classifier " + stats.RscPath + " (" + FormatInt(stats.UnknownCodes) + " records of codes it lacks)";
    line += ", " + FormatInt(stats.CodeChanged) + " changed code, " + FormatInt(stats.LostSemantics) + " lost a semantic";
    line += ", " + FormatFixed(seconds, 2) + " s";
    // Damage is never silent: the summary says what is lost, and one line
    // says it even when asked to be quiet.
    if (!stats.Loss.empty()) {
        line += "; " + stats.Loss;
        // The owner learns of the loss in either mode; the separate notice is for quiet runs, as
        // the returned line carries the same text.
        owner.MarkLoss();
        if (owner.Quiet()) owner.Notice(stats.Loss);
    }
    return line;
}

int RunSxf2Mif(const Sxf2MifOptions& options, const TCliStreams& io) {
    std::vector<TBatchJob> jobs = ListInputs(options.inputs, ".sxf", options.recursive);
    for (auto& job : jobs) job.Output = BatchMifOutput(job, options.folder);
    // Compares the outputs of the jobs, so it must come after the loop that sets them.
    RefuseSharedOutputs(jobs);
    if (jobs.empty()) throw Error("no SXF files found");
    // Declared outside the jobs and captured by reference, so that one object knows the folders of
    // the whole batch.
    TMadeFolders made;
    const int code = RunBatch(
        jobs, options.jobs > 0 ? options.jobs : DefaultJobs(), options.quiet,
        [&](const TBatchJob& job, TBatchOwner& owner) { return Convert(job, options.folder, options.settings, made, owner); },
        options.strict, io);
    // Only after RunBatch has returned: during the batch a folder may be empty just because its
    // job has not written yet.
    made.RemoveEmpty();
    return code;
}

} // namespace

// A charset the pairs can be written in.
std::string CheckCharset(const std::string& name) {
    const TCharset* cs = FindCharset(name);
    // For CLI11 an empty result accepts the value and any other text is the error shown. A Neutral
    // charset is refused although it is found.
    if (cs && cs->Form != TCharset::TForm::Neutral) return {};
    std::string known;
    for (const auto& k : KnownCharsets())
        if (k.Form != TCharset::TForm::Neutral) known += std::string(known.empty() ? "" : ", ") + k.Name;
    return "Unknown charset " + name + " (known: " + known + ")";
}

// An existing folder, named in UTF-8.
std::string CheckFolder(const std::string& name) {
    std::error_code ec;
    // With an error code the check does not throw: a path that cannot be examined is reported like
    // a missing one, and so is a plain file.
    if (!std::filesystem::is_directory(PathFromUtf8(name), ec)) return "Directory does not exist: " + name;
    return {};
}

void RegisterSxf2Mif(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("sxf2mif", "Convert SXF files to MapInfo MIF/MID pairs");
    // The options below are bound to fields of this object and written during parsing, after this
    // function has returned. The callback and the action each hold a share, which keeps it alive
    // until the run ends.
    auto opt = std::make_shared<Sxf2MifOptions>();
    AddInputFiles(*cmd, opt->inputs, "SXF files, or folders of them, to convert");
    AddOutputOption(*cmd, opt->folder,
                    "Folder for the MIF/MID pairs (default: beside each SXF file); the files of a folder given "
                    "go to the same places below it")
        ->check(CLI::Validator(CheckFolder, "DIR"));
    AddRecursiveFlag(*cmd, opt->recursive, "Take the SXF files in the subfolders of a folder given too");
    AddJobsOption(*cmd, opt->jobs, "Files converted at once (default: the number of cores)");
    AddQuietFlag(*cmd, opt->quiet, "Print nothing but failures and what a file lost");
    AddStrictFlag(*cmd, opt->strict,
                  "Exit with 1 when a file lost anything: records missing (the file ends early), skipped as "
                  "unreadable or read in part (its pair is still written)");
    AddRscOption(*cmd, opt->settings.RscPath,
                 "Classifier (.rsc) for NAME, LAYER and semantic column names (default: FILE's stem with .rsc beside it)");
    cmd->add_flag("--plain", opt->settings.Plain, "Only the ID and semantic columns (no CODE, LOCAL, NAME, LAYER)");
    cmd->add_flag("--codes", opt->settings.CodedAsNumbers, "Coded semantic values as numbers, not their classifier names");
    cmd->add_flag("--by-layer", opt->settings.ByLayer, "One pair per classifier layer: STEM_LAYER.mif/.mid");
    cmd->add_option("--charset", opt->settings.Charset,
                    "MIF charset of the pairs: WindowsCyrillic, WindowsLatin1, WindowsLatin2, WindowsBalticRim, "
                    "WindowsTurkish, WindowsGreek, WindowsHebrew, WindowsArabic, ISO8859_1 ... ISO8859_9, "
                    "CodePage437 ... CodePage869, UTF-8 (default: WindowsCyrillic when it holds every text, else "
                    "one that does, named in a warning)")
        ->check(CLI::Validator(CheckCharset, "NAME"));
    // CLI11 calls this once the subcommand is parsed, so the clash of the two flags is found in
    // whichever order they were typed.
    cmd->callback([&action, opt] {
        if (opt->settings.Plain && opt->settings.ByLayer) throw CLI::ValidationError("--by-layer", "cannot go with --plain");
        action = [opt](const TCliStreams& io) { return RunSxf2Mif(*opt, io); };
    });
}

} // namespace sxfmif::cli
