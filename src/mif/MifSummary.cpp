#include "mif/MifSummary.h"

#include "mif/MifReader.h"
#include "util/Charsets.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/NumText.h"
#include "util/ReportLine.h"

#include <map>

namespace sxfmif {

namespace {

// Counts the objects by clause.
class TMifCounter : public TMifObjectReceiver {
public:
    std::map<std::string, std::int64_t> PerClause;
    std::int64_t Objects = 0;
    std::int64_t WithoutGeometry = 0;
    std::int64_t NotNumbers = 0;
    void MifObject(const TMifObject& m, int) override {
        ++Objects;
        ++PerClause[m.Clause];
        if (m.NotNumbers) ++NotNumbers;
        else if (m.Kind <= ToInt(TMifKind::None) || m.Points.empty()) ++WithoutGeometry;
    }
};

// The delimiter as its character: a byte beyond ASCII in the pair's
// charset (code page 1251 for one this system does not know), with its
// number, since it is one byte of the MID text whatever it shows as.
std::string DelimiterText(char d, const std::string& charset) {
    if (d == '\t') return "\"\\t\" (tab)";
    const auto byte = static_cast<unsigned char>(d);
    if (byte < 0x80) return std::string("\"") + d + "\"";
    const TCharset* cs = FindCharset(charset);
    bool utf8 = false;
    const std::string text = cs && cs->Form == TCharset::TForm::Bytes ? TextFromCharset(*cs, std::string(1, d), utf8)
                                                                         : std::string(1, d);
    return "\"" + TextToUtf8(text, utf8) + "\" (byte " + FormatInt(byte) + ")";
}

} // namespace

TMifSummary SummariseMif(const std::string& MifPath) {
    TMifCounter counter;
    TMifReader reader(&counter);
    // Only the objects are counted: an object keeps a few of its points
    // (each is still read), so that a huge one costs no memory. Two: a
    // text's box.
    reader.MaxObjectPoints = 2;
    std::string failure;
    try {
        reader.ReadMif(MifPath);
    } catch (const Error& e) {
        failure = e.what();
    }
    std::string out;
    AddReportLine(out, "File:", MifPath);
    AddReportLine(out, "MID file:", reader.MidFileName.empty() ? "missing" : reader.MidFileName);
    AddReportLine(out, "Version:", reader.Version.empty() ? "not given" : Cp1251ToUtf8(reader.Version));
    AddReportLine(out, "Charset:", reader.Charset.empty() ? "not given" : Cp1251ToUtf8(reader.Charset));
    AddReportLine(out, "Delimiter:", DelimiterText(reader.Delimiter, reader.Charset));
    AddReportLine(out, "CoordSys:", reader.HeaderCoordSys.empty() ? "not given" : "CoordSys " + Cp1251ToUtf8(reader.HeaderCoordSys));
    std::string columns = FormatInt(reader.DeclaredColumns);
    for (std::size_t i = 0; i < reader.ColumnTypes.size(); ++i) {
        const auto& c = reader.ColumnTypes[i];
        columns += i == 0 ? ": " : ", ";
        columns += TextToUtf8(c.Name, c.NameUtf8) + " " + Cp1251ToUtf8(c.TypeText);
    }
    AddReportLine(out, "Columns:", columns);
    std::string objects = FormatInt(counter.Objects);
    bool first = true;
    for (const auto& [clause, n] : counter.PerClause) {
        objects += first ? " (" : ", ";
        objects += FormatInt(n) + " " + AsciiLower(clause);
        first = false;
    }
    if (!first) objects += ")";
    if (counter.WithoutGeometry > 0) objects += ", " + FormatInt(counter.WithoutGeometry) + " without geometry";
    if (counter.NotNumbers > 0)
        objects += ", " + FormatInt(counter.NotNumbers) + " with coordinates that are not numbers (left out)";
    AddReportLine(out, "Objects:", objects);
    AddReportLine(out, "MID rows:", FormatInt(reader.RowsRead));
    const std::int64_t problems = reader.WarningCount + (failure.empty() ? 0 : 1);
    AddReportLine(out, "Problems:", problems == 0 ? "none" : FormatInt(problems));
    for (const auto& w : reader.Warnings) AddReportDetail(out, "warning: ", w);
    if (reader.WarningCount > static_cast<std::int64_t>(reader.Warnings.size()))
        AddReportDetail(out, "", "and " + FormatInt(reader.WarningCount - static_cast<std::int64_t>(reader.Warnings.size())) +
                                          " more warnings");
    if (!failure.empty()) AddReportDetail(out, "error: ", failure);
    return {out, !failure.empty()};
}

} // namespace sxfmif
