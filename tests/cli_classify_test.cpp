// The classifier on the command line: info, dump and sxf2mif with --rsc.
#include "CliSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace sxfmif::test;

namespace {

// Takes info with a classifier alone, with a sheet and a classifier, and with neither, then dump,
// then a classifier cut short.
TEST(CliClassify, InfoAndDumpWithAClassifier) {
    std::string out;
    ASSERT_EQ(Cli({"info", "--rsc", DefaultRsc()}, &out), 0);
    for (const char* want : {"Classifier name:  OpenStreetMap (OSM)", "Classifier scale: 1:2000000",
                             "535 objects, 137 semantics, 19 layers"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    ASSERT_EQ(Cli({"info", SharedSheet(), "--rsc", DefaultRsc()}, &out), 0);
    EXPECT_NE(out.find("4067 stated, 4067 found"), std::string::npos) << out;
    // The other 1996 records are those the sxf2mif test below reports as having codes the
    // classifier lacks: 2071 + 1996 = 4067.
    EXPECT_NE(out.find("2071 of 4067 records have a classifier name"), std::string::npos) << out;

    ASSERT_EQ(Cli({"dump", SharedSheet(), "--rsc", DefaultRsc()}, &out), 0);
    // An exact count, so out must hold the text of this run alone and not that of the info runs
    // before it.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4067);
    EXPECT_NE(out.find("\"code\":31110000,\"local\":1,\"name\":\"АКВАТОРИИ ОКЕАНОВ И МОРЕЙ\",\"layer\":\"water\","),
              std::string::npos);
    EXPECT_NE(out.find("\"name\":null,\"layer\":null"), std::string::npos); // codes it lacks

    // a damaged classifier: one line naming the file and the byte
    TempDir dir;
    auto bytes = ReadBytes(DefaultRsc());
    // The first 1000 bytes keep the start of the file but not the OBJ table, so the error names
    // byte 120, where the check fails, and not the cut itself.
    bytes.resize(1000);
    WriteBytes(dir.File("cut.rsc"), bytes);
    std::string err;
    EXPECT_EQ(Cli({"info", "--rsc", dir.File("cut.rsc")}, nullptr, &err), 1);
    EXPECT_NE(err.find("cut.rsc: byte 120: table OBJ lies past the end of the file"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    // With neither sheet nor classifier the command line itself is wrong, which gives 2; the
    // damaged file above gives 1.
    EXPECT_EQ(Cli({"info"}, nullptr, &err), 2);
}

TEST(CliClassify, Sxf2MifOptions) {
    TempDir dir;
    std::string out, err;
    ASSERT_EQ(Cli({"sxf2mif", SharedSheet(), "-o", dir.Path().string(), "--rsc", DefaultRsc(), "--by-layer"}, &out, &err),
              0)
        << err;
    EXPECT_NE(out.find("and 13 more pairs: 4067 objects"), std::string::npos) << out;
    EXPECT_NE(out.find("(1996 records of codes it lacks), 0 changed code, 0 lost a semantic"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(dir.File("K37007_ВОДНЫЕ_ОБЪЕКТЫ.mif")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("K37007_unknown.mid")));
    // Plain output has no layers to split by, so the two options together are refused with 2.
    EXPECT_EQ(Cli({"sxf2mif", SharedSheet(), "--plain", "--by-layer"}, nullptr, &err), 2);
    // A classifier that does not exist also gives 2, unlike a damaged one, which gives 1.
    EXPECT_EQ(Cli({"sxf2mif", SharedSheet(), "--rsc", dir.File("none.rsc")}, nullptr, &err), 2);
}

} // namespace
