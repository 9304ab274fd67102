// Hostile MIF/MID pairs through the whole conversion: each row a small pair
// that once gave a wrong sheet (or undefined behaviour), converted by
// mif2sxf, and a check of what the sound conversion gives.
#include "CliSupport.h"
#include "MifFixtures.h"

#include "convert/Convert.h"
#include "mif/MifSummary.h"
#include "sxf/uSxfParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <tuple>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

class WarningOwner : public TConvertOwner {
public:
    std::vector<std::string> warnings;
    void Warning(const std::string& Text) override { warnings.push_back(Text); }
};

// One mif2sxf run, the sheet placed by the MIF's CoordSys: what it counted
// and the records of the sheet.
struct Outcome {
    TMifToSxfStats stats;
    std::vector<TSxfObj> objects;
    std::string mifPath, sxfPath;
};

Outcome MifToSxf(const std::string& mifPath, const std::string& sxfPath) {
    TMifToSxfSettings settings;
    settings.MifPath = mifPath;
    settings.SxfPath = sxfPath;
    settings.DataTypeFromMif = true; // as the command line does by default
    WarningOwner owner;
    Outcome out;
    out.mifPath = mifPath;
    out.sxfPath = sxfPath;
    out.stats = ConvertMifToSxf(settings, owner);
    TSxfReader r;
    if (!r.OpenSxf(sxfPath)) {
        ADD_FAILURE() << r.FailReason;
        return out;
    }
    for (bool ok = r.FirstObject(); ok; ok = r.NextObject()) out.objects.push_back(r.Current);
    return out;
}

std::string Cell(const TSxfObj& o, std::int32_t code) {
    for (const auto& s : o.Semantics)
        if (s.Code == code) return SemanticValueText(s);
    return "(none)";
}

// The values of the first two columns (semantics 1001, 1002) of each record.
std::vector<std::string> Rows(const Outcome& r) {
    std::vector<std::string> rows;
    for (const auto& o : r.objects) rows.push_back(Cell(o, 1001) + "|" + Cell(o, 1002));
    return rows;
}

bool AllPointsFinite(const Outcome& r) {
    for (const auto& o : r.objects)
        for (const auto& m : o.Metric)
            for (const auto& p : m.Points)
                if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
    return true;
}

// The object `where` names ("MIF object 2 (ARC at line 11)") was left out
// as one that cannot be placed, counted and named with its line; the
// objects around it were written, every point a number.
void LeftOutAt(const Outcome& r, const std::string& where, std::int64_t written) {
    EXPECT_EQ(r.stats.LeftOut, 1);
    EXPECT_EQ(r.stats.LeftOutWhy.count("coordinates not numbers"), 1u);
    EXPECT_EQ(r.stats.Lost, 1);
    const std::string want = where + " is left out: its coordinates are not numbers";
    bool named = false;
    for (const auto& w : r.stats.Warnings) named = named || w.find(want) != std::string::npos;
    EXPECT_TRUE(named) << want;
    EXPECT_EQ(r.stats.Objects, written);
    EXPECT_EQ(static_cast<std::int64_t>(r.objects.size()), written);
    EXPECT_TRUE(AllPointsFinite(r));
}

struct Case {
    std::string name;
    std::string mif;
    std::string mid;
    // Given the outcome of mif2sxf on the pair, and a folder for more files.
    std::function<void(const Outcome&, const TempDir&)> check;
    // Instead, the conversion is refused with this in its message (which
    // stays short), and no sheet is written.
    std::string refused = {};
};

const std::string kTwoColumns = MifHeader({"Id Integer", "Name Char(10)"});

// A point before and after the object under test, so that rows and the
// objects left out can be told apart.
std::string Between(const std::string& object) { return kTwoColumns + "Point 1 2\n" + object + "Point 3 4\n"; }
const std::string kThreeRows = "1,a\n2,b\n3,c\n";

// sxf2mif of the sheet r made, then mif2sxf of the pair it writes: the
// second conversion warns of nothing, GDAL reads the pair, and the header
// has the line wanted.
void BackWithoutWarning(const Outcome& r, const TempDir& dir, const std::string& wantLine) {
    WarningOwner owner;
    std::filesystem::create_directory(dir.File("back"));
    const TSxfToMifStats back = ConvertSxfToMif(r.sxfPath, dir.File("back"), owner);
    const std::string head = ReadText(back.MifPath);
    EXPECT_NE(head.find("\n" + wantLine + "\r\n"), std::string::npos) << head;
    const Outcome again = MifToSxf(back.MifPath, dir.File("again.sxf"));
    EXPECT_EQ(again.stats.Warnings, std::vector<std::string>{});
    EXPECT_EQ(again.stats.Objects, r.stats.Objects);
    if (!HaveProgram("ogrinfo")) return;
    std::string out, err;
    EXPECT_EQ(RunCommand("ogrinfo -ro -al -q '" + back.MifPath + "'", &out, &err), 0) << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // Angles whose difference is beyond a double: the arc is still traced,
    // its angles taken within a turn.
    cases.push_back({"arc angles of +-1e308", Between("Arc 0 0 10 10 -1e308 1e308\n"), kThreeRows,
                     [](const Outcome& r, const TempDir&) {
                         EXPECT_EQ(r.stats.LeftOut, 0);
                         ASSERT_EQ(r.objects.size(), 3u);
                         EXPECT_GE(r.objects[1].Metric.at(0).Points.size(), 3u);
                         EXPECT_TRUE(AllPointsFinite(r));
                         EXPECT_EQ(Rows(r), (std::vector<std::string>{"1|a", "2|b", "3|c"}));
                     }});
    // A box of +-1e308: its centre and radii are beyond a double. (A rounded
    // rectangle's corners stay inside its box: its points are numbers.)
    for (const auto& [clause, text] : std::vector<std::pair<std::string, std::string>>{
             {"ARC", "Arc -1e308 -1e308 1e308 1e308 0 90\n"},
             {"ELLIPSE", "Ellipse -1e308 -1e308 1e308 1e308\n"},
             {"TEXT", "Text \"far\"\n  -1e308 -1e308 1e308 1e308\n"},
         }) {
        const std::string where = "MIF object 2 (" + clause + " at line 11)";
        cases.push_back({"a box of +-1e308 in " + clause, Between(text), kThreeRows,
                         [where](const Outcome& r, const TempDir&) { LeftOutAt(r, where, 2); }});
    }
    const auto rowsInStep = [](const Outcome& r, const TempDir&) {
        EXPECT_EQ(Rows(r), (std::vector<std::string>{"1|a", "2|b", "3|c"}));
        EXPECT_EQ(r.stats.Warnings, std::vector<std::string>{});
    };
    const std::string threePoints = kTwoColumns + "Point 1 2\nPoint 3 4\nPoint 5 6\n";
    // A delimiter beyond ASCII, in a pair of a one-byte charset.
    cases.push_back({"delimiter \"\xA7\" of WindowsLatin1",
                     MifHeader({"Id Integer", "Name Char(10)"}, "Delimiter \"\xA7\"", "WindowsLatin1") +
                         "Point 1 2\nPoint 3 4\nPoint 5 6\n",
                     "1\xA7" "a\n2\xA7" "b\n3\xA7" "c\n", [rowsInStep](const Outcome& r, const TempDir& d) {
                         rowsInStep(r, d);
                         const std::string summary = SummariseMif(r.mifPath).Text;
                         EXPECT_NE(summary.find("\"\xC2\xA7\" (byte 167)\n"), std::string::npos) << summary;
                     }});
    // CR CR LF (a CR LF text whose LF became CR LF again) ends one line.
    cases.push_back({"MID lines ended by CR CR LF", threePoints, "1,a\r\r\n2,b\r\r\n3,c\r\r\n", rowsInStep});
    std::string crcrlf;
    for (const char ch : threePoints + "Point nan 0\n") crcrlf += ch == '\n' ? std::string("\r\r\n") : std::string(1, ch);
    cases.push_back({"MIF lines ended by CR CR LF", crcrlf, kThreeRows + "4,d\n", [](const Outcome& r, const TempDir& d) {
                         EXPECT_EQ(Rows(r), (std::vector<std::string>{"1|a", "2|b", "3|c"}));
                         LeftOutAt(r, "MIF object 4 (POINT at line 13)", 3);
                         (void)d;
                     }});
    cases.push_back({"a blank line in the column list",
                     "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\n\nColumns 2\n\n  Id Integer\n \t\n"
                     "  Name Char(10)\n\nData\n\nPoint 1 2\n\nPoint 3 4\nPoint 5 6\n",
                     kThreeRows, rowsInStep});
    // A sheet without a place on the earth (a NonEarth pair gives one):
    // written back as NonEarth over its points.
    cases.push_back({"a sheet without placement, there and back",
                     "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\n"
                     "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\nColumns 2\n  Id Integer\n"
                     "  Name Char(10)\nData\nPoint 100 200\nLine 100 200 300.5 250\nPoint 300 240\n",
                     kThreeRows, [](const Outcome& r, const TempDir& d) {
                         EXPECT_EQ(r.stats.Warnings, std::vector<std::string>{});
                         BackWithoutWarning(r, d, "CoordSys NonEarth Units \"m\"  Bounds (100.00, 200.00) (300.50, 250.00)");
                     }});
    // A CoordSys clause continued over thousands of lines: held to the
    // length of a token, and quoted by its start only.
    std::string continued = "Version 300\nCoordSys Earth Projection 1, 104\n";
    for (int i = 0; i < 3000; ++i) continued += "  Bounds (-180, -90) (180, 90)\n";
    cases.push_back({"a CoordSys clause over 3000 lines", continued + "Columns 1\n  Id Integer\nData\nPoint 1 2\n", "1\n",
                     nullptr, "a CoordSys clause longer than 65536 bytes"});
    // Objects that would make records SXF readers (this one among them) pass
    // over: left out, counted and named, the others written.
    const auto points = [](std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += i % 2 ? "1 2\n" : "2 1\n";
        return text;
    };
    for (const auto& [count, why, reason] : std::vector<std::tuple<std::size_t, std::string, std::string>>{
             {262200, "too large", "it does not fit an SXF record (at most 4 MB and 500000 points"},
             {500100, "too many points", "it has 500100 points, more than an SXF record holds (500000)"}}) {
        cases.push_back({"a region of " + std::to_string(count) + " points",
                         Between("Region 1\n " + std::to_string(count) + "\n" + points(count)), kThreeRows,
                         [why, reason](const Outcome& r, const TempDir&) {
                             EXPECT_EQ(r.stats.LeftOut, 1);
                             EXPECT_EQ(r.stats.LeftOutWhy.count(why), 1u);
                             bool named = false;
                             for (const auto& w : r.stats.Warnings)
                                 named = named || w.find("MIF object 2 (REGION at line 11) is left out: " + reason) !=
                                                      std::string::npos;
                             EXPECT_TRUE(named) << reason;
                             EXPECT_EQ(Rows(r), (std::vector<std::string>{"1|a", "3|c"}));
                         }});
    }
    // Two columns of one name: dump keeps both values, the second under the
    // name numbered, in the columns' order.
    cases.push_back({"two columns of one name in dump", MifHeader({"A Integer", "B Char(5)", "A Char(5)"}) + "Point 1 2\n",
                     "7,x,y\n", [](const Outcome& r, const TempDir&) {
                         std::string out, err;
                         ASSERT_EQ(Cli({"dump", r.mifPath}, &out, &err), 0) << err;
                         EXPECT_NE(out.find("\"values\":{\"A\":\"7\",\"B\":\"x\",\"A_2\":\"y\"}}\n"), std::string::npos)
                             << out;
                     }});
    return cases;
}

} // namespace

TEST(HostileInputs, ConvertSoundly) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        try {
            const Outcome r = MifToSxf(WritePair(dir, c.mif, c.mid), dir.File("out.sxf"));
            if (!c.refused.empty()) ADD_FAILURE() << "not refused";
            else c.check(r, dir);
        } catch (const std::exception& e) {
            const std::string message = e.what();
            if (c.refused.empty()) ADD_FAILURE() << message;
            EXPECT_NE(message.find(c.refused), std::string::npos) << message;
            EXPECT_LT(message.size(), 300u) << message;
            EXPECT_FALSE(std::filesystem::exists(dir.File("out.sxf")));
        }
    }
}
