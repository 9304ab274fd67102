#pragma once
// The command line as a library: the program's main, and the tests, run it
// on their own arguments and streams.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace sxfmif::cli {

struct TCliStreams {
    std::ostream& Out;
    std::ostream& Err;
    // Err is a terminal: a batch draws its progress bar there.
    bool ErrTerminal = false;
    // Whether everything printed reached Out, saying why on Err when it did
    // not; when empty, Out is flushed and its state tells.
    std::function<bool()> OutWritten;
};

// Runs the command line on args (args[0] is the program's name, as in
// argv): the help texts, results and messages go to the streams, and the
// exit code is returned (0 done, 1 failed, 2 wrong arguments).
int RunCli(const std::vector<std::string>& args, const TCliStreams& io);
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace sxfmif::cli
