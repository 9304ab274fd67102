// Both directions together: an SXF file we write, converted to MIF/MID and
// back, keeps its objects, coordinates (to the MIF precision) and attribute
// texts; and the real sheet survives SXF -> MIF/MID -> SXF.
#include "MifFixtures.h"
#include "SxfFixture.h"

#include "convert/Convert.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

std::vector<std::string> SemanticTexts(const TSxfObj& o) {
    std::vector<std::string> t;
    for (const auto& s : o.Semantics) t.push_back(SemanticValueText(s));
    return t;
}

struct Case {
    int dataType;
    bool keepNames;
    double tolerance; // in the file's unit: metres, or radians
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(RoundTrip, SxfToMifAndBackKeepsObjectsCoordinatesAndTexts) {
    const Case c = GetParam();
    const bool geo = c.dataType == 3;
    auto at = [geo](double x, double y) {
        // Plane sheets in metres with their easting first; geodetic in degrees.
        return geo ? std::to_string(37 + x / 100) + " " + std::to_string(55 + y / 100)
                   : std::to_string(7500000 + static_cast<int>(x * 10)) + ".25 " + std::to_string(4850000 + static_cast<int>(y * 10)) + ".75";
    };
    std::string body = "Point " + at(1, 2) + "\n" +
                       "Pline 3\n" + at(0, 0) + "\n" + at(1, 1) + "\n" + at(2, 0) + "\n" +
                       "Pline Multiple 2\n  2\n" + at(0, 5) + "\n" + at(1, 5) + "\n  2\n" + at(3, 5) + "\n" + at(4, 6) + "\n" +
                       "Region 2\n  4\n" + at(0, 0) + "\n" + at(0, 9) + "\n" + at(9, 9) + "\n" + at(9, 0) + "\n" +
                       "  4\n" + at(1, 1) + "\n" + at(1, 2) + "\n" + at(2, 2) + "\n" + at(2, 1) + "\n" +
                       "Text \"Sea \\\"level\\\"\"\n  " + at(5, 5) + " " + at(6, 6) + "\n";
    std::string mid = "\"\xD7\xC5\xD0\xCD\xCE\xC5 \xCC\xCE\xD0\xC5\",12\n"
                      "\"Main_st, 5\",-3\n"
                      "\"say \"\"hi\"\"\",\n"
                      "\"\",7\n"
                      "\"label\",0\n";
    TempDir dir;
    TMifToSxfSettings s;
    s.DataTypeIndex = c.dataType;
    s.KeepFieldNames = c.keepNames;
    s.CodesFromTable = false;
    s.MifPath = WritePair(dir, MifHeader({"Name Char(40)", "Height Integer"}) + body, mid, "orig");
    s.SxfPath = dir.File("first.sxf");
    TConvertOwner owner;
    ConvertMifToSxf(s, owner);

    std::filesystem::create_directory(dir.File("mif"));
    // Today's columns both ways: the ID column comes back as a semantic.
    TSxfToMifSettings plain;
    plain.Plain = true;
    TSxfToMifStats back = ConvertSxfToMif(s.SxfPath, dir.File("mif"), owner, plain);
    EXPECT_EQ(back.Objects, 5);

    TMifToSxfSettings again = s;
    again.MifPath = back.MifPath;
    again.SxfPath = dir.File("second.sxf");
    ConvertMifToSxf(again, owner);

    auto first = ReadObjects(s.SxfPath);
    auto second = ReadObjects(again.SxfPath);
    ASSERT_EQ(first.size(), second.size());
    const std::size_t skip = c.keepNames ? 1 : 0; // the field-names object
    if (c.keepNames) {
        // The names object of the second file: the ID column, then the original names.
        std::vector<std::string> names = SemanticTexts(second[0]);
        EXPECT_EQ(names, (std::vector<std::string>{"ID", "Name", "Height"}));
    }
    for (std::size_t i = skip; i < first.size(); ++i) {
        const TSxfObj& a = first[i];
        const TSxfObj& b = second[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.Local, b.Local);
        EXPECT_EQ(a.Code, b.Code);
        const bool label = LocalOf(a) == TLocal::Label;
        ASSERT_EQ(a.Metric.size(), b.Metric.size());
        for (std::size_t k = 0; k < a.Metric.size(); ++k) {
            const auto& pa = a.Metric[k].Points;
            const auto& pb = b.Metric[k].Points;
            ASSERT_EQ(label ? 1 : pa.size(), label ? 1 : pb.size());
            for (std::size_t j = 0; j < (label ? 1 : pa.size()); ++j) {
                EXPECT_NEAR(pa[j].X, pb[j].X, c.tolerance);
                EXPECT_NEAR(pa[j].Y, pb[j].Y, c.tolerance);
            }
            EXPECT_EQ(a.Metric[k].Text, b.Metric[k].Text);
        }
        // The second file's attributes: the ID cell, then the original texts.
        std::vector<std::string> ta = SemanticTexts(a), tb = SemanticTexts(b);
        ASSERT_FALSE(tb.empty());
        EXPECT_EQ(tb.front(), std::to_string(i + 2)); // position in the first file plus one
        EXPECT_EQ(std::vector<std::string>(tb.begin() + 1, tb.end()), ta);
    }
    EXPECT_EQ(SemanticTexts(first[skip]).at(0), "\xD7\xC5\xD0\xCD\xCE\xC5 \xCC\xCE\xD0\xC5");
    EXPECT_EQ(first[skip + 4].Metric.at(0).Text, "Sea \"level\"");
}

INSTANTIATE_TEST_SUITE_P(DataTypes, RoundTrip,
                         ::testing::Values(Case{0, false, 0.006}, Case{0, true, 0.006},
                                           Case{3, false, 1e-8}, Case{3, true, 1e-8}),
                         [](const auto& param) {
                             return std::string(param.param.dataType == 3 ? "Geodetic" : "Plane") +
                                    (param.param.keepNames ? "WithNames" : "");
                         });

// Line breaks inside texts go into the quoted MID cells as they are and come
// back: SXF -> MIF/MID -> SXF keeps them (a CR LF or a lone CR comes back as
// the LF that SXF sheets hold). Other control characters become blanks.
TEST(RoundTripSheet, LineBreaksInTextsComeBack) {
    const std::pair<std::string, std::string> texts[] = {
        {"first\nsecond", "first\nsecond"}, {"a\r\nb\nc\rd", "a\nb\nc\nd"}, {"tab\there", "tab here"}};
    std::vector<FixtureRecord> records(std::size(texts));
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].Local = 2;
        records[i].Contours = {{{{4850000.0 + static_cast<double>(i), 7510000.0}}}};
        StringSemantic(records[i].Semantics, 9, texts[i].first);
    }
    TempDir dir;
    WriteBytes(dir.File("in.sxf"), FixtureFile({}, records));
    TConvertOwner owner;
    const TSxfToMifStats mif = ConvertSxfToMif(dir.File("in.sxf"), dir.Path().string(), owner);
    const std::string mid = ReadText(mif.MidPath);
    EXPECT_NE(mid.find(",\"first\nsecond\"\r\n"), std::string::npos) << mid;
    EXPECT_NE(mid.find(",\"a\r\nb\nc\rd\"\r\n"), std::string::npos) << mid;
    TMifToSxfSettings s;
    s.MifPath = mif.MifPath;
    s.SxfPath = dir.File("back.sxf");
    ConvertMifToSxf(s, owner);
    const auto back = ReadObjects(s.SxfPath);
    ASSERT_EQ(back.size(), records.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        ASSERT_EQ(back[i].Semantics.size(), 1u) << i;
        EXPECT_EQ(back[i].Semantics[0].Code, 9) << i;
        EXPECT_EQ(SemanticValueText(back[i].Semantics[0]), texts[i].second) << i;
    }
}

TEST(RoundTripSheet, RealSheetComesBackWithEveryObjectInPlace) {
    std::string sheet = SharedSheet();
    TempDir dir;
    TConvertOwner owner;
    TSxfToMifStats mif = ConvertSxfToMif(sheet, dir.Path().string(), owner);
    TMifToSxfSettings s;
    s.MifPath = mif.MifPath;
    s.SxfPath = dir.File("back.sxf");
    s.DataTypeIndex = 0; // Gauss-Kruger metres
    TMifToSxfStats stats = ConvertMifToSxf(s, owner);
    EXPECT_EQ(stats.Objects, 4067);
    TSxfHeader header{};
    auto back = ReadObjects(s.SxfPath, &header);
    auto orig = ReadObjects(sheet);
    ASSERT_EQ(back.size(), orig.size());
    std::size_t compared = 0;
    for (std::size_t i = 0; i < orig.size(); ++i) {
        const auto& a = orig[i].Metric;
        const auto& b = back[i].Metric;
        // Label templates have no MIF form of their own: their one-point anchor
        // contour does not survive as a polyline section.
        if (ToByte(LocalOf(orig[i])) >= ToByte(TLocal::Template)) continue;
        if (a.empty() || a[0].Points.empty() || b.empty() || b[0].Points.empty()) continue;
        EXPECT_NEAR(a[0].Points[0].X, b[0].Points[0].X, 0.006) << i;
        EXPECT_NEAR(a[0].Points[0].Y, b[0].Points[0].Y, 0.006) << i;
        ++compared;
    }
    EXPECT_GT(compared, 4000u);
}
