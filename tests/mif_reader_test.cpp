// The MIF/MID reader: header, every clause, one MID row per object, row
// splitting, charsets and errors with their line numbers.
#include "MifFixtures.h"

#include "mif/detail/MidRow.h"
#include "mif/detail/TextSource.h"
#include "util/Error.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

struct PartShape {
    std::int32_t part;
    std::size_t points;
};

std::vector<PartShape> Shape(const TMifObject& o) {
    std::vector<PartShape> s;
    for (const auto& p : o.Points) {
        if (s.empty() || s.back().part != p.Part) s.push_back({p.Part, 0});
        ++s.back().points;
    }
    return s;
}

std::string ShapeText(const TMifObject& o) {
    std::string t;
    for (const auto& s : Shape(o)) t += (t.empty() ? "" : " ") + std::to_string(s.part) + ":" + std::to_string(s.points);
    return t;
}

} // namespace

TEST(MifReader, HeaderDelimiterAndColumns) {
    struct Case {
        std::string delimiterLine;
        char expected;
    };
    const Case cases[] = {
        {"Delimiter \";\"", ';'}, {"delimiter ,", ','}, {"DELIMITER \"\t\"", '\t'}, {"", '\t'} /* none: tab */,
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path =
            WritePair(dir, MifHeader({"Name Char(20)", "Height Integer"}, c.delimiterLine), "");
        TMifReader reader;
        reader.FirstSemCode = 1000;
        reader.ReadMifHeader(path);
        EXPECT_EQ(reader.Delimiter, c.expected) << c.delimiterLine;
        ASSERT_EQ(reader.Columns.size(), 2u);
        EXPECT_EQ(reader.Columns[0].Name, "Name");
        EXPECT_EQ(reader.Columns[0].Code, 1001);
        EXPECT_EQ(reader.Columns[1].Name, "Height");
        EXPECT_EQ(reader.Columns[1].Code, 1002);
    }
}

TEST(MifReader, ColumnListEndsAtDataWhenShorterThanAnnounced) {
    const std::string mif = "Version 300\nDelimiter \",\"\nColumns 4\n  a Char(5)\n  b Integer\nData\nPoint 1 2\n";
    std::vector<TSiteSem> columns;
    auto rec = ReadPair(mif, "x,7\n", false, &columns);
    ASSERT_EQ(columns.size(), 2u);
    ASSERT_EQ(rec.objects.size(), 1u);
    ASSERT_EQ(rec.objects[0].Values.size(), 2u);
    EXPECT_EQ(rec.objects[0].Values[1].Value, "7");
}

// Every clause, with the kind, the contours (part:points) and the clause name
// the receiver sees.
TEST(MifReader, EveryClause) {
    struct Case {
        const char* name;
        std::string body;
        std::int32_t kind;
        std::string shape;
        std::string clause;
    };
    const Case cases[] = {
        {"point", "Point 37.5 55.75\n    Symbol (35,0,12)\n", 2, "0:1", "POINT"},
        {"line", "Line 1 2 3 4\n    Pen (1,2,0)\n", 0, "0:2", "LINE"},
        {"pline", "Pline 3\n1 2\n3 4\n5 6\n", 0, "0:3", "PLINE"},
        {"pline count on its own line", "Pline\n  2\n1 2\n3 4\n", 0, "0:2", "PLINE"},
        {"pline surplus coordinates skipped", "Pline 2\n1 2\n3 4\n5 6\n", 0, "0:2", "PLINE"},
        {"pline multiple", "PLINE MULTIPLE 2\n  2\n1 2\n3 4\n  3\n5 6\n7 8\n9 10\n", 0, "0:2 1:3", "PLINE"},
        {"region in file order", "Region 2\n  4\n0 0\n0 9\n9 9\n9 0\n\n  3\n1 1\n1 2\n2 2\n", 1, "0:4 1:3", "REGION"},
        {"region with an empty polygon", "Region 3\n 2\n0 0\n1 1\n 0\n 3\n5 5\n6 6\n7 5\n", 1, "0:2 1:3", "REGION"},
        {"multipoint", "Multipoint 3\n1 2\n3 4\n5 6\n", 2, "0:1 1:1 2:1", "MULTIPOINT"},
        {"text", "Text \"Point A\"\n    1 2 3 4\n    Font (\"Arial\",0,0,0)\n", 3, "0:2", "TEXT"},
        {"text on the next line", "Text\n    \"A\"\n    1 2 3 4\n", 3, "0:2", "TEXT"},
        {"rect", "Rect 0 0 10 5\n    Pen (1,2,0)\n", 1, "0:5", "RECT"},
        {"roundrect", "RoundRect 0 0 10 5 2\n", 1, "0:77", "ROUNDRECT"},
        {"ellipse", "Ellipse 0 0 10 5\n", 1, "0:73", "ELLIPSE"},
        {"arc, a quarter", "Arc 0 0 10 10\n  0 90\n", 0, "0:19", "ARC"},
        {"lower case keyword", "point 1 2\n", 2, "0:1", "POINT"},
    };
    for (const auto& c : cases) {
        auto rec = ReadPair(MifHeader({"a Char(5)"}) + c.body, "\"r1\"\n");
        ASSERT_EQ(rec.objects.size(), 1u) << c.name;
        const TMifObject& o = rec.objects[0];
        EXPECT_EQ(o.Kind, c.kind) << c.name;
        EXPECT_EQ(ShapeText(o), c.shape) << c.name;
        EXPECT_EQ(o.Clause, c.clause) << c.name;
        ASSERT_EQ(o.Values.size(), 1u) << c.name;
        EXPECT_EQ(o.Values[0].Value, "r1") << c.name;
    }
}

TEST(MifReader, CoordinatesAreEastingFirstAndRadiansOnlyWhenAsked) {
    const std::string mif = MifHeader({}) + "Point 37.5 55.75\n";
    auto plain = ReadPair(mif, "");
    ASSERT_EQ(plain.objects.size(), 1u);
    EXPECT_EQ(plain.objects[0].Points[0].Y, 37.5);
    EXPECT_EQ(plain.objects[0].Points[0].X, 55.75);
    auto radians = ReadPair(mif, "", true);
    ASSERT_EQ(radians.objects.size(), 1u);
    EXPECT_DOUBLE_EQ(radians.objects[0].Points[0].Y, 37.5 * std::numbers::pi / 180);
    EXPECT_DOUBLE_EQ(radians.objects[0].Points[0].X, 55.75 * std::numbers::pi / 180);
}

TEST(MifReader, TracedShapesFollowTheirOutline) {
    auto rec = ReadPair(MifHeader({}) + "Ellipse 0 0 10 4\nArc 0 0 10 10\n  90 0\nRect 1 2 3 4\n", "");
    ASSERT_EQ(rec.objects.size(), 3u);
    for (const auto& p : rec.objects[0].Points) // on the ellipse around (5, 2) with radii 5 and 2
        EXPECT_NEAR(std::pow((p.Y - 5) / 5, 2) + std::pow((p.X - 2) / 2, 2), 1.0, 1e-9);
    const auto& arc = rec.objects[1].Points; // from 90° counter-clockwise round to 0°: three quarters
    ASSERT_EQ(arc.size(), 55u);
    EXPECT_NEAR(arc.front().Y, 5, 1e-9);
    EXPECT_NEAR(arc.front().X, 10, 1e-9);
    EXPECT_NEAR(arc[18].Y, 0, 1e-9); // 180°
    EXPECT_NEAR(arc.back().Y, 10, 1e-9);
    EXPECT_NEAR(arc.back().X, 5, 1e-9);
    const auto& rect = rec.objects[2].Points;
    ASSERT_EQ(rect.size(), 5u);
    EXPECT_EQ(rect.front().Y, rect.back().Y);
    EXPECT_EQ(rect.front().X, rect.back().X);
    EXPECT_EQ(rect[2].Y, 3);
    EXPECT_EQ(rect[2].X, 4);
}

TEST(MifReader, TextEscapesAndBox) {
    auto rec = ReadPair(MifHeader({}) + "Text \"say \\\"hi\\\" a\\\\b\\nnext\"\n  10 20 30 40\n", "");
    ASSERT_EQ(rec.objects.size(), 1u);
    const auto& o = rec.objects[0];
    EXPECT_EQ(o.Text, "say \"hi\" a\\b\nnext");
    ASSERT_EQ(o.Points.size(), 2u);
    EXPECT_EQ(o.Points[0].Y, 10);
    EXPECT_EQ(o.Points[0].X, 20);
    // A text that is not turned runs from the lower-left corner along the
    // bottom of its box.
    EXPECT_EQ(o.Points[1].Y, 30);
    EXPECT_EQ(o.Points[1].X, 20);
}

// A turned text starts where it started before its box was turned: the box
// GDAL's writer made for "abcd" at (1000, 2000), 30 degrees, 57.97 high and,
// as GDAL estimates, 0.6 of the height wide per character.
TEST(MifReader, TurnedTextStartsAtItsBaseline) {
    auto rec = ReadPair(MifHeader({}) +
                            "Text \"abcd\"\n    971.014492753623 2000 1120.49049096131 2119.76958862518\n"
                            "    Font (\"Arial\",0,0,0)\n    Angle 30\nPoint 5 6\n",
                        "");
    ASSERT_EQ(rec.objects.size(), 2u);
    const auto& t = rec.objects[0];
    ASSERT_EQ(t.Points.size(), 2u);
    EXPECT_NEAR(t.Points[0].Y, 1000, 1e-6);
    EXPECT_NEAR(t.Points[0].X, 2000, 1e-6);
    const double width = 0.6 * 4 * 40 / 0.69;
    EXPECT_NEAR(t.Points[1].Y, 1000 + width * std::cos(std::numbers::pi / 6), 1e-6);
    EXPECT_NEAR(t.Points[1].X, 2000 + width / 2, 1e-6);
    EXPECT_EQ(t.Angle, 30);
    EXPECT_EQ(MifKindOf(rec.objects[1]), TMifKind::Point);
}

// Every object takes exactly one row, whatever its clause; None and empty
// collections are objects without geometry; the parts of a collection share
// their row.
TEST(MifReader, OneMidRowPerObject) {
    const std::string body = "Line 0 0 1 1\n"
                             "NONE\n"
                             "Text \"Point A\"\n 0 0 1 1\n"
                             "Point 5 5\n"
                             "Collection 2\n  Multipoint 2\n 1 1\n 2 2\n  Pline 2\n 0 0\n 3 3\n    Pen (1,2,0)\n"
                             "Collection 0\n"
                             "Region 1\n 3\n0 0\n1 0\n0 1\n"
                             "Ellipse 0 0 1 1\n";
    auto rec = ReadPair(MifHeader({"n Integer"}) + body, "1\n2\n3\n4\n5\n6\n7\n8\n");
    std::vector<std::pair<std::string, std::string>> got;
    std::vector<std::int32_t> kinds;
    for (const auto& o : rec.objects) {
        got.push_back({o.Clause, o.Values.at(0).Value});
        kinds.push_back(o.Kind);
    }
    const std::vector<std::pair<std::string, std::string>> want = {
        {"LINE", "1"},       {"NONE", "2"},       {"TEXT", "3"},   {"POINT", "4"},   {"COLLECTION", "5"},
        {"COLLECTION", "5"}, {"COLLECTION", "6"}, {"REGION", "7"}, {"ELLIPSE", "8"}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{0, -1, 3, 2, 2, 0, -1, 1, 1}));
    EXPECT_EQ(rec.objects[7].Row, 7);
    EXPECT_TRUE(rec.warnings.empty());
}

TEST(MifReader, MidRowSplitting) {
    struct Case {
        const char* name;
        std::string delimiterLine;
        std::string row;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"case, underscores and inner blanks kept", "Delimiter \",\"", "Main_st x,ab c,d", {"Main_st x", "ab c", "d"}},
        {"quoted with doubled quotes", "Delimiter \",\"", "\"say \"\"hi\"\"\",\"a,b\",", {"say \"hi\"", "a,b", ""}},
        {"blanks around delimiters trimmed", "Delimiter \",\"", "  7 ,  \"x y\"  , z ", {"7", "x y", "z"}},
        {"quoted blanks kept", "Delimiter \",\"", "\" a \",b,", {" a ", "b", ""}},
        {"empty cells", "Delimiter \",\"", ",,", {"", "", ""}},
        {"tab delimiter", "Delimiter \"\t\"", "a b\t\tc", {"a b", "", "c"}},
        {"semicolon", "Delimiter \";\"", "1,5;\"x\";", {"1,5", "x", ""}},
        {"line breaks inside quotes", "Delimiter \",\"", "\"a\nb\",\"c\r\n\"\"d\"\"\",e", {"a\nb", "c\n\"d\"", "e"}},
    };
    for (const auto& c : cases) {
        auto rec = ReadPair(MifHeader({"a Char(9)", "b Char(9)", "c Char(9)"}, c.delimiterLine) + "Point 1 2\n",
                            c.row + "\n");
        ASSERT_EQ(rec.objects.size(), 1u) << c.name;
        std::vector<std::string> values;
        for (const auto& v : rec.objects[0].Values) values.push_back(v.Value);
        EXPECT_EQ(values, c.values) << c.name;
    }
}

// Rows are split in the read window when they lie in it whole and byte by
// byte otherwise: every kind of row, put at every offset across the window's
// end, gives the same cells, cell counts and line numbers.
// The text source gives a file's bytes in order however they are taken: a
// byte at a time, a look at the next two across a window's end (which moves
// the window's last byte to its front), whole runs of the window. A file cut
// short while it is read is an error.
TEST(TextSource, GivesTheFileBytesWhateverTheReads) {
    using detail::kTextWindow;
    std::mt19937 rng(5);
    std::string bytes(6 * kTextWindow + 123, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() % 251);
    for (const bool cut : {false, true}) {
        TempDir dir;
        WriteText(dir.File("t.txt"), bytes);
        detail::TTextSource src(dir.File("t.txt"));
        std::string taken;
        try {
            for (int step = 0;; ++step) {
                if (cut && taken.size() > 2 * kTextWindow && taken.size() < 3 * kTextWindow)
                    std::filesystem::resize_file(dir.File("t.txt"), 2 * kTextWindow + 10);
                const std::string_view window = src.Buffered();
                if (window.size() == 1 && rng() % 2 == 0) {
                    // The next byte ends the window: the one after it is read on.
                    const int second = src.PeekSecond();
                    ASSERT_EQ(second, taken.size() + 1 < bytes.size() ? static_cast<unsigned char>(bytes[taken.size() + 1]) : -1);
                }
                if (step % 3 == 2 && src.Buffered().size() > 1) {
                    const std::size_t n = std::min<std::size_t>(src.Buffered().size() - 1, rng() % 9000);
                    taken += src.Buffered().substr(0, n);
                    src.Skip(n);
                    continue;
                }
                const int c = src.Get();
                if (c < 0) break;
                taken += static_cast<char>(c);
            }
            EXPECT_FALSE(cut) << "no error";
            EXPECT_EQ(taken, bytes);
            EXPECT_EQ(src.Consumed(), bytes.size());
        } catch (const FileError& e) {
            EXPECT_TRUE(cut) << e.what();
            EXPECT_NE(std::string(e.what()).find("shrank"), std::string::npos) << e.what();
            EXPECT_EQ(taken, bytes.substr(0, taken.size()));
        }
    }
}

TEST(MidRowReader, SameCellsWhereverTheReadWindowEnds) {
    using detail::kTextWindow;
    const std::string z(2, '\0');
    struct Row {
        std::string text;
        std::vector<std::string> cells;
        int breaks; // line breaks inside the row's quotes
    };
    const Row rows[] = {
        {"a,b,c", {"a", "b", "c"}, 0},
        {"  7 ,  \"x y\"  , z\t", {"7", "x y", "z"}, 0},
        {",,,,", {"", "", "", "", ""}, 0},
        {"\"say \"\"hi\"\"\",\"a\nb\",e", {"say \"hi\"", "a\nb", "e"}, 1},
        {"\"q\" tail ,x", {"qtail", "x"}, 0},
        {"pad" + z + ",\"in\"" + z + ",x", {"pad", "in", "x"}, 0},
        {"\xCC\xE8\xF0,\"\xC0 \xC1\",", {"\xCC\xE8\xF0", "\xC0 \xC1", ""}, 0},
        {"", {}, 0},
    };
    for (const std::string br : {"\n", "\r\n", "\r", "\r\r\n"}) {
        for (const auto& row : rows) {
            for (std::size_t offset = 0; offset <= row.text.size() + 2 * br.size(); ++offset) {
                // Filler rows up to kTextWindow - offset bytes, then the row.
                std::string text;
                std::int64_t fillerRows = 0;
                const std::size_t target = kTextWindow - offset;
                while (target - text.size() > 200) {
                    text += std::string(99, 'f') + br;
                    ++fillerRows;
                }
                text += std::string(target - text.size() - br.size(), 'g') + br;
                ++fillerRows;
                text += row.text + br + "last" + br;
                TempDir dir;
                WriteText(dir.File("t.mid"), text);
                detail::TMidRowReader reader(dir.File("t.mid"), ',');
                detail::TMidRow got;
                for (std::int64_t i = 0; i < fillerRows; ++i) ASSERT_TRUE(reader.Next(got, 8));
                const std::string where = row.text + " at " + std::to_string(offset) + " before the window's end";
                ASSERT_TRUE(reader.Next(got, 8)) << where;
                EXPECT_EQ(std::vector<std::string>(got.Cells.begin(), got.Cells.end()), row.cells) << where;
                std::vector<std::size_t> filled;
                for (std::size_t i = 0; i < row.cells.size(); ++i)
                    if (!row.cells[i].empty()) filled.push_back(i);
                EXPECT_EQ(got.Filled, filled) << where;
                EXPECT_EQ(got.CellCount, row.cells.size()) << where;
                EXPECT_EQ(got.Line, fillerRows + 1) << where;
                ASSERT_TRUE(reader.Next(got, 8)) << where;
                EXPECT_EQ(std::vector<std::string>(got.Cells.begin(), got.Cells.end()), std::vector<std::string>{"last"})
                    << where;
                EXPECT_EQ(got.Line, fillerRows + 2 + row.breaks) << where;
                EXPECT_FALSE(reader.Next(got, 8)) << where;
            }
        }
    }
}

// Cells the caller does not want are left empty but counted, on either way
// of splitting; cells past the ones kept are counted only.
TEST(MidRowReader, UnwantedAndSurplusCells) {
    TempDir dir;
    WriteText(dir.File("t.mid"), "a,b,c,d\n\"a\"\"\",\"b\"\"\",c,d\n");
    detail::TMidRowReader reader(dir.File("t.mid"), ',');
    const std::vector<char> unwanted = {0, 1, 0};
    detail::TMidRow row;
    for (const std::string first : {"a", "a\""}) {
        ASSERT_TRUE(reader.Next(row, 3, &unwanted));
        EXPECT_EQ(std::vector<std::string>(row.Cells.begin(), row.Cells.end()),
                  (std::vector<std::string>{first, "", "c"}));
        EXPECT_EQ(row.Filled, (std::vector<std::size_t>{0, 2}));
        EXPECT_EQ(row.CellCount, 4u);
    }
}

TEST(MifReader, CellCodes) {
    auto rec = ReadPair(MifHeader({"a Char(9)", "b Char(9)"}) + "Point 1 2\n", "x,\"\"\n");
    ASSERT_EQ(rec.objects.size(), 1u);
    const auto& v = rec.objects[0].Values;
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].Code, 1001);
    EXPECT_EQ(v[1].Code, 0); // empty: no value to store
}

TEST(MifReader, Charsets) {
    const std::string utf8 = "\xD0\x9C\xD0\xB8\xD1\x80"; // "Мир" in UTF-8
    const std::string cp1251 = "\xCC\xE8\xF0";           // "Мир" in 1251
    // Texts come in as 1251 when 1251 has all their characters, else as
    // UTF-8 with their flag set.
    struct Case {
        std::string charset;
        std::string bytes;
        std::string expected;
        bool utf8;
    };
    const Case cases[] = {
        {"UTF-8", utf8, cp1251, false},
        {"Neutral", utf8, cp1251, false},            // GDAL writes UTF-8 data as Neutral
        {"WindowsCyrillic", cp1251, cp1251, false},
        {"WindowsLatin1", "caf\xE9", "caf\xC3\xA9", true}, // 1251 has no "é"
        {"windowslatin1", "\xAB\xA9\xBB", "\xAB\xA9\xBB", false}, // any letter case; these 1251 has too
        {"UTF-8", "caf\xC3\xA9", "caf\xC3\xA9", true},
        {"ISO8859_5", "\xBC\xD8\xE0", cp1251, false},
        {"CodePage866", "\x8C\xA8\xE0", cp1251, false},
    };
    for (const auto& c : cases) {
        std::vector<TSiteSem> columns;
        auto rec = ReadPair(MifHeader({c.bytes + " Char(9)"}, "Delimiter \",\"", c.charset) + "Text \"" + c.bytes +
                                "\"\n 0 0 1 1\n",
                            c.bytes + "\n", false, &columns);
        ASSERT_EQ(rec.objects.size(), 1u) << c.charset;
        EXPECT_EQ(rec.objects[0].Text, c.expected) << c.charset;
        EXPECT_EQ(rec.objects[0].TextUtf8, c.utf8) << c.charset;
        EXPECT_EQ(rec.objects[0].Values.at(0).Value, c.expected) << c.charset;
        EXPECT_EQ(rec.objects[0].Values.at(0).Utf8, c.utf8) << c.charset;
        EXPECT_EQ(columns.at(0).Name, c.expected) << c.charset;
        EXPECT_EQ(columns.at(0).Utf8, c.utf8) << c.charset;
        EXPECT_TRUE(rec.warnings.empty()) << c.charset;
    }
}

TEST(MifReader, LineBreaksOfEveryKind) {
    for (const std::string br : {"\n", "\r\n", "\r", "\r\r\n"}) {
        std::string mif = "Version 300" + br + "Delimiter \",\"" + br + "Columns 1" + br + "  a Char(5)" + br + "Data" +
                          br + "Point 1 2" + br + "Point 3 4";
        auto rec = ReadPair(mif, "x" + br + "y" + br);
        ASSERT_EQ(rec.objects.size(), 2u);
        EXPECT_EQ(rec.objects[1].Values.at(0).Value, "y");
        EXPECT_EQ(rec.objects[1].Points.at(0).X, 4);
    }
}

TEST(MifReader, MidFileInAnyLetterCase) {
    TempDir dir;
    WriteText(dir.File("Roads.MIF"), MifHeader({"a Char(5)"}) + "Point 1 2\n");
    WriteText(dir.File("Roads.MID"), "x\n");
    MifRecorder rec;
    TMifReader reader(&rec);
    reader.ReadMif(dir.File("Roads.MIF"));
    ASSERT_EQ(rec.objects.size(), 1u);
    EXPECT_EQ(rec.objects[0].Values.at(0).Value, "x");
}

TEST(MifReader, NotificationsAndProgress) {
    auto none = ReadPair(MifHeader({}), "");
    EXPECT_TRUE(none.percents.empty());

    auto rec = ReadPair(MifHeader({}) + "Point 1 2\nPoint 3 4\n", "");
    ASSERT_EQ(rec.announcements.size(), 3u);
    EXPECT_TRUE(rec.announcements[0]);
    EXPECT_FALSE(rec.announcements[1]);
    EXPECT_EQ(rec.percents[0], rec.percents[1]);
    EXPECT_LT(rec.percents[1], 100);
    EXPECT_EQ(rec.percents[2], 100);

    // The message entry reaches the same calls: no object stands for the
    // call before the first one.
    MifRecorder direct;
    direct.WMMifObject(40, nullptr);
    direct.WMMifObject(60, &rec.objects[1]);
    EXPECT_EQ(direct.announcements, (std::vector<bool>{true, false}));
    EXPECT_EQ(direct.percents, (std::vector<int>{40, 60}));
    ASSERT_EQ(direct.objects.size(), 1u);
    EXPECT_EQ(direct.objects[0].Points.at(0).Y, 3);
}

// A region that announces more polygons than the text holds keeps the points
// read up to the end of the text.
TEST(MifReader, RegionCutShortByTheEndOfTheText) {
    auto rec = ReadPair(MifHeader({}) + "Region 3\n  3\n0 0\n1 0\n0 1\n  2\n5 5\n", "");
    ASSERT_EQ(rec.objects.size(), 1u);
    EXPECT_EQ(ShapeText(rec.objects[0]), "0:3 1:1");
}

// Coordinates that are not numbers, in the forms C runtimes write them: the
// object comes marked and without points, its row with it, and every other
// object keeps its own row. A clause cut short by them ends where its
// numbers end; what comes next is read as it stands.
TEST(MifReader, ObjectsWithCoordinatesThatAreNotNumbers) {
    const auto check = [](const MifRecorder& rec, const std::string& name) {
        ASSERT_EQ(rec.objects.size(), 3u) << name;
        EXPECT_FALSE(rec.objects[0].NotNumbers) << name;
        EXPECT_TRUE(rec.objects[1].NotNumbers) << name;
        EXPECT_TRUE(rec.objects[1].Points.empty()) << name;
        EXPECT_EQ(rec.objects[1].Line, 10) << name;
        EXPECT_EQ(rec.objects[1].Values.at(0).Value, "b") << name;
        EXPECT_FALSE(rec.objects[2].NotNumbers) << name;
        EXPECT_EQ(rec.objects[2].Values.at(0).Value, "c") << name;
        ASSERT_EQ(rec.objects[2].Points.size(), 1u) << name;
        EXPECT_EQ(rec.objects[2].Points[0].Y, 5) << name;
        EXPECT_TRUE(rec.warnings.empty()) << name << ": " << rec.warnings.at(0);
    };
    const std::string head = MifHeader({"a Char(5)"}) + "Point 1 2\n"; // the object under test on line 10
    for (const std::string form : {"1.#QNAN", "-1.#IND", "1.#INF", "-1.#INF", "1.#QNAN0", "1.#IND00", "1.#R", "nan",
                                   "NaN", "-nan", "inf", "-Infinity", "nan(ind)", "-nan(ind)", "1e400", "-1E+400"})
        check(ReadPair(head + "Line 1 " + form + " 3 4\nPoint 5 6\n", "a\nb\nc\n"), form);

    const std::pair<const char*, std::string> shapes[] = {
        {"a line short of a number, its style next", "LINE 1.#QNAN 1.#QNAN 1.#QNAN\nPEN(1,2,1048716)\n"},
        {"a line short of a number, the next clause next", "Line nan nan nan\n"},
        {"a line short of a number, its style on its line", "Line nan nan nan Pen (1,2,0)\n"},
        {"a region with one in its middle", "Region 2\n 3\n0 0\nnan 1\n1 1\n 3\n5 5\n6 6\n5 6\n  Brush (2,0)\n"},
        {"a region short of its points", "Region 2\n 3\n0 0\n-1.#IND -1.#IND\n  Pen (1,2,0)\n"},
        {"a polyline with surplus pairs of them", "Pline 2\n0 0\n1.#INF 1\nnan nan\n1.#INF 1.#INF\n"},
        {"a collection part", "Collection 2\nPline 2\n0 0\n1 1\nRegion 1\n 3\n1.#INF 0\n1 1\n0 1\n"},
        {"a text's box", "Text \"x\"\n 1.#QNAN 0 1 1\n  Angle 30\n"},
    };
    for (const auto& [name, body] : shapes) check(ReadPair(head + body + "Point 5 6\n", "a\nb\nc\n"), name);

    // Where no such value came first, a token out of place stays an error.
    EXPECT_THROW(ReadPair(head + "Line 1 2 3\nPoint 5 6\n", "a\nb\nc\n"), MifFormatError);
    EXPECT_THROW(ReadPair(head + "Line 1 2 3 1e-400\n", "a\nb\n"), MifFormatError);
}

TEST(MifReader, ErrorsNameTheLine) {
    struct Case {
        const char* name;
        std::string mif;
        std::int64_t line;
    };
    const std::string h = MifHeader({}); // 7 lines, the 7th blank
    const Case cases[] = {
        {"coordinate not a number", h + "Pline 2\n1 2\n3 x\n", 10},
        {"a count that is not a number", h + "Region 1\n  many\n", 9},
        {"point count running into a style line", h + "Pline 3\n1 2\n3 4\n  Pen (1,2,0)\n", 11},
        {"negative count", h + "Multipoint -2\n", 8},
        {"unknown clause", h + "Point 1 2\nSpline 4\n", 9},
        {"no Data line", "Version 300\nColumns 0\n", 2},
        {"columns count not a number", "Version 300\nColumns x\nData\n", 2},
    };
    for (const auto& c : cases) {
        try {
            ReadPair(c.mif, "");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const MifFormatError& e) {
            EXPECT_EQ(e.Line, c.line) << c.name << ": " << e.what();
            EXPECT_NE(e.File.find("t.mif"), std::string::npos) << c.name;
        }
    }
}

namespace {

// Coordinate tokens of every form: the usual metres and degrees, digits of
// any count with the point anywhere, signs, exponents, and the numbers next
// to 2^53 and 19 digits where a parser's shortcuts end.
std::vector<std::string> CoordinateTokens(std::size_t count) {
    std::vector<std::string> tokens = {"9007199254740991", "9007199254740992", "9007199254740993", "900719925474099.3",
                                       "0.9007199254740993", "1234567890123456789", "12345678901234567890",
                                       "0.1234567890123456789", "00000000000000000000001.5", "-0", "-0.0", "+0", ".5",
                                       "-.5", "5.", "+-5", "+7.25", "1e3", "1E+2", "-2.5e-3", "0.0000000000000000000001",
                                       "0.30000000000000004", "179769313486231570000000",
                                       "18446744073709551616", "1844674407370955161.7"};
    std::mt19937 rng(20261215);
    while (tokens.size() < count) {
        std::string t;
        if (rng() % 3 == 0) {
            t = std::to_string(7000000 + rng() % 1000000) + "." + std::to_string(10 + rng() % 90);
        } else {
            const std::size_t digits = 1 + rng() % 20;
            const std::size_t point = rng() % (digits + 2); // digits + 1: none
            for (std::size_t i = 0; i < digits; ++i) {
                if (i == point) t += '.';
                t += static_cast<char>('0' + rng() % 10);
            }
            if (point == digits) t += '.';
        }
        const auto sign = rng() % 6;
        tokens.push_back((sign == 0 ? "-" : sign == 1 ? "+" : "") + t);
    }
    return tokens;
}

// The double the general parser makes of a token (past one leading '+'), as bits.
std::uint64_t GeneralBits(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double v = 0;
    const auto res = std::from_chars(token.data(), token.data() + token.size(), v);
    EXPECT_TRUE(res.ec == std::errc() && res.ptr == token.data() + token.size()) << token;
    return std::bit_cast<std::uint64_t>(v);
}

// 1-based line of the byte at pos: CR LF, CR CR LF, LF and a lone CR end a
// line each.
std::int64_t LineAt(const std::string& text, std::size_t pos) {
    std::int64_t line = 1;
    for (std::size_t i = 0; i < pos; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n' && (text[i + 1] != '\r' || text[i + 2] != '\n')))
            ++line;
    return line;
}

} // namespace

// A long coordinate block, with every kind of blank and line break between
// its numbers, reads each number as the general parser does, bit for bit,
// and names the right line in an error after it, wherever the read window
// ends: inside a CR LF or a CR CR LF, at the end of a number, inside one,
// after a break.
TEST(MifReader, LongCoordinateBlocksReadEveryNumberExactly) {
    const std::vector<std::string> tokens = CoordinateTokens(12000);
    const char* const separators[] = {" ", "\t", "   ", " \t", "\n", "\r\n", "\r", " \r\n  ", "\t\n", "\r\r\n"};
    std::mt19937 rng(7);
    std::string block;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) block += separators[rng() % std::size(separators)];
        block += tokens[i];
    }
    const std::size_t pairs = tokens.size() / 2;
    const auto isToken = [](char c) { return static_cast<unsigned char>(c) > 32; };
    const std::function<bool(const std::string&, std::size_t)> windowEnds[] = {
        [](const std::string& b, std::size_t i) { return b[i] == '\r' && b[i + 1] == '\n'; },
        [&](const std::string& b, std::size_t i) { return isToken(b[i]) && !isToken(b[i + 1]); },
        [&](const std::string& b, std::size_t i) { return isToken(b[i]) && isToken(b[i + 1]); },
        [](const std::string& b, std::size_t i) { return b[i] == '\n'; },
        [](const std::string& b, std::size_t i) { return b[i] == '\r' && b[i + 1] == '\r' && b[i + 2] == '\n'; },
    };
    for (std::size_t kind = 0; kind < std::size(windowEnds); ++kind) {
        for (const bool broken : {false, true}) {
            // The block's first byte at `start`: blanks after the count put
            // the chosen byte last in the first window.
            const std::string head = MifHeader({}) + "Pline " + std::to_string(pairs + (broken ? 1 : 0));
            const std::size_t start = head.size() + 1;
            std::size_t at = detail::kTextWindow - 1 - start;
            while (!windowEnds[kind](block, at)) --at;
            const std::string mif = head + std::string(detail::kTextWindow - 1 - start - at, ' ') + "\n" + block +
                                    (broken ? "\r\n1 x1\n" : "");
            ASSERT_TRUE(windowEnds[kind](mif, detail::kTextWindow - 1)) << kind;
            if (broken) {
                try {
                    ReadPair(mif, "");
                    ADD_FAILURE() << kind << ": no error";
                } catch (const MifFormatError& e) {
                    EXPECT_EQ(e.Line, LineAt(mif, mif.size() - 2)) << kind << ": " << e.what();
                }
                continue;
            }
            const auto rec = ReadPair(mif, "");
            ASSERT_EQ(rec.objects.size(), 1u);
            const auto& points = rec.objects[0].Points;
            ASSERT_EQ(points.size(), pairs);
            for (std::size_t i = 0; i < pairs; ++i) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(points[i].Y), GeneralBits(tokens[2 * i])) << tokens[2 * i];
                EXPECT_EQ(std::bit_cast<std::uint64_t>(points[i].X), GeneralBits(tokens[2 * i + 1])) << tokens[2 * i + 1];
            }
        }
    }
}

TEST(MifReader, MissingRowsAndMissingMidFile) {
    try {
        ReadPair(MifHeader({"a Char(5)"}) + "Point 1 2\nPoint 3 4\n", "x\n");
        ADD_FAILURE() << "no error";
    } catch (const MifFormatError& e) {
        EXPECT_NE(e.File.find("t.mid"), std::string::npos);
        EXPECT_EQ(e.Line, 2);
        EXPECT_NE(std::string(e.what()).find("object 2"), std::string::npos) << e.what();
    }

    // A MIF without its MID: every row empty, one warning.
    TempDir dir;
    WriteText(dir.File("lone.mif"), MifHeader({"a Char(5)"}) + "Point 1 2\nPoint 3 4\n");
    MifRecorder lone;
    TMifReader reader(&lone);
    reader.ReadMif(dir.File("lone.mif"));
    ASSERT_EQ(lone.objects.size(), 2u);
    EXPECT_EQ(lone.objects[1].Values.at(0).Code, 0);
    ASSERT_EQ(lone.warnings.size(), 1u);
    EXPECT_NE(lone.warnings[0].find("lone.mid: the MID file is missing"), std::string::npos) << lone.warnings[0];

    // Without columns the rows are empty and the MID file may be absent.
    WriteText(dir.File("bare.mif"), MifHeader({}) + "Point 1 2\n");
    MifRecorder rec;
    TMifReader bare(&rec);
    bare.ReadMif(dir.File("bare.mif"));
    EXPECT_EQ(rec.objects.size(), 1u);
}

// Style and option clauses in every form MapInfo and GDAL write them: with or
// without a blank before the parenthesis, in any case, indented or not, after
// any object.
TEST(MifReader, StyleClausesInEveryForm) {
    const std::string body = "Point 1 2\n"
                             "Symbol(\"bla\",0,1,2)\n"
                             "Point 3 4\n"
                             "    SYMBOL ( 35 , 0 , 12 )\n"
                             "Point 5 6\n"
                             "\tsymbol (35,0,12,\"MapInfo Symbols\",0,0)\n"
                             "Point 7 8\n"
                             "  Symbol (\"pin.bmp\",255,12,0)\n"
                             "Pline 2\n0 0\n1 1\n"
                             "Pen(1,2,3)\n"
                             "  Smooth\n"
                             "Region 1\n 3\n0 0\n1 0\n0 1\n"
                             "pen (1,2,0)\n"
                             "Brush(1,2,3)\n"
                             "  Center 0.3 0.3\n"
                             "Text \"A\"\n 0 0 1 1\n"
                             "Font(\"Arial\",0,0,0)\n"
                             "  Spacing 1.5\n"
                             "  Justify Center\n"
                             "  ANGLE 30\n"
                             "  Label Line Arrow 1 1\n"
                             "Line 0 0 1 1\n";
    auto rec = ReadPair(MifHeader({}) + body, "");
    std::vector<std::string> clauses;
    for (const auto& o : rec.objects) clauses.push_back(o.Clause);
    EXPECT_EQ(clauses, (std::vector<std::string>{"POINT", "POINT", "POINT", "POINT", "PLINE", "REGION", "TEXT", "LINE"}));
    EXPECT_EQ(rec.objects.at(3).Points.at(0).Y, 7);
    EXPECT_TRUE(rec.warnings.empty());
}

// Input that is read, with one warning each that names the place.
TEST(MifReader, ReadWithAWarning) {
    struct Case {
        const char* name;
        std::string mif;
        std::string mid;
        std::size_t objects;
        std::string warning;
    };
    const std::string h = MifHeader({"a Char(5)", "b Char(5)"}); // 9 lines, the 9th blank
    const Case cases[] = {
        {"short rows", h + "Point 1 2\nPoint 3 4\nPoint 5 6\n", "x,y\nx\nx\n", 3,
         "t.mid:2: 2 rows have fewer cells than the 2 columns"},
        {"long rows", h + "Point 1 2\nPoint 3 4\n", "x,y\nx,y,z,w\n", 2, "t.mid:2: 1 row has more cells"},
        {"surplus rows", h + "Point 1 2\n", "x,y\nx,y\n\n", 1, "t.mid:2: 2 rows beyond the last MIF object"},
        {"text ends inside an object", h + "Region 2\n 3\n0 0\n1 0\n0 1\n 3\n5 5\n", "x,y\n", 1,
         "t.mif:10: the text ends inside this REGION object"},
        {"a count far beyond the end", h + "Pline 2147483648\n0 0\n1 1\n", "x,y\n", 1,
         "t.mif:10: the text ends inside this PLINE object"},
        {"text ends inside a quoted cell", h + "Point 1 2\n", "x,\"y\n", 1,
         "t.mid:1: the text ends inside a quoted cell"},
        {"1251 under a UTF-8 charset",
         MifHeader({"a Char(5)", "b Char(5)"}, "Delimiter \",\"", "UTF-8") + "Point 1 2\nPoint 3 4\n",
         "\xCC\xE8\xF0,y\nx,\xCC\n", 2, "t.mid:1: 2 texts are not UTF-8 although the charset says so"},
        {"unknown column type", MifHeader({"a Char(5)", "b Money"}) + "Point 1 2\n", "x,y\n", 1,
         "t.mif:7: column b has the unknown type \"Money\""},
        {"unknown charset", MifHeader({"a Char(5)", "b Char(5)"}, "Delimiter \",\"", "MacRoman") + "Point 1 2\nPoint 3 4\n",
         "\xC0\xE9,y\n\xCC,z\n", 2, "t.mif:2: the charset \"MacRoman\" is unknown; its texts are read as code page 1251"},
    };
    for (const auto& c : cases) {
        auto rec = ReadPair(c.mif, c.mid);
        EXPECT_EQ(rec.objects.size(), c.objects) << c.name;
        ASSERT_EQ(rec.warnings.size(), 1u) << c.name;
        EXPECT_NE(rec.warnings[0].find(c.warning), std::string::npos) << c.name << ": " << rec.warnings[0];
    }
    // The 1251 text is kept as it is, not turned into question marks.
    auto rec = ReadPair(cases[6].mif, cases[6].mid);
    EXPECT_EQ(rec.objects.at(0).Values.at(0).Value, "\xCC\xE8\xF0");
    // An unknown charset's bytes are 1251 too.
    rec = ReadPair(cases[8].mif, cases[8].mid);
    EXPECT_EQ(rec.objects.at(0).Values.at(0).Value, "\xC0\xE9");
    EXPECT_FALSE(rec.objects.at(0).Values.at(0).Utf8);
    // Short rows are filled with empty cells, long ones cut to the columns.
    rec = ReadPair(cases[0].mif, cases[0].mid);
    EXPECT_EQ(rec.objects.at(1).Values.size(), 2u);
}

// Zero bytes that pad the end of MID cells, inside their quotes or after
// them, are dropped with one warning for the file; a zero byte anywhere else
// in a cell is an error naming its line.
TEST(MifReader, ZeroBytesPaddingMidCells) {
    const std::string z(3, '\0');
    const std::string mif = MifHeader({"a Char(9)", "b Char(9)", "n Integer"}) + "Point 1 2\nPoint 3 4\nPoint 5 6\n";
    auto rec = ReadPair(mif, "\"Lappi" + z + "\",\"x\"" + z + ",7" + z + "\r\n" + z + ",\"y\n" + z + "\"," + z +
                                 "\r\n\"plain\",b,9\r\n");
    std::vector<std::vector<std::string>> values;
    for (const auto& o : rec.objects) {
        values.emplace_back();
        for (const auto& v : o.Values) values.back().push_back(v.Value);
    }
    EXPECT_EQ(values, (std::vector<std::vector<std::string>>{{"Lappi", "x", "7"}, {"", "y\n", ""}, {"plain", "b", "9"}}));
    ASSERT_EQ(rec.warnings.size(), 1u);
    EXPECT_NE(rec.warnings[0].find("t.mid:1: 2 rows have cells padded with zero bytes at their end (the first here)"),
              std::string::npos)
        << rec.warnings[0];

    for (const std::string& bad : {"b" + z + "c", "\"b" + z + "c\"", "\"b" + z + "\"\"\"", "\"b\"" + z + "c", z + "\"b\""}) {
        try {
            ReadPair(mif, "ok,ok,1\n" + bad + ",x,2\nok,ok,3\n");
            ADD_FAILURE() << "no error";
        } catch (const MifFormatError& e) {
            EXPECT_EQ(e.Line, 2) << e.what();
            EXPECT_NE(std::string(e.what()).find("a zero byte in the text"), std::string::npos) << e.what();
        }
    }
}

TEST(MifReader, BrokenInputIsAnErrorNamingTheLine) {
    struct Case {
        const char* name;
        std::string mif;
        std::string mid;
        std::int64_t line;
        std::string file;
    };
    const std::string h = MifHeader({"a Char(5)"}); // 8 lines
    const Case cases[] = {
        {"zero byte in the MIF text", h + "Point 1 2\nPoint 3 4\n" + std::string(1, '\0') + "Point 5 6\n", "a\nb\nc\n", 11,
         "t.mif"},
        {"zero byte inside a MID cell", h + "Point 1 2\nPoint 3 4\n", "a\nb" + std::string(1, '\0') + "c\n", 2, "t.mid"},
        {"a token of 100000 bytes", h + "Point 1 " + std::string(100000, '7') + "\n", "a\n", 9, "t.mif"},
        {"a coordinate of 300 letters", h + "Point 1 " + std::string(300, 'x') + "\n", "a\n", 9, "t.mif"},
    };
    for (const auto& c : cases) {
        try {
            ReadPair(c.mif, c.mid);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const MifFormatError& e) {
            EXPECT_EQ(e.Line, c.line) << c.name << ": " << e.what();
            EXPECT_NE(e.File.find(c.file), std::string::npos) << c.name;
            // The offending token is quoted with at most 80 of its bytes.
            EXPECT_LT(std::string(e.what()).size(), e.File.size() + 200) << c.name;
        }
    }
}

TEST(MifReader, EveryColumnType) {
    struct Case {
        std::string text;
        TMifColumnKind kind;
        std::int32_t width, decimals;
    };
    const Case cases[] = {
        {"Char(254)", TMifColumnKind::Char, 254, 0},        {"char (10)", TMifColumnKind::Char, 10, 0},
        {"Integer", TMifColumnKind::Integer, 0, 0},         {"SmallInt", TMifColumnKind::SmallInt, 0, 0},
        {"Largeint", TMifColumnKind::LargeInt, 0, 0},       {"Decimal(10, 2)", TMifColumnKind::Decimal, 10, 2},
        {"Float", TMifColumnKind::Float, 0, 0},             {"Date", TMifColumnKind::Date, 0, 0},
        {"Time", TMifColumnKind::Time, 0, 0},               {"DateTime", TMifColumnKind::DateTime, 0, 0},
        {"Logical", TMifColumnKind::Logical, 0, 0},         {"Decimal(2,5)", TMifColumnKind::Unknown, 2, 0},
        {"Char", TMifColumnKind::Unknown, 0, 0},            {"Money", TMifColumnKind::Unknown, 0, 0},
    };
    for (const auto& c : cases) {
        const TMifColumn col = ParseMifColumnType(c.text);
        EXPECT_EQ(col.Kind, c.kind) << c.text;
        if (c.kind != TMifColumnKind::Unknown) {
            EXPECT_EQ(col.Width, c.width) << c.text;
            EXPECT_EQ(col.Decimals, c.decimals) << c.text;
        }
    }
}

// The header keeps what the reader does not use itself, for its callers.
TEST(MifReader, HeaderFactsForCallers) {
    TempDir dir;
    const std::string path = WritePair(dir,
                                       "Version 900\nCharset \"Neutral\"\nDelimiter \",\"\n"
                                       "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0\n"
                                       "  Bounds (0, 0) (100, 100)\nColumns 2\n  a Decimal(8,3)\n  b Date\nData\n",
                                       "");
    TMifReader reader;
    reader.ReadMifHeader(path);
    EXPECT_EQ(reader.Version, "900");
    EXPECT_EQ(reader.HeaderCoordSys, "Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0 Bounds (0, 0) (100, 100)");
    EXPECT_EQ(reader.HeaderCoordSysLine, 4);
    ASSERT_EQ(reader.ColumnTypes.size(), 2u);
    EXPECT_EQ(reader.ColumnTypes[0].Kind, TMifColumnKind::Decimal);
    EXPECT_EQ(reader.ColumnTypes[1].Name, "b");
}

// An object keeps at most MaxObjectPoints points, on the batch way and on
// the general one alike; the points past them are read (a bad one is still
// an error) and counted, and the next object starts afresh.
TEST(MifReader, ObjectsKeepAtMostTheirLimitOfPoints) {
    struct Case {
        const char* name;
        std::string body;
        std::size_t kept;
        std::int64_t leftOut;
    };
    const Case cases[] = {
        {"plain decimals", "Pline 5\n1 1\n2 2\n3 3\n4 4\n5 5\n", 3, 2},
        {"numbers the general way", "Pline 5\n1e0 1\n2 2\n3e0 3\n4 4e0\n5 5\n", 3, 2},
        {"polygons of a region together", "Region 2\n 2\n0 0\n1 1\n 3\n5 5\n6 6\n7 7\n", 3, 2},
        {"within the limit", "Pline 3\n1 1\n2 2\n3 3\n", 3, 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = WritePair(dir, MifHeader({}) + c.body + "Point 9 9\n", "");
        MifRecorder rec;
        TMifReader reader(&rec);
        reader.MaxObjectPoints = 3;
        reader.ReadMif(path);
        ASSERT_EQ(rec.objects.size(), 2u) << c.name;
        EXPECT_EQ(rec.objects[0].Points.size(), c.kept) << c.name;
        EXPECT_EQ(rec.objects[0].PointsLeftOut, c.leftOut) << c.name;
        EXPECT_EQ(rec.objects[1].Points.size(), 1u) << c.name;
        EXPECT_EQ(rec.objects[1].PointsLeftOut, 0) << c.name;
    }
    TempDir dir;
    TMifReader reader;
    reader.MaxObjectPoints = 1;
    EXPECT_THROW(reader.ReadMif(WritePair(dir, MifHeader({}) + "Pline 3\n1 1\n2 2\n3 x\n", "")), MifFormatError);
}
