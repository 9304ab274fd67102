// Long MID texts in the SXF we write: a text semantic keeps at most 254
// bytes (a size byte of 255 makes GDAL's SXF reader, which takes it as a
// signed number, fail), with one warning per cut value; GDAL reads the file.
#include "MifFixtures.h"

#include "convert/Convert.h"
#include "sxf/uSxfParser.h"
#include "util/NumText.h"

#include <gtest/gtest.h>

using namespace sxfmif;
using namespace sxfmif::test;

TEST(GdalInterop, LongMidTextsAreCutTo254BytesWithAWarning) {
    TempDir dir;
    TMifToSxfSettings s;
    const std::string mid = "\"" + std::string(300, 'a') + "\"\n\"" + std::string(255, 'b') + "\"\n\"" +
                            std::string(254, 'c') + "\"\n";
    s.MifPath = WritePair(dir, MifHeader({"Remark Char(254)"}) + "Point 1 2\nPoint 3 4\nPoint 5 6\n", mid);
    s.SxfPath = dir.File("out.sxf");
    TConvertOwner owner;
    const auto stats = ConvertMifToSxf(s, owner);
    ASSERT_EQ(stats.Objects, 3);
    EXPECT_EQ(stats.Warnings.size(), 2u);
    for (const auto& w : stats.Warnings) EXPECT_NE(w.find("is cut to 254 bytes"), std::string::npos) << w;

    TSxfReader r;
    ASSERT_TRUE(r.OpenSxf(s.SxfPath));
    std::vector<std::size_t> lengths;
    for (bool ok = r.FirstObject(); ok; ok = r.NextObject()) lengths.push_back(SemanticText(r.Current.Semantics.at(0)).size());
    EXPECT_EQ(lengths, (std::vector<std::size_t>{254, 254, 254}));

    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    std::string out, err;
    EXPECT_EQ(RunCommand("ogrinfo -ro -al -q '" + s.SxfPath + "'", &out, &err), 0) << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    // GDAL 3.6 leaves texts of 128 bytes or more empty, but reads every record.
    std::size_t features = 0;
    for (std::size_t at = out.find("OGRFeature("); at != std::string::npos; at = out.find("OGRFeature(", at + 1)) ++features;
    EXPECT_EQ(features, 3u);
}
