/*
 * Runs the command line for tests in two ways. The in-process way calls cli::RunCli with string
 * streams, with the environment changed around it if asked; the other builds a quoted shell
 * command and passes it to RunCommand. The environment belongs to the whole process, so in-process
 * runs with variables must not overlap.
 */
#include "CliSupport.h"

#include "Cli.h"
#include "TestSupport.h"

#include <cstdlib>
#include <optional>
#include <sstream>

namespace sxfmif::test {

namespace {

// Sets the variables for its lifetime and puts the earlier values back.
class TEnvScope {
public:
    explicit TEnvScope(const TCliEnv& env) {
        for (const auto& [name, value] : env) {
            const char* before = std::getenv(name.c_str());
            saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    // Restores in reverse order, so a name listed twice ends with its original value: the second
    // entry saved only what the first had set. A variable that was unset before is removed, not
    // left empty.
    ~TEnvScope() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }
    TEnvScope(const TEnvScope&) = delete;
    TEnvScope& operator=(const TEnvScope&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

int RunInProcess(const std::vector<std::string>& args, std::string* out, std::string* err, bool errTerminal) {
    std::vector<std::string> all{"sxfmif"};
    all.insert(all.end(), args.begin(), args.end());
    std::ostringstream o, e;
    const int code = cli::RunCli(all, cli::TCliStreams{o, e, errTerminal, {}});
    if (out) *out = o.str();
    if (err) *err = e.str();
    return code;
}

} // namespace

int Cli(const std::vector<std::string>& args, std::string* out, std::string* err, const TCliEnv& env) {
    TEnvScope scope(env);
    return RunInProcess(args, out, err, false);
}

int CliOnTerminal(const std::vector<std::string>& args, std::string* out, std::string* err) {
    return RunInProcess(args, out, err, true);
}

std::string ShellQuoted(const std::string& word) {
    std::string q = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and reopens them: it's becomes 'it'\''s'.
    for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string CliCommand(const std::vector<std::string>& args) {
    std::string command = ShellQuoted(SXFMIF_CLI_PATH);
    for (const auto& a : args) command += " " + ShellQuoted(a);
    return command;
}

int CliProcess(const std::vector<std::string>& args, std::string* out, std::string* err, const std::string& shellPrefix) {
    // The prefix goes in unquoted for the shell to interpret, so it must bring its own trailing
    // space.
    return RunCommand(shellPrefix + CliCommand(args), out, err);
}

} // namespace sxfmif::test
