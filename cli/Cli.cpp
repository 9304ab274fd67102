// The command line's run: the subcommands registered, the arguments parsed,
// the chosen one run, and its failure turned into a message and exit code.
#include "Cli.h"
#include "Commands.h"

#include "util/Messages.h"

#include <exception>
#include <ostream>

namespace sxfmif::cli {

namespace {

// Flushing first brings out a write error that buffering would hide until after the exit code was
// chosen.
bool OutWritten(const TCliStreams& io) {
    if (io.OutWritten) return io.OutWritten();
    io.Out.flush();
    if (io.Out) return true;
    io.Err << "sxfmif: cannot write the output\n" << std::flush;
    return false;
}

} // namespace

int RunCli(const std::vector<std::string>& args, const TCliStreams& io) {
    CLI::App app{"sxfmif: converts SXF map files to MapInfo MIF/MID pairs and back"};
    app.set_version_flag("--version", std::string("sxfmif ") + SXFMIF_VERSION +
                                          "\nLicensed under the Apache License, Version 2.0 (LICENSE).");
    app.require_subcommand(1);
    Action action;
    RegisterInfo(app, action);
    RegisterDump(app, action);
    RegisterSxf2Mif(app, action);
    RegisterMif2Sxf(app, action);
    RegisterMapTemplate(app, action);
    RegisterRsc(app, action);
    std::vector<const char*> argp;
    // The pointers stay valid through the parse because args is not changed meanwhile.
    for (const auto& a : args) argp.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argp.size()), argp.data());
    } catch (const CLI::ParseError& e) {
        // Help and version requests also arrive as a ParseError, with code 0. The library's other
        // codes all become 2, the code for wrong arguments.
        const int code = app.exit(e, io.Out, io.Err);
        if (!OutWritten(io)) return 1;
        return code == 0 ? 0 : 2;
    }
    int code = 1;
    try {
        // Parsing only stored the chosen action; running it here, outside the parse, keeps a
        // failed conversion (1) apart from wrong arguments (2).
        code = action ? action(io) : 2;
    } catch (const std::exception& e) {
        io.Err << (std::string("sxfmif: ") + msg::Translate(e.what(), msg::LanguageFromEnvironment()) + "\n") << std::flush;
        return 1;
    }
    if (!OutWritten(io)) return 1;
    return code;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // No terminal and no OutWritten function: no bar is drawn, and the state of out alone decides
    // whether the output was written.
    return RunCli(args, TCliStreams{out, err, false, {}});
}

} // namespace sxfmif::cli
