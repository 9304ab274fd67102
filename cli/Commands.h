#pragma once
// Each subcommand of the command line registers itself here.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace sxfmif::cli {

// A subcommand's action returns the process exit code.
using Action = std::function<int()>;

void RegisterInfo(CLI::App& app, Action& action);
void RegisterDump(CLI::App& app, Action& action);
void RegisterSxf2Mif(CLI::App& app, Action& action);
void RegisterMif2Sxf(CLI::App& app, Action& action);

// A validator's check that a name (UTF-8) is an existing folder: empty when it is.
std::string CheckFolder(const std::string& name);
// A validator's check that a MIF charset can be written: empty when it can.
std::string CheckCharset(const std::string& name);
// info and dump of a MIF/MID pair (a FILE ending in .mif, in any case).
bool IsMifPath(const std::string& path);
int RunMifInfo(const std::string& path);
int RunMifDump(const std::string& path);

} // namespace sxfmif::cli
