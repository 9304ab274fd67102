// sxfmif info FILE.mif and dump FILE.mif: what a MIF/MID pair holds, read
// exactly as mif2sxf reads it, so that a pair that will not convert shows
// why before it is converted.
#include "Commands.h"

#include "mif/MifSummary.h"
#include "mif/uMidParser.h"
#include "sxf/detail/RecordCodec.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/NumText.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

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

// A JSON text as nlohmann writes it (invalid UTF-8 replaced).
void AppendJson(std::string& out, const nlohmann::json& value) {
    out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The names the values go under: the columns' names in their order, a name
// met again numbered ("A", "A_2", "A_3"; a number already taken passed over).
std::vector<std::string> ValueNames(const std::vector<TMifColumn>& types, std::size_t count) {
    std::vector<std::string> names;
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name =
            i < types.size() ? TextToUtf8(types[i].Name, types[i].NameUtf8) : FormatInt(static_cast<std::int64_t>(i) + 1);
        if (taken.count(name) > 0)
            for (std::int64_t k = 2;; ++k)
                if (std::string numbered = name + "_" + FormatInt(k); taken.count(numbered) == 0) {
                    name = std::move(numbered);
                    break;
                }
        taken.insert(name);
        std::string quoted;
        AppendJson(quoted, name);
        names.push_back(std::move(quoted));
    }
    return names;
}

// Writes each object as one JSON line as it is read, straight into a buffer
// that goes out whenever it passes 1 MB, so that memory does not grow with
// an object's points or its row's cells.
class TMifDumper : public TMifObjectReceiver {
public:
    TMifDumper(const TMifReader*& reader, std::ostream& out) : reader_(reader), out_(out) {}
    void MifObject(const TMifObject& m, int) override {
        buf_ += "{\"n\":";
        AppendJson(buf_, m.Row);
        buf_ += ",\"clause\":";
        AppendJson(buf_, m.Clause);
        buf_ += ",\"line\":";
        AppendJson(buf_, m.Line);
        buf_ += ",\"kind\":";
        AppendJson(buf_, m.Kind);
        buf_ += ",\"points\":[";
        for (std::size_t i = 0; i < m.Points.size(); ++i) {
            const auto& p = m.Points[i];
            buf_ += i == 0 ? "[" : ",[";
            AppendJson(buf_, p.Y); // as in the MIF text: x, y
            buf_ += ',';
            AppendJson(buf_, p.X);
            buf_ += ',';
            AppendJson(buf_, p.Part);
            buf_ += ']';
            Spill();
        }
        buf_ += ']';
        if (m.PointsLeftOut > 0) {
            buf_ += ",\"points_left_out\":";
            AppendJson(buf_, m.PointsLeftOut);
        }
        if (MifKindOf(m) == TMifKind::Label) {
            buf_ += ",\"text\":";
            AppendJson(buf_, TextToUtf8(m.Text, m.TextUtf8));
        }
        if (m.NotNumbers) buf_ += ",\"not_numbers\":true";
        buf_ += ",\"values\":{";
        if (names_.size() != m.Values.size()) names_ = ValueNames(reader_->ColumnTypes, m.Values.size());
        for (std::size_t i = 0; i < m.Values.size(); ++i) {
            if (i > 0) buf_ += ',';
            buf_ += names_[i];
            buf_ += ':';
            AppendJson(buf_, TextToUtf8(m.Values[i].Value, m.Values[i].Utf8));
            Spill();
        }
        buf_ += "}}\n";
        Spill();
    }
    void Flush() {
        if (!buf_.empty() && !out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size())))
            throw Error("cannot write the output");
        buf_.clear();
    }

private:
    void Spill() {
        if (buf_.size() > (1u << 20)) Flush();
    }
    const TMifReader*& reader_;
    std::ostream& out_;
    std::string buf_;
    std::vector<std::string> names_; // the values' names, quoted
};

} // namespace

constexpr std::size_t kDumpedPoints = detail::kMaxRecordPoints;

int RunMifDump(const std::string& path, const TCliStreams& io) {
    const TMifReader* current = nullptr;
    TMifDumper dumper(current, io.Out);
    TMifReader reader(&dumper);
    // An object keeps as many points as an SXF record holds; the rest are
    // counted ("points_left_out").
    reader.MaxObjectPoints = kDumpedPoints;
    current = &reader;
    reader.ReadMif(path);
    dumper.Flush();
    if (!io.Out.flush()) throw Error("cannot write the output");
    for (const auto& w : reader.Warnings) io.Err << ("sxfmif: warning: " + w + "\n") << std::flush;
    return 0;
}

} // namespace sxfmif::cli
