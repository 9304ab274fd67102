// sxfmif info FILE.mif and dump FILE.mif: what a MIF/MID pair holds, read
// exactly as mif2sxf reads it, so that a pair that will not convert shows
// why before it is converted.
#include "Commands.h"

#include "mif/MifSummary.h"
#include "mif/uMidParser.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/NumText.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace sxfmif::cli {

namespace {

} // namespace

bool IsMifPath(const std::string& path) {
    return path.size() > 4 && AsciiLower(path.substr(path.size() - 4)) == ".mif";
}

int RunMifInfo(const std::string& path) {
    const TMifSummary summary = SummariseMif(path);
    std::fputs(summary.Text.c_str(), stdout);
    if (std::fflush(stdout) != 0) throw Error("cannot write the output");
    return summary.Failed ? 1 : 0;
}

namespace {

// Writes each object as one JSON line as it is read.
class TMifDumper : public TMifObjectReceiver {
public:
    explicit TMifDumper(const TMifReader*& reader) : reader_(reader) {}
    void WMMifObject(std::int32_t, std::intptr_t LParam) override {
        if (LParam == -1) return;
        const auto& m = *reinterpret_cast<const TMifObject*>(LParam);
        nlohmann::ordered_json points = nlohmann::ordered_json::array();
        for (const auto& p : m.Points) points.push_back({p.Y, p.X, p.Part}); // as in the MIF text: x, y
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        const auto& types = reader_->ColumnTypes;
        for (std::size_t i = 0; i < m.Values.size(); ++i) {
            const std::string name =
                i < types.size() ? TextToUtf8(types[i].Name, types[i].NameUtf8) : FormatInt(static_cast<std::int64_t>(i) + 1);
            values[name] = TextToUtf8(m.Values[i].Value, m.Values[i].Utf8);
        }
        nlohmann::ordered_json j = {{"n", m.Row},           {"clause", m.Clause}, {"line", m.Line},
                                    {"kind", m.Kind},        {"points", std::move(points)}};
        if (m.Kind == 3) j["text"] = TextToUtf8(m.Text, m.TextUtf8);
        if (m.NotNumbers) j["not_numbers"] = true;
        j["values"] = std::move(values);
        buf_ += j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        buf_ += '\n';
        if (buf_.size() > (1u << 20)) Flush();
    }
    void Flush() {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), stdout) != buf_.size())
            throw Error("cannot write the output");
        buf_.clear();
    }

private:
    const TMifReader*& reader_;
    std::string buf_;
};

} // namespace

int RunMifDump(const std::string& path) {
    const TMifReader* current = nullptr;
    TMifDumper dumper(current);
    TMifReader reader(&dumper);
    current = &reader;
    reader.ReadMif(path);
    dumper.Flush();
    if (std::fflush(stdout) != 0) throw Error("cannot write the output");
    for (const auto& w : reader.Warnings) std::fputs(("sxfmif: warning: " + w + "\n").c_str(), stderr);
    return 0;
}

} // namespace sxfmif::cli
