// The writing side of TMidParser: header, geometry clauses, MID rows and the
// way the pair reaches the disk.
#include "TestSupport.h"

#include "MifFixtures.h"

#include "crs/CoordSys.h"
#include "mif/uMidParser.h"
#include "util/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace sxfmif {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Builds small SXF objects in memory, has TMifWriter turn them into a MIF/MID pair in a temporary
// folder, and compares the text of both files with literals. The builders below make the input,
// Write runs header, objects and SaveFiles in that order, and Geometry keeps just what follows the
// header. Points go in northing first and are expected easting first. The later tests drive the
// writer directly, since they look at the folder before saving, after a dropped writer and after a
// failed rename. The bounds here are inverted, minimum above maximum, and stand for a sheet
// without an extent.
constexpr TBounds kEmptyBounds{1.7e308, 1.7e308, -1.7e308, -1.7e308};

// The constructors let the test tables use bare braces. In Obj(0, {{{{100, 200}, {101, 201.5}}}})
// the braces open, from the outside in, the contour list, one contour, its points and one point; a
// string after the points becomes the contour's text.
struct Contour {
    Contour() = default;
    Contour(std::vector<std::pair<double, double>> points, std::string text = {})
        : Points(std::move(points)), Text(std::move(text)) {}
    std::vector<std::pair<double, double>> Points; // X (northing), Y (easting)
    std::string Text;
};

// Makes one metric record per contour, in the order given, so the first contour is the one that
// places a label. In the cases below, local 0 is a line, 1 an area, 2 a point, 3 a label, 4 a
// vector, and 5 and 7 templates.
TSxfObj Obj(int local, const std::vector<Contour>& contours) {
    TSxfObj o;
    o.Local = static_cast<std::uint8_t>(local);
    for (const auto& c : contours) {
        TSxfMetric m;
        for (const auto& [x, y] : c.Points) m.Points.push_back({x, y, 0});
        m.Text = c.Text;
        o.Metric.push_back(std::move(m));
    }
    return o;
}

// Stores an integer semantic as its low bytes, least significant first; kind is both the type and
// the byte count. With kind 2, -4 becomes FC FF. Keep kind at 8 or less, as the shift is undefined
// from 64 bits on.
TSxfSemantic NumberSem(std::uint16_t code, std::uint8_t kind, int scale, std::int64_t value) {
    TSxfSemantic s;
    s.Code = code;
    s.Kind = kind;
    // A negative scale is kept as its two's complement byte: -1 is stored as 0xFF.
    s.Size = static_cast<std::uint8_t>(scale & 0xFF);
    auto v = static_cast<std::uint64_t>(value);
    for (unsigned i = 0; i < kind; ++i) s.Value[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    return s;
}

// Copies the bytes of the double unchanged, so NaN and very large values reach the writer as they
// are.
TSxfSemantic DoubleSem(std::uint16_t code, double value) {
    TSxfSemantic s;
    s.Code = code;
    s.Kind = 8;
    std::memcpy(s.Value.data(), &value, 8);
    return s;
}

// Goes through a throwaway object so that AddSxfTextSemantic decides how the text is stored, and
// the tests need not repeat that layout.
TSxfSemantic TextSem(std::uint16_t code, const std::string& text) {
    TSxfObj o;
    AddSxfTextSemantic(o, code, text);
    return o.Semantics.front();
}

// The text after the header's "Data" line.
std::string Body(const std::string& mif) {
    // A missing "Data" line yields a readable marker, which then shows up in the failed
    // comparison; 6 is the length of "Data" with its line end.
    auto at = mif.find("Data\r\n");
    return at == std::string::npos ? std::string("(no Data line)") : mif.substr(at + 6);
}

struct Pair {
    std::string Mif, Mid;
};

// Writes one header and the objects, saves, and returns both texts.
Pair Write(const std::vector<TSxfObj>& objects, const TSxfSemanticArray& catalogue = {}, std::uint8_t planeUnit = 0,
           TBounds bounds = kEmptyBounds, const crs::TCrs& system = {}) {
    // Declared before the writer, so it is destroyed after it; both texts are read into the result
    // before either goes.
    TempDir dir;
    TMifWriter w;
    // Has to precede the header, whose CoordSys line is made from this system.
    w.Crs = system;
    w.WriteMifHeader(dir.File("t.mif"), planeUnit, bounds, catalogue);
    // Ids count up from 2, which is why the expected MID rows start with 2 and 3.
    std::int32_t id = 2;
    for (const auto& o : objects) w.WriteMifObject(id++, o, catalogue);
    w.SaveFiles();
    return {test::ReadText(dir.File("t.mif")), test::ReadText(dir.File("t.mid"))};
}

// Passes no catalogue, so the outcome depends on the shape, the contour texts and the plane unit.
std::string Geometry(const TSxfObj& o, std::uint8_t planeUnit = 0) { return Body(Write({o}, {}, planeUnit).Mif); }

TEST(MifWriter, GeometryClauses) {
    struct Case {
        const char* what;
        TSxfObj obj;
        std::string mif;
    };
    const std::string pen = "Pen (1,2,0)\r\n";
    const std::string sym = "Symbol (41,0,12)\r\n";
    // Closes a label's clause unless the text is turned; an Angle line then follows it.
    const std::string font = "   Font (\"Arial\",0,0,0)\r\n";
    // How the label boxes come about: a character's share of the baseline divided by 0.6 is the
    // height. "xyz" over 300 m has 100 m a character, so 166.667 high, and the box ends at 10 +
    // 166.667. A baseline of 1 m falls to the minimum height of 100, with 60 a character: the
    // escaped label counts 19 characters, backslashes added for escaping left out, hence 1140
    // long, from 10 to 1150. Turned by 90 degrees, its height runs west from 20 to -80.
    const Case cases[] = {
        {"a line is easting first", Obj(0, {{{{100, 200}, {101, 201.5}}}}),
         "Pline 2\r\n   200.00 100.00\r\n   201.50 101.00\r\n" + pen},
        {"contours of a line are sections; a one-point contour is left out",
         Obj(0, {{{{1, 2}, {3, 4}, {5, 6}}}, {{{7, 8}}}, {{{9, 10}, {11, 12}}}}),
         "Pline Multiple 2\r\n 3\r\n   2.00 1.00\r\n   4.00 3.00\r\n   6.00 5.00\r\n 2\r\n   10.00 9.00\r\n"
         "   12.00 11.00\r\n" + pen},
        {"a line of one point", Obj(0, {{{{1, 2}}}}), "None\r\n"},
        {"no contour at all", Obj(0, {}), "None\r\n"},
        {"an area: a ring of two points is left out",
         Obj(1, {{{{0, 0}, {0, 1}, {1, 1}, {0, 0}}}, {{{5, 5}, {6, 6}}}}),
         "Region 1\r\n 4\r\n   0.00 0.00\r\n   1.00 0.00\r\n   1.00 1.00\r\n   0.00 0.00\r\n" + pen + "Brush (34,0)\r\n"},
        {"an area with no ring", Obj(1, {{{{5, 5}, {6, 6}}}}), "None\r\n"},
        {"a point", Obj(2, {{{{6543210.5, 7412345.25}}}}), "Point 7412345.25 6543210.50\r\n" + sym},
        {"a point without points", Obj(2, {{}}), "None\r\n"},
        // Labels: the box of the text turned along its first two points, its
        // height 0.6 of a character's width on the baseline, at least 1 mm on
        // the sheet (100 m at 1:100 000 when the scale is not known).
        {"a label: escapes, line breaks and control characters; angle from its two points",
         Obj(3, {{{{10, 20}, {11, 20}}, "say \"a\\b\"\r\nnext\tline\n"}}),
         "Text \"say \\\"a\\\\b\\\"  nextline\"\r\n   -80.000 10.000 20.000 1150.000\r\n" + font + "   Angle 90\r\n"},
        {"a label of one point: 2 mm high", Obj(3, {{{{10, 20}}, "x"}}),
         "Text \"x\"\r\n   20.000 10.000 140.000 210.000\r\n" + font},
        {"a label running east has no angle line", Obj(3, {{{{10, 20}, {10, 320}}, "xyz"}}),
         "Text \"xyz\"\r\n   20.000 10.000 320.000 176.667\r\n" + font},
        {"the texts of several contours are one line", Obj(3, {{{{10, 20}, {10, 19}}, "39\xB0\n"}, {{{12, 20}, {12, 21}}, "15'\n"}}),
         "Text \"39\xB0 15'\"\r\n   -400.000 -90.000 20.000 10.000\r\n" + font + "   Angle 180\r\n"},
        {"a label without points", Obj(3, {{{}, "x"}}), "None\r\n"},
        {"a vector keeps its two points", Obj(4, {{{{1, 2}, {3, 4}}}}), "Line 2.00 1.00 4.00 3.00\r\n" + pen},
        {"a vector of three points is a polyline", Obj(4, {{{{1, 2}, {3, 4}, {5, 6}}}}),
         "Pline 3\r\n   2.00 1.00\r\n   4.00 3.00\r\n   6.00 5.00\r\n" + pen},
        {"a template is a text: the texts of its contours",
         Obj(5, {{{{10, 20}, {10, 320}}, ""}, {{{10, 20}, {10, 320}}, "6"}, {{{10, 20}, {10, 320}}, "0.5"}}),
         "Text \"6 0.5\"\r\n   20.000 10.000 320.000 110.000\r\n" + font},
        {"a template without any text is a point", Obj(5, {{{{1, 2}, {3, 4}}}, {{{5, 6}}}}), "Point 2.00 1.00\r\n" + sym},
        {"a template of lone points", Obj(7, {{{{1, 2}}}, {{{3, 4}}}}),
         "Multipoint 2\r\n   2.00 1.00\r\n   4.00 3.00\r\n" + sym},
        {"points that are no numbers are left out",
         Obj(0, {{{{1, 2}, {std::nan(""), 3}, {4, HUGE_VAL}, {5, 6}}}}),
         "Pline 2\r\n   2.00 1.00\r\n   6.00 5.00\r\n" + pen},
    };
    for (const auto& c : cases) EXPECT_EQ(Geometry(c.obj), c.mif) << c.what;

    // A template without a text of its own shows its semantic text.
    TSxfObj named = Obj(5, {{{{10, 20}}}});
    // The number comes first to show that it is passed over in favour of the text, whose outer
    // blanks are trimmed.
    named.Semantics = {NumberSem(4, 2, 0, 7), TextSem(9, " Sochi ")};
    // With a single point the height is 200 and a character 120 wide, so five characters reach
    // from 20 to 620.
    EXPECT_EQ(Geometry(named), "Text \"Sochi\"\r\n   20.000 10.000 620.000 210.000\r\n" + font);
}

// Vectors: their direction in an ANGLE column after the semantic columns,
// empty for every other object.
TEST(MifWriter, AngleColumnForVectors) {
    TempDir dir;
    TMifWriter w;
    // Set before the header, because the column list is written there.
    w.AngleColumn = true;
    TSxfSemanticRec angleNamed;
    angleNamed.Code = 5;
    // Differs from the writer's own ANGLE just in case. The semantic column gives way and becomes
    // angle_2, although it stands before ANGLE in the list.
    angleNamed.Name = "angle";
    angleNamed.HasText = true;
    w.WriteMifHeader(dir.File("t.mif"), 0, kEmptyBounds, {angleNamed});
    // Goes 10 north and 10 west; counted anticlockwise from east that is 135 degrees. The line on
    // the same points gets an empty field, so the kind of object decides, not its shape.
    w.WriteMifObject(2, Obj(4, {{{{10, 10}, {20, 0}}}}), {angleNamed});
    w.WriteMifObject(3, Obj(0, {{{{10, 10}, {20, 0}}}}), {angleNamed});
    w.WriteMifObject(4, Obj(5, {{{{10, 10}}}}), {angleNamed});
    w.SaveFiles();
    EXPECT_EQ(w.TemplatesWithoutText, 1);
    const std::string mif = test::ReadText(dir.File("t.mif"));
    EXPECT_NE(mif.find("Columns 3\r\n  ID Integer\r\n  angle_2 Char(10)\r\n  ANGLE Float\r\nData"), std::string::npos) << mif;
    EXPECT_EQ(test::ReadText(dir.File("t.mid")), "2,\"\",135.000000\r\n3,\"\",\r\n4,\"\",\r\n");
}

// Unit 64 holds radians: 0.25 becomes 14.323945 and 0.5 becomes 28.647890. Unit 65 is already in
// degrees. The label follows the same box rule as on a plane: one character over 0.25 degrees
// gives a height of 0.25 / 0.6 = 0.41666667, with no sheet minimum showing here.
TEST(MifWriter, GeodeticCoordinatesAreLongitudeFirstInDegrees) {
    EXPECT_EQ(Geometry(Obj(2, {{{{0.5, 0.25}}}}), 64), "Point 14.323945 28.647890\r\nSymbol (41,0,12)\r\n");
    EXPECT_EQ(Geometry(Obj(3, {{{{55.5, 37.25}, {55.5, 37.5}}, "M"}}), 65),
              "Text \"M\"\r\n   37.25000000 55.50000000 37.50000000 55.91666667\r\n   Font (\"Arial\",0,0,0)\r\n");
}

// The CoordSys line is the crs writer's text for the system set, with the
// extent of the sheet.
TEST(MifWriter, CoordSysLineOfTheSystemSet) {
    struct Case {
        const char* what;
        crs::TCrs system;
        std::uint8_t planeUnit;
        TBounds bounds;
        std::string line;
    };
    // Ordered minimum X, minimum Y, maximum X, maximum Y, with X the northing; the Bounds clause
    // swaps each corner to easting first. In zone 7 the central meridian is 7 * 6 - 3 = 39 and the
    // false easting carries the zone number in front. The geographic case gets the same bounds but
    // its line has no Bounds clause.
    const TBounds zone7{4836871.405, 7500000, 4874029.929, 7540540.79};
    const Case cases[] = {
        {"no system", {}, 0, TBounds{6000000.5, 500000, 6001000, 501000.25},
         "CoordSys NonEarth Units \"m\"  Bounds (500000.00, 6000000.50) (501000.25, 6001000.00)"},
        {"Gauss-Kruger zone 7", crs::GaussKruger(crs::TDatum::Sk42, 7), 0, zone7,
         "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0  Bounds (7500000.00, 4836871.41) "
         "(7540540.79, 4874029.93)"},
        {"WGS 84 in radians", crs::Geographic(crs::TDatum::Wgs84), 64, zone7, "CoordSys Earth Projection 1,104"},
    };
    // With no objects and no catalogue the whole MIF is the header, so this comparison also fixes
    // the version, charset, delimiter and the lone ID column.
    for (const auto& c : cases)
        EXPECT_EQ(Write({}, {}, c.planeUnit, c.bounds, c.system).Mif,
                  "Version 450\r\nCharset \"WindowsCyrillic\"\r\nDelimiter \",\"\r\n" + c.line +
                      "\r\nColumns 1\r\n  ID Integer\r\nData\r\n")
            << c.what;
}

TEST(MifWriter, UnsupportedPlaneUnitFailsWithoutFiles) {
    TempDir dir;
    TMifWriter w;
    EXPECT_THROW(w.WriteMifHeader(dir.File("t.mif"), 1, kEmptyBounds, {}), Error);
    // The refused header leaves the writer without an open pair, so an object must be refused too
    // instead of being lost silently.
    EXPECT_THROW(w.WriteMifObject(2, Obj(2, {{{{1, 2}}}}), {}), Error);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// The three flags tell which forms the values of a code take: text, number, number with a
// fraction. maxLen is the length of the longest value as text, and decides between column types
// together with size.
TSxfSemanticRec Rec(std::int32_t code, std::string name, std::int32_t size, bool text, bool number, bool fraction,
                    std::int32_t maxLen) {
    TSxfSemanticRec r;
    r.Code = code;
    r.Name = std::move(name);
    r.Size = size;
    r.HasText = text;
    r.HasNumber = number;
    r.HasFraction = fraction;
    r.MaxTextLen = maxLen;
    return r;
}

TEST(MifWriter, ColumnsHoldEveryValueUnderValidUniqueNames) {
    // The rows fall into two groups. Codes 4 to 10 and 1005 vary the type: fractions or 11
    // characters need Float, two-byte numbers are smallint until they reach 6 characters, a mix
    // with strings is Char, cut at 254. Codes 11 to 18 vary the name.
    const TSxfSemanticArray catalogue = {
        Rec(1005, "", 10, true, false, false, 7),
        Rec(4, "HEIGHT", 2, false, true, false, 3),
        Rec(5, "", 2, false, true, true, 5),            // scaled: fractions
        Rec(6, "", 4, false, true, false, 9),
        Rec(7, "", 4, false, true, false, 11),          // beyond 32 bits once scaled
        Rec(8, "", 2, false, true, false, 6),           // "-32768" is no smallint text
        Rec(9, "", 10, true, true, false, 300),         // strings and numbers, long
        Rec(10, "", 10, false, false, false, 0),        // named, never valued
        Rec(11, "id", 4, false, true, false, 1),
        Rec(12, "\xC2\xFB\xF1\xEE\xF2\xE0 (m)", 4, false, true, false, 1),
        Rec(13, "\xE2\xFB\xF1\xEE\xF2\xE0_", 4, false, true, false, 1),
        Rec(14, "1st", 4, false, true, false, 1),
        Rec(15, "Name", 126, true, false, false, 1),
        Rec(16, "NAME", 126, true, false, false, 1),
        Rec(17, "A-very-long-column-name-from-a-names-object", 126, true, false, false, 1),
        Rec(18, "A_very_long_column_name_from_a_names_object", 126, true, false, false, 1),
    };
    // An empty name becomes SEM and the code, characters not allowed in a name become underscores,
    // and a leading digit gets one in front. Names stop at 31 characters, suffix included: codes
    // 17 and 18 clean up to the same name, so the second loses two more characters to fit _2. "id"
    // yields to the ID column.
    const std::string expected =
        "Columns 17\r\n  ID Integer\r\n"
        "  SEM1005 Char(7)\r\n"
        "  HEIGHT smallint\r\n"
        "  SEM5 Float\r\n"
        "  SEM6 Integer\r\n"
        "  SEM7 Float\r\n"
        "  SEM8 Integer\r\n"
        "  SEM9 Char(254)\r\n"
        "  SEM10 Char(10)\r\n"
        "  id_2 Integer\r\n"
        "  \xC2\xFB\xF1\xEE\xF2\xE0__m_ Integer\r\n"
        "  \xE2\xFB\xF1\xEE\xF2\xE0_ Integer\r\n"
        "  _1st Integer\r\n"
        "  Name Char(1)\r\n"
        "  NAME_2 Char(1)\r\n"
        "  A_very_long_column_name_from_a_ Char(1)\r\n"
        "  A_very_long_column_name_from__2 Char(1)\r\n"
        "Data\r\n";
    std::string mif = Write({}, catalogue).Mif;
    EXPECT_EQ(mif.substr(mif.find("Columns")), expected);
}

// The two names are one word in lower and upper case in Windows-1251, where these letters differ
// by 0x20 (E2 and C2). Folding ASCII alone would miss the clash. The second name keeps its own
// case and takes the suffix.
TEST(MifWriter, CyrillicNamesCollideRegardlessOfCase) {
    const TSxfSemanticArray catalogue = {Rec(1, "\xE2\xFB\xF1\xEE\xF2\xE0", 4, false, true, false, 1),
                                         Rec(2, "\xC2\xDB\xD1\xCE\xD2\xC0", 4, false, true, false, 1)};
    std::string mif = Write({}, catalogue).Mif;
    EXPECT_NE(mif.find("  \xC2\xDB\xD1\xCE\xD2\xC0_2 Integer\r\n"), std::string::npos) << mif;
}

TEST(MifWriter, MidRowTakesEveryValueAsItsColumnHoldsIt) {
    const TSxfSemanticArray catalogue = {
        Rec(9, "", 10, true, false, false, 20),   // text
        Rec(4, "", 2, false, true, true, 4),      // Float
        Rec(5, "", 4, false, true, true, 5),      // Float
        Rec(7, "", 1, true, true, false, 3),      // strings and numbers
        Rec(20, "", 2, false, true, false, 2),    // Integer, missing below
        Rec(21, "", 10, true, false, false, 3),   // text, missing below
        Rec(22, "", 8, false, true, true, 3),     // Float
    };
    TSxfObj o = Obj(2, {{{{1, 2}}}});
    // Follows catalogue order in the row, not the order here. The scale of -1 turns -4 into -0.4
    // and 1273 into 127.3; a number in a text column is quoted; NaN leaves its field empty. The
    // first value of code 9 wins over the second. Missing numbers are empty, missing texts a pair
    // of quotes.
    o.Semantics = {
        TextSem(9, "  say \"hi\"\tthere\n "),
        NumberSem(4, 2, -1, -4),        // 0xFFFC with scale -1
        NumberSem(5, 4, -1, 1273),
        NumberSem(7, 1, 0, 255),
        DoubleSem(22, std::numeric_limits<double>::quiet_NaN()),
        TextSem(9, "second value of the code"),
    };
    TSxfObj plain = Obj(2, {{{{1, 2}}}});
    // Two bytes of 65535 are read as signed, hence -1, while the single byte 255 above stays
    // positive. A comma inside the quotes needs no escape.
    plain.Semantics = {DoubleSem(22, 1e20), NumberSem(4, 2, 0, 65535), TextSem(7, "a,b")};
    EXPECT_EQ(Write({o, plain}, catalogue).Mid,
              "2,\"say \"\"hi\"\" there\",-0.4,127.3,\"255\",,\"\",\r\n"
              "3,\"\",-1,,\"a,b\",,\"\",1E20\r\n");
    // Without a catalogue there are no columns for the semantics, so the row is the id alone.
    EXPECT_EQ(Write({o}, {}).Mid, "2\r\n");
}

TEST(MifWriter, NothingAppearsBeforeSaveFiles) {
    TempDir dir;
    const std::string mif = dir.File("t.mif"), mid = dir.File("t.mid");
    {
        TMifWriter w;
        w.WriteMifHeader(mif, 0, kEmptyBounds, {});
        w.WriteMifObject(2, Obj(2, {{{{1, 2}}}}), {});
        EXPECT_FALSE(fs::exists(mif));
        EXPECT_FALSE(fs::exists(mid));
        w.SaveFiles();
        w.SaveFiles(); // once saved, saving again does nothing
        EXPECT_EQ(w.MidFileName, mid);
        EXPECT_EQ(w.ObjectsWritten, 1);
    }
    EXPECT_EQ(test::ReadText(mid), "2\r\n");
    // Counts folder entries: exactly the pair, so the temporary files are gone as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);

    // Dropped without saving: the previous pair stays, no temporary file remains.
    {
        TMifWriter w;
        w.WriteMifHeader(mif, 0, kEmptyBounds, {});
        // The id differs from the saved one, so a wrongly replaced MID would show 7.
        w.WriteMifObject(7, Obj(2, {{{{1, 2}}}}), {});
    }
    EXPECT_EQ(test::ReadText(mid), "2\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);

}

// The entries of TMidParser write a pair through its writer and read it back
// through its reader.
TEST(MifWriter, PairWrittenAndReadThroughTheEntries) {
    TempDir dir;
    const std::string mif = dir.File("f.mif");
    TSxfSemanticRec name;
    name.Code = 5;
    name.Name = "NAME";
    name.HasText = true;
    name.MaxTextLen = 4;
    TSxfObj point = Obj(2, {{{{1, 2}}}});
    AddSxfTextSemantic(point, 5, "Oak");
    {
        // The scope ends the writing side before the same path is opened for reading.
        TMidParser front;
        front.WriteMifHeader(mif, 0, kEmptyBounds, {name});
        front.WriteMifObject(2, point, {name});
        front.SaveFiles();
        EXPECT_EQ(front.Writer().ObjectsWritten, 1);
    }
    test::MifRecorder rec;
    TMidParser front(&rec);
    front.ReadMifHeader(mif);
    // Asserted, since the next line indexes the second column: ID comes first, then the semantic.
    ASSERT_EQ(front.Reader().Columns.size(), 2u);
    EXPECT_EQ(front.Reader().Columns[1].Name, "NAME");
    front.ReadMif(mif);
    ASSERT_EQ(rec.objects.size(), 1u);
    EXPECT_EQ(MifKindOf(rec.objects[0]), TMifKind::Point);
    ASSERT_EQ(rec.objects[0].Points.size(), 1u);
    // The file holds "2.00 1.00", easting first; the reader puts the northing back into X.
    EXPECT_EQ(rec.objects[0].Points[0].X, 1);
    EXPECT_EQ(rec.objects[0].Points[0].Y, 2);
    ASSERT_EQ(rec.objects[0].Values.size(), 2u);
    // The id returns as an ordinary value of the first column, in text form.
    EXPECT_EQ(rec.objects[0].Values[0].Value, "2");
    EXPECT_EQ(rec.objects[0].Values[1].Value, "Oak");
}

// When the second of the two renames fails, the first is undone.
TEST(MifWriter, FailedSaveLeavesBothTargetsAsTheyWere) {
    // Both ways of undoing are covered: an older MID has to come back with its content, and where
    // there was none the new one has to disappear.
    for (bool midExisted : {true, false}) {
        TempDir dir;
        const std::string mif = dir.File("t.mif"), mid = dir.File("t.mid");
        if (midExisted) test::WriteText(mid, "OLD");
        TMifWriter w;
        w.WriteMifHeader(mif, 0, kEmptyBounds, {});
        w.WriteMifObject(2, Obj(2, {{{{1, 2}}}}), {});
        // made while the pair is written: the MIF cannot be renamed over a
        // folder that holds a file (one there before is refused at once)
        fs::create_directory(mif);
        test::WriteText(dir.File("t.mif/keep"), "x");
        EXPECT_THROW(w.SaveFiles(), FileError);
        if (midExisted) EXPECT_EQ(test::ReadText(mid), "OLD");
        else EXPECT_FALSE(fs::exists(mid));
        // The writer is still alive here, so the failed SaveFiles must itself have removed the
        // temporary files; what remains is the folder t.mif and, if it existed, the old MID.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), midExisted ? 2 : 1);
    }
    // The MID failing first: the MIF is not touched.
    TempDir dir;
    test::WriteText(dir.File("t.mif"), "OLD");
    TMifWriter w;
    w.WriteMifHeader(dir.File("t.mif"), 0, kEmptyBounds, {});
    // Created after the header, like the folder above, so that the failure comes at the rename and
    // not at the start.
    fs::create_directory(dir.File("t.mid"));
    test::WriteText(dir.File("t.mid/keep"), "x");
    EXPECT_THROW(w.SaveFiles(), FileError);
    EXPECT_EQ(test::ReadText(dir.File("t.mif")), "OLD");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

} // namespace
} // namespace sxfmif
