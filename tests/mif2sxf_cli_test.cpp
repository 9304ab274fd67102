// sxfmif mif2sxf: options, output names, summary and exit codes.
#include "MifFixtures.h"

#include "sxf/uSxfParser.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

std::string Cli() { return std::string("'") + SXFMIF_CLI_PATH + "'"; }

} // namespace

TEST(Mif2SxfCli, HelpListsTheDataTypes) {
    std::string out;
    ASSERT_EQ(RunCommand(Cli() + " mif2sxf --help", &out), 0);
    for (int i = 0; i < kDataTypeCount; ++i)
        EXPECT_NE(out.find(std::to_string(i) + "  " + DataTypeItem(i)->Caption), std::string::npos) << out;
    for (const char* opt : {"--scale", "--first-code", "--datatype", "--line-code", "--area-code", "--point-code",
                            "--label-code", "--keep-names", "--quiet", "-o"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
}

TEST(Mif2SxfCli, ConvertsEachFileAndReportsFailures) {
    TempDir dir;
    const std::string a = WritePair(dir, MifHeader({"n Char(5)"}) + "Point 37.5 55.75\nPline 2\n0 0\n1 1\n", "x\ny\n", "a");
    const std::string bad = WritePair(dir, MifHeader({}) + "Point 1 q\n", "", "bad");
    std::string out, err;
    const int rc = RunCommand(Cli() + " mif2sxf '" + a + "' '" + bad + "' '" + dir.File("missing.mif") + "'", &out, &err);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("a.mif -> " + dir.File("a.sxf") + ": 2 objects (1 pline, 1 point), 0 left out"),
              std::string::npos)
        << out;
    EXPECT_NE(err.find("bad.mif:8"), std::string::npos) << err; // the line of the broken coordinate
    EXPECT_NE(err.find("missing.mif"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("a.sxf")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.sxf")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.sxf")));
}

TEST(Mif2SxfCli, SettingsAndOutputFile) {
    TempDir dir;
    const std::string mif = WritePair(dir, MifHeader({"n Char(5)"}) + "Point 37.5 55.75\n", "x\n");
    const std::string sxf = dir.File("chosen.sxf");
    std::string out, err;
    ASSERT_EQ(RunCommand(Cli() + " mif2sxf '" + mif + "' -o '" + sxf +
                             "' --datatype 3 --scale 1:5000 --first-code 2000 --point-code 42 --keep-names --quiet",
                         &out, &err),
              0)
        << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    TSxfParser r(nullptr, 0);
    ASSERT_TRUE(r.OpenSxf(sxf));
    EXPECT_EQ(r.ScaleDenominator(), 5000);
    EXPECT_EQ(r.PlaneUnit(), 64);
    ASSERT_TRUE(r.HasNamesObject());
    ASSERT_TRUE(r.NextObject());
    EXPECT_EQ(r.Current.Code, 42);
    ASSERT_EQ(r.Current.Semantics.size(), 1u);
    EXPECT_EQ(r.Current.Semantics[0].Code, 2001);
    EXPECT_NEAR(r.Current.Metric.at(0).Points.at(0).X, 0.9730210579868, 1e-12);
}

TEST(Mif2SxfCli, BadUsage) {
    TempDir dir;
    const std::string mif = WritePair(dir, MifHeader({}) + "Point 1 2\n", "");
    for (const std::string& args : {"mif2sxf '" + mif + "' '" + mif + "' -o '" + dir.File("x.sxf") + "'",
                                   "mif2sxf '" + mif + "' --datatype 7", std::string("mif2sxf")}) {
        std::string err;
        EXPECT_EQ(RunCommand(Cli() + " " + args, nullptr, &err), 2) << args;
        EXPECT_FALSE(err.empty()) << args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.sxf")));
}

// Without --datatype the MIF's CoordSys places the sheet; --sheet and --name
// fill the passport texts, which sxf2mif and info print with the system.
TEST(Mif2SxfCli, SheetTextsAndTheCoordSysReachThePassport) {
    TempDir dir;
    const std::string mif = WritePair(dir,
                                      "Version 450\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\n"
                                      "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0\n"
                                      "Columns 1\n  n Integer\nData\n\nPoint 7545572.762 6019640.005\n",
                                      "1\n", "a");
    std::string out, err;
    ASSERT_EQ(RunCommand(Cli() + " mif2sxf -q '" + mif + "' --sheet N-37-001 --name '\xD0\x9B\xD0\xB5\xD1\x81'",
                         &out, &err),
              0)
        << err;
    ASSERT_EQ(RunCommand(Cli() + " mif2sxf -q '" + mif + "' -o '" + dir.File("typed.sxf") + "' --datatype 1", &out,
                         &err),
              0)
        << err;
    TSxfParser placed(nullptr, 0), typed(nullptr, 0);
    ASSERT_TRUE(placed.OpenSxf(dir.File("a.sxf")));
    ASSERT_TRUE(typed.OpenSxf(dir.File("typed.sxf")));
    EXPECT_EQ(HeaderText(placed.Header, sxfoff::Nomenclature, 32), "N-37-001");
    EXPECT_EQ(HeaderText(placed.Header, sxfoff::DescriptorNomenclature, 32), "N-37-001");
    EXPECT_EQ(HeaderText(placed.Header, sxfoff::SheetName, 32), "\xCB\xE5\xF1"); // code page 1251
    EXPECT_EQ(placed.Header[sxfoff::ProjectionKind], 1);
    EXPECT_EQ(HeaderText(typed.Header, sxfoff::SheetName, 32), "a.mif/mid");
    EXPECT_EQ(typed.Header[sxfoff::ProjectionKind], 0); // the data type's own codes
    placed.CloseSxf();

    ASSERT_EQ(RunCommand(Cli() + " sxf2mif '" + dir.File("a.sxf") + "' -o '" + dir.Path().string() + "'", &out, &err),
              0)
        << err;
    EXPECT_NE(out.find("a.sxf (N-37-001, \"\xD0\x9B\xD0\xB5\xD1\x81\", Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)) -> "),
              std::string::npos)
        << out;
    ASSERT_EQ(RunCommand(Cli() + " info '" + dir.File("a.sxf") + "'", &out, &err), 0) << err;
    EXPECT_NE(out.find("Placed in:        Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)\n"), std::string::npos)
        << out;
}
