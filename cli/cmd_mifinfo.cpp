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

#include <ostream>
#include <string>

namespace sxfmif::cli {

bool IsMifPath(const std::string& path) {
    return path.size() > 4 && AsciiLower(path.substr(path.size() - 4)) == ".mif";
}

int RunMifInfo(const std::string& path, const TCliStreams& io) {
    const TMifSummary summary = SummariseMif(path);
    io.Out << summary.Text;
    if (!io.Out.flush()) throw Error("cannot write the output");
    return summary.Failed ? 1 : 0;
}

namespace {

// Writes each object as one JSON line as it is read.
class TMifDumper : public TMifObjectReceiver {
public:
    TMifDumper(const TMifReader*& reader, std::ostream& out) : reader_(reader), out_(out) {}
    void MifObject(const TMifObject& m, int) override {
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
        if (MifKindOf(m) == TMifKind::Label) j["text"] = TextToUtf8(m.Text, m.TextUtf8);
        if (m.NotNumbers) j["not_numbers"] = true;
        j["values"] = std::move(values);
        buf_ += j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        buf_ += '\n';
        if (buf_.size() > (1u << 20)) Flush();
    }
    void Flush() {
        if (!buf_.empty() && !out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size())))
            throw Error("cannot write the output");
        buf_.clear();
    }

private:
    const TMifReader*& reader_;
    std::ostream& out_;
    std::string buf_;
};

} // namespace

int RunMifDump(const std::string& path, const TCliStreams& io) {
    const TMifReader* current = nullptr;
    TMifDumper dumper(current, io.Out);
    TMifReader reader(&dumper);
    current = &reader;
    reader.ReadMif(path);
    dumper.Flush();
    if (!io.Out.flush()) throw Error("cannot write the output");
    for (const auto& w : reader.Warnings) io.Err << ("sxfmif: warning: " + w + "\n") << std::flush;
    return 0;
}

} // namespace sxfmif::cli
