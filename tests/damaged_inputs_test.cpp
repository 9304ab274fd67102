// Damage in any field of a sheet is never success: a passport whose metric
// kind, scale, resolution or frames are damaged is either placed by the field
// that gives the answer (with a warning that counts as a loss) or refused
// naming the field; never written in raw device units labelled as metres.
#include "CliSupport.h"
#include "TestSupport.h"

#include "sxf/SxfHeader.h"
#include "sxf/SxfReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

template <class T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The first point of the first record of a sheet with points, read back.
TSxfPoint FirstPoint(TSxfReader& reader) {
    for (bool ok = reader.FirstObject(); ok; ok = reader.NextObject())
        if (!reader.Current.Metric.empty() && !reader.Current.Metric[0].Points.empty())
            return reader.Current.Metric[0].Points[0];
    return {};
}

} // namespace

TEST(DamagedPassport, PlacedByTheFieldThatGivesTheAnswerOrRefused) {
    const std::vector<std::uint8_t> intact = ReadBytes(SharedSheet());
    TSxfReader sound;
    ASSERT_TRUE(sound.OpenSxf(SharedSheet()));
    ASSERT_TRUE(sound.IsDeviceUnits());
    const TSxfPoint expected = FirstPoint(sound);
    ASSERT_GT(expected.Y, 7000000.0); // eastings with the zone, in metres

    struct Case {
        const char* what;
        void (*damage)(std::vector<std::uint8_t>&);
        const char* said; // in the warning or the refusal
        bool refused;
    };
    const Case cases[] = {
        {"the metric kind byte 0xFF", [](std::vector<std::uint8_t>& b) { b[sxfoff::InfoFlags] = 0xFF; }, "byte 96", false},
        {"the metric kind 01", [](std::vector<std::uint8_t>& b) { b[sxfoff::InfoFlags] = 0x0F; }, "byte 96", false},
        {"scale 0", [](std::vector<std::uint8_t>& b) { Put<std::int32_t>(b, sxfoff::Scale, 0); }, "byte 60", false},
        {"scale -100000", [](std::vector<std::uint8_t>& b) { Put<std::int32_t>(b, sxfoff::Scale, -100000); }, "byte 60", false},
        {"resolution 0", [](std::vector<std::uint8_t>& b) { Put<std::int32_t>(b, sxfoff::Resolution, 0); }, "byte 312", false},
        {"scale 0 and a device frame of one point",
         [](std::vector<std::uint8_t>& b) {
             Put<std::int32_t>(b, sxfoff::Scale, 0);
             for (std::size_t i = 2; i < 8; ++i) Put<std::int32_t>(b, sxfoff::DeviceFrame + 4 * i, 0);
             Put<std::int32_t>(b, sxfoff::DeviceFrame, 0);
             Put<std::int32_t>(b, sxfoff::DeviceFrame + 4, 1);
         },
         "byte 60", true},
        {"a NaN frame", [](std::vector<std::uint8_t>& b) { Put<double>(b, sxfoff::RectFrame, std::numeric_limits<double>::quiet_NaN()); },
         "byte 104", true},
        {"an infinite frame",
         [](std::vector<std::uint8_t>& b) { Put<double>(b, sxfoff::RectFrame + 8, std::numeric_limits<double>::infinity()); },
         "byte 104", true},
        {"both metric kinds damaged",
         [](std::vector<std::uint8_t>& b) {
             b[sxfoff::InfoFlags] = 0x0F;
             b[sxfoff::DescriptorFlags] = 0x17;
         },
         "byte 444", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::uint8_t> bytes = intact;
        c.damage(bytes);
        const std::string sheet = dir.File("damaged.sxf");
        WriteBytes(sheet, bytes);

        TSxfReader reader;
        const bool opened = reader.OpenSxf(sheet);
        EXPECT_EQ(opened, !c.refused) << reader.FailReason;
        const std::string& said = c.refused ? reader.FailReason : reader.PassportWarning;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (opened) {
            EXPECT_TRUE(reader.IsDeviceUnits());
            const TSxfPoint got = FirstPoint(reader);
            EXPECT_NEAR(got.X, expected.X, 1.0);
            EXPECT_NEAR(got.Y, expected.Y, 1.0);
        }

        // The command line: a loss that --strict fails on, or an error;
        // either way nothing in raw device units.
        std::string out, err;
        std::filesystem::create_directory(dir.File("out"));
        const int code = Cli({"sxf2mif", "--strict", sheet, "-o", dir.File("out") + "/"}, &out, &err);
        EXPECT_EQ(code, 1) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        if (!c.refused) {
            EXPECT_NE(out.find(c.said), std::string::npos) << "the summary names the damage: " << out;
        }
    }
}

// A MIF cut inside an object, and MID rows beyond the last object: the
// objects read are written, and the damage is a loss the summary names.
TEST(DamagedPair, CutObjectsAndLeftOverRowsAreLosses) {
    const std::string head = "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\n"
                             "CoordSys Earth Projection 1, 104\nColumns 1\n  NAME Char(10)\nData\n\n";
    struct Case {
        const char* what;
        std::string mif, mid;
        const char* said; // in the summary
    };
    const Case cases[] = {
        {"a PLINE cut", head + "Point 37.5 55.5\nPline 5\n37 55\n38 56\n", "\"a\"\n\"b\"\n", "1 read in part"},
        {"a REGION cut", head + "Point 37.5 55.5\nRegion 1\n 5\n37 55\n38 56\n", "\"a\"\n\"b\"\n", "1 read in part"},
        {"rows left over", head + "Point 37.5 55.5\n", "\"a\"\n\"b\"\n\"c\"\n", "2 MID rows left over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteText(dir.File("t.mif"), c.mif);
        WriteText(dir.File("t.mid"), c.mid);
        std::string out, err;
        EXPECT_EQ(Cli({"mif2sxf", "--strict", dir.File("t.mif"), "-o", dir.File("t.sxf")}, &out, &err), 1) << out << err;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_TRUE(std::filesystem::exists(dir.File("t.sxf"))); // what was read is kept
        EXPECT_EQ(Cli({"mif2sxf", dir.File("t.mif"), "-o", dir.File("t2.sxf")}, &out, &err), 0) << err;
    }
}

// A MID that is there but is not a regular file is refused as a MIF would
// be, never taken for a missing one.
TEST(DamagedPair, AMidThatIsNoRegularFileIsRefused) {
    const std::string mif = "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\n"
                            "CoordSys Earth Projection 1, 104\nColumns 1\n  NAME Char(10)\nData\n\nPoint 37.5 55.5\n";
    struct Case {
        const char* what;
        void (*make)(const TempDir&);
    };
    const Case cases[] = {
        {"a FIFO", [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.File("t.mid").c_str(), 0644), 0); }},
        {"a folder", [](const TempDir& d) { std::filesystem::create_directory(d.File("t.mid")); }},
        {"a link to a FIFO",
         [](const TempDir& d) {
             ASSERT_EQ(::mkfifo(d.File("pipe").c_str(), 0644), 0);
             std::filesystem::create_symlink(d.File("pipe"), d.File("t.MID"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteText(dir.File("t.mif"), mif);
        c.make(dir);
        std::string out, err;
        EXPECT_EQ(Cli({"mif2sxf", dir.File("t.mif"), "-o", dir.File("t.sxf")}, &out, &err), 1) << out;
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("t.sxf")));
    }
}

// A record whose point count is below what its metric holds is read in part:
// damaged, and said so, never whole.
TEST(DamagedRecord, PointCountsBelowTheMetricAreReadInPart) {
    struct Case {
        const char* what;
        std::uint16_t stated; // of the 198 points stored
        bool damaged;
    };
    const Case cases[] = {
        {"the count as stored", 198, false},
        {"a count of 100", 100, true},
        {"a count of 0", 0, true},
        {"one point short", 197, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordSpec rec;
        rec.code = 31410000;
        rec.pointCount = c.stated;
        for (int i = 0; i < 198; ++i) rec.metric.f64(5000000.0 + i).f64(7500000.0 + i);
        Bytes file = SxfHeaderBytes(SxfHeaderSpec{.recordCount = 1});
        file.add(RecordBytes(rec));
        TempDir dir;
        WriteBytes(dir.File("a.sxf"), file.data);
        TSxfReader reader;
        ASSERT_TRUE(reader.OpenSxf(dir.File("a.sxf"))) << reader.FailReason;
        ASSERT_TRUE(reader.FirstObject());
        EXPECT_EQ(reader.RecordDamaged, c.damaged);
        ASSERT_EQ(reader.Current.Metric.size(), 1u);
        EXPECT_EQ(reader.Current.Metric[0].Points.size(), c.stated);

        std::string out, err;
        std::filesystem::create_directory(dir.File("out"));
        EXPECT_EQ(Cli({"sxf2mif", "--strict", dir.File("a.sxf"), "-o", dir.File("out") + "/"}, &out, &err),
                  c.damaged ? 1 : 0)
            << out << err;
        EXPECT_EQ(out.find("1 record damaged") != std::string::npos, c.damaged) << out;
    }
}

// Small faults of a pair's header and cells: each said, none passed over.
TEST(DamagedPair, HeaderAndCellFaultsAreSaid) {
    const std::string head = "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\n";
    const std::string coordSys = "CoordSys Earth Projection 1, 104\n";
    const std::string oneColumn = "Columns 1\n  NAME Char(10)\nData\n\nPoint 37.5 55.5\n";
    struct Case {
        const char* what;
        std::string mif;
        std::string mid;
        std::vector<std::string> extra; // options
        int code;
        const char* said; // in stdout or stderr
    };
    const Case cases[] = {
        {"a UTF-16 MID", head + coordSys + oneColumn, std::string("\xFF\xFE\"\0a\0\"\0", 8), {}, 1, "UTF-16"},
        {"Columns far beyond the list", head + coordSys + "Columns 2000000000\n  NAME Char(10)\nData\n\nPoint 37.5 55.5\n",
         "\"a\"\n", {}, 0, "announces 2000000000 columns and lists 1"},
        {"Bounds min above max", head + "CoordSys NonEarth Units \"m\" Bounds (10, 10) (0, 0)\n" + oneColumn, "\"a\"\n", {}, 0,
         "are no rectangle"},
        {"Bounds not numbers", head + "CoordSys NonEarth Units \"m\" Bounds (nan, 0) (10, 10)\n" + oneColumn, "\"a\"\n", {}, 0,
         "are no rectangle"},
        {"a cell no coded value fits", head + coordSys + oneColumn, "\"nonesuch\"\n", {"--map", "MAP", "--rsc", "RSC"}, 0,
         "1 lost a semantic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteText(dir.File("t.mif"), c.mif);
        WriteText(dir.File("t.mid"), c.mid);
        WriteText(dir.File("map.json"), R"({"inputs": {"t": {"rules": [{"code": 53612000, "local": "point"}],
                                           "semantics": {"NAME": 20001}}}})");
        std::vector<std::string> args = {"mif2sxf", dir.File("t.mif"), "-o", dir.File("t.sxf")};
        for (const std::string& e : c.extra) args.push_back(e == "MAP" ? dir.File("map.json") : e == "RSC" ? DefaultRsc() : e);
        std::string out, err;
        EXPECT_EQ(Cli(args, &out, &err), c.code) << out << err;
        EXPECT_NE((out + err).find(c.said), std::string::npos) << out << err;
    }
}

// map-template writes a column name once however many columns share it, so
// that the table it writes loads.
TEST(DamagedPair, MapTemplateNamesAColumnOnce) {
    TempDir dir;
    std::string mif = "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\nCoordSys Earth Projection 1, 104\n"
                      "Columns 300\n";
    std::string mid;
    for (int i = 0; i < 300; ++i) {
        mif += "  A Char(4)\n";
        mid += std::string(i ? "," : "") + "\"x\"";
    }
    WriteText(dir.File("t.mif"), mif + "Data\n\nPoint 37.5 55.5\n");
    WriteText(dir.File("t.mid"), mid + "\n");
    std::string out, err;
    ASSERT_EQ(Cli({"map-template", dir.File("t.mif"), "-o", dir.File("map.json")}, &out, &err), 0) << err;
    std::string table = ReadText(dir.File("map.json"));
    std::size_t keys = 0;
    for (std::size_t at = table.find("\"A\": 0"); at != std::string::npos; at = table.find("\"A\": 0", at + 1)) ++keys;
    EXPECT_EQ(keys, 1u) << table.substr(0, 400);
    // filled in as a user would: a code for the rows
    for (std::size_t at = table.find("\"code\": 0"); at != std::string::npos; at = table.find("\"code\": 0", at))
        table.replace(at, 9, "\"code\": 100");
    WriteText(dir.File("map.json"), table);
    EXPECT_EQ(Cli({"mif2sxf", dir.File("t.mif"), "--map", dir.File("map.json"), "-o", dir.File("t.sxf")}, &out, &err), 0)
        << err;
}
