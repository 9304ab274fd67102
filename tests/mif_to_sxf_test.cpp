// MIF/MID to SXF end to end: settings, the per-object handler, units,
// left-out objects, errors and cancelling.
#include "MifFixtures.h"

#include "convert/Convert.h"
#include "sxf/uSxfParser.h"
#include "util/Error.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <numbers>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

// Holds copies of the header and the records, so a test can check them after the reader and the
// temporary directory of the conversion are gone.
struct SxfContent {
    TSxfHeader header{};
    std::vector<TSxfObj> objects;
};

// Walks the whole file record by record. A file that doesn't open marks the test as failed and
// gives empty content instead of stopping, because the fatal ASSERT macros can't be used in a
// function that returns a value. Callers therefore assert the object count before they index.
SxfContent ReadSxf(const std::string& path) {
    SxfContent c;
    TSxfReader r;
    if (!r.OpenSxf(path)) {
        ADD_FAILURE() << r.FailReason;
        return c;
    }
    c.header = r.Header;
    for (bool ok = r.FirstObject(); ok; ok = r.NextObject()) {
        EXPECT_FALSE(r.RecordDamaged);
        c.objects.push_back(r.Current);
    }
    // Compares the reader's own count with the records reached, so a walk that ends early fails
    // here even if every record it saw was good.
    EXPECT_EQ(r.RecordCount(), static_cast<std::int32_t>(c.objects.size()));
    return c;
}

// Flattens the semantics to "code=value" strings in record order, so one vector comparison catches
// a wrong code, a wrong value, a changed order and a missing or extra entry.
std::vector<std::string> Texts(const TSxfObj& o) {
    std::vector<std::string> t;
    for (const auto& s : o.Semantics) t.push_back(std::to_string(s.Code) + "=" + SemanticValueText(s));
    return t;
}

// Gives the point count of each metric part in order: a two-part line of 2 and 3 points gives {2,
// 3}.
std::vector<std::size_t> Counts(const TSxfObj& o) {
    std::vector<std::size_t> n;
    for (const auto& m : o.Metric) n.push_back(m.Points.size());
    return n;
}

class TestOwner : public TConvertOwner {
public:
    std::vector<int> progress;
    TObjectCodeTexts codes;
    // ProcessPendingEvents counts before it compares, so 2 lets the first call pass and cancels on
    // the second. The count starts at 1, so -1 is not reached and the conversion runs to its end.
    int stopAfter = -1;
    // Counts calls of ProcessPendingEvents, and isn't reset when the same owner serves another
    // conversion.
    int objects = 0;
    void SetProgress(int p) override { progress.push_back(p); }
    TObjectCodeTexts CodeTexts() override { return codes; }
    bool ProcessPendingEvents() override {
        return ++objects != stopAfter;
    }
};

struct Converted {
    TMifToSxfStats stats;
    SxfContent sxf;
};

// Takes the settings by value because it overwrites both paths; the caller's copy stays as it was.
// The output is read back before the temporary directory goes out of scope. Without an owner, a
// local one with default code texts is used.
Converted Convert(const std::string& mif, const std::string& mid, TMifToSxfSettings settings = {},
                  TestOwner* owner = nullptr) {
    TempDir dir;
    settings.MifPath = WritePair(dir, mif, mid, "roads");
    settings.SxfPath = dir.File("out.sxf");
    TestOwner local;
    TestOwner& o = owner ? *owner : local;
    Converted c;
    c.stats = ConvertMifToSxf(settings, o);
    c.sxf = ReadSxf(settings.SxfPath);
    return c;
}

const std::string kBody = "Point 37.5 55.75\n"
                          "    Symbol (35,0,12)\n"
                          "NONE\n"
                          "Line 1 2 3 4\n"
                          "Pline Multiple 2\n  2\n0 0\n1 1\n  3\n5 5\n6 6\n7 5\n"
                          "Region 2\n  4\n0 0\n0 9\n9 9\n9 0\n  5\n1 1\n1 2\n2 2\n2 1\n1 1\n"
                          "Text \"Label \\\"one\\\"\"\n  10 20 30 40\n"
                          "Multipoint 2\n1 2\n3 4\n";
// One row for each of the seven objects in kBody, NONE included. Row 3 has an empty quoted cell,
// and row 5 has doubled quotes inside a quoted cell, which must come out as "q" with single quotes
// around it.
const std::string kRows = "1,\"Main_st x\"\n2,\"none\"\n3,\"\"\n4,\"\xCC\xE8\xF0\"\n5,\"\"\"q\"\"\"\n6,t\n7,m\n";

} // namespace

TEST(MifToSxf, ParseSettingInt) {
    // Leading spaces are accepted, trailing ones are not. Hexadecimal may fill all 32 bits and
    // wrap, so $FFFFFFFF gives -1, while a decimal above 2147483647 is refused.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"5", 5},          {" 5", 5},         {"5 ", std::nullopt}, {"+7", 7},
        {"$10", 16},       {"0x1f", 31},      {"X10", 16},          {"$FFFFFFFF", -1},
        {"-$10", -16},     {"$123456789", std::nullopt},            {"3000000000", std::nullopt},
        {"-2147483648", INT_MIN},             {"2147483648", std::nullopt},
        {"", std::nullopt}, {"1 2", std::nullopt},                  {"abc", std::nullopt},
        {"-", std::nullopt}, {"$", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(ParseSettingInt(text), want) << '"' << text << '"';
}

TEST(MifToSxf, EveryClauseBecomesOneRecord) {
    TMifToSxfSettings s;
    s.KeepFieldNames = true;
    auto c = Convert(MifHeader({"Id Integer", "Name Char(20)"}) + kBody, kRows, s);
    const auto& objs = c.sxf.objects;
    ASSERT_EQ(objs.size(), 7u); // the field-names object and six objects; None gives none

    // The field-names object first.
    EXPECT_EQ(objs[0].Code, 0);
    // The field names sit under the same codes as the column values below: 1001 for the first
    // column, 1002 for the second.
    EXPECT_EQ(Texts(objs[0]), (std::vector<std::string>{"1001=Id", "1002=Name"}));

    struct Want {
        int local;
        std::int32_t code;
        std::vector<std::size_t> counts;
        std::vector<std::string> semantics;
    };
    // One entry per written object, in file order. An empty cell gives no semantic, so the Line
    // with row 3 has only 1001. The region's first ring is given with 4 points and gets a fifth to
    // close it; the second already ends on its first point and stays at 5. Each point of the
    // Multipoint becomes a part of its own.
    const Want want[] = {
        {2, 1000000003, {1}, {"1001=1", "1002=Main_st x"}},
        {0, 1000000001, {2}, {"1001=3"}},                         // Line; None took row 2
        {0, 1000000001, {2, 3}, {"1001=4", "1002=\xCC\xE8\xF0"}}, // Pline Multiple
        {1, 1000000002, {5, 5}, {"1001=5", "1002=\"q\""}},        // Region: rings closed, file order
        {3, 1000000004, {2}, {"1001=6", "1002=t"}},               // Text
        {2, 1000000003, {1, 1}, {"1001=7", "1002=m"}},            // Multipoint
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const TSxfObj& o = objs[i + 1];
        SCOPED_TRACE("object " + std::to_string(i + 1));
        EXPECT_EQ(ToByte(LocalOf(o)), want[i].local);
        EXPECT_EQ(o.Code, want[i].code);
        EXPECT_EQ(Counts(o), want[i].counts);
        EXPECT_EQ(Texts(o), want[i].semantics);
        EXPECT_EQ(o.Metric[0].Points[0].H, 0.0);
    }
    // Metres are taken as they are: X is the northing, the second number.
    EXPECT_EQ(objs[1].Metric[0].Points[0].X, 55.75);
    EXPECT_EQ(objs[1].Metric[0].Points[0].Y, 37.5);
    // The region's first polygon is its main contour.
    EXPECT_EQ(objs[4].Metric[0].Points[2].Y, 9);
    EXPECT_EQ(objs[4].Metric[1].Points[0].Y, 1);
    EXPECT_EQ(objs[5].Metric[0].Text, "Label \"one\"");

    // The field-names object isn't counted here: the file holds 7 records, the statistics say 6.
    EXPECT_EQ(c.stats.Objects, 6);
    EXPECT_EQ(c.stats.LeftOut, 1); // the None object
    EXPECT_EQ(c.stats.LeftOutWhy, (std::map<std::string, std::int64_t>{{"no geometry", 1}}));
    const std::map<std::string, std::int64_t> perClause = {{"LINE", 1}, {"MULTIPOINT", 1}, {"PLINE", 1},
                                                           {"POINT", 1}, {"REGION", 1},     {"TEXT", 1}};
    // Keys are in upper case although kBody writes "Point" and "Line". The None object has no
    // entry, and a multi-part Pline counts once.
    EXPECT_EQ(c.stats.PerClause, perClause);
}

TEST(MifToSxf, SettingsReachTheHeaderAndTheCodes) {
    struct Case {
        std::string scale, firstCode;
        // A wantColumnCode of 0 marks a case where the column must give no semantic at all.
        std::int32_t wantScale, wantColumnCode;
    };
    // The first column gets the first code plus one. Unlike ParseSettingInt, this setting
    // tolerates a trailing space: " 2000 " gives 2001. Text that isn't a number falls back to
    // 1000. Other values are cut to 16 bits: 70000 becomes 4464, so the column gets 4465, and -1
    // becomes 65535. A scale works with or without "1:", and an empty, non-numeric or negative one
    // gives 100000.
    const Case cases[] = {
        {"1:25000", "1000", 25000, 1001}, {"1:", " 2000 ", 100000, 2001}, {"1:abc", "abc", 100000, 1001},
        {"25000", "70000", 25000, 4465},  {"1:-5", "-1", 100000, 0},
    };
    for (const auto& c : cases) {
        TMifToSxfSettings s;
        s.ScaleText = c.scale;
        s.FirstSemCodeText = c.firstCode;
        TestOwner owner;
        auto r = Convert(MifHeader({"a Char(5)"}) + "Point 1 2\n", "v\n", s, &owner);
        SCOPED_TRACE(c.scale + " / " + c.firstCode);
        EXPECT_EQ(HeaderGet<std::int32_t>(r.sxf.header, sxfoff::Scale), c.wantScale);
        EXPECT_EQ(HeaderText(r.sxf.header, sxfoff::SheetName, 32), "roads.mif/mid");
        ASSERT_EQ(r.sxf.objects.size(), 1u);
        if (c.wantColumnCode == 0) {
            // 65535 + 1 does not fit a semantic code: left out, with a warning.
            EXPECT_TRUE(r.sxf.objects[0].Semantics.empty());
            ASSERT_EQ(r.stats.Warnings.size(), 1u);
            EXPECT_NE(r.stats.Warnings[0].find("65536"), std::string::npos);
        } else {
            EXPECT_EQ(Texts(r.sxf.objects[0]), std::vector<std::string>{std::to_string(c.wantColumnCode) + "=v"});
        }
    }
}

TEST(MifToSxf, DegreesBecomeRadiansOnlyForRadianDataTypes) {
    for (int item = 0; item < kDataTypeCount; ++item) {
        TMifToSxfSettings s;
        s.DataTypeIndex = item;
        auto c = Convert(MifHeader({}) + "Point 37.5 55.75\n", "", s);
        // Items 2 to 5 are the radian types. For them 37.5 degrees must be stored as about 0.6545;
        // the other items keep 37.5 unchanged.
        const bool radians = item >= 2 && item <= 5;
        const double k = radians ? std::numbers::pi / 180 : 1.0;
        ASSERT_EQ(c.sxf.objects.size(), 1u);
        EXPECT_DOUBLE_EQ(c.sxf.objects[0].Metric[0].Points[0].Y, 37.5 * k) << item;
        EXPECT_DOUBLE_EQ(c.sxf.objects[0].Metric[0].Points[0].X, 55.75 * k) << item;
        // The unit in the header must change together with the coordinates, or a reader would take
        // radians for metres.
        EXPECT_EQ(PlaneUnitOf(c.sxf.header[sxfoff::PlaneUnit]), radians ? TPlaneUnit::Radians : TPlaneUnit::Metres) << item;
    }
}

// A row whose cells hold no value still gives its object, without semantics.
TEST(MifToSxf, ObjectWithEmptyCellsIsWritten) {
    // Covers both forms of an empty cell: nothing between the separators in the first row, empty
    // quotes in the second.
    auto c = Convert(MifHeader({"a Char(5)", "b Char(5)"}) + "Point 1 2\nPoint 3 4\n", ",\n\"\",\"\"\n");
    ASSERT_EQ(c.sxf.objects.size(), 2u);
    for (const auto& o : c.sxf.objects) {
        EXPECT_TRUE(o.Semantics.empty());
        // The record flag must agree with the missing semantics, not just the list read back.
        EXPECT_FALSE(HasFlag(o.Flags1, TRecordFlag1::Semantics));
    }
}

TEST(MifToSxf, CodeTextsAreReadForEachObject) {
    TestOwner owner;
    owner.codes.Point = "5 "; // does not parse: the default
    // The answer changes once ProcessPendingEvents has been called, so the first object sees
    // "$10", which is 16, and the second " 77". Texts read only once per conversion would give
    // both objects 16.
    struct Switching : TestOwner {
        TObjectCodeTexts CodeTexts() override {
            TObjectCodeTexts t;
            t.Point = objects == 0 ? "$10" : " 77";
            return t;
        }
    } switching;
    auto a = Convert(MifHeader({}) + "Point 1 2\n", "", {}, &owner);
    ASSERT_EQ(a.sxf.objects.size(), 1u);
    // Text that doesn't parse gives 10000000, which is not the 1000000003 that points get from
    // untouched code texts.
    EXPECT_EQ(a.sxf.objects[0].Code, 10000000);
    auto b = Convert(MifHeader({}) + "Point 1 2\nPoint 3 4\n", "", {}, &switching);
    ASSERT_EQ(b.sxf.objects.size(), 2u);
    EXPECT_EQ(b.sxf.objects[0].Code, 16);
    EXPECT_EQ(b.sxf.objects[1].Code, 77);
}

TEST(MifToSxf, ObjectsThatCannotBeStoredAreLeftOutWithAWarning) {
    // The second part has 65536 points, one more than a 16-bit count can hold. The first part
    // would fit, but the whole object is left out.
    std::string big = "Pline Multiple 2\n  2\n0 0\n1 1\n  65536\n";
    for (int i = 0; i < 65536; ++i) big += "1 1\n";
    TestOwner owner;
    auto c = Convert(MifHeader({}) + "Point 1 2\n" + big + "Pline 0\nPoint 5 6\n", "", {}, &owner);
    ASSERT_EQ(c.sxf.objects.size(), 2u);
    EXPECT_EQ(c.stats.Objects, 2);
    EXPECT_EQ(c.stats.LeftOut, 2);
    ASSERT_EQ(c.stats.Warnings.size(), 2u);
    EXPECT_NE(c.stats.Warnings[0].find("MIF object 2 (PLINE at line 9)"), std::string::npos) << c.stats.Warnings[0];
    EXPECT_NE(c.stats.Warnings[0].find("65536 points"), std::string::npos) << c.stats.Warnings[0];
    EXPECT_NE(c.stats.Warnings[1].find("MIF object 3"), std::string::npos) << c.stats.Warnings[1];
    // Progress still has to end at 100 when some of the objects were left out.
    EXPECT_EQ(owner.progress.back(), 100);
}

// Real pairs a Windows program wrote with an object of "1.#QNAN"
// coordinates convert: the object is left out and counted, named with its
// line; the objects around such an object keep their own rows.
TEST(MifToSxf, ObjectsWithCoordinatesThatAreNotNumbersAreLeftOut) {
    const std::map<std::string, std::int64_t> leftOut = {{"coordinates not numbers", 1}};
    for (const char* name : {"nan_points.mif", "nan_line.mif"}) {
        TempDir dir;
        TMifToSxfSettings settings;
        settings.MifPath = TestData(name);
        settings.SxfPath = dir.File("out.sxf");
        TestOwner owner;
        const TMifToSxfStats stats = ConvertMifToSxf(settings, owner);
        EXPECT_EQ(stats.Objects, 0) << name;
        EXPECT_EQ(stats.LeftOut, 1) << name;
        EXPECT_EQ(stats.LeftOutWhy, leftOut) << name;
        EXPECT_EQ(stats.CodeChanged, 0) << name;
        ASSERT_FALSE(stats.Warnings.empty()) << name;
        EXPECT_EQ(stats.Warnings.back(), "MIF object 1 (LINE at line 9) is left out: its coordinates are not numbers");
        // Leaving out the only object isn't a failure: the target is still written and can be
        // read, with no objects in it.
        EXPECT_TRUE(ReadSxf(settings.SxfPath).objects.empty()) << name;
    }

    // Rows b and d belong to the two left-out objects and must be used up with them, so the points
    // keep a, c and e. In the region one bad vertex out of three is enough to leave out the whole
    // object.
    auto c = Convert(MifHeader({"n Char(5)"}) + "Point 1 2\nLINE 1.#QNAN 1.#QNAN 1.#QNAN\n    Pen (1,2,0)\nPoint 3 4\n" +
                         "Region 1\n 3\n0 0\n-1.#IND 1\n1 1\nPoint 5 6\n",
                     "a\nb\nc\nd\ne\n");
    ASSERT_EQ(c.sxf.objects.size(), 3u);
    EXPECT_EQ(Texts(c.sxf.objects[0]), std::vector<std::string>{"1001=a"});
    EXPECT_EQ(Texts(c.sxf.objects[1]), std::vector<std::string>{"1001=c"});
    EXPECT_EQ(Texts(c.sxf.objects[2]), std::vector<std::string>{"1001=e"});
    EXPECT_EQ(c.sxf.objects[2].Metric.at(0).Points.at(0).Y, 5);
    EXPECT_EQ(c.stats.LeftOut, 2);
    EXPECT_EQ(c.stats.LeftOutWhy, (std::map<std::string, std::int64_t>{{"coordinates not numbers", 2}}));
    ASSERT_EQ(c.stats.Warnings.size(), 2u);
    EXPECT_NE(c.stats.Warnings[1].find("MIF object 4 (REGION at line 13)"), std::string::npos) << c.stats.Warnings[1];
}

TEST(MifToSxf, FailuresLeaveTheTargetAsItWas) {
    struct Case {
        const char* name;
        std::string mif;
        int stopAfter;
    };
    const Case cases[] = {
        {"broken coordinate after two objects", MifHeader({}) + "Point 1 2\nPoint 3 4\nPoint 5 y\n", -1},
        {"cancelled by the owner", MifHeader({}) + "Point 1 2\nPoint 3 4\nPoint 5 6\n", 2},
    };
    for (const auto& c : cases) {
        TempDir dir;
        TMifToSxfSettings s;
        s.MifPath = WritePair(dir, c.mif, "");
        s.SxfPath = dir.File("out.sxf");
        // The target exists beforehand, so the check below can tell an untouched file from one
        // that was replaced or cut short.
        WriteText(s.SxfPath, "old");
        TestOwner owner;
        owner.stopAfter = c.stopAfter;
        EXPECT_THROW(ConvertMifToSxf(s, owner), Error) << c.name;
        EXPECT_EQ(ReadText(s.SxfPath), "old") << c.name;
        // The three entries are the MIF, the MID and the old target. A partly written file left in
        // the directory would make a fourth.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3) << c.name;
    }
    TempDir dir;
    TMifToSxfSettings s;
    s.MifPath = dir.File("missing.mif");
    s.SxfPath = dir.File("out.sxf");
    TestOwner owner;
    EXPECT_THROW(ConvertMifToSxf(s, owner), FileError);
    EXPECT_FALSE(std::filesystem::exists(s.SxfPath));
    s.MifPath = WritePair(dir, MifHeader({}), "");
    // A target that is also the source must be refused.
    s.SxfPath = s.MifPath;
    EXPECT_THROW(ConvertMifToSxf(s, owner), FileError);
}

TEST(MifToSxf, NoObjectsGiveTheHeaderAlone) {
    TempDir dir;
    TMifToSxfSettings s;
    s.MifPath = WritePair(dir, MifHeader({"a Char(5)"}), "");
    s.SxfPath = dir.File("out.sxf");
    // Even with this set and a column present, no field-names object is written when the MIF has
    // no objects.
    s.KeepFieldNames = true;
    TestOwner owner;
    ConvertMifToSxf(s, owner);
    const auto b = ReadBytes(s.SxfPath);
    ASSERT_EQ(b.size(), 452u);
    EXPECT_TRUE(owner.progress.empty());
}

// A conversion started from inside another one (as a window processing its
// events could) leaves the outer one writing through its own writer.
TEST(MifToSxf, NestedConversionKeepsTheOuterWriter) {
    TempDir dir;
    struct Nesting : TestOwner {
        TMifToSxfSettings inner;
        bool done = false;
        bool ProcessPendingEvents() override {
            if (!done) {
                // Set before the nested call, because the inner conversion uses this same owner
                // and calls this method again; set afterwards, each call would start another
                // conversion without end.
                done = true;
                ConvertMifToSxf(inner, *this);
            }
            return TestOwner::ProcessPendingEvents();
        }
    } owner;
    owner.inner.MifPath = WritePair(dir, MifHeader({}) + "Point 9 9\n", "", "inner");
    owner.inner.SxfPath = dir.File("inner.sxf");
    TMifToSxfSettings outer;
    outer.MifPath = WritePair(dir, MifHeader({}) + "Point 1 2\nPoint 3 4\nPoint 5 6\n", "", "outer");
    outer.SxfPath = dir.File("outer.sxf");
    ConvertMifToSxf(outer, owner);
    // The counts differ on purpose: a record sent through the wrong writer would change 3 and 1.
    EXPECT_EQ(ReadSxf(outer.SxfPath).objects.size(), 3u);
    EXPECT_EQ(ReadSxf(owner.inner.SxfPath).objects.size(), 1u);
}
