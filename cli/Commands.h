#pragma once
// Each subcommand of the command line registers itself here.
#include "Cli.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace sxfmif::cli {

// A subcommand's action writes to the streams given and returns the exit code.
using Action = std::function<int(const TCliStreams& io)>;

void RegisterInfo(CLI::App& app, Action& action);
void RegisterDump(CLI::App& app, Action& action);
void RegisterSxf2Mif(CLI::App& app, Action& action);
void RegisterMif2Sxf(CLI::App& app, Action& action);
void RegisterMapTemplate(CLI::App& app, Action& action);
void RegisterRsc(CLI::App& app, Action& action);

// A validator's check that a name (UTF-8) is an existing folder: empty when it is.
std::string CheckFolder(const std::string& name);
// A validator's check that a MIF charset can be written: empty when it can.
std::string CheckCharset(const std::string& name);
// info and dump of a MIF/MID pair (a FILE ending in .mif, in any case).
bool IsMifPath(const std::string& path);
int RunMifInfo(const std::string& path, const TCliStreams& io);
int RunMifDump(const std::string& path, const TCliStreams& io);

// The options several subcommands share, each registered one way; the
// wording of the help line is the subcommand's own.
// FILE...: the inputs of a conversion, files or folders; at least one.
CLI::Option* AddInputFiles(CLI::App& cmd, std::vector<std::string>& inputs, const std::string& help);
// -o: where a conversion writes.
CLI::Option* AddOutputOption(CLI::App& cmd, std::string& output, const std::string& help);
CLI::Option* AddJobsOption(CLI::App& cmd, int& jobs, const std::string& help);
CLI::Option* AddRecursiveFlag(CLI::App& cmd, bool& recursive, const std::string& help);
CLI::Option* AddQuietFlag(CLI::App& cmd, bool& quiet, const std::string& help);
CLI::Option* AddStrictFlag(CLI::App& cmd, bool& strict, const std::string& help);
// --rsc: a classifier file, which must exist.
CLI::Option* AddRscOption(CLI::App& cmd, std::string& path, const std::string& help);

} // namespace sxfmif::cli
