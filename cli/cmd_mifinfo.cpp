// sxfmif info FILE.mif and dump FILE.mif: what a MIF/MID pair holds, read
// exactly as mif2sxf reads it, so that a pair that will not convert shows
// why before it is converted.
#include "Commands.h"

#include "mif/uMidParser.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/NumText.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <string>

namespace sxfmif::cli {

namespace {

// Counts the objects by clause.
class TMifCounter : public TMifObjectReceiver {
public:
    std::map<std::string, std::int64_t> PerClause;
    std::int64_t Objects = 0;
    std::int64_t WithoutGeometry = 0;
    void WMMifObject(std::int32_t, std::intptr_t LParam) override {
        if (LParam == -1) return;
        const auto& m = *reinterpret_cast<const TMifObject*>(LParam);
        ++Objects;
        ++PerClause[m.Clause];
        if (m.Kind < 0 || m.Points.empty()) ++WithoutGeometry;
    }
};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string DelimiterText(char d) {
    if (d == '\t') return "\"\\t\" (tab)";
    return std::string("\"") + d + "\"";
}

} // namespace

bool IsMifPath(const std::string& path) {
    return path.size() > 4 && Lower(path.substr(path.size() - 4)) == ".mif";
}

int RunMifInfo(const std::string& path) {
    TMifCounter counter;
    TMidParser reader(&counter, 0);
    std::string failure;
    try {
        reader.ReadMif(path);
    } catch (const Error& e) {
        failure = e.what();
    }
    std::string out;
    auto line = [&](const char* label, const std::string& value) {
        out += label;
        out += value;
        out += '\n';
    };
    line("File:             ", path);
    line("MID file:         ", reader.MidFileName.empty() ? "missing" : reader.MidFileName);
    line("Version:          ", reader.Version.empty() ? "not given" : reader.Version);
    line("Charset:          ", reader.Charset.empty() ? "not given" : reader.Charset);
    line("Delimiter:        ", DelimiterText(reader.Delimiter));
    line("CoordSys:         ", reader.CoordSysText.empty() ? "not given" : Cp1251ToUtf8(reader.CoordSysText));
    std::string columns = FormatInt(reader.DeclaredColumns);
    for (std::size_t i = 0; i < reader.ColumnTypes.size(); ++i) {
        const auto& c = reader.ColumnTypes[i];
        columns += i == 0 ? ": " : ", ";
        columns += Cp1251ToUtf8(c.Name) + " " + c.TypeText;
    }
    line("Columns:          ", columns);
    std::string objects = FormatInt(counter.Objects);
    bool first = true;
    for (const auto& [clause, n] : counter.PerClause) {
        objects += first ? " (" : ", ";
        objects += FormatInt(n) + " " + Lower(clause);
        first = false;
    }
    if (!first) objects += ")";
    if (counter.WithoutGeometry > 0) objects += ", " + FormatInt(counter.WithoutGeometry) + " without geometry";
    line("Objects:          ", objects);
    line("MID rows:         ", FormatInt(reader.RowsRead));
    std::string problems = reader.WarningCount == 0 && failure.empty() ? "none" : FormatInt(reader.WarningCount + (failure.empty() ? 0 : 1));
    line("Problems:         ", problems);
    for (const auto& w : reader.Warnings) line("  warning: ", w);
    if (reader.WarningCount > static_cast<std::int64_t>(reader.Warnings.size()))
        line("  ", "and " + FormatInt(reader.WarningCount - static_cast<std::int64_t>(reader.Warnings.size())) +
                       " more warnings");
    if (!failure.empty()) line("  error: ", failure);
    std::fputs(out.c_str(), stdout);
    if (std::fflush(stdout) != 0) throw Error("cannot write the output");
    return failure.empty() ? 0 : 1;
}

namespace {

// Writes each object as one JSON line as it is read.
class TMifDumper : public TMifObjectReceiver {
public:
    explicit TMifDumper(const TMidParser*& reader) : reader_(reader) {}
    void WMMifObject(std::int32_t, std::intptr_t LParam) override {
        if (LParam == -1) return;
        const auto& m = *reinterpret_cast<const TMifObject*>(LParam);
        nlohmann::ordered_json points = nlohmann::ordered_json::array();
        for (const auto& p : m.Points) points.push_back({p.Y, p.X, p.Part}); // as in the MIF text: x, y
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        const auto& types = reader_->ColumnTypes;
        for (std::size_t i = 0; i < m.Values.size(); ++i) {
            const std::string name = i < types.size() ? Cp1251ToUtf8(types[i].Name) : FormatInt(static_cast<std::int64_t>(i) + 1);
            values[name] = Cp1251ToUtf8(m.Values[i].Value);
        }
        nlohmann::ordered_json j = {{"n", m.Row},           {"clause", m.Clause}, {"line", m.Line},
                                    {"kind", m.Kind},        {"points", std::move(points)}};
        if (m.Kind == 3) j["text"] = Cp1251ToUtf8(m.Text);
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
    const TMidParser*& reader_;
    std::string buf_;
};

} // namespace

int RunMifDump(const std::string& path) {
    const TMidParser* current = nullptr;
    TMifDumper dumper(current);
    TMidParser reader(&dumper, 0);
    current = &reader;
    reader.ReadMif(path);
    dumper.Flush();
    if (std::fflush(stdout) != 0) throw Error("cannot write the output");
    for (const auto& w : reader.Warnings) std::fputs(("sxfmif: warning: " + w + "\n").c_str(), stderr);
    return 0;
}

} // namespace sxfmif::cli
