// sxfmif mif2sxf FILE.mif... [-o OUT.sxf] [settings]: converts MIF/MID pairs
// to SXF files.
#include "Commands.h"

#include "convert/Convert.h"
#include "util/Messages.h"
#include "util/NumText.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace sxfmif::cli {

namespace {

struct Mif2SxfOptions {
    std::vector<std::string> inputs;
    std::string output;
    std::string scale = "1:100000";
    std::string firstCode = "1000";
    int dataType = -1; // none given: from the MIF's CoordSys
    std::string sheet;
    std::string name;
    TObjectCodeTexts codes;
    bool keepNames = false;
    bool quiet = false;
};

// The command line as the owner of a conversion: a progress bar on stderr
// when it is a terminal, warnings printed as they come.
class CliOwner : public TConvertOwner {
public:
    CliOwner(const Mif2SxfOptions& options, std::string label)
        : options_(options), label_(std::move(label)), bar_(!options.quiet && ::isatty(::fileno(stderr)) != 0) {}

    void SetProgress(int Percent) override {
        if (!bar_ || Percent == shown_) return;
        shown_ = Percent;
        constexpr int kWidth = 30;
        const int filled = Percent * kWidth / 100;
        std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] " + FormatInt(Percent) +
                           "% " + label_;
        std::fputs(line.c_str(), stderr);
        drawn_ = true;
    }
    TObjectCodeTexts CodeTexts() override { return options_.codes; }
    void Warning(const std::string& Text) override {
        TConvertOwner::Warning(Text);
        if (options_.quiet) return;
        ClearBar();
        std::fputs(("sxfmif: " + label_ + ": warning: " + msg::Translate(Text, msg::LanguageFromEnvironment()) + "\n").c_str(), stderr);
    }
    void ClearBar() {
        if (!drawn_) return;
        std::fputs("\r\033[K", stderr);
        drawn_ = false;
        shown_ = -1;
    }

private:
    const Mif2SxfOptions& options_;
    std::string label_;
    bool bar_;
    bool drawn_ = false;
    int shown_ = -1;
};

std::string DefaultOutput(const std::string& input) {
    std::filesystem::path p(input);
    p.replace_extension(".sxf");
    return p.string();
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Summary(const std::string& input, const std::string& output, const TMifToSxfStats& stats, double seconds) {
    std::string s = input + " -> " + output + ": " + FormatInt(stats.Objects) + " object" +
                    (stats.Objects == 1 ? "" : "s");
    if (!stats.PerClause.empty()) {
        s += " (";
        bool first = true;
        for (const auto& [clause, n] : stats.PerClause) {
            if (!first) s += ", ";
            first = false;
            s += FormatInt(n) + " " + Lower(clause);
        }
        s += ")";
    }
    s += ", " + FormatInt(stats.LeftOut) + " left out, " + FormatFixed(seconds, 2) + " s";
    return s;
}

int RunMif2Sxf(const Mif2SxfOptions& options) {
    int failures = 0;
    for (const auto& input : options.inputs) {
        TMifToSxfSettings settings;
        settings.MifPath = input;
        settings.SxfPath = options.output.empty() ? DefaultOutput(input) : options.output;
        settings.ScaleText = options.scale;
        settings.FirstSemCodeText = options.firstCode;
        settings.DataTypeFromMif = options.dataType < 0;
        settings.DataTypeIndex = options.dataType < 0 ? kDefaultDataTypeIndex : options.dataType;
        settings.SheetNomenclature = options.sheet;
        settings.SheetName = options.name;
        settings.KeepFieldNames = options.keepNames;
        CliOwner owner(options, input);
        const auto start = std::chrono::steady_clock::now();
        try {
            TMifToSxfStats stats = ConvertMifToSxf(settings, owner);
            owner.ClearBar();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!options.quiet)
                std::fputs((Summary(input, settings.SxfPath, stats, seconds) + "\n").c_str(), stdout);
        } catch (const std::exception& e) {
            owner.ClearBar();
            std::fputs((std::string("sxfmif: ") + msg::Translate(e.what(), msg::LanguageFromEnvironment()) + "\n").c_str(), stderr);
            ++failures;
        }
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

void RegisterMif2Sxf(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("mif2sxf", "Convert MIF/MID pairs to SXF files");
    auto opt = std::make_shared<Mif2SxfOptions>();
    cmd->add_option("FILE", opt->inputs, "MIF files (each with its MID file beside it)")->required();
    cmd->add_option("-o,--output", opt->output, "the SXF file to write (one input only; default: beside the MIF file)");
    cmd->add_option("--scale", opt->scale, "map scale as 1:N")->capture_default_str();
    cmd->add_option("--first-code", opt->firstCode, "semantic code before the first column's")->capture_default_str();
    cmd->add_option("--datatype", opt->dataType,
                    "data type of the coordinates, 0-6 (see below); default: from the MIF's CoordSys")
        ->check(CLI::Range(0, kDataTypeCount - 1));
    cmd->add_option("--sheet", opt->sheet, "sheet nomenclature for the passport");
    cmd->add_option("--name", opt->name, "sheet name for the passport (default: the MIF file's name and /mid)");
    cmd->add_option("--line-code", opt->codes.Line, "classification code of lines")->capture_default_str();
    cmd->add_option("--area-code", opt->codes.Area, "classification code of areas")->capture_default_str();
    cmd->add_option("--point-code", opt->codes.Point, "classification code of points")->capture_default_str();
    cmd->add_option("--label-code", opt->codes.Label, "classification code of labels")->capture_default_str();
    cmd->add_flag("--keep-names", opt->keepNames, "write the column names as a field-names object first");
    cmd->add_flag("-q,--quiet", opt->quiet, "no progress bar, summary or warnings");

    std::string footer = "Data types (--datatype):\n";
    for (int i = 0; i < kDataTypeCount; ++i) {
        const bool radians = DataTypeHeader(i).PlaneUnit == 64;
        footer += "  " + FormatInt(i) + "  " + DataTypeItem(i)->Caption + (radians ? " (radians)" : " (metres)") + "\n";
    }
    footer += "Without --datatype the MIF's CoordSys sets the passport's coordinate system; a MIF without\n"
              "one this program knows is converted as with data type " + FormatInt(kDefaultDataTypeIndex) + ".\n"
              "Coordinates are taken as degrees and stored as radians for the data types in radians,\n"
              "and taken as they are (metres) for the others.";
    cmd->footer(footer);

    cmd->callback([&action, opt] {
        if (!opt->output.empty() && opt->inputs.size() > 1)
            throw CLI::ValidationError("-o", "an output file can be given for one input only");
        action = [opt] { return RunMif2Sxf(*opt); };
    });
}

} // namespace sxfmif::cli
