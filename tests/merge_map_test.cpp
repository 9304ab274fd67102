// mif2sxf --merge: several MapInfo layers into one sheet, and --map: codes,
// localizations and semantics by the layers' own columns.
#include "CliSupport.h"
#include "MifFixtures.h"
#include "OgrInfo.h"
#include "TestSupport.h"

#include "sxf/uSxfParser.h"
#include "util/CodePage.h"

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
