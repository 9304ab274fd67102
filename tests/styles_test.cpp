// Styles from the classifier: the MapInfo clauses for a few codes of GDAL's
// default classifier, and the styled real sheet read by GDAL.
#include "OgrInfo.h"
#include "TestSupport.h"

#include "convert/Convert.h"
#include "convert/Styles.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace sxfmif;
using namespace sxfmif::test;


TEST(Styles, ClassifierColoursAndWidthsBecomeMapInfoClauses) {
    const auto rsc = TRscClassifier::Load(DefaultRsc());
    // The first line and the first area drawn with a plain colour.
    std::size_t lines = 0, areas = 0;
    for (const auto& obj : rsc.Objects()) {
        if (obj.Local == 0 && obj.Style.Kind == TRscStyle::kLine && obj.Style.LineColor && lines++ < 3) {
            const auto style = MifStyleOf(obj, 0);
            ASSERT_TRUE(style) << obj.Code;
            EXPECT_EQ(style->Pen, "Pen (" + std::to_string(MifPenWidth(obj.Style.LineWidth)) + ",2," +
                                      std::to_string(obj.Style.LineColor->Rgb()) + ")")
                << obj.Code;
        }
        if (obj.Local == 1 && obj.Style.Kind == TRscStyle::kArea && obj.Style.FillColor && areas++ < 3) {
            const auto style = MifStyleOf(obj, 1);
            ASSERT_TRUE(style) << obj.Code;
            EXPECT_EQ(style->Brush, "Brush (2," + std::to_string(obj.Style.FillColor->Rgb()) + ")") << obj.Code;
        }
    }
    // Labels: the classifier's font family, bold/italic and colour, and its height.
    std::set<std::string> families;
    for (const auto& obj : rsc.Objects()) {
        if (obj.Local != 3 || !obj.Style.Text || obj.Style.Text->FontName.empty()) continue;
        const auto style = MifStyleOf(obj, 3);
        ASSERT_TRUE(style) << obj.Code;
        const auto& t = *obj.Style.Text;
        const int flags = (t.Weight >= 700 ? 1 : 0) | (t.Italic ? 2 : 0) | (t.Underline ? 4 : 0);
        EXPECT_EQ(style->Font, "Font (\"" + t.FontName + "\"," + std::to_string(flags) + ",0," +
                                   std::to_string(t.Color ? t.Color->Rgb() : 0) + ")")
            << obj.Code;
        EXPECT_EQ(style->TextHeightMm, t.Height / 1000.0);
        families.insert(t.FontName);
    }
    EXPECT_GE(families.size(), 2u);
    EXPECT_GE(lines, 3u);
    EXPECT_GE(areas, 3u);
    // Widths in micrometres on the sheet to MapInfo's tenths of a point.
    EXPECT_EQ(MifPenWidth(0), 1);
    EXPECT_EQ(MifPenWidth(353), 20); // one point
    EXPECT_EQ(MifPenWidth(1), 11);   // the thinnest in points
    EXPECT_EQ(MifPenWidth(4000000), 2047);
}

TEST(Styles, StyledSheetReadsInGdal) {
    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    TempDir dir;
    TConvertOwner owner;
    TSxfToMifSettings settings;
    settings.RscPath = DefaultRsc();
    const auto stats = ConvertSxfToMif(SharedSheet(), dir.Path().string(), owner, settings);
    std::string out, err;
    RunCommand("ogrinfo -ro -al -q '" + stats.MifPath + "'", &out, &err);
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err.substr(0, 300);
    const auto features = ParseOgrinfo(out);
    ASSERT_EQ(features.size(), 4067u);
    std::set<std::string> pens;
    for (const auto& f : features) {
        const auto pen = f.Style.find("PEN(");
        if (pen != std::string::npos) pens.insert(f.Style.substr(pen, f.Style.find(')', pen) - pen));
    }
    // Lines of many colours, not one pen for everything.
    EXPECT_GT(pens.size(), 5u);
}
