// sxfmif dump FILE.sxf [--raw] [--rsc FILE.rsc]: every record as one JSON
// line, with its classifier name and layer when a classifier is given.
#include "Commands.h"
#include "SxfOpen.h"

#include "convert/Variant.h"
#include "rsc/uRscClassifier.h"
#include "util/CodePage.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <memory>
#include <string>
#include <string_view>

namespace sxfmif::cli {

namespace {

// The output stream in pieces of about a megabyte; a record of any size is
// written as it is formatted, never held whole.
class TJsonOut {
public:
    explicit TJsonOut(std::ostream& out) : out_(out) {}
    // Appends v as compact JSON, with strings quoted and escaped. Bytes that are not valid UTF-8
    // are replaced instead of throwing, so one bad text does not end the dump. The size is not
    // checked here; the next << does that.
    template <class T>
    void Value(const T& v) {
        buf_ += nlohmann::ordered_json(v).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    // The text goes out unescaped, so it is for JSON punctuation and keys; data belongs in Value.
    TJsonOut& operator<<(std::string_view text) {
        buf_ += text;
        if (buf_.size() > (1u << 20)) Flush();
        return *this;
    }
    // There is no destructor that does this, so whoever fills the buffer must call it at the end
    // or lose the last piece.
    void Flush() {
        if (!buf_.empty() && !out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size())))
            throw Error("cannot write the output");
        buf_.clear();
    }

private:
    std::ostream& out_;
    std::string buf_;
};

// Two contours come out as [{"points":[[1,2],[3,4]]},{"points":[[5,6]]}]. Height is decided once
// for the record, so its points all have either two or three numbers.
void WriteContours(const TSxfObj& obj, TJsonOut& out) {
    const bool is3d = RecordHasHeight(obj);
    out << "[";
    for (std::size_t c = 0; c < obj.Metric.size(); ++c) {
        const TSxfMetric& m = obj.Metric[c];
        out << (c ? ",{\"points\":[" : "{\"points\":[");
        for (std::size_t i = 0; i < m.Points.size(); ++i) {
            const TSxfPoint& pt = m.Points[i];
            out << (i ? ",[" : "[");
            out.Value(pt.X);
            out << ",";
            out.Value(pt.Y);
            if (is3d) {
                out << ",";
                out.Value(pt.H);
            }
            out << "]";
        }
        out << "]";
        // A record of a text kind gets the key even when its text is empty; other records get it
        // only for a contour that holds text.
        if (!m.Text.empty() || RecordHasText(obj)) {
            out << ",\"text\":";
            out.Value(TextToUtf8(m.Text, m.TextUtf8));
        }
        out << "}";
    }
    out << "]";
}

void WriteSemantics(const TSxfObj& obj, TJsonOut& out) {
    out << "[";
    for (std::size_t i = 0; i < obj.Semantics.size(); ++i) {
        const TSxfSemantic& s = obj.Semantics[i];
        // The ordered type keeps the keys in the order they are added, so value follows code and
        // kind.
        nlohmann::ordered_json e = {{"code", s.Code}, {"kind", s.Kind}};
        // Values that read as a number are written as JSON numbers, the rest as strings converted
        // to UTF-8.
        if (auto n = SemanticNumber(s)) e["value"] = *n;
        else e["value"] = TextToUtf8(SemanticBytes(s), SemanticIsUtf8(s));
        if (i) out << ",";
        out.Value(e);
    }
    out << "]";
}

// One record as a JSON line.
void WriteRecord(const TSxfReader& p, const TRscClassifier* rsc, TJsonOut& out) {
    // Reads the record the parser stands on, so it must be called between one successful
    // FirstObject or NextObject and the next.
    const TSxfObj& obj = p.Current;
    out << "{\"n\":";
    out.Value(p.RecordNumber);
    out << ",\"offset\":";
    out.Value(p.RecordOffset);
    out << ",\"code\":";
    out.Value(obj.Code);
    out << ",\"local\":";
    out.Value(RecordLocal(obj));
    // Without a classifier the name and layer keys are left out altogether, which tells that case
    // apart from an unknown code.
    if (rsc) {
        // null for a code the classifier does not hold
        const TRscObject* known = ClassifierObjectOf(*rsc, obj);
        const TRscLayer* layer = known ? rsc->LayerOf(*known) : nullptr;
        out << ",\"name\":";
        if (known) out.Value(Cp1251ToUtf8(known->Name));
        else out << "null";
        out << ",\"layer\":";
        if (layer) out.Value(Cp1251ToUtf8(layer->ShortName));
        else out << "null";
    }
    out << ",\"contours\":";
    WriteContours(obj, out);
    out << ",\"semantics\":";
    WriteSemantics(obj, out);
    out << ",\"damaged\":" << (p.RecordDamaged ? "true" : "false") << "}\n";
}

int RunDump(const std::string& path, bool raw, const std::string& rscPath, const TCliStreams& io) {
    std::unique_ptr<TRscClassifier> rsc;
    // Loaded before the SXF file is opened, so a classifier that fails to load ends the command
    // with nothing printed.
    if (!rscPath.empty()) rsc = std::make_unique<TRscClassifier>(TRscClassifier::Load(rscPath));
    TSxfReader parser;
    parser.RealCoordinates = !raw;
    OpenOrThrow(parser, path);
    TJsonOut out(io.Out);
    for (bool ok = parser.FirstObject(); ok; ok = parser.NextObject()) WriteRecord(parser, rsc.get(), out);
    // Two steps are needed: the first moves the buffered text into the stream, the second makes
    // the stream pass it on, and either can show a failed write.
    out.Flush();
    if (!io.Out.flush()) throw Error("cannot write the output");
    return 0;
}

} // namespace

void RegisterDump(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("dump", "Print every record of an SXF file, or every object of a MIF/MID pair, as a JSON line");
    // The option variables are shared pointers because the parser fills them after this function
    // has returned; the callback and the action hold copies. action is captured by reference and
    // must outlive the parse.
    auto path = std::make_shared<std::string>();
    auto raw = std::make_shared<bool>(false);
    cmd->add_option("FILE", *path, "SXF file")->required();
    cmd->add_flag("--raw", *raw, "coordinates exactly as stored (device units are not converted)");
    auto rsc = std::make_shared<std::string>();
    AddRscOption(*cmd, *rsc, "classifier (.rsc): adds \"name\" and \"layer\" to each record");
    cmd->callback([&action, path, raw, rsc] {
        action = [path, raw, rsc](const TCliStreams& io) {
            // For a MIF path neither --raw nor --rsc is passed on.
            return IsMifPath(*path) ? RunMifDump(*path, io) : RunDump(*path, *raw, *rsc, io);
        };
    });
}

} // namespace sxfmif::cli
