// sxfmif: converts between SXF map files and MapInfo MIF/MID pairs.
#include "Commands.h"

#include "util/Error.h"
#include "util/Messages.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    // A file-size limit reached while writing then fails the write (EFBIG),
    // which is reported and cleaned up like any other write error, instead
    // of killing the process and leaving its temporary files behind.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"sxfmif: converts SXF map files to MapInfo MIF/MID pairs and back"};
    app.set_version_flag("--version", std::string("sxfmif ") + SXFMIF_VERSION);
    app.require_subcommand(1);
    sxfmif::cli::Action action;
    sxfmif::cli::RegisterInfo(app, action);
    sxfmif::cli::RegisterDump(app, action);
    sxfmif::cli::RegisterSxf2Mif(app, action);
    sxfmif::cli::RegisterMif2Sxf(app, action);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    try {
        return action ? action() : 2;
    } catch (const std::exception& e) {
        std::fputs((std::string("sxfmif: ") + sxfmif::msg::Translate(e.what(), sxfmif::msg::LanguageFromEnvironment()) + "\n").c_str(), stderr);
        return 1;
    }
}
