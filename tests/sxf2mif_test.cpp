// ConvertSxfToMif end to end: small SXF files in, exact MIF/MID text out;
// failures leave nothing behind; GDAL reads what is written.
#include "OgrInfo.h"
#include "SxfFixture.h"
#include "TestSupport.h"

#include "convert/Convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

namespace sxfmif {
namespace {

using namespace sxfmif::test;
namespace fs = std::filesystem;

// Records what the conversion tells its owner; may stop it.
class TRecordingOwner : public TConvertOwner {
public:
    void SetProgress(int Percent) override { Progress.push_back(Percent); }
    // Events is raised before the comparison, so the call whose number equals StopAt is the one
    // that answers false: with StopAt = 5, calls 1 to 4 return true and the fifth asks the
    // conversion to stop.
    bool ProcessPendingEvents() override { return ++Events != StopAt; }
    void Warning(const std::string& Text) override { Warnings.push_back(Text); }
    std::vector<int> Progress;
    std::vector<std::string> Warnings;
    int Events = 0;
    // Events counts up from 1, so -1 matches no call and the conversion runs to its end unless a
    // test sets another number.
    int StopAt = -1;
};

// One record for each localization from 0 to 3: a line, an area, a point and a label. Coordinates
// are pairs of northing and easting, the reverse of the order in which the MIF text lists them.
// Several tests compare exact output built from these records, so a change here changes their
// expected texts, bounds and IDs too.
std::vector<FixtureRecord> MainRecords() {
    std::vector<FixtureRecord> r(4);
    r[0].Local = 0;
    r[0].Contours = {{{{4850000, 7510000}, {4850010.5, 7510020.25}}}};
    // The value is 11 characters long with its own quotes, which is where the width in the
    // expected Char(11) comes from. In the MID cell those quotes come out doubled.
    StringSemantic(r[0].Semantics, 9, "River \"Big\"");
    // The last two arguments are a power of ten and an integer: -4 with exponent -1 is written as
    // -0.4, and 1273 with exponent -1 in the next record as 127.3.
    IntSemantic(r[0].Semantics, 4, 2, -1, -4);
    r[1].Local = 1;
    // The ring repeats its first point at the end, and the region in the expected text counts that
    // point as well: 4 points for a triangle.
    r[1].Contours = {{{{4850000, 7510000}, {4850100, 7510000}, {4850100, 7510100}, {4850000, 7510000}}}};
    IntSemantic(r[1].Semantics, 5, 4, -1, 1273);
    r[2].Local = 2;
    r[2].Contours = {{{{4851000, 7511000}}}};
    r[3].Local = 3;
    r[3].Texts = true;
    // The trailing line break must not show in the output, where the text is just 39 and the byte
    // B0. The two points lie on one northing, so the label is not turned.
    r[3].Contours = {{{{4852000, 7512000}, {4852000, 7512100}}, "39\xB0\n"}};
    return r;
}

struct Converted {
    TSxfToMifStats Stats;
    std::string Mif, Mid;
};

// The plain columns unless told otherwise: the exact texts below are those of
// ID and the semantic columns alone.
TSxfToMifSettings PlainSettings() {
    TSxfToMifSettings s;
    s.Plain = true;
    return s;
}

// Writes the bytes as in.sxf, converts them into the subfolder out and reads the pair back. The
// caller owns the folder and the owner object, so it can look at the files, the warnings and the
// progress afterwards.
Converted Convert(const TempDir& dir, const std::vector<std::uint8_t>& sxf, TRecordingOwner& owner,
                  const TSxfToMifSettings& settings = PlainSettings()) {
    WriteBytes(dir.File("in.sxf"), sxf);
    // The conversion does not create its target folder: a folder that does not exist is a
    // FileError, as the failure test below checks.
    fs::create_directories(dir.Path() / "out");
    Converted c;
    c.Stats = ConvertSxfToMif(dir.File("in.sxf"), dir.File("out"), owner, settings);
    // Both texts are read through the paths in the statistics, so a wrongly reported path fails
    // here as well as in the comparisons of the paths themselves.
    c.Mif = ReadText(c.Stats.MifPath);
    c.Mid = ReadText(c.Stats.MidPath);
    return c;
}

TEST(SxfToMif, ConvertsEveryRecordInPlace) {
    TempDir dir;
    TRecordingOwner owner;
    Converted c = Convert(dir, FixtureFile({}, MainRecords()), owner);
    // Semantic columns stand in the order the records first use them: 9, 4, 5. The bounds come
    // from the points of the records and not from the text box: the label's second point gives the
    // easting 7512100, while its box reaches 7512180.
    EXPECT_EQ(c.Mif,
              "Version 450\r\n"
              "Charset \"WindowsCyrillic\"\r\n"
              "Delimiter \",\"\r\n"
              "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0  Bounds (7510000.00, 4850000.00) "
              "(7512100.00, 4852000.00)\r\n"
              "Columns 4\r\n"
              "  ID Integer\r\n"
              "  SEM9 Char(11)\r\n"
              "  SEM4 Float\r\n"
              "  SEM5 Float\r\n"
              "Data\r\n"
              "Pline 2\r\n   7510000.00 4850000.00\r\n   7510020.25 4850010.50\r\nPen (1,2,0)\r\n"
              "Region 1\r\n 4\r\n   7510000.00 4850000.00\r\n   7510000.00 4850100.00\r\n   7510100.00 4850100.00\r\n"
              "   7510000.00 4850000.00\r\nPen (1,2,0)\r\nBrush (34,0)\r\n"
              "Point 7511000.00 4851000.00\r\nSymbol (41,0,12)\r\n"
              "Text \"39\xB0\"\r\n   7512000.000 4852000.000 7512180.000 4852100.000\r\n"
              "   Font (\"Arial\",0,0,0)\r\n");
    // An ID is the record's number plus one, so four records give 2 to 5. A semantic the record
    // lacks is an empty quoted string in a Char column and nothing at all between the commas in a
    // Float column.
    EXPECT_EQ(c.Mid, "2,\"River \"\"Big\"\"\",-0.4,\r\n3,\"\",,127.3\r\n4,\"\",,\r\n5,\"\",,\r\n");
    EXPECT_EQ(c.Stats.MifPath, dir.File("out/in.mif"));
    EXPECT_EQ(c.Stats.MidPath, dir.File("out/in.mid"));
    EXPECT_EQ(c.Stats.Records, 4);
    EXPECT_EQ(c.Stats.Objects, 4);
    EXPECT_EQ(c.Stats.NoneObjects, 0);
    // Progress starts with 0 before the first record is done and then moves a quarter for each of
    // the four records.
    EXPECT_EQ(owner.Progress, (std::vector<int>{0, 25, 50, 75, 100}));
}

TEST(SxfToMif, LeadingFieldNamesObjectNamesTheColumnsAndIsLeftOut) {
    std::vector<FixtureRecord> records(1);
    // Code 0 sets this record apart from the map's own. Its string semantics hold column titles:
    // the text under number 9 names the column SEM9 would have been, the text under 4 that of
    // SEM4.
    records[0].Code = 0;
    records[0].Local = 2;
    records[0].Contours = {{{{0, 0}}}}; // placeholder, no part of the map
    StringSemantic(records[0].Semantics, 9, "Name");
    StringSemantic(records[0].Semantics, 4, "Depth (m)");
    auto rest = MainRecords();
    // Only the line, the area and the point follow; the label is left out, so the largest easting
    // in the bounds is the point's 7511000.
    records.insert(records.end(), rest.begin(), rest.begin() + 3);
    TempDir dir;
    TRecordingOwner owner;
    Converted c = Convert(dir, FixtureFile({}, records), owner);
    // Had the placeholder at 0, 0 been counted as part of the map, the lower corner of the bounds
    // would have dropped to zero.
    EXPECT_NE(c.Mif.find("Bounds (7510000.00, 4850000.00) (7511000.00, 4851000.00)\r\n"), std::string::npos) << c.Mif;
    // Characters that cannot stand in a column name become underscores: the space and both
    // brackets of "Depth (m)" give Depth__m_. The column stays Float although its title came as a
    // string, because the map's records hold numbers there. SEM5 has no title and keeps its
    // default name.
    EXPECT_NE(c.Mif.find("  ID Integer\r\n  Name Char(11)\r\n  Depth__m_ Float\r\n  SEM5 Float\r\nData\r\nPline 2\r\n"),
              std::string::npos)
        << c.Mif;
    // IDs begin at 3 because the naming record still takes number 1: the first object on the map
    // is record 2, and its ID is 2 + 1. Records therefore counts 4 and Objects 3.
    EXPECT_EQ(c.Mid, "3,\"River \"\"Big\"\"\",-0.4,\r\n4,\"\",,127.3\r\n5,\"\",,\r\n");
    EXPECT_EQ(c.Stats.Records, 4);
    EXPECT_EQ(c.Stats.Objects, 3);
}

// A label template with no text at all is a point, counted and warned of;
// one with a text semantic shows that text.
TEST(SxfToMif, TemplatesWithoutTextArePointsWithAWarning) {
    // Two templates at the same point that differ only in semantic 9, so the text alone decides
    // whether a record becomes a Point or a Text.
    std::vector<FixtureRecord> r(2);
    r[0].Local = 5;
    r[0].Contours = {{{{4851000, 7511000}}}};
    r[1].Local = 5;
    r[1].Contours = {{{{4851000, 7511000}}}};
    StringSemantic(r[1].Semantics, 9, "Sochi");
    TempDir dir;
    TRecordingOwner owner;
    Converted c = Convert(dir, FixtureFile({}, r), owner);
    EXPECT_EQ(c.Stats.TemplatesWithoutText, 1);
    EXPECT_NE(c.Mif.find("Data\r\nPoint 7511000.00 4851000.00\r\n"), std::string::npos) << c.Mif;
    EXPECT_NE(c.Mif.find("Text \"Sochi\""), std::string::npos) << c.Mif;
    // The warning sums up the whole sheet, and the template that found its text adds none of its
    // own.
    ASSERT_EQ(owner.Warnings.size(), 1u);
    EXPECT_NE(owner.Warnings[0].find(": 1 label templates without text"), std::string::npos);
}

TEST(SxfToMif, DeviceUnitsAreWrittenAsRealCoordinates) {
    SxfHeaderSpec h;
    h.flags96 = 0x07; // device units
    h.deviceFrame[0] = 1000;
    h.deviceFrame[1] = 2000;
    h.rectFrame[0] = 4850000;
    h.rectFrame[1] = 7510000;
    std::vector<FixtureRecord> r(1);
    r[0].Local = 2;
    // One unit is 100 000 / 20 000 = 5 m. The northing is 4850000 + (1100 - 1000) * 5 = 4850500,
    // the easting 7510000 + (2200 - 2000) * 5 = 7511000.
    r[0].Contours = {{{{1100, 2200}}}}; // 5 m per unit at 1:100 000 and 20 000 units per metre
    TempDir dir;
    TRecordingOwner owner;
    Converted c = Convert(dir, FixtureFile(h, r), owner);
    // A single point has no extent, so the upper corner of the bounds is set one metre beyond it
    // on both axes, which keeps the box from being empty.
    EXPECT_NE(c.Mif.find("CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0  Bounds (7511000.00, "
                         "4850500.00) (7511001.00, 4850501.00)\r\n"),
              std::string::npos)
        << c.Mif;
    EXPECT_NE(c.Mif.find("Data\r\nPoint 7511000.00 4850500.00\r\n"), std::string::npos) << c.Mif;
}

TEST(SxfToMif, ProgressRoundsHalfToEvenAndNeverPassesHundred) {
    struct Case {
        int records;
        int stated;
        std::vector<int> progress; // empty: only checked for range and the final 100
    };
    // With 8 records the steps are 12.5 percent: 12.5 gives 12 and 37.5 gives 38, the even
    // neighbour each time. With 3 records and only 1 stated, the first record already reaches 100
    // and the others must add nothing. Stated counts of 0 and -5 give no usable share, so only the
    // general rules are checked for them.
    const Case cases[] = {
        {8, 8, {0, 12, 25, 38, 50, 62, 75, 88, 100}},
        {3, 1, {0, 100}},
        {3, 0, {}},
        {3, -5, {}},
    };
    for (const auto& c : cases) {
        std::vector<FixtureRecord> r(static_cast<std::size_t>(c.records));
        for (auto& rec : r) {
            rec.Local = 2;
            rec.Contours = {{{{1, 2}}}};
        }
        SxfHeaderSpec h;
        h.recordCount = c.stated;
        TempDir dir;
        TRecordingOwner owner;
        Converted conv = Convert(dir, FixtureFile(h, r, false), owner);
        // The stated count steers the progress only: a header that says 1, 0 or -5 must not stop
        // the three records from being converted.
        EXPECT_EQ(conv.Stats.Objects, c.records);
        if (!c.progress.empty()) {
            EXPECT_EQ(owner.Progress, c.progress) << c.stated;
        }
        ASSERT_FALSE(owner.Progress.empty());
        EXPECT_EQ(owner.Progress.back(), 100);
        for (std::size_t i = 0; i < owner.Progress.size(); ++i) {
            EXPECT_GE(owner.Progress[i], 0);
            EXPECT_LE(owner.Progress[i], 100);
            if (i > 0) {
                // Strictly greater, so a percentage that has not changed since the last report
                // must not be sent again.
                EXPECT_GT(owner.Progress[i], owner.Progress[i - 1]);
            }
        }
    }
}

// What a damaged sheet lost is said, in the statistics and as a warning:
// records the header states and the file does not hold whole, unreadable
// places where the count cannot tell, records read in part. A whole sheet
// loses nothing.
TEST(SxfToMif, WhatASheetLostIsSaid) {
    std::vector<FixtureRecord> records(4);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].Local = 2;
        records[i].Contours = {{{{4850000.0 + static_cast<double>(i), 7510000.0}}}};
    }
    const std::vector<std::uint8_t> whole = FixtureFile({}, records);
    // The records start at byte 452 and are built alike, one point and no semantics, so they share
    // one length and the division gives it exactly.
    const std::size_t recordSize = (whole.size() - 452) / records.size();
    // Offset of a record counted from 0. Cutting the bytes at at(2) therefore keeps the first two
    // records whole and loses the last two.
    const auto at = [&](std::size_t record) { return 452 + record * recordSize; };
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::int64_t missing;
        std::string loss;
    };
    // Clearing the first byte of a record makes it unreadable, and the reader has to find the next
    // one. Eight foreign bytes between records lose nothing: all four are still found, so the
    // missing count is 0 and only the gap is told. In the case with two kinds of damage the cut
    // comes at the end, so at(1) still points to the second record.
    const Case cases[] = {
        {"whole", [](auto&) {}, 0, ""},
        {"cut inside the last record", [](auto& b) { b.resize(b.size() - 10); }, 1,
         "1 of 4 records missing: the file ends early"},
        {"cut between records", [&](auto& b) { b.resize(at(2)); }, 2, "2 of 4 records missing: the file ends early"},
        {"a record unreadable", [&](auto& b) { b[at(1)] = 0; }, 1, "1 of 4 records missing: unreadable records were passed over"},
        {"a record unreadable and the last cut", [&](auto& b) { b[at(1)] = 0; b.resize(b.size() - 10); }, 2,
         "2 of 4 records missing: the file ends early, and unreadable records were passed over"},
        {"bytes between records", [&](auto& b) { b.insert(b.begin() + static_cast<std::ptrdiff_t>(at(1)), 8, 0x11); }, 0,
         "unreadable bytes passed over at 1 place; records may be missing"},
        {"a record read in part", [&](auto& b) { b[at(3) + 11] = 0x7F; }, 0, "1 record damaged: read in part"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = whole;
        c.damage(bytes);
        TempDir dir;
        TRecordingOwner owner;
        const Converted got = Convert(dir, bytes, owner);
        // None of the damages touches the header's record count, so it stays 4 and the missing
        // number can be measured against it.
        EXPECT_EQ(got.Stats.StatedRecords, 4) << c.name;
        EXPECT_EQ(got.Stats.MissingRecords, c.missing) << c.name;
        EXPECT_EQ(got.Stats.Loss, c.loss) << c.name;
        const auto& warnings = owner.Warnings;
        // The warning must be the same text as Stats.Loss and come exactly once. For the whole
        // sheet the loss is an empty string, and the expected count of 0 makes sure no empty
        // warning is sent.
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), c.loss), c.loss.empty() ? 0 : 1) << c.name;
    }
}

TEST(SxfToMif, PairIsNamedAfterTheFileInTheChosenFolder) {
    TempDir dir;
    fs::create_directories(dir.Path() / "in");
    fs::create_directories(dir.Path() / "out");
    WriteBytes(dir.File("in/a.tx"), FixtureFile({}, MainRecords()));
    TRecordingOwner owner;
    // The name is the input's with its last extension replaced, whatever that extension is: a.tx
    // becomes a.mif and a.mid.
    auto s = ConvertSxfToMif(dir.File("in/a.tx"), dir.File("out"), owner);
    EXPECT_EQ(s.MifPath, dir.File("out/a.mif"));
    EXPECT_TRUE(fs::exists(dir.File("out/a.mif")));
    EXPECT_TRUE(fs::exists(dir.File("out/a.mid")));
    // An empty folder argument puts the pair beside the input.
    s = ConvertSxfToMif(dir.File("in/a.tx"), "", owner);
    EXPECT_EQ(s.MidPath, dir.File("in/a.mid"));
    EXPECT_TRUE(fs::exists(dir.File("in/a.mif")));
    EXPECT_TRUE(fs::exists(dir.File("in/a.mid")));
}

// Every failure is reported, and the targets stay as they were.
TEST(SxfToMif, FailuresAreReportedAndLeaveTargetsUntouched) {
    SxfHeaderSpec v5;
    v5.version = 0x00050000;
    SxfHeaderSpec feet;
    feet.planeUnit = 1;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> input; // empty: no file at all
        const char* reason;
    };
    // At 600 bytes this is longer than the 452 bytes that precede the first record in a fixture,
    // so it is the content that has to give it away.
    const std::string notSxf(600, 'x');
    const Case cases[] = {
        {"missing file", {}, "file not found"},
        {"not SXF", std::vector<std::uint8_t>(notSxf.begin(), notSxf.end()), "not an SXF file"},
        {"header cut short", [] {
             auto bytes = FixtureFile({}, {});
             bytes.resize(bytes.size() - 1);
             return bytes;
         }(), "holds no records"},
        {"SXF version 5", FixtureFile(v5, MainRecords()), "not supported"},
        {"unknown plane unit", FixtureFile(feet, MainRecords()), "plane unit 1"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::create_directories(dir.Path() / "out");
        if (!c.input.empty()) WriteBytes(dir.File("in.sxf"), c.input);
        // An older result already stands at the target. It must keep its text, and the count of
        // one entry below shows that neither a MID nor a temporary file stays beside it.
        WriteText(dir.File("out/in.mif"), "OLD");
        TRecordingOwner owner;
        try {
            ConvertSxfToMif(dir.File("in.sxf"), dir.File("out"), owner);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            // Only a characteristic part of the message is compared, so paths and other details
            // around it may change freely.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(ReadText(dir.File("out/in.mif")), "OLD") << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "out"), fs::directory_iterator()), 1) << c.what;
    }
    // No file named at all (an empty field of the window) says so.
    TRecordingOwner noName;
    try {
        ConvertSxfToMif("", "", noName);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "no SXF file given");
    }

    TempDir dir;
    WriteBytes(dir.File("in.sxf"), FixtureFile({}, MainRecords()));
    TRecordingOwner owner;
    EXPECT_THROW(ConvertSxfToMif(dir.File("in.sxf"), dir.File("no-such-folder"), owner), FileError);
    // An SXF file named like the pair is not replaced by it.
    WriteBytes(dir.File("x.mif"), FixtureFile({}, MainRecords()));
    // Beside its source the pair for x.mif would be x.mif and x.mid, so writing it would destroy
    // the input. The conversion has to refuse before touching either name, which the next two
    // checks confirm.
    EXPECT_THROW(ConvertSxfToMif(dir.File("x.mif"), "", owner), Error);
    EXPECT_EQ(ReadBytes(dir.File("x.mif")), FixtureFile({}, MainRecords()));
    EXPECT_FALSE(fs::exists(dir.File("x.mid")));
}

TEST(SxfToMif, CancelledConversionLeavesNothing) {
    // Enough records that the conversion is still at work when the owner says stop at its fifth
    // question.
    std::vector<FixtureRecord> r(300);
    for (auto& rec : r) {
        rec.Local = 2;
        rec.Contours = {{{{1, 2}}}};
    }
    TempDir dir;
    TRecordingOwner owner;
    owner.StopAt = 5;
    WriteBytes(dir.File("in.sxf"), FixtureFile({}, r));
    EXPECT_THROW(ConvertSxfToMif(dir.File("in.sxf"), "", owner), TCancelled);
    // The empty folder argument aims the pair at the input's own folder, so a single entry there,
    // in.sxf, means that no half-written MIF or MID is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// ---- GDAL reads what we write ----

std::string Ogrinfo(const std::string& args, std::string* err = nullptr) {
    std::string out;
    RunCommand("ogrinfo " + args, &out, err);
    return out;
}

std::string Quote(const std::string& path) { return "'" + path + "'"; }

TEST(SxfToMifGdal, ReadsEveryObjectOfASmallFile) {
    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    auto records = MainRecords();
    FixtureRecord multi;
    multi.Local = 0;
    // The middle contour has only one point and cannot form a line. The two contours around it
    // must still come through as a MULTILINESTRING.
    multi.Contours = {{{{4853000, 7513000}, {4853010, 7513010}}}, {{{4853100, 7513100}}}, {{{4853200, 7513200}, {4853210, 7513210}}}};
    StringSemantic(multi.Semantics, 9, "back\\slash \"q\"");
    records.push_back(multi);
    FixtureRecord label;
    label.Local = 3;
    label.Texts = true;
    // The first baseline runs diagonally, which makes this a turned label that the position check
    // below passes over. The text itself tries quotes, a line break and a backslash in one string.
    label.Contours = {{{{4854000, 7514000}, {4853900, 7513900}}, "a \"b\"\n\\c"}, {{{4854000, 7514100}, {4854000, 7514200}}, "d"}};
    records.push_back(label);
    FixtureRecord empty;
    empty.Local = 0;
    // A line of one point has nothing to draw, but it must still produce an object and a MID row.
    // Without them the IDs and fields of the records after it would no longer match their
    // geometry.
    empty.Contours = {{{{4855000, 7515000}}}};
    records.push_back(empty);
    FixtureRecord vector;
    vector.Local = 4;
    vector.Contours = {{{{4856000, 7516000}, {4856001, 7516001}}}};
    records.push_back(vector);
    FixtureRecord point;
    point.Local = 2;
    point.Contours = {{{{4857000, 7517000}}}};
    // An exponent of 0 leaves the integer as it is, so the Float column must read back as 12.
    IntSemantic(point.Semantics, 5, 4, 0, 12);
    records.push_back(point);

    TempDir dir;
    TRecordingOwner owner;
    Converted c = Convert(dir, FixtureFile({}, records), owner);
    std::string err;
    const auto features = ParseOgrinfo(Ogrinfo("-ro -al -q " + Quote(c.Stats.MifPath), &err));
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    ASSERT_EQ(static_cast<std::int64_t>(features.size()), c.Stats.Objects);
    ASSERT_EQ(features.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& f = features[i];
        // The index counts from 0 and record numbers from 1, and the ID adds one more: index 0 is
        // record 1 with ID 2.
        EXPECT_EQ(f.Fields.at("ID"), std::to_string(i + 2));
        if (i == 6) { // one point: nothing to draw
            EXPECT_EQ(f.Geometry, "") << i;
            continue;
        }
        ASSERT_TRUE(f.HasPoint) << i;
        // GDAL places a turned text by its box as if the box were not
        // turned; where turned labels start is checked in the label tests.
        if (f.Style.rfind("LABEL(", 0) == 0 && f.Style.find(",a:0.000000,") == std::string::npos) continue;
        // The fixture pairs hold the northing first, so the second member is compared with X and
        // the first with Y. The tolerance of 0.01 is the last decimal place the MIF coordinates
        // carry.
        EXPECT_NEAR(f.X, records[i].Contours[0].Points[0].second, 0.01) << i;
        EXPECT_NEAR(f.Y, records[i].Contours[0].Points[0].first, 0.01) << i;
    }
    EXPECT_EQ(features[0].Fields.at("SEM9"), "River \"Big\"");
    EXPECT_EQ(features[0].Fields.at("SEM4"), "-0.4");
    EXPECT_EQ(features[1].Fields.at("SEM5"), "127.3");
    EXPECT_EQ(features[4].Fields.at("SEM9"), "back\\slash \"q\"");
    EXPECT_EQ(features[4].Geometry, "MULTILINESTRING");
    EXPECT_EQ(features[8].Fields.at("SEM5"), "12");
}

// A text with line breaks goes into its quoted MID cell with them, and
// GDAL reads the cell with its line breaks (a CR LF as LF), the rows after
// it in place.
TEST(SxfToMifGdal, ReadsLineBreaksInsideCells) {
    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    std::vector<FixtureRecord> records(3);
    const std::string texts[] = {"first\nsecond", "a\r\nb", "after"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].Local = 2;
        records[i].Contours = {{{{4850000.0 + static_cast<double>(i), 7510000.0}}}};
        StringSemantic(records[i].Semantics, 9, texts[i]);
    }
    TempDir dir;
    TRecordingOwner owner;
    Converted c = Convert(dir, FixtureFile({}, records), owner);
    // Breaks inside quotes are kept byte for byte, a lone LF as well as a CR LF, while the rows
    // themselves end in CR LF. A reader that split rows without regard to the quotes would see
    // more than three.
    EXPECT_EQ(c.Mid, "2,\"first\nsecond\"\r\n3,\"a\r\nb\"\r\n4,\"after\"\r\n");
    std::string err;
    const std::string out = Ogrinfo("-ro -al -q " + Quote(c.Stats.MifPath), &err);
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    EXPECT_NE(out.find("  ID (Integer) = 2\n  SEM9 (String) = first\nsecond\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  ID (Integer) = 3\n  SEM9 (String) = a\nb\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  ID (Integer) = 4\n  SEM9 (String) = after\n"), std::string::npos) << out;
}

TEST(SxfToMifGdal, RealSheetLandsWhereGdalPutsIt) {
    const std::string sheet = SharedSheet();
    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    TempDir dir;
    TRecordingOwner owner;
    const auto stats = ConvertSxfToMif(sheet, dir.Path().string(), owner);
    EXPECT_EQ(stats.Objects, 4067);
    EXPECT_EQ(stats.Damaged, 0);
    const std::string mif = ReadText(stats.MifPath);
    EXPECT_NE(mif.find("\r\nCoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0  Bounds ("),
              std::string::npos);

    std::string err;
    const auto ours = ParseOgrinfo(Ogrinfo("-ro -al -q " + Quote(stats.MifPath), &err));
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err.substr(0, 500);
    ASSERT_EQ(ours.size(), 4067u);
    // The map points into ours, so that vector must stay alive and unchanged while the map is in
    // use.
    std::map<std::int64_t, const OgrFeature*> byRecord; // record number -> our feature
    for (const auto& f : ours) {
        auto id = ParseInt(f.Fields.at("ID"));
        ASSERT_TRUE(id);
        // Takes back the one that the ID adds to the record number, so the keys count records from
        // 1.
        byRecord[*id - 1] = &f;
    }

    // GDAL's own reading of the sheet numbers its features by record, from 0.
    const auto theirs = ParseOgrinfo(Ogrinfo("-ro -al " + Quote(sheet)));
    std::size_t compared = 0;
    for (const auto& g : theirs) {
        if (!g.HasPoint) continue;
        // GDAL's feature 0 is record 1, which carries ID 2 in our pair; both sides meet at key 1.
        auto it = byRecord.find(g.Fid + 1);
        ASSERT_NE(it, byRecord.end()) << g.Fid;
        ASSERT_TRUE(it->second->HasPoint) << g.Fid;
        const std::string& style = it->second->Style;
        if (style.rfind("LABEL(", 0) == 0 && style.find(",a:0.000000,") == std::string::npos) continue; // as above
        EXPECT_NEAR(it->second->X, g.X, 0.01) << "record " << g.Fid + 1;
        EXPECT_NEAR(it->second->Y, g.Y, 0.01) << "record " << g.Fid + 1;
        ++compared;
    }
    // Features without a point and turned labels are skipped above, so this count keeps the test
    // from passing on an almost empty comparison: of 4067 objects at most 167 may go unchecked.
    EXPECT_GE(compared, 3900u); // all but the turned labels
}

} // namespace
} // namespace sxfmif
