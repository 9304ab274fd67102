// sxfmif sxf2mif FILE.sxf... [-o DIR] [--quiet]: each SXF file to a MIF/MID
// pair named after it.
#include "Commands.h"

#include "convert/Convert.h"
#include "util/Messages.h"
#include "util/NumText.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace sxfmif::cli {

namespace {

// Draws a progress bar on stderr (only when it is a terminal).
class TBarOwner : public TConvertOwner {
public:
    TBarOwner(std::string name, bool draw) : name_(std::move(name)), draw_(draw) {}
    ~TBarOwner() override { Clear(); }
    TBarOwner(const TBarOwner&) = delete;
    TBarOwner& operator=(const TBarOwner&) = delete;

    void SetProgress(int Percent) override {
        if (!draw_) return;
        constexpr int kWidth = 30;
        const int filled = Percent * kWidth / 100;
        std::string line = "\r" + name_ + " [";
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(kWidth - filled), ' ');
        line += "] ";
        line += FormatInt(Percent);
        line += "%";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        shown_ = line.size();
    }

    void Clear() {
        if (!draw_ || shown_ == 0) return;
        std::string blank = "\r" + std::string(shown_, ' ') + "\r";
        std::fputs(blank.c_str(), stderr);
        std::fflush(stderr);
        shown_ = 0;
    }

private:
    std::string name_;
    bool draw_;
    std::size_t shown_ = 0;
};

// "a.sxf: what" unless the reason already starts with the file's name.
std::string FailureLine(const std::string& path, const std::string& what) {
    std::string line = "sxfmif: ";
    if (what.compare(0, path.size(), path) != 0) line += path + ": ";
    return line + what + "\n";
}

int RunSxf2Mif(const std::vector<std::string>& files, const std::string& outputFolder, bool quiet) {
    const bool bar = !quiet && ::isatty(::fileno(stderr)) != 0;
    int failed = 0;
    for (const auto& path : files) {
        const auto start = std::chrono::steady_clock::now();
        try {
            TBarOwner owner(path, bar);
            TSxfToMifStats stats = ConvertSxfToMif(path, outputFolder, owner);
            owner.Clear();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!quiet) {
                std::string line = path + " (" + (stats.Nomenclature.empty() ? "no nomenclature" : stats.Nomenclature) +
                                   ", " + (stats.SheetName.empty() ? "no name" : "\"" + stats.SheetName + "\"") +
                                   ", " + stats.CoordSys + ") -> " + stats.MifPath + ", " + stats.MidPath + ": " +
                                   FormatInt(stats.Objects) + " objects";
                if (stats.NoneObjects > 0) line += " (" + FormatInt(stats.NoneObjects) + " without geometry)";
                if (stats.TemplatesWithoutText > 0)
                    line += ", " + FormatInt(stats.TemplatesWithoutText) + " label templates without text written as points";
                line += ", " + FormatInt(stats.Damaged) + " damaged records";
                line += ", " + FormatInt(stats.Skipped) + " records skipped";
                line += ", " + FormatFixed(seconds, 2) + " s\n";
                std::fputs(line.c_str(), stdout);
                std::fflush(stdout);
            }
        } catch (const std::exception& e) {
            ++failed;
            std::fputs(FailureLine(path, msg::Translate(e.what(), msg::LanguageFromEnvironment())).c_str(), stderr);
        }
    }
    return failed == 0 ? 0 : 1;
}

} // namespace

void RegisterSxf2Mif(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("sxf2mif", "Convert SXF files to MapInfo MIF/MID pairs");
    auto files = std::make_shared<std::vector<std::string>>();
    auto folder = std::make_shared<std::string>();
    auto quiet = std::make_shared<bool>(false);
    cmd->add_option("FILE", *files, "SXF files to convert")->required();
    cmd->add_option("-o,--output", *folder, "Folder for the MIF/MID pairs (default: beside each SXF file)")
        ->check(CLI::ExistingDirectory);
    cmd->add_flag("-q,--quiet", *quiet, "Print nothing but failures");
    cmd->callback([&action, files, folder, quiet] {
        action = [files, folder, quiet] { return RunSxf2Mif(*files, *folder, *quiet); };
    });
}

} // namespace sxfmif::cli
