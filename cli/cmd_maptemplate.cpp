// sxfmif map-template FILE.mif... [--rsc FILE] [-o FILE]: a mapping table to
// edit for mif2sxf --map, written from what the MIF/MID pairs hold: each
// pair's geometry and columns, a rule per value of its text columns with few
// values, a default rule and every column under "semantics". With a
// classifier, the object whose name is a value or the layer's name, or
// shares the most words with it, is suggested beside each rule with how
// sure that is (and, for a series, the variant a record of the rule
// becomes), and the semantics named like the columns are suggested too.
#include "Batch.h"
#include "Commands.h"

#include "convert/MapTemplate.h"
#include "util/Error.h"
#include "util/NumText.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sxfmif::cli {

namespace {

struct MapTemplateOptions {
    std::vector<std::string> inputs;
    std::string output;
    std::string rsc;
    bool recursive = false;
};

int RunMapTemplate(const MapTemplateOptions& options, const TCliStreams& io) {
    std::vector<TBatchJob> jobs = ListInputs(options.inputs, ".mif", options.recursive);
    if (jobs.empty()) throw Error("no MIF files found");
    std::vector<std::string> inputs;
    for (const TBatchJob& job : jobs) {
        if (!job.Refusal.empty()) throw FileError(job.Input, job.Refusal);
        inputs.push_back(job.Input);
    }
    std::vector<std::string> warnings;
    if (options.output.empty()) {
        TMapTemplate made = MakeMapTemplate(inputs, options.rsc);
        for (const auto& w : made.Warnings) io.Err << ("sxfmif: warning: " + w + "\n") << std::flush;
        io.Out << made.Text;
        return 0;
    }
    for (const auto& w : WriteMapTemplate(inputs, options.rsc, options.output))
        io.Err << ("sxfmif: warning: " + w + "\n") << std::flush;
    return 0;
}

} // namespace
void RegisterMapTemplate(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("map-template", "Write a mapping table for mif2sxf --map to edit");
    auto opt = std::make_shared<MapTemplateOptions>();
    AddInputFiles(*cmd, opt->inputs, "MIF files (each with its MID file beside it), or folders of them");
    AddOutputOption(*cmd, opt->output, "the table to write (default: standard output)");
    AddRscOption(*cmd, opt->rsc,
                 "classifier (.rsc): columns named as its semantics get their codes; objects and semantics "
                 "named as a value, a layer or a column, or sharing words with it, are suggested with a confidence");
    AddRecursiveFlag(*cmd, opt->recursive, "take the MIF files in the subfolders of a folder given too");
    cmd->footer("A text column with at most " + FormatInt(static_cast<std::int64_t>(kMaxTemplateRuleValues)) +
                " distinct values gets one rule per value. Every \"code\" is 0\n"
                "until filled in; mif2sxf --map refuses a rule with code 0.");
    cmd->callback([&action, opt] {
        action = [opt](const TCliStreams& io) { return RunMapTemplate(*opt, io); };
    });
}

} // namespace sxfmif::cli
