// What each object is, both ways: CODE/LOCAL columns, classifier names and
// layers, one pair per layer, codes and semantics taken back from the table,
// and the real sheet's round trip with and without its classifier.
#include "MifFixtures.h"
#include "OgrInfo.h"
#include "SxfFixture.h"
#include "TestSupport.h"

#include "convert/Convert.h"
#include "mif/detail/TextPlace.h"
#include "rsc/uRscClassifier.h"
#include "util/CodePage.h"
#include "util/NumText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace sxfmif {
namespace {

using namespace sxfmif::test;
namespace fs = std::filesystem;

// The column block of a MIF header, one name and type per line.
std::string ColumnBlock(const std::string& mif) {
    // Both finds are checked so that a header lacking either mark gives an empty string and a
    // readable mismatch, not an exception from substr. The end mark includes CRLF, so a file
    // written with bare LF also comes back empty.
    const auto b = mif.find("Columns ");
    const auto e = mif.find("Data\r\n");
    return b == std::string::npos || e == std::string::npos ? std::string() : mif.substr(b, e - b);
}

// Three records: a lake the classifier knows (with a coded HIGHWAY value and
// a name), a line of a code it lacks, and a point with the largest code.
std::vector<FixtureRecord> Records() {
    // The MID rows expected below begin with 2, 3 and 4: the ID column holds the record number
    // plus one, so r[0] is ID 2.
    std::vector<FixtureRecord> r(3);
    r[0].Code = 31120000;
    r[0].Local = 1;
    // An area contour repeats its first point as its last.
    r[0].Contours = {{{{4850000, 7510000}, {4850100, 7510000}, {4850100, 7510100}, {4850000, 7510000}}}};
    IntSemantic(r[0].Semantics, 20001, 1, 0, 1); // "unclassified"
    StringSemantic(r[0].Semantics, 9, "Lake");
    r[1].Code = 12345;
    r[1].Local = 0;
    r[1].Contours = {{{{4850000, 7510000}, {4850010, 7510020}}}};
    IntSemantic(r[1].Semantics, 20001, 1, 0, 200); // no name for 200
    // The cast to unsigned matters here: -1 must come out as 4294967295, all ten digits that the
    // Decimal(10,0) CODE column allows.
    r[2].Code = -1; // 4294967295 as stored
    r[2].Local = 2;
    r[2].Contours = {{{{4851000, 7511000}}}};
    return r;
}

// One run of ConvertSxfToMif with its expected output. columns is compared with the text
// ColumnBlock cuts out, mid with the whole MID file in UTF-8, and unknown with the number of
// records whose code the classifier lacks.
struct SxfCase {
    const char* what;
    TSxfToMifSettings settings;
    bool rscBeside;
    std::string columns;
    std::string mid;
    std::int64_t unknown;
};

// All the cases convert the same three records, so each difference in columns comes from the
// settings or from the classifier lying beside the file. Without a classifier a semantic's column
// is SEM plus its code; with one it takes a name such as HIGHWAY, and semantic 9 becomes NAME_2
// because NAME already holds the object's name.
TEST(ClassifySxfToMif, ColumnsForEachSetting) {
    TSxfToMifSettings none, withRsc, codes, plain;
    withRsc.RscPath = DefaultRsc();
    codes.RscPath = DefaultRsc();
    codes.CodedAsNumbers = true;
    // The plain case names a classifier in its settings and also gets one beside the file. Its
    // expected RscPath is still empty, which shows that Plain overrides both ways of finding one.
    plain.RscPath = DefaultRsc();
    plain.Plain = true;
    const std::string lake = "Водные объекты (общее обозн.)";
    const SxfCase cases[] = {
        {"no classifier", none, false,
         "Columns 5\r\n  ID Integer\r\n  CODE Decimal(10,0)\r\n  LOCAL Smallint\r\n  SEM20001 smallint\r\n  SEM9 Char(4)\r\n",
         "2,31120000,1,1,\"Lake\"\r\n3,12345,0,200,\"\"\r\n4,4294967295,2,,\"\"\r\n", 0},
        {"classifier named", withRsc, false,
         "Columns 7\r\n  ID Integer\r\n  CODE Decimal(10,0)\r\n  LOCAL Smallint\r\n  NAME Char(32)\r\n  LAYER Char(32)\r\n"
         "  HIGHWAY Char(22)\r\n  NAME_2 Char(4)\r\n",
         "2,31120000,1,\"" + lake + "\",\"water\",\"unclassified\",\"Lake\"\r\n3,12345,0,\"\",\"\",\"200\",\"\"\r\n"
         "4,4294967295,2,\"\",\"\",\"\",\"\"\r\n",
         2},
        {"classifier beside the file, any letter case", none, true,
         "Columns 7\r\n  ID Integer\r\n  CODE Decimal(10,0)\r\n  LOCAL Smallint\r\n  NAME Char(32)\r\n  LAYER Char(32)\r\n"
         "  HIGHWAY Char(22)\r\n  NAME_2 Char(4)\r\n",
         "2,31120000,1,\"" + lake + "\",\"water\",\"unclassified\",\"Lake\"\r\n3,12345,0,\"\",\"\",\"200\",\"\"\r\n"
         "4,4294967295,2,\"\",\"\",\"\",\"\"\r\n",
         2},
        {"coded values as numbers", codes, false,
         "Columns 7\r\n  ID Integer\r\n  CODE Decimal(10,0)\r\n  LOCAL Smallint\r\n  NAME Char(32)\r\n  LAYER Char(32)\r\n"
         "  HIGHWAY smallint\r\n  NAME_2 Char(4)\r\n",
         "2,31120000,1,\"" + lake + "\",\"water\",1,\"Lake\"\r\n3,12345,0,\"\",\"\",200,\"\"\r\n"
         "4,4294967295,2,\"\",\"\",,\"\"\r\n",
         2},
        {"plain: today's columns, classifier unused", plain, true,
         "Columns 3\r\n  ID Integer\r\n  SEM20001 smallint\r\n  SEM9 Char(4)\r\n",
         "2,1,\"Lake\"\r\n3,200,\"\"\r\n4,,\"\"\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The input is rebuilt in a fresh directory for each case, so a classifier copied for one
        // case cannot be found by the next.
        WriteBytes(dir.File("in.sxf"), FixtureFile({}, Records()));
        // The copy is named in capitals while the sheet is in.sxf, so it is found only if the
        // search ignores letter case.
        if (c.rscBeside) fs::copy_file(DefaultRsc(), dir.File("IN.RSC"));
        fs::create_directories(dir.Path() / "out");
        TConvertOwner owner;
        const TSxfToMifStats stats = ConvertSxfToMif(dir.File("in.sxf"), dir.File("out"), owner, c.settings);
        EXPECT_EQ(ColumnBlock(ReadText(stats.MifPath)), c.columns);
        // The MID is stored in code page 1251 and the expected text is UTF-8, so the whole file is
        // converted before comparing. This makes row order, empty cells and CRLF line ends part of
        // the check.
        EXPECT_EQ(Cp1251ToUtf8(ReadText(stats.MidPath)), c.mid);
        EXPECT_EQ(stats.UnknownCodes, c.unknown);
        // Three outcomes: the file found beside the sheet, nothing at all under Plain, or the path
        // from the settings, which is itself empty in the case without a classifier.
        EXPECT_EQ(stats.RscPath, c.rscBeside && !c.settings.Plain ? dir.File("IN.RSC") : c.settings.Plain ? "" : c.settings.RscPath);
        // Plain output has no CODE or LOCAL column to carry the originals, so all three records
        // count as changed; with those columns none does.
        EXPECT_EQ(stats.CodeChanged, c.settings.Plain ? 3 : 0);
        EXPECT_EQ(stats.LostSemantics, 0);
    }
}

// Three runs with ByLayer: one that succeeds, one that fails while placing the second pair, and
// one without a classifier. The two failing runs must throw.
TEST(ClassifySxfToMif, OnePairPerLayerAllOrNone) {
    TSxfToMifSettings s;
    s.RscPath = DefaultRsc();
    s.ByLayer = true;
    {
        TempDir dir;
        WriteBytes(dir.File("in.sxf"), FixtureFile({}, Records()));
        TConvertOwner owner;
        // The empty output directory puts the pairs beside the input, which is why the expected
        // paths lie in dir itself.
        const TSxfToMifStats stats = ConvertSxfToMif(dir.File("in.sxf"), "", owner, s);
        // The lake goes to the water layer, and the two records of unknown codes share the second
        // pair. The ASSERT guards the indexing of Pairs below.
        ASSERT_EQ(stats.Pairs.size(), 2u);
        // named after the layer's name in the classifier
        EXPECT_EQ(stats.Pairs[0].first, dir.File("in_ВОДНЫЕ_ОБЪЕКТЫ.mif"));
        EXPECT_EQ(stats.Pairs[1].first, dir.File("in_unknown.mif"));
        EXPECT_EQ(stats.Objects, 3);
        EXPECT_EQ(ReadText(dir.File("in_ВОДНЫЕ_ОБЪЕКТЫ.mid")).substr(0, 13), "2,31120000,1,");
        const std::string unknown = ReadText(dir.File("in_unknown.mid"));
        EXPECT_EQ(unknown.substr(0, 10), "3,12345,0,");
        // The leading CRLF in the pattern proves that record 4 starts a row of its own after
        // record 3.
        EXPECT_NE(unknown.find("\r\n4,4294967295,2,"), std::string::npos);
    }
    {
        // the second pair cannot be put in place: the first is taken back
        TempDir dir;
        WriteBytes(dir.File("in.sxf"), FixtureFile({}, Records()));
        // A directory under the name of the second pair's MID keeps a file from being put there,
        // which forces the failure after the first pair is ready.
        fs::create_directory(dir.File("in_unknown.mid"));
        TConvertOwner owner;
        EXPECT_THROW(ConvertSxfToMif(dir.File("in.sxf"), "", owner, s), Error);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.Path())) left.push_back(e.path().filename().string());
        // directory_iterator gives entries in no set order, so the names are sorted before the
        // exact comparison. That comparison also catches temporary files left behind.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"in.sxf", "in_unknown.mid"}));
    }
    {
        TSxfToMifSettings noRsc;
        noRsc.ByLayer = true;
        TempDir dir;
        WriteBytes(dir.File("in.sxf"), FixtureFile({}, Records()));
        TConvertOwner owner;
        // Layers come from the classifier, so asking for one pair per layer without one is an
        // error and not a single unsplit pair.
        EXPECT_THROW(ConvertSxfToMif(dir.File("in.sxf"), "", owner, noRsc), Error);
    }
}

// A semantic reduced to what the tests compare: its code, whether its stored kind is numeric, and
// its value as text. Number tells a stored number 5 from the text "5", which Value alone cannot.
struct TSemView {
    std::int32_t Code;
    bool Number;
    std::string Value;
};

// Keeps the order in which the object stores its semantics, so the tests below check that order
// along with the values.
std::vector<TSemView> Semantics(const TSxfObj& o) {
    std::vector<TSemView> out;
    for (const auto& s : o.Semantics)
        out.push_back({s.Code, IsNumericKind(s.Kind), SemanticValueText(s)});
    return out;
}

// The three rows cover a full set of cells, an empty code with a valid localization, and an
// invalid code with an invalid localization. Each case reads the same pair with another mix of
// CodesFromTable and classifier.
TEST(ClassifyMifToSxf, CodesLocalizationsAndSemanticsFromTheTable) {
    const std::string mif =
        MifHeader({"ID Integer", "CODE Decimal(10,0)", "LOCAL Smallint", "NAME Char(32)", "HIGHWAY Char(22)",
                   "SEM9 Char(4)", "SC_7 Integer", "Extra Char(5)"}) +
        "Point 37.5 55.5\nPline 2\n37 55\n38 56\nPoint 37.1 55.1\n";
    // Row 2 leaves CODE empty but gives LOCAL 4, and row 3 has "abc" and 9. With codes from the
    // table, row 2 gets code 1000000001 yet keeps localization 4, while row 3 gets code 1000000003
    // and falls back to 2, the localization of a point.
    const std::string mid = "2,31120000,2,\"x\",\"unclassified\",\"Lake\",5,\"e\"\n"
                            "3,,4,\"\",\"tertiary\",\"\",,\"\"\n"
                            "4,abc,9,\"\",\"none such\",\"\",-7,\"\"\n";
    // codes, locals and semantics each hold one entry per object, in MIF order. changed is the
    // expected CodeChanged: 2 where the table supplies codes, for the empty and the invalid cell,
    // and 3 where the settings' codes replace all of them.
    struct Case {
        const char* what;
        bool fromTable;
        bool rsc;
        std::vector<std::int32_t> codes;
        std::vector<int> locals;
        std::vector<std::vector<TSemView>> semantics;
        std::int64_t changed;
    };
    // A column with no code of its own gets 1000 plus its position: Extra is the eighth column, so
    // 1008, and HIGHWAY is the fifth, so 1005 when no classifier maps it to 20001. SEM9 and SC_7
    // carry their code in the name. Empty cells give no semantic, so the second object keeps just
    // one. A HIGHWAY value the classifier knows becomes its number, "tertiary" giving 2, while
    // "none such" stays text.
    const Case cases[] = {
        {"with the classifier", true, true, {31120000, 1000000001, 1000000003}, {2, 4, 2},
         {{{20001, true, "1"}, {9, false, "Lake"}, {7, true, "5"}, {1008, false, "e"}},
          {{20001, true, "2"}},
          {{20001, false, "none such"}, {7, true, "-7"}}},
         2},
        {"without a classifier: short names are other columns", true, false,
         {31120000, 1000000001, 1000000003}, {2, 4, 2},
         {{{1005, false, "unclassified"}, {9, false, "Lake"}, {7, true, "5"}, {1008, false, "e"}},
          {{1005, false, "tertiary"}},
          {{1005, false, "none such"}, {7, true, "-7"}}},
         2},
        {"fixed codes: every column numbered, codes of the settings", false, true,
         {1000000003, 1000000001, 1000000003}, {2, 0, 2},
         {{{1001, false, "2"}, {1002, false, "31120000"}, {1003, false, "2"}, {1004, false, "x"},
           {1005, false, "unclassified"}, {1006, false, "Lake"}, {1007, false, "5"}, {1008, false, "e"}},
          {{1001, false, "3"}, {1003, false, "4"}, {1005, false, "tertiary"}},
          {{1001, false, "4"}, {1002, false, "abc"}, {1003, false, "9"}, {1005, false, "none such"}, {1007, false, "-7"}}},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TMifToSxfSettings s;
        s.MifPath = WritePair(dir, mif, mid);
        s.SxfPath = dir.File("out.sxf");
        s.DataTypeIndex = 3;
        // With this off, ID, CODE, LOCAL and NAME become ordinary semantics 1001 to 1004; with it
        // on, they yield no semantics.
        s.CodesFromTable = c.fromTable;
        if (c.rsc) s.RscPath = DefaultRsc();
        TConvertOwner owner;
        const TMifToSxfStats stats = ConvertMifToSxf(s, owner);
        EXPECT_EQ(stats.CodeChanged, c.changed);
        const auto objects = ReadObjects(s.SxfPath);
        // Fatal on purpose: the loop below indexes objects[i] up to 2 and would read past the end
        // if a record were missing.
        ASSERT_EQ(objects.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(objects[i].Code, c.codes[i]);
            EXPECT_EQ(ToByte(LocalOf(objects[i])), c.locals[i]);
            const auto got = Semantics(objects[i]);
            // The sizes must agree before the values are compared pair by pair, since the inner
            // loop indexes the expected list with got's range.
            ASSERT_EQ(got.size(), c.semantics[i].size());
            for (std::size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].Code, c.semantics[i][k].Code);
                EXPECT_EQ(got[k].Number, c.semantics[i][k].Number);
                EXPECT_EQ(got[k].Value, c.semantics[i][k].Value);
            }
        }
        if (c.fromTable) {
            // the empty and the invalid code cell, each named by its MIF line;
            // with the classifier, each code and localization it lacks
            ASSERT_EQ(stats.Warnings.size(), c.rsc ? 4u : 2u);
            EXPECT_NE(stats.Warnings[0].find("line 17"), std::string::npos) << stats.Warnings[0];
            EXPECT_NE(stats.Warnings[1].find("line 20"), std::string::npos) << stats.Warnings[1];
            EXPECT_NE(stats.Warnings[1].find("\"abc\""), std::string::npos) << stats.Warnings[1];
            if (c.rsc) {
                // The classifier is asked for code and localization together: it knows 31120000 as
                // an area, as the lake above shows, but here the table makes it a point, so it
                // counts as missing.
                EXPECT_EQ(stats.Warnings[2], "1 object of code 31120000 point: not in the classifier");
                EXPECT_EQ(stats.Warnings[3], "1 object of code 1000000001 vector: not in the classifier");
            }
            // One object for each of the two classifier warnings. The third object, a point with
            // the default code 1000000003, is not counted.
            EXPECT_EQ(stats.Unclassified, c.rsc ? 2 : 0);
        } else {
            EXPECT_TRUE(stats.Warnings.empty());
        }
    }
}

// Columns of number types become numeric semantics whatever their names
// (a cell that is no number stays text); dates stay their YYYYMMDD text.
TEST(ClassifyMifToSxf, NumberColumnsOfAnyNameAreNumbers) {
    // The columns cover a 32-bit integer, a float, an integer beyond 32 bits and a decimal, with a
    // text and a date column that must stay text. None of the names carries a semantic code, so
    // the expected codes are 1001 to 1006 by position.
    const std::string mif = MifHeader({"Name Char(10)", "Pop Integer", "Area Float", "Big LargeInt", "Share Decimal(6,2)",
                                       "Since Date"}) +
                            "Point 37.5 55.5\nPoint 37.1 55.1\n";
    // In the second row Area, Share and Since are empty and give no semantic, so the codes go
    // 1001, 1002, 1004: an empty cell does not shift the numbering. "abc" under the integer column
    // Pop is kept as text.
    const std::string mid = "\"Sochi\",42,3.25,5000000000,12.50,20240115\n"
                            "\"x\",abc,,-7,,\n";
    TempDir dir;
    TMifToSxfSettings s;
    s.MifPath = WritePair(dir, mif, mid);
    s.SxfPath = dir.File("out.sxf");
    s.DataTypeIndex = 3;
    TConvertOwner owner;
    ConvertMifToSxf(s, owner);
    const auto objects = ReadObjects(s.SxfPath);
    ASSERT_EQ(objects.size(), 2u);
    // Values are compared as SemanticValueText prints them, so 12.50 from the table is expected as
    // 12.5, without the trailing zero.
    const std::vector<std::vector<TSemView>> expected = {
        {{1001, false, "Sochi"}, {1002, true, "42"}, {1003, true, "3.25"}, {1004, true, "5000000000"}, {1005, true, "12.5"},
         {1006, false, "20240115"}},
        {{1001, false, "x"}, {1002, false, "abc"}, {1004, true, "-7"}}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto got = Semantics(objects[i]);
        ASSERT_EQ(got.size(), expected[i].size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].Code, expected[i][k].Code);
            // The value is printed on failure because a wrong kind is easier to trace when the
            // cell behind it is known.
            EXPECT_EQ(got[k].Number, expected[i][k].Number) << got[k].Value;
            EXPECT_EQ(got[k].Value, expected[i][k].Value);
        }
    }
}

// A semantic value as a number where it reads as one, else its trimmed text.
bool SameValue(const TSxfSemantic& a, const TSxfSemantic& b) {
    // A numeric kind answers directly. Any other is stripped of blanks at both ends and parsed,
    // and gives nullopt if it is no number.
    auto number = [](const TSxfSemantic& s) -> std::optional<double> {
        if (auto n = SemanticNumber(s)) return n;
        std::string t = SemanticText(s);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        return ParseDouble(t);
    };
    // The cast to unsigned char keeps Cyrillic letters: their bytes are above 127, and where char
    // is signed they would be negative, pass the test for 32 or less, and be trimmed away.
    auto text = [](const TSxfSemantic& s) {
        std::string t = SemanticValueText(s);
        while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.pop_back();
        while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32) t.erase(t.begin());
        return t;
    };
    const auto na = number(a), nb = number(b);
    // The tolerance is relative, one part in 10^9: for 1000 it is 0.000001. For 0 it shrinks to
    // nothing, so zero matches only zero.
    if (na && nb) return *na == *nb || std::fabs(*na - *nb) <= 1e-9 * std::fabs(*na);
    return text(a) == text(b);
}

// The label text of all contours as one line, as the MIF Text clause has it.
std::string LabelText(const TSxfObj& o) { return detail::LabelLine(o.Metric); }

// Compares two readings record by record, so both must be in the same order. A failed ASSERT
// leaves this function alone and skips the remaining records, while the calling test goes on; the
// trace names the record and code that stopped it.
void ExpectSameRecords(const std::vector<TSxfObj>& orig, const std::vector<TSxfObj>& back) {
    ASSERT_EQ(orig.size(), back.size());
    for (std::size_t i = 0; i < orig.size(); ++i) {
        const TSxfObj& a = orig[i];
        const TSxfObj& b = back[i];
        SCOPED_TRACE("record " + std::to_string(i + 1) + " code " + std::to_string(a.Code));
        ASSERT_EQ(a.Code, b.Code);
        ASSERT_EQ(LocalOf(a), LocalOf(b));
        // semantics: the same codes with the same values, in column order
        auto sa = a.Semantics, sb = b.Semantics;
        // A table groups semantics by column, so the order within a record may change on the way.
        // The stable sort by code removes that difference but keeps repeated codes in their own
        // order, so a swap of two values under one code still shows.
        auto byCode = [](const TSxfSemantic& x, const TSxfSemantic& y) { return x.Code < y.Code; };
        std::stable_sort(sa.begin(), sa.end(), byCode);
        std::stable_sort(sb.begin(), sb.end(), byCode);
        ASSERT_EQ(sa.size(), sb.size());
        for (std::size_t k = 0; k < sa.size(); ++k) {
            EXPECT_EQ(sa[k].Code, sb[k].Code);
            EXPECT_TRUE(SameValue(sa[k], sb[k])) << sa[k].Code << ": " << SemanticValueText(sa[k]) << " vs "
                                                 << SemanticValueText(sb[k]);
        }
        // The localization decides how much of the metric can be compared: a label by its start
        // and text, a template not at all, the others point by point. Codes and semantics have
        // been checked for all of them by now.
        const TLocal local = LocalOf(a);
        if (local == TLocal::Label) {
            // a label: its start and its text (MIF keeps no more of it); the
            // start comes back from the box of the turned text, written to
            // the millimetre
            ASSERT_FALSE(b.Metric.empty());
            // Checked before Points[0] is read; the original's metric is taken to have a first
            // point.
            ASSERT_FALSE(b.Metric[0].Points.empty());
            EXPECT_NEAR(a.Metric[0].Points[0].X, b.Metric[0].Points[0].X, 0.01);
            EXPECT_NEAR(a.Metric[0].Points[0].Y, b.Metric[0].Points[0].Y, 0.01);
            EXPECT_EQ(LabelText(a), LabelText(b));
            continue;
        }
        if (local == TLocal::Template) continue; // templates have no MIF form of their own
        ASSERT_EQ(a.Metric.size(), b.Metric.size());
        for (std::size_t k = 0; k < a.Metric.size(); ++k) {
            const auto& pa = a.Metric[k].Points;
            const auto& pb = b.Metric[k].Points;
            ASSERT_EQ(pa.size(), pb.size());
            for (std::size_t j = 0; j < pa.size(); ++j) {
                // Each coordinate may move by at most 0.006, a tighter bound than the 0.01 a
                // label's start is given above. The point counts must match exactly, so no vertex
                // may be dropped or added.
                EXPECT_NEAR(pa[j].X, pb[j].X, 0.006);
                EXPECT_NEAR(pa[j].Y, pb[j].Y, 0.006);
            }
        }
    }
}

TEST(ClassifyRoundTrip, RealSheetKeepsCodesLocalizationsSemanticsAndMetric) {
    // Read once and used for both passes, since the conversions write only to the temporary
    // directory.
    const auto orig = ReadObjects(SharedSheet());
    for (const bool withRsc : {false, true}) {
        SCOPED_TRACE(withRsc ? "with the classifier" : "without a classifier");
        TempDir dir;
        TSxfToMifSettings to;
        // Turned off so that the pass without a classifier cannot pick one up from beside the
        // shared sheet.
        to.FindRscBeside = false;
        if (withRsc) to.RscPath = DefaultRsc();
        TConvertOwner owner;
        const TSxfToMifStats mif = ConvertSxfToMif(SharedSheet(), dir.Path().string(), owner, to);
        EXPECT_EQ(mif.CodeChanged, 0);
        EXPECT_EQ(mif.LostSemantics, 0);
        TMifToSxfSettings back;
        back.MifPath = mif.MifPath;
        back.SxfPath = dir.File("back.sxf");
        // The way back must read the coordinates in the system the MIF was written in, or no point
        // would match the original.
        back.DataTypeIndex = 0; // Gauss-Kruger metres
        if (withRsc) back.RscPath = DefaultRsc();
        const TMifToSxfStats stats = ConvertMifToSxf(back, owner);
        EXPECT_EQ(stats.CodeChanged, 0);
        EXPECT_EQ(stats.LostSemantics, 0);
        // with the classifier, the codes of the sheet it lacks are named
        // (GDAL's classifier is not the sheet's)
        for (const std::string& w : stats.Warnings)
            EXPECT_TRUE(withRsc && w.ends_with(": not in the classifier")) << w;
        // Some records must be unclassified when a classifier is given and none when it is not, so
        // this checks both passes in one line.
        EXPECT_EQ(stats.Unclassified > 0, withRsc);
        // The way back may count more records than the way out, but not fewer.
        EXPECT_GE(stats.Unclassified, mif.UnknownCodes);
        ExpectSameRecords(orig, ReadObjects(back.SxfPath));
    }
}


// ---- GDAL's reading of the sheet with the same classifier ----

std::string Ogrinfo(const std::string& args, std::string* err = nullptr) {
    std::string out;
    RunCommand("ogrinfo " + args, &out, err);
    return out;
}

// Makes the path one shell word even with blanks in it; the path must hold no single quote of its
// own.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Layer name -> feature count, as "ogrinfo -so -al" lists them.
std::map<std::string, std::int64_t> LayerCounts(const std::string& text) {
    std::map<std::string, std::int64_t> out;
    std::string layer;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // rfind with position 0 can match only at the start of the line, so it serves as a prefix
        // test; 12 and the 15 below are the lengths of the two prefixes. A count that is no number
        // becomes -1, which equals no real count.
        if (line.rfind("Layer name: ", 0) == 0) layer = line.substr(12);
        else if (line.rfind("Feature Count: ", 0) == 0) out[layer] = ParseInt(line.substr(15)).value_or(-1);
    }
    return out;
}

// Sorts each feature GDAL reads into one of four groups: unknown to the classifier, same name, a
// series, or a name from another localization. It then repeats the conversion by layer and
// compares the object counts.
TEST(ClassifyGdal, NamesAndLayersAgreeWithGdal) {
    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    const TRscClassifier rsc = TRscClassifier::Load(DefaultRsc());
    const std::string gdalRsc = "-oo SXF_RSC_FILENAME=" + Quote(DefaultRsc()) + " ";
    TempDir dir;
    TSxfToMifSettings s;
    s.RscPath = DefaultRsc();
    TConvertOwner owner;
    const TSxfToMifStats stats = ConvertSxfToMif(SharedSheet(), dir.Path().string(), owner, s);

    std::string err;
    const auto ours = ParseOgrinfo(Ogrinfo("-ro -al -q " + Quote(stats.MifPath), &err));
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err.substr(0, 500);
    ASSERT_EQ(ours.size(), 4067u);
    std::map<std::int64_t, const OgrFeature*> byRecord; // record number -> our feature
    // The ID column is the record number plus one, so 1 is taken off: ID 2 becomes record 1, which
    // is GDAL's feature 0. The map points into ours, which must stay unchanged while it is used.
    for (const auto& f : ours) byRecord[ParseInt(f.Fields.at("ID")).value_or(0) - 1] = &f;

    // GDAL numbers its features by record from 0; a code it does not find
    // in the classifier gets the code as its name.
    const auto theirs = ParseOgrinfo(Ogrinfo("-ro -al " + gdalRsc + Quote(SharedSheet())));
    // This is 29 fewer than our 4067, the same as the number of templates in the sheet. The loop
    // therefore runs over GDAL's features and looks ours up, not the other way round.
    ASSERT_EQ(theirs.size(), 4038u);
    std::int64_t same = 0, unknown = 0;
    std::map<std::string, std::int64_t> otherLocal; // code -> records where GDAL named another localization
    std::map<std::string, std::int64_t> series;     // code -> records of a series named otherwise
    for (const auto& g : theirs) {
        const auto it = byRecord.find(g.Fid + 1);
        ASSERT_NE(it, byRecord.end()) << g.Fid;
        const auto& f = it->second->Fields;
        const std::string code = g.Fields.at("CLCODE");
        ASSERT_EQ(f.at("CODE"), code) << "record " << g.Fid + 1;
        // The column may be absent from a feature's parsed fields, and at() would then throw, so a
        // missing NAME counts as empty.
        const std::string name = f.count("NAME") ? f.at("NAME") : std::string();
        // GDAL keeps the blanks that pad a name in the classifier
        std::string gdalName = g.Fields.at("CLNAME");
        while (!gdalName.empty() && gdalName.back() == ' ') gdalName.pop_back();
        if (gdalName == code) {
            // A record without a name may show as an empty string or as "(null)" in the text of
            // ogrinfo, so both are accepted.
            EXPECT_TRUE(name.empty() || name == "(null)") << "record " << g.Fid + 1 << ": " << name;
            ++unknown;
        } else if (name == gdalName) {
            // Equal names are tested before series, so a series record whose variant happens to be
            // GDAL's is counted here and not under series.
            ++same;
        } else if (const auto local = static_cast<std::uint8_t>(ParseInt(f.at("LOCAL")).value_or(-1));
                   rsc.FindSeries(static_cast<std::uint32_t>(ParseInt(code).value_or(0)), local)) {
            // a series: GDAL takes its last variant, we the one the record's
            // key semantics select
            ++series[code];
        } else {
            // allowed only where GDAL took the name the classifier holds for
            // the code under another localization
            bool other = false;
            // local comes from the else-if condition above and is still in scope here. Names in
            // the classifier are in code page 1251 and are converted before they are compared with
            // GDAL's UTF-8.
            for (const auto& o : rsc.Objects())
                other = other || (std::to_string(o.Code) == code && o.Local != local && Cp1251ToUtf8(o.Name) == gdalName);
            EXPECT_TRUE(other) << "record " << g.Fid + 1 << ": " << name << " vs " << gdalName;
            ++otherLocal[code];
        }
    }
    // The four groups add up to all the features GDAL read: 1398 + 1967 + 20 of another
    // localization + 653 of series = 4038. A record that changes group therefore changes two of
    // these numbers.
    EXPECT_EQ(same, 1398);
    EXPECT_EQ(unknown, 1967);
    EXPECT_EQ(otherLocal, (std::map<std::string, std::int64_t>{{"31410000", 18}, {"62131000", 2}}));
    // 31410000 stands in both maps because a series is looked up by code and localization: 153 of
    // its records belong to a series and 18 do not.
    EXPECT_EQ(series, (std::map<std::string, std::int64_t>{{"21100000", 99},
                                                            {"21200000", 303},
                                                            {"22630000", 5},
                                                            {"31410000", 153},
                                                            {"32130000", 1},
                                                            {"41100000", 2},
                                                            {"61111000", 2},
                                                            {"61230000", 58},
                                                            {"62315000", 8},
                                                            {"91020000", 7},
                                                            {"91022000", 15}}));

    // one pair per layer GDAL lists, with its object count; GDAL reads each
    s.ByLayer = true;
    // A second directory keeps the split pairs apart from the single pair of the first conversion.
    TempDir layers;
    const TSxfToMifStats split = ConvertSxfToMif(SharedSheet(), layers.Path().string(), owner, s);
    auto gdalLayers = LayerCounts(Ogrinfo("-ro -so -al " + gdalRsc + Quote(SharedSheet())));
    ASSERT_EQ(gdalLayers.count("Not_Classified"), 1u);
    // GDAL's name for the layer of unknown codes is replaced by ours, so that the two maps can be
    // compared whole.
    gdalLayers["unknown"] = gdalLayers["Not_Classified"];
    gdalLayers.erase("Not_Classified");
    std::map<std::string, std::int64_t> pairs;
    for (const auto& [mifPath, midPath] : split.Pairs) {
        const std::string stem = fs::path(mifPath).stem().string();
        std::string pairErr;
        const auto counts = LayerCounts(Ogrinfo("-ro -so -al " + Quote(mifPath), &pairErr));
        EXPECT_EQ(pairErr.find("ERROR"), std::string::npos) << mifPath << ": " << pairErr.substr(0, 300);
        ASSERT_EQ(counts.size(), 1u) << mifPath;
        // each pair is named after its layer's name; its rows carry the
        // layer's short name, which GDAL names its layers with
        const std::string mid = ReadText(midPath);
        // Only the first row is split, which is enough because all rows of a pair share one layer.
        // LAYER is the fifth column, hence cells[4].
        std::vector<std::string> cells(1); // ID, CODE, LOCAL, NAME, LAYER ...
        bool quoted = false;
        for (std::size_t i = 0; i < mid.size() && mid[i] != '\r' && mid[i] != '\n'; ++i) {
            // Commas inside quotes belong to the value; without this flag a name with a comma
            // would shift LAYER to a later cell. The quotes themselves are dropped.
            if (mid[i] == '"') quoted = !quoted;
            else if (mid[i] == ',' && !quoted) cells.emplace_back();
            else cells.back() += mid[i];
        }
        ASSERT_GE(cells.size(), 5u) << mifPath;
        const std::string layer = cells[4];
        // Holds in both directions: the unknown pair has no layer name in its rows, and no other
        // pair may lack one.
        EXPECT_EQ(layer.empty(), stem == "K37007_unknown") << stem;
        pairs[layer.empty() ? "unknown" : layer] = counts.begin()->second;
    }
    EXPECT_EQ(pairs, gdalLayers);
}

} // namespace
} // namespace sxfmif
