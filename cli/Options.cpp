// The options several subcommands share.
#include "Commands.h"

namespace sxfmif::cli {

// The option is bound to the caller's vector, which must live until parsing is over. Without any
// FILE the parse fails, and RunCli returns 2.
CLI::Option* AddInputFiles(CLI::App& cmd, std::vector<std::string>& inputs, const std::string& help) {
    return cmd.add_option("FILE", inputs, help)->required();
}

CLI::Option* AddOutputOption(CLI::App& cmd, std::string& output, const std::string& help) {
    return cmd.add_option("-o,--output", output, help);
}

CLI::Option* AddJobsOption(CLI::App& cmd, int& jobs, const std::string& help) {
    // The range is checked on a value the user gives, so 0 or 300 fails the parse, while the
    // caller's initial value is not checked.
    return cmd.add_option("-j,--jobs", jobs, help)->check(CLI::Range(1, 256));
}

CLI::Option* AddRecursiveFlag(CLI::App& cmd, bool& recursive, const std::string& help) {
    return cmd.add_flag("-r,--recursive", recursive, help);
}

CLI::Option* AddQuietFlag(CLI::App& cmd, bool& quiet, const std::string& help) {
    return cmd.add_flag("-q,--quiet", quiet, help);
}

CLI::Option* AddStrictFlag(CLI::App& cmd, bool& strict, const std::string& help) {
    return cmd.add_flag("--strict", strict, help);
}

CLI::Option* AddRscOption(CLI::App& cmd, std::string& path, const std::string& help) {
    // A folder is refused as well as a missing path, before the subcommand runs.
    return cmd.add_option("--rsc", path, help)->check(CLI::ExistingFile);
}

} // namespace sxfmif::cli
