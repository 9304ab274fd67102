// sxfmif mif2sxf: options, output names, summary and exit codes.
#include "CliSupport.h"
#include "MifFixtures.h"

#include "sxf/uSxfParser.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sxfmif;
using namespace sxfmif::test;

TEST(Mif2SxfCli, HelpListsTheDataTypes) {
    std::string out;
    ASSERT_EQ(Cli({"mif2sxf", "--help"}, &out), 0);
    // Numbers and captions come from the program's own table, so a data type added there has to
    // appear in the help as number, two blanks, caption, without a change to this test.
    for (int i = 0; i < kDataTypeCount; ++i)
        EXPECT_NE(out.find(std::to_string(i) + "  " + DataTypeItem(i)->Caption), std::string::npos) << out;
    // Only the presence of each option is checked; its place and description in the help are free.
    for (const char* opt : {"--scale", "--first-code", "--datatype", "--line-code", "--area-code", "--point-code",
                            "--label-code", "--keep-names", "--quiet", "-o"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
}

TEST(Mif2SxfCli, ConvertsEachFileAndReportsFailures) {
    TempDir dir;
    // The point comes before the pline in the file, yet the summary expected below lists the pline
    // first: kinds are not given in the order of the objects.
    const std::string a = WritePair(dir, MifHeader({"n Char(5)"}) + "Point 37.5 55.75\nPline 2\n0 0\n1 1\n", "x\ny\n", "a");
    const std::string bad = WritePair(dir, MifHeader({}) + "Point 1 q\n", "", "bad");
    std::string out, err;
    // One run gets a good pair, a broken one and a missing one. The failures do not undo or
    // prevent the good conversion, but a single one is enough to turn the exit code to 1.
    const int rc = Cli({"mif2sxf", a, bad, dir.File("missing.mif")}, &out, &err);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("a.mif -> " + dir.File("a.sxf") + ": 2 objects (1 pline, 1 point), 0 left out"),
              std::string::npos)
        << out;
    EXPECT_NE(err.find("bad.mif:8"), std::string::npos) << err; // the line of the broken coordinate
    EXPECT_NE(err.find("missing.mif"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("a.sxf")));
    // A pair that fails halfway must leave no SXF file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.sxf")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.sxf")));
}

TEST(Mif2SxfCli, SettingsAndOutputFile) {
    TempDir dir;
    const std::string mif = WritePair(dir, MifHeader({"n Char(5)"}) + "Point 37.5 55.75\n", "x\n");
    const std::string sxf = dir.File("chosen.sxf");
    std::string out, err;
    // Each setting given here is looked up again in the written file below: the scale as the
    // denominator 5000, data type 3 as radians, the point code as 42.
    ASSERT_EQ(Cli({"mif2sxf", mif, "-o", sxf, "--datatype", "3", "--scale", "1:5000", "--first-code", "2000", "--point-code",
                   "42", "--keep-names", "--quiet"},
                  &out, &err),
              0)
        << err;
    // With --quiet a conversion without warnings prints nothing at all, on either stream.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    TSxfReader r;
    ASSERT_TRUE(r.OpenSxf(sxf));
    EXPECT_EQ(r.ScaleDenominator(), 5000);
    EXPECT_EQ(PlaneUnitOf(r.PlaneUnit()), TPlaneUnit::Radians);
    // The names object asked for by --keep-names is seen through this call; the first NextObject
    // after it already gives the point.
    ASSERT_TRUE(r.HasNamesObject());
    ASSERT_TRUE(r.NextObject());
    EXPECT_EQ(r.Current.Code, 42);
    ASSERT_EQ(r.Current.Semantics.size(), 1u);
    // The one column gets 2001, one above the 2000 given as --first-code.
    EXPECT_EQ(r.Current.Semantics[0].Code, 2001);
    // The axes change places and degrees become radians: SXF's X is the MIF's second number, and
    // 55.75 * pi / 180 = 0.97302...
    EXPECT_NEAR(r.Current.Metric.at(0).Points.at(0).X, 0.9730210579868, 1e-12);
}

TEST(Mif2SxfCli, BadUsage) {
    TempDir dir;
    // Without a name WritePair calls the pair t, so the default output would be t.sxf, which is
    // checked below.
    const std::string mif = WritePair(dir, MifHeader({}) + "Point 1 2\n", "");
    std::filesystem::create_directory(dir.File("folder"));
    using TArgs = std::vector<std::string>;
    // In turn: two inputs for one output file, an unknown data type, no input, a first code above
    // 65535, a negative one, one that is no number, and a folder as input for one output file. All
    // must give 2, the code for wrong usage, not the 1 of a failed conversion.
    for (const TArgs& args : {TArgs{"mif2sxf", mif, mif, "-o", dir.File("x.sxf")}, TArgs{"mif2sxf", mif, "--datatype", "7"},
                              TArgs{"mif2sxf"}, TArgs{"mif2sxf", mif, "--first-code", "70000"},
                              TArgs{"mif2sxf", mif, "--first-code", "-1"}, TArgs{"mif2sxf", mif, "--first-code", "x"},
                              TArgs{"mif2sxf", dir.Path().string(), "-o", dir.File("x.sxf")}}) {
        std::string err;
        EXPECT_EQ(Cli(args, nullptr, &err), 2) << args.back();
        EXPECT_FALSE(err.empty()) << args.back();
    }
    // Wrong usage has to be noticed before anything is written, be it to the name given with -o or
    // to the default one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.sxf")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("t.sxf")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));

    // A folder named with a trailing slash takes the SXF file under the MIF
    // file's name; the largest first code is fine.
    EXPECT_EQ(Cli({"mif2sxf", "-q", "--first-code", "65535", mif, "-o", dir.File("folder") + "/"}), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("folder/t.sxf")));
}

// Objects without geometry are counted and named in the summary; warnings are
// counted there, and stay one line even with --quiet.
TEST(Mif2SxfCli, SummaryNamesWhatWasLeftOut) {
    TempDir dir;
    // Four objects stand against five MID rows, so the fifth row, e, belongs to none and gives the
    // one warning, at t.mid:5. The three NONE objects are left out but add no warnings.
    const std::string mif = WritePair(dir, MifHeader({"n Char(5)"}) + "NONE\nNONE\nPoint 1 2\nNONE\n", "a\nb\nc\nd\ne\n");
    std::string out, err;
    ASSERT_EQ(Cli({"mif2sxf", mif}, &out, &err), 0) << err;
    EXPECT_NE(out.find(": 1 object (1 point), 3 left out: no geometry, "), std::string::npos) << out;
    EXPECT_NE(out.find(", 1 warning, "), std::string::npos) << out;
    EXPECT_NE(err.find("t.mid:5: 1 row beyond the last MIF object"), std::string::npos) << err;
    // The same strings are used again and compared whole, so this relies on Cli replacing their
    // content and not appending to it.
    ASSERT_EQ(Cli({"mif2sxf", "-q", mif}, &out, &err), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "sxfmif: " + mif + ": warning: 1 warning\n");
}

// The real pairs whose one object has "1.#QNAN" coordinates convert, the
// object counted as left out; --strict makes that loss exit with 1 (the SXF
// file still written), while objects without geometry do not count as one.
TEST(Mif2SxfCli, LeftOutObjectsAndStrict) {
    TempDir dir;
    const std::string sxf = dir.File("nan.sxf");
    for (const char* name : {"nan_points.mif", "nan_line.mif"}) {
        const std::string mif = TestData(name);
        std::string out, err;
        // Without --strict the loss of the only object is still a success with exit code 0, told
        // by the summary and a warning.
        ASSERT_EQ(Cli({"mif2sxf", "-o", sxf, mif}, &out, &err), 0) << err;
        EXPECT_NE(out.find(": 0 objects, 1 left out: coordinates not numbers, "), std::string::npos) << out;
        EXPECT_NE(err.find("warning: MIF object 1 (LINE at line 9) is left out: its coordinates are not numbers"),
                  std::string::npos)
            << err;
        // Removed so that the file found after the --strict run can only come from that run.
        std::filesystem::remove(sxf);
        EXPECT_EQ(Cli({"mif2sxf", "--strict", "-q", "-o", sxf, mif}, &out, &err), 1) << err;
        EXPECT_TRUE(std::filesystem::exists(sxf)) << name;
    }
    // An object without geometry is also left out, but here --strict keeps the exit code at 0.
    const std::string none = WritePair(dir, MifHeader({"n Char(5)"}) + "NONE\nPoint 1 2\n", "a\nb\n");
    std::string out, err;
    EXPECT_EQ(Cli({"mif2sxf", "--strict", "-o", sxf, none}, &out, &err), 0) << err;
    EXPECT_NE(out.find(": 1 object (1 point), 1 left out: no geometry, "), std::string::npos) << out;
}

// info and dump on a pair: what the reader found, and why a pair would not
// convert.
TEST(Mif2SxfCli, InfoAndDumpOnAPair) {
    TempDir dir;
    const std::string good = WritePair(dir,
                                       "Version 900\nCharset \"WindowsCyrillic\"\nDelimiter \";\"\n"
                                       "CoordSys Earth Projection 1, 104\nColumns 2\n  name Char(10)\n  d Decimal(8,2)\n"
                                       "Data\nPoint 1 2\nNONE\nPline 2\n0 0\n1 1\n",
                                       "a;1.5\nb\nc;2;9\n", "good");
    std::string out, err;
    ASSERT_EQ(Cli({"info", good}, &out, &err), 0) << err;
    for (const std::string& want :
         {"MID file:         " + dir.File("good.mid"), std::string("Version:          900"),
          std::string("Delimiter:        \";\""), std::string("CoordSys:         CoordSys Earth Projection 1, 104"),
          std::string("Columns:          2: name Char(10), d Decimal(8,2)"),
          std::string("Objects:          3 (1 none, 1 pline, 1 point), 1 without geometry"),
          std::string("MID rows:         3"), std::string("Problems:         2"),
          std::string("good.mid:2: 1 row has fewer cells"), std::string("good.mid:3: 1 row has more cells")})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;

    ASSERT_EQ(Cli({"dump", good}, &out, &err), 0) << err;
    EXPECT_NE(out.find("{\"n\":1,\"clause\":\"POINT\",\"line\":9,\"kind\":2,\"points\":[[1.0,2.0,0]],"
                       "\"values\":{\"name\":\"a\",\"d\":\"1.5\"}}\n"),
              std::string::npos)
        << out;

    // A broken pair: the summary up to the error, and the error with its line.
    const std::string bad = WritePair(dir, MifHeader({"n Integer"}) + "Point 1 2\nPoint 3 x\n", "1\n2\n", "bad");
    EXPECT_EQ(Cli({"info", bad}, &out, &err), 1);
    EXPECT_NE(out.find("Objects:          1 (1 point)"), std::string::npos) << out;
    EXPECT_NE(out.find("  error: " + bad + ":10: expected a coordinate, found \"x\""), std::string::npos) << out;
}

// Without --datatype the MIF's CoordSys places the sheet; --sheet and --name
// fill the passport texts, which sxf2mif and info print with the system.
TEST(Mif2SxfCli, SheetTextsAndTheCoordSysReachThePassport) {
    TempDir dir;
    // Central meridian 39 and false easting 7500000 are those of Gauss-Kruger zone 7 (7 * 6 - 3 =
    // 39), which the summary has to name as EPSG:28407.
    const std::string mif = WritePair(dir,
                                      "Version 450\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\n"
                                      "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0\n"
                                      "Columns 1\n  n Integer\nData\n\nPoint 7545572.762 6019640.005\n",
                                      "1\n", "a");
    std::string out, err;
    // The sheet name is given in UTF-8, two bytes a letter; the passport holds it in code page
    // 1251, one byte a letter.
    ASSERT_EQ(Cli({"mif2sxf", mif, "--sheet", "N-37-001", "--name", "\xD0\x9B\xD0\xB5\xD1\x81"}, &out, &err),
              0)
        << err;
    EXPECT_NE(out.find(" lost a semantic, placed in Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407), "), std::string::npos)
        << out;
    // The same MIF once more with a data type given, which then takes the place of the CoordSys:
    // the projection codes below differ.
    ASSERT_EQ(Cli({"mif2sxf", "-q", mif, "-o", dir.File("typed.sxf"), "--datatype", "1"}, &out, &err),
              0)
        << err;
    TSxfReader placed, typed;
    ASSERT_TRUE(placed.OpenSxf(dir.File("a.sxf")));
    ASSERT_TRUE(typed.OpenSxf(dir.File("typed.sxf")));
    EXPECT_EQ(HeaderText(placed.Header, sxfoff::Nomenclature, 32), "N-37-001");
    EXPECT_EQ(HeaderText(placed.Header, sxfoff::DescriptorNomenclature, 32), "N-37-001");
    EXPECT_EQ(HeaderText(placed.Header, sxfoff::SheetName, 32), "\xCB\xE5\xF1"); // code page 1251
    EXPECT_EQ(placed.Header[sxfoff::ProjectionKind], 1);
    // Without --name the sheet is named after its source pair.
    EXPECT_EQ(HeaderText(typed.Header, sxfoff::SheetName, 32), "a.mif/mid");
    EXPECT_EQ(typed.Header[sxfoff::ProjectionKind], 0); // the data type's own codes
    // Closed first, as the commands below open a.sxf themselves.
    placed.CloseSxf();

    ASSERT_EQ(Cli({"sxf2mif", dir.File("a.sxf"), "-o", dir.Path().string()}, &out, &err),
              0)
        << err;
    // The name has made the way back from code page 1251 to UTF-8, and the system is found again
    // from the passport alone.
    EXPECT_NE(out.find("a.sxf (N-37-001, \"\xD0\x9B\xD0\xB5\xD1\x81\", Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)) -> "),
              std::string::npos)
        << out;
    ASSERT_EQ(Cli({"info", dir.File("a.sxf")}, &out, &err), 0) << err;
    EXPECT_NE(out.find("Placed in:        Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)\n"), std::string::npos)
        << out;
}
