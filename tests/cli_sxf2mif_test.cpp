// sxfmif sxf2mif: exit codes, summaries, failure lines, and outputs that
// appear only for files that converted.
#include "CliSupport.h"
#include "SxfFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace sxfmif {
namespace {

using namespace sxfmif::test;
namespace fs = std::filesystem;

// Builds a sheet of two records in memory, one with a single vertex and one with two. Tests below
// count on "2 objects, 0 damaged records" from it. The plane unit goes straight into the header: 0
// converts, while 1 makes the conversion refuse the file with "plane unit 1".
std::vector<std::uint8_t> TwoPoints(std::uint8_t planeUnit = 0) {
    std::vector<FixtureRecord> r(2);
    r[0].Local = 2;
    r[0].Contours = {{{{4850000, 7510000}}}};
    r[1].Local = 0;
    r[1].Contours = {{{{4850000, 7510000}, {4850001, 7510001}}}};
    SxfHeaderSpec h;
    h.planeUnit = planeUnit;
    return FixtureFile(h, r);
}

// Counts newline characters, so a last line without its newline is not counted.
std::size_t Lines(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

// Two inputs must give three lines on standard output: one for each file and then the total of the
// batch.
TEST(CliSxf2Mif, ConvertsEachFileAndSummarisesIt) {
    TempDir dir;
    WriteBytes(dir.File("a.sxf"), TwoPoints());
    WriteBytes(dir.File("b.sxf"), TwoPoints());
    fs::create_directory(dir.Path() / "out");
    std::string out, err;
    EXPECT_EQ(Cli({"sxf2mif", dir.File("a.sxf"), dir.File("b.sxf"), "-o", dir.File("out")}, &out, &err),
              0)
        << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(Lines(out), 3u) << out;
    EXPECT_NE(out.find("2 objects, 0 damaged records"), std::string::npos) << out;
    // The leading newline in the searched text proves that the total starts a line of its own,
    // after the lines of the files.
    EXPECT_NE(out.find("\n2 files: 2 converted, 0 failed, "), std::string::npos) << out;
    EXPECT_NE(out.find(" s\n"), std::string::npos) << out;
    for (const char* name : {"out/a.mif", "out/a.mid", "out/b.mif", "out/b.mid"}) EXPECT_TRUE(fs::exists(dir.File(name)));

    // Beside the input by default; --quiet prints nothing.
    EXPECT_EQ(Cli({"sxf2mif", "--quiet", dir.File("a.sxf")}, &out, &err), 0);
    // Both strings held text or could hold it from the run before, so this also relies on Cli
    // replacing their contents instead of appending.
    EXPECT_EQ(out + err, "");
    EXPECT_TRUE(fs::exists(dir.File("a.mid")));
}

// Three inputs fail for different reasons and the good one comes last, so its conversion shows
// that a batch goes on after failures.
TEST(CliSxf2Mif, FailuresGiveOneLineEachAndTouchNothing) {
    TempDir dir;
    WriteBytes(dir.File("good.sxf"), TwoPoints());
    WriteBytes(dir.File("feet.sxf"), TwoPoints(1));
    WriteText(dir.File("text.sxf"), std::string(600, 'x'));
    fs::create_directory(dir.Path() / "out");
    // This has the name that feet.sxf would be written to. The refusal of feet.sxf must leave the
    // old contents in place.
    WriteText(dir.File("out/feet.mif"), "OLD");
    std::string out, err;
    EXPECT_EQ(Cli({"sxf2mif", dir.File("missing.sxf"), dir.File("feet.sxf"), dir.File("text.sxf"), dir.File("good.sxf"), "-o",
                   dir.File("out")},
                  &out, &err),
              1);
    EXPECT_EQ(Lines(err), 3u) << err;
    EXPECT_NE(err.find("missing.sxf: file not found"), std::string::npos) << err;
    EXPECT_NE(err.find("plane unit 1"), std::string::npos) << err;
    EXPECT_NE(err.find("text.sxf: not an SXF file"), std::string::npos) << err;
    // One line for good.sxf and one for the total; the failures go to standard error alone.
    EXPECT_EQ(Lines(out), 2u) << out;
    EXPECT_NE(out.find("\n4 files: 1 converted, 3 failed, "), std::string::npos) << out;
    EXPECT_EQ(ReadText(dir.File("out/feet.mif")), "OLD");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path() / "out")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The whole folder is compared, so a leftover temporary file or a feet.mid without its
    // conversion would show here. Sorting comes first because a directory is listed in no fixed
    // order.
    EXPECT_EQ(names, (std::vector<std::string>{"feet.mif", "good.mid", "good.mif"}));
}

// The shared sheet cut to its first 600 000 bytes converts, but never as a
// plain success: the summary says how many records are missing, --quiet
// still says it in one line, --strict exits with 1 (the pair still written),
// and a batch counts such files.
TEST(CliSxf2Mif, RecordsMissingAreNeverAPlainSuccess) {
    TempDir dir;
    fs::create_directories(dir.Path() / "in");
    fs::create_directories(dir.Path() / "out");
    std::vector<std::uint8_t> bytes = ReadBytes(SharedSheet());
    bytes.resize(600000);
    WriteBytes(dir.File("in/cut.sxf"), bytes);
    fs::copy_file(SharedSheet(), dir.File("in/whole.sxf"));
    const std::string cut = dir.File("in/cut.sxf"), out = dir.File("out");
    // The 983 objects converted and these 3084 add up to 4067, so the one record reported as
    // skipped is counted among the missing ones.
    const std::string loss = "3084 of 4067 records missing: the file ends early";
    std::string o, e;
    EXPECT_EQ(Cli({"sxf2mif", "-o", out, cut}, &o, &e), 0) << e;
    EXPECT_NE(o.find(": 983 objects, 0 damaged records, 1 records skipped, "), std::string::npos) << o;
    EXPECT_NE(o.find(" s; " + loss + "\n"), std::string::npos) << o;
    // The warning goes to standard error although the exit code is 0. Comparing the whole string
    // also proves that nothing else is printed there.
    EXPECT_EQ(e, "sxfmif: " + cut + ": warning: " + loss + "\n");

    EXPECT_EQ(Cli({"sxf2mif", "--quiet", "-o", out, cut}, &o, &e), 0) << e;
    EXPECT_EQ(o, "");
    EXPECT_EQ(e, "sxfmif: " + cut + ": warning: " + loss + "\n");

    // The runs above already wrote this file. Without removing it, the check below could not show
    // that the strict run writes its output before it exits with 1.
    fs::remove(dir.File("out/cut.mif"));
    EXPECT_EQ(Cli({"sxf2mif", "--strict", "--quiet", "-o", out, cut}, &o, &e), 1) << e;
    EXPECT_EQ(e, "sxfmif: " + cut + ": warning: " + loss + "\n");
    EXPECT_TRUE(fs::exists(dir.File("out/cut.mif")));
    EXPECT_EQ(Cli({"sxf2mif", "--strict", "-o", out, dir.File("in/whole.sxf")}, &o, &e), 0) << e;
    EXPECT_EQ(o.find("missing"), std::string::npos) << o;

    // The input is now the folder holding both sheets. Strictness changes the exit code but not
    // the counts: the cut sheet is still converted, with losses, and not failed.
    for (const bool strict : {false, true}) {
        std::vector<std::string> args{"sxf2mif", "-j", "2", "-o", out, dir.File("in")};
        if (strict) args.push_back("--strict");
        EXPECT_EQ(Cli(args, &o, &e), strict ? 1 : 0)
            << e;
        EXPECT_NE(o.find("2 files: 2 converted, 0 failed, 1 with losses, "), std::string::npos) << o;
    }
}

// On a terminal a batch draws one bar on standard error, cleared before
// each line printed and at the end; the results on standard output are the
// same as without it, and a quiet run draws none.
TEST(CliSxf2Mif, ProgressBarStaysOnTheTerminalAndIsCleared) {
    TempDir dir;
    WriteBytes(dir.File("a.sxf"), TwoPoints());
    WriteBytes(dir.File("b.sxf"), TwoPoints());
    // Both runs take the same arguments with one job, so that their output can be compared line by
    // line.
    const std::vector<std::string> args{"sxf2mif", "-j", "1", dir.File("a.sxf"), dir.File("b.sxf")};
    std::string plainOut, plainErr, out, err;
    ASSERT_EQ(Cli(args, &plainOut, &plainErr), 0) << plainErr;
    ASSERT_EQ(CliOnTerminal(args, &out, &err), 0) << err;
    EXPECT_EQ(plainErr, "");
    EXPECT_NE(err.find("] 100% 2/2 files, "), std::string::npos) << err;
    EXPECT_NE(err.find("\r["), std::string::npos) << err;
    // A carriage return and the ANSI sequence that erases to the end of the line.
    const std::string clear = "\r\033[K";
    // Guards the subtraction below, which would wrap around for a shorter string and make substr
    // throw.
    ASSERT_GE(err.size(), clear.size());
    EXPECT_EQ(err.substr(err.size() - clear.size()), clear) << err;
    // The timings differ; the lines do not.
    const auto lines = [](std::string s) {
        // Cuts the time from each line: from the last ", " before " s\n" up to the newline, so "0
        // failed, 0.12 s" becomes "0 failed". A replacement removes one " s\n", so the loop ends
        // when none is left.
        for (std::size_t at; (at = s.find(" s\n")) != std::string::npos;) s.replace(s.rfind(", ", at), at + 3 - s.rfind(", ", at), "\n");
        return s;
    };
    EXPECT_EQ(lines(out), lines(plainOut));
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;

    EXPECT_EQ(CliOnTerminal({"sxf2mif", "-q", dir.File("a.sxf"), dir.File("b.sxf")}, &out, &err), 0);
    EXPECT_EQ(out + err, "");
}

// Wrong usage exits with 2, apart from the 1 of a failed conversion: no input at all, an unknown
// option, and an output folder that does not exist.
TEST(CliSxf2Mif, BadUsageExitsTwo) {
    TempDir dir;
    WriteBytes(dir.File("a.sxf"), TwoPoints());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"sxf2mif"},
                                                 std::vector<std::string>{"sxf2mif", "--bogus", dir.File("a.sxf")},
                                                 std::vector<std::string>{"sxf2mif", dir.File("a.sxf"), "-o",
                                                                          dir.File("no-such-folder")}}) {
        std::string err;
        EXPECT_EQ(Cli(args, nullptr, &err), 2) << args.back();
        EXPECT_FALSE(err.empty()) << args.back();
    }
    // Two of the calls named a.sxf, so its absence beside the input shows that they stopped before
    // converting.
    EXPECT_FALSE(fs::exists(dir.File("a.mif")));
    std::string out;
    EXPECT_EQ(Cli({"sxf2mif", "--help"}, &out), 0);
    EXPECT_NE(out.find("--output"), std::string::npos);
    EXPECT_EQ(Cli({"--version"}, &out), 0);
    EXPECT_NE(out.find("sxfmif"), std::string::npos);
}

} // namespace
} // namespace sxfmif
