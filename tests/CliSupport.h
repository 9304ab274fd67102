#pragma once
// Running the command line in the tests: in this process through its library
// (most tests), or as the built program where only a process shows what is
// tested (signals, a shell's redirections and limits, runs at once).
#include <string>
#include <utility>
#include <vector>

namespace sxfmif::test {

// Environment variables set for one run (an empty value sets it empty).
using TCliEnv = std::vector<std::pair<std::string, std::string>>;

// Runs "sxfmif ARGS..." in this process and returns its exit code; what it
// prints on standard output and error is captured. The variables of env are
// set for the run and put back after it.
int Cli(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr,
        const TCliEnv& env = {});

// The same with standard error taken for a terminal: a batch draws its
// progress bar there.
int CliOnTerminal(const std::vector<std::string>& args, std::string* out, std::string* err);

// The same run as a process of the built program, through the shell:
// shellPrefix comes before the program (variables, "ulimit ... && exec").
int CliProcess(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr,
               const std::string& shellPrefix = {});

// The shell's command line of the built program with args (each quoted).
std::string CliCommand(const std::vector<std::string>& args);

// A word quoted for the shell.
std::string ShellQuoted(const std::string& word);

} // namespace sxfmif::test
