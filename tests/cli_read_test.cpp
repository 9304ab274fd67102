// The reading subcommands: info and dump.
#include "CliSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sxfmif::test;

TEST(CliRead, InfoSummarisesTheRealSheet) {
    std::string sheet = SharedSheet();
    std::string out;
    ASSERT_EQ(Cli({"info", sheet}, &out), 0);
    // The six kinds add up to the record count: 643 + 1381 + 309 + 416 + 1289 + 29 = 4067.
    for (const char* want : {"Version:          4.0", "1:100000", "device units, resolution 20000",
                             "4067 stated, 4067 found", "643 areas", "1381 lines", "309 points", "416 labels",
                             "1289 vectors", "29 templates", "0 read in part, 0 skipped", "0.K-37-007"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

TEST(CliRead, InfoOfTheVersion3Sheet) {
    std::string out;
    // A sheet of the older format version goes through the same command; stated and found must
    // agree here too, with nothing skipped.
    ASSERT_EQ(Cli({"info", V3Sheet()}, &out), 0);
    for (const char* want : {"Version:          3.0", "1:200000", "РОСТОВ-НА-ДОНУ", "0.L-37-10", "11771 stated, 11771 found",
                             "855 labels", "0 read in part, 0 skipped"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

// A passport meridian the sheet's frames overrule: info places the sheet in
// the zone its frames fit and says why on one line of its own.
TEST(CliRead, InfoSaysWhatTheFramesOverruled) {
    std::string out, err;
    // LC_ALL is set to C so that the output does not depend on the locale of the machine, as the
    // whole of err is compared below.
    ASSERT_EQ(Cli({"info", TestData("L37141w.SXF")}, &out, &err, {{"LC_ALL", "C"}}), 0);
    EXPECT_NE(out.find("Placed in:        Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)\n"), std::string::npos) << out;
    // A full comparison, so a second warning or a repeated file name would fail. Zone 7 has its
    // central meridian at 7 * 6 - 3 = 39 degrees, the number in brackets.
    EXPECT_EQ(err, "sxfmif: " + TestData("L37141w.SXF") +
                       ": warning: central meridian 40.1 does not fit the sheet's frames; zone 7 (39) does\n");
    // sxf2mif names the file once, in front.
    TempDir dir;
    ASSERT_EQ(Cli({"sxf2mif", TestData("L37141w.SXF"), "-o", dir.Path().string()}, &out, &err, {{"LC_ALL", "C"}}),
              0);
    EXPECT_EQ(err, "sxfmif: " + TestData("L37141w.SXF") +
                       ": warning: central meridian 40.1 does not fit the sheet's frames; zone 7 (39) does\n");
}

// A damaged sheet is never converted in silence, and an empty one says so.
TEST(CliRead, Sxf2MifReportsDamageEvenWhenQuietAndEmptySheets) {
    TempDir dir;
    const std::vector<std::uint8_t> full = ReadBytes(SharedSheet());
    // Taking 100 bytes off the end damages the last record alone, so 4066 of 4067 remain.
    WriteBytes(dir.File("cut.sxf"), std::vector<std::uint8_t>(full.begin(), full.end() - 100));
    // The first record starts at byte 452, as the dump test below shows, so this file keeps what
    // comes before the records and not one record.
    WriteBytes(dir.File("empty.sxf"), std::vector<std::uint8_t>(full.begin(), full.begin() + 452));
    std::string out, err;
    // Damage is no failure: the exit code stays 0 and the warning goes to err, while --quiet
    // empties only out.
    EXPECT_EQ(Cli({"sxf2mif", "--quiet", "-o", dir.File(""), dir.File("cut.sxf")}, &out, &err), 0);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("cut.sxf: warning: 1 of 4067 records missing: the file ends early"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(Cli({"sxf2mif", "-o", dir.File(""), dir.File("cut.sxf")}, &out, &err), 0);
    EXPECT_NE(out.find("4066 objects, 0 damaged records, 1 records skipped"), std::string::npos) << out;
    EXPECT_EQ(Cli({"sxf2mif", "-o", dir.File(""), dir.File("empty.sxf")}, &out, &err), 0);
    EXPECT_NE(out.find("0 objects (nothing was converted)"), std::string::npos) << out << err;
    // A sheet without records still leaves its output in place, so a later step finds the file it
    // expects.
    EXPECT_TRUE(std::filesystem::exists(dir.File("empty.mif")));
}

TEST(CliRead, DumpWritesOneJsonLinePerRecord) {
    std::string sheet = SharedSheet();
    std::string out;
    ASSERT_EQ(Cli({"dump", sheet}, &out), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4067);
    // rfind with position 0 tests the start of the text: the first line must be record 1 at offset
    // 452.
    EXPECT_EQ(out.rfind("{\"n\":1,\"offset\":452,\"code\":", 0), 0u) << out.substr(0, 80);
    EXPECT_NE(out.find("\"value\":-0.4"), std::string::npos);
    EXPECT_NE(out.find("\"value\":\"ЧЕРНОЕ МОРЕ\""), std::string::npos);
    std::string raw;
    ASSERT_EQ(Cli({"dump", "--raw", sheet}, &raw), 0);
    // The start of the text is enough to show that --raw changes the coordinates of the first
    // records.
    EXPECT_NE(raw.substr(0, 300), out.substr(0, 300)); // device units as stored
}

TEST(CliRead, ErrorsAreOneLineAndAnExitCode) {
    TempDir dir;
    // With 600 bytes the file is longer than the 452 before the first record of the real sheet, so
    // it is refused for its content and not merely for being short.
    WriteText(dir.File("bad.sxf"), std::string(600, 'x'));
    std::string err;
    EXPECT_EQ(Cli({"info", dir.File("bad.sxf")}, nullptr, &err), 1);
    EXPECT_NE(err.find("bad.sxf: not an SXF file"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    // Exit code 1 above stands for a file that cannot be read, and 2 for a wrong command line:
    // here a missing file name, then an unknown subcommand.
    EXPECT_EQ(Cli({"dump"}, nullptr, &err), 2);
    EXPECT_EQ(Cli({"frobnicate"}, nullptr, &err), 2);
    std::string out;
    EXPECT_EQ(Cli({"--version"}, &out), 0);
    EXPECT_NE(out.find("sxfmif"), std::string::npos);
}
