// mif2sxf --merge: several MapInfo layers into one sheet, and --map: codes,
// localizations and semantics by the layers' own columns.
#include "CliSupport.h"
#include "MifFixtures.h"
#include "OgrInfo.h"
#include "TestSupport.h"

#include "convert/MapTable.h"
#include "sxf/uSxfParser.h"
#include "util/CodePage.h"
#include "util/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

const std::string kLayers = std::string(SXFMIF_TEST_DATA) + "/layers/";

std::string Layer(const std::string& stem) { return kLayers + stem + ".mif"; }

// The localization and code of every record of a sheet, in file order.
std::vector<std::pair<int, std::int32_t>> Records(const std::string& sxf) {
    TSxfReader r;
    EXPECT_TRUE(r.OpenSxf(sxf));
    std::vector<std::pair<int, std::int32_t>> out;
    for (bool ok = r.FirstObject(); ok; ok = r.NextObject()) out.emplace_back(r.Current.Local, r.Current.Code);
    return out;
}

std::string PairWith(const TempDir& dir, const std::string& name, const std::string& coordSys) {
    return WritePair(dir, "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\n" + coordSys +
                              "Columns 1\n  n Char(5)\nData\nPoint 7400000 6170000\n",
                     "x\n", name);
}

} // namespace

// Every pair's objects in one sheet, in the order of the inputs, under one
// passport named after the output; one summary line per pair and a total.
TEST(MergeCli, PairsGoIntoOneSheetInInputOrder) {
    TempDir dir;
    const std::string sheet = dir.File("sheet.sxf");
    std::string out, err;
    ASSERT_EQ(Cli({"mif2sxf", "--merge", Layer("settlements"), Layer("roads"), Layer("lakes"), "-o", sheet}, &out, &err), 0)
        << err;
    const auto records = Records(sheet);
    const std::vector<int> locals = {2, 2, 2, 0, 0, 0, 1, 1};
    ASSERT_EQ(records.size(), locals.size());
    for (std::size_t i = 0; i < locals.size(); ++i) EXPECT_EQ(records[i].first, locals[i]) << i;
    TSxfReader r;
    ASSERT_TRUE(r.OpenSxf(sheet));
    EXPECT_EQ(HeaderText(r.Header, sxfoff::SheetName, 32), "sheet");
    const std::size_t a = out.find(Layer("settlements") + ": 3 objects, 0 left out\n");
    const std::size_t b = out.find(Layer("roads") + ": 3 objects, 0 left out\n");
    const std::size_t c = out.find(Layer("lakes") + ": 2 objects, 0 left out\n");
    const std::size_t total = out.find("3 pairs -> " + sheet + ": 8 objects (3 pline, 3 point, 2 region), 0 left out");
    ASSERT_NE(total, std::string::npos) << out;
    EXPECT_TRUE(a < b && b < c && c < total) << out;
    EXPECT_NE(out.find("placed in Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)"), std::string::npos) << out;

    // A folder given with --merge: its pairs in sorted order.
    ASSERT_EQ(Cli({"mif2sxf", "-q", "--merge", kLayers, "-o", sheet, "--name", "Лист"}, &out, &err), 0) << err;
    const auto sorted = Records(sheet);
    ASSERT_EQ(sorted.size(), 8u);
    EXPECT_EQ(sorted.front().first, 1); // lakes first
    EXPECT_EQ(sorted.back().first, 2);  // settlements last
    TSxfReader named;
    ASSERT_TRUE(named.OpenSxf(sheet));
    EXPECT_EQ(Cp1251ToUtf8(HeaderText(named.Header, sxfoff::SheetName, 32)), "Лист");
}

// The pairs must mean one coordinate system, however it is spelled; a pair
// of another is refused before anything is written, naming both pairs.
TEST(MergeCli, PairsOfDifferentSystemsAreRefused) {
    const std::string zone7 = "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0\n";
    struct Case {
        const char* what;
        std::string second;
        bool refused;
    } cases[] = {
        {"the same system spelled otherwise", "CoordSys  Earth Projection 8,1001,\"m\",39,0,1.0,7500000,0\n", false},
        {"another zone", "CoordSys Earth Projection 8, 1001, \"m\", 45, 0, 1, 8500000, 0\n", true},
        {"no CoordSys", "", true},
        {"NonEarth", "CoordSys NonEarth Units \"m\"\n", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string first = PairWith(dir, "first", zone7);
        const std::string second = PairWith(dir, "second", c.second);
        const std::string sheet = dir.File("sheet.sxf");
        std::string out, err;
        const int rc = Cli({"mif2sxf", "--merge", first, second, "-o", sheet}, &out, &err);
        EXPECT_EQ(rc != 0, c.refused) << c.what << "\n" << err;
        EXPECT_EQ(std::filesystem::exists(sheet), !c.refused) << c.what;
        if (c.refused) {
            EXPECT_NE(err.find(second + ": its coordinate system \""), std::string::npos) << c.what << "\n" << err;
            EXPECT_NE(err.find("differs from that of " + first), std::string::npos) << c.what << "\n" << err;
        }
    }
}

// --merge writes one named file: without -o, or with a folder, it is refused.
TEST(MergeCli, NeedsAnOutputFile) {
    TempDir dir;
    std::string out, err;
    EXPECT_NE(Cli({"mif2sxf", "--merge", Layer("roads"), Layer("lakes")}, &out, &err), 0);
    EXPECT_NE(err.find("needs -o"), std::string::npos) << err;
    EXPECT_NE(Cli({"mif2sxf", "--merge", Layer("roads"), "-o", dir.File("out") + "/"}, &out, &err), 0);
    EXPECT_NE(Cli({"mif2sxf", "--merge", Layer("roads"), "-o", dir.Path().string()}, &out, &err), 0);
    EXPECT_NE(err.find("a merged sheet is one SXF file"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

namespace {

const std::string kRsc = std::string(SXFMIF_TEST_DATA) + "/default.rsc";

std::vector<std::string> LayerArgs(std::vector<std::string> args) {
    for (const char* stem : {"roads", "lakes", "settlements"}) args.push_back(Layer(stem));
    return args;
}

const OgrFeature* ByName(const std::vector<OgrFeature>& features, const std::string& name) {
    for (const OgrFeature& f : features)
        if (f.Fields.count("SC_9") && f.Fields.at("SC_9") == name) return &f;
    return nullptr;
}

} // namespace

// The layers with the table become a sheet GDAL reads with the classifier:
// every object under its mapped code, in the classifier's layer, with the
// mapped semantics; a row no rule takes keeps the code of its kind. The
// summary lists the codes, the rule that took no row and the row that fell
// back, and the objects without a semantic the classifier requires; cells
// outside a coded semantic are named once per column.
TEST(MapTable, LayersBecomeAClassifiedSheet) {
    TempDir dir;
    const std::string sheet = dir.File("sheet.sxf");
    std::string out, err;
    ASSERT_EQ(Cli(LayerArgs({"mif2sxf", "--merge", "--map", kLayers + "map.json", "--rsc", kRsc, "-o", sheet}), &out, &err), 0)
        << err;
    for (const char* line : {"  code 61230000 line: 2 objects, ", "  code 31120000 area: 2 objects, ",
                             "  code 41100000 point: 3 objects, ", "  code 1000000001 line: 1 object",
                             // "Ключи": its KIND fits no coded value, so it lacks PLACE, which the classifier requires
                             ", 1 without a semantic the classifier requires\n",
                             "  rule inputs.roads.rules[2] took no row", "  1 row no rule took"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(err.find("column TYPE: 1 value does not fit semantic 20001 (the first: \"ferry\")"), std::string::npos) << err;
    EXPECT_NE(err.find("column KIND: 1 value does not fit semantic 20007 (the first: \"хутор\")"), std::string::npos) << err;

    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    std::string text;
    ASSERT_EQ(RunCommand("ogrinfo -ro -al -oo SXF_RSC_FILENAME=" + ShellQuoted(kRsc) + " " + ShellQuoted(sheet), &text), 0);
    const std::vector<OgrFeature> features = ParseOgrinfo(text);
    ASSERT_EQ(features.size(), 8u) << text;
    struct Expected {
        const char* name;
        const char* code;
        const char* semantic; // the mapped coded semantic and its value, "" for none
        const char* value;
    } expected[] = {
        {"Ленинский проспект", "61230000", "SC_20001", "10"}, // primary, by the classifier's value name
        {"Лесная дорога", "61230000", "SC_20001", "7"},       // track
        {"Переправа", "1000000001", "", ""},                  // no rule: the code of lines
        {"Светлое озеро", "31120000", "SC_1002", "4.5"},      // "others": numbered as without a table
        {"Берёзовка", "41100000", "SC_20007", "2"},           // the table's value map
        {"Заречный", "41100000", "SC_20007", "3"},
        {"Ключи", "41100000", "", ""},                        // "хутор" fits no coded value
    };
    for (const Expected& e : expected) {
        const OgrFeature* f = ByName(features, e.name);
        ASSERT_NE(f, nullptr) << e.name << "\n" << text;
        EXPECT_EQ(f->Fields.at("CLCODE"), e.code) << e.name;
        EXPECT_FALSE(f->Fields.at("CLNAME").empty()) << e.name;
        if (*e.semantic) {
            EXPECT_EQ(f->Fields.count(e.semantic) ? f->Fields.at(e.semantic) : "-", e.value) << e.name;
        }
        EXPECT_EQ(f->Fields.count("SC_1003"), 0u) << e.name; // WIDTH: 0, not written
    }
    EXPECT_EQ(ByName(features, "Ключи")->Fields.count("SC_20007"), 0u);
    // The classifier's layers: GDAL names each feature's layer after it.
    EXPECT_NE(text.find("Layer name: water"), std::string::npos) << text;
    EXPECT_NE(text.find("Layer name: highways"), std::string::npos) << text;
}

// sxf2mif --by-layer of the classified sheet gives the layers back, with the
// values the table mapped.
TEST(MapTable, ByLayerGivesTheLayersBack) {
    TempDir dir;
    const std::string sheet = dir.File("sheet.sxf");
    std::string out, err;
    ASSERT_EQ(Cli(LayerArgs({"mif2sxf", "-q", "--merge", "--map", kLayers + "map.json", "--rsc", kRsc, "-o", sheet}), &out, &err),
              0)
        << err;
    std::filesystem::create_directories(dir.File("back"));
    ASSERT_EQ(Cli({"sxf2mif", "-q", sheet, "--rsc", kRsc, "--by-layer", "-o", dir.File("back")}, &out, &err), 0) << err;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("back")))
        if (e.path().extension() == ".mid") names.push_back(e.path().filename().string());
    ASSERT_GE(names.size(), 3u);
    std::string all;
    for (const std::string& n : names) all += ReadText(dir.File("back/" + n));
    const std::string utf8 = Cp1251ToUtf8(all);
    for (const char* value : {"Ленинский проспект", "primary", "track", "Светлое озеро", "Берёзовка", "village", "town"})
        EXPECT_NE(utf8.find(value), std::string::npos) << value << "\n" << utf8;
}

// A table that names what the classifier or the pair lacks is refused before
// any file appears, naming the table and the place.
TEST(MapTable, FaultsAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::string entry; // the roads entry
        bool rsc;
        const char* says;
    } cases[] = {
        {"unknown code", R"({"rules": [{"code": 12345678}]})", true, "inputs.roads.rules[0]: the object 12345678 \"auto\""},
        {"known code, other localization", R"({"rules": [{"code": 31120000, "local": "line"}]})", true,
         "inputs.roads.rules[0]: the object 31120000 \"line\" is not in the classifier"},
        {"unknown semantic", R"({"semantics": {"NAME": 54321}})", true, "inputs.roads.semantics.NAME: the semantic \"54321\""},
        {"unknown short name", R"({"semantics": {"NAME": "NO_SUCH"}})", true, "the semantic \"NO_SUCH\" is not in"},
        {"short name without a classifier", R"({"semantics": {"NAME": "NAME"}})", false, "needs a classifier"},
        {"value outside the coded ones", R"({"semantics": {"TYPE": {"code": 20001, "values": {"x": 999}}}})", true,
         "inputs.roads.semantics.TYPE.values.x: 999 is not a coded value of semantic 20001"},
        {"code 0", R"({"rules": [{"code": 0}]})", false, "inputs.roads.rules[0]: code 0: fill it in"},
        {"a column the pair lacks", R"({"rules": [{"when": {"SURFACE": "x"}, "code": 61230000}]})", false,
         "roads.mif has no column SURFACE"},
        {"unknown key", R"({"rules": [{"cod": 61230000}]})", false, "inputs.roads.rules[0]: unknown key \"cod\""},
        {"two defaults", R"({"rules": [{"code": 1}, {"code": 2}]})", false, "more than one rule without \"when\""},
        {"not JSON", R"({"rules": [)", false, "the mapping table is not JSON"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string map = dir.File("map.json");
        WriteText(map, "{\"inputs\": {\"roads\": " + c.entry + ", \"*\": {}}}");
        std::vector<std::string> args = LayerArgs({"mif2sxf", "--merge", "--map", map, "-o", dir.File("sheet.sxf")});
        if (c.rsc) args.insert(args.end(), {"--rsc", kRsc});
        std::string out, err;
        EXPECT_NE(Cli(args, &out, &err), 0) << c.what;
        EXPECT_NE(err.find(map + ": "), std::string::npos) << c.what << "\n" << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << "\n" << err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("sheet.sxf"))) << c.what;
    }
    // A pair no entry takes.
    TempDir dir;
    WriteText(dir.File("map.json"), R"({"inputs": {"Roads": {}}})");
    std::string out, err;
    EXPECT_NE(Cli(LayerArgs({"mif2sxf", "--merge", "--map", dir.File("map.json"), "-o", dir.File("s.sxf")}), &out, &err), 0);
    EXPECT_NE(err.find("no entry of \"inputs\" takes " + Layer("lakes")), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("s.sxf")));
}

// Faults of the table's text are named where they are: a key given twice
// (the last would silently win), entries that differ only by letter case
// (which would take the same pairs), a zero byte (the rest of the text
// would be ignored), a number beyond a double (at its own line and column);
// and a table of more values or rules than a table holds is refused while
// it is read, before it takes memory without bound.
TEST(MapTable, TextFaultsAreNamedWhereTheyAre) {
    std::string manyValues = R"({"inputs": {"roads": {"rules": [{"when": {"TYPE": [)";
    for (int i = 0; i < 2'000'000; ++i) manyValues += "1,";
    manyValues += R"(1]}, "code": 1}]}}})";
    std::string manyRules = R"({"inputs": {"roads": {"rules": [)";
    for (int i = 0; i < 200'000; ++i) manyRules += R"({"when": {"TYPE": 1}, "code": 1},)";
    manyRules += R"({"code": 1}]}}})";
    const struct Case {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        {"a rule's code twice", R"({"inputs": {"roads": {"rules": [{"code": 1, "code": 2}]}}})",
         "inputs.roads.rules[0]: the key \"code\" is given twice"},
        {"an entry twice", R"({"inputs": {"roads": {}, "lakes": {}, "roads": {"others": "number"}}})",
         "inputs: the key \"roads\" is given twice"},
        {"entries apart by letter case", R"({"inputs": {"roads": {}, "Roads": {}}})",
         "inputs.roads: \"Roads\" and \"roads\" name the same pairs"},
        {"a zero byte", std::string("{\"inputs\": {\"roads\": {}}}\n  \0{\"x\": 1}", 37), "line 2, column 3: a zero byte"},
        {"a number beyond a double", "{\"inputs\": {\"roads\": {\"rules\": [\n  {\"code\": 5,\n   \"when\": {\"W\": 1e400}}]}}}",
         "line 3, column 18: the number is out of range"},
        {"too many values", manyValues, "inputs.roads.rules[0].when.TYPE[1999988]: more than 2000000 values"},
        {"too many rules", manyRules, "inputs.roads.rules[200000]: more than 200000 rules"},
    };
    for (const Case& c : cases) {
        try {
            TMapTable::Parse(c.text, "/d/map.json");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.File, "/d/map.json") << c.what;
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << "\n" << e.what();
        }
    }
}
