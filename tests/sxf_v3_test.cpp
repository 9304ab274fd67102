// SXF version 3: the passport normalised into the version 4 layout, the
// plane units of version 3, code page 866 texts, and the real sheet read
// record for record where GDAL puts it.
#include "OgrInfo.h"
#include "TestSupport.h"

#include "convert/Convert.h"
#include "sxf/uSxfParser.h"
#include "util/CodePage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

// Holds the parts of the synthetic passport that a test can vary. V3HeaderBytes writes everything
// else as constants, so a default spec describes a file with one record.
struct V3Spec {
    // Stored unchanged in byte 162, the fifth byte of the math basis block.
    std::uint8_t planeUnit = 0;
    // True writes 0x1F into the flags byte and false writes 0x07, so the two differ in the bits
    // 0x18.
    bool realCoordinates = true;
    // Written to the descriptor as given. Nothing derives it from the records passed to WriteV3,
    // so a test that writes two records has to set it to 2.
    std::int32_t recordCount = 1;
};

// A 300-byte version 3 passport and descriptor.
Bytes V3HeaderBytes(const V3Spec& s) {
    // Fields are appended in file order with no offsets of their own, so a change in the width of
    // one shifts all that follow. The passport part adds up to 256 bytes and the descriptor to 44,
    // the two lengths written into the data itself.
    Bytes b;
    b.raw(std::string("SXF", 3)).u8(0).u32(256).u16(0x0300).u32(0).raw("20240101").zeros(2);
    // Texts are padded to a fixed width: 9 characters and 15 zeros fill the 24 bytes from offset
    // 24, which puts the scale at 48.
    b.raw("0.L-37-10").zeros(24 - 9).i32(200000);
    b.raw("\x90\xAE\xE1\xE2\xAE\xA2").zeros(26 - 6);                         // "Ростов" in code page 866
    b.u8(s.realCoordinates ? 0x1F : 0x07).zeros(15);                           // 78: flags
    for (std::int32_t v : {51703846, 75000000, 52443974, 75000000, 52448823, 75765287, 51707679, 75765287})
        b.i32(v);                                                              // 94: decimetres
    for (std::int32_t v : {81448698, 68067840, 82752000, 68067840, 82752000, 69813170, 81448698, 69813170})
        b.i32(v);                                                              // 126: radians x 10^8
    b.u8(1).u8(1).u8(1).u8(1).u8(s.planeUnit).u8(0).u8(2).u8(1).zeros(46);     // 158: math basis
    b.u32(20000);                                                              // 212: resolution
    // These are 16-bit values in the file, while the passport test reads the third one, 7461, back
    // as a 32-bit integer at DeviceFrame + 8.
    for (unsigned v : {50u, 50u, 7461u, 50u, 7510u, 7608u, 98u, 7702u}) b.u16(v); // 216: device frame
    b.u32(91000000).i32(0).i32(0).i32(68416907).i32(0).i32(0);                 // 232: frame code, parameters
    b.raw(std::string("DAT", 3)).u8(0).u32(44).raw("0.L-37-10").zeros(24 - 9);
    b.i32(s.recordCount).zeros(8);
    return b;
}

// Appends the records straight after the 300 header bytes and returns the path. The file name is
// fixed, so each file needs its own TempDir.
std::string WriteV3(const TempDir& dir, const V3Spec& spec, const std::vector<Bytes>& records) {
    Bytes all = V3HeaderBytes(spec);
    for (const auto& r : records) all.add(r);
    const std::string path = dir.File("v3.sxf");
    WriteBytes(path, all.data);
    return path;
}

// Builds a two-point record whose second point is offset by 10 in the first coordinate and 20 in
// the second. The unequal steps make swapped axes show up. All other settings are the RecordSpec
// defaults.
Bytes LineRecord(double x, double y) {
    RecordSpec r;
    r.pointCount = 2;
    r.metric.f64(x).f64(y).f64(x + 10).f64(y + 20);
    return RecordBytes(r);
}

} // namespace

TEST(SxfV3, PlaneUnitsBecomeMetresRadiansOrDegrees) {
    // Linear units are expected to come out as unit 0 with the coordinates scaled to metres. Codes
    // 129 and 130 become 65 and 64 and keep their values, hence the factor 1.
    struct Case {
        std::uint8_t unit;
        std::uint8_t wantUnit;
        double metresPerUnit;
    } cases[] = {{0, 0, 1}, {1, 0, 0.1}, {2, 0, 0.01}, {3, 0, 0.001}, {128, 0, 0.3048}, {129, 65, 1}, {130, 64, 1}};
    for (const auto& c : cases) {
        TempDir dir;
        V3Spec spec;
        spec.planeUnit = c.unit;
        TSxfReader p;
        ASSERT_TRUE(p.OpenSxf(WriteV3(dir, spec, {LineRecord(1234.5, 6789.25)}))) << p.FailReason;
        EXPECT_EQ(p.PlaneUnit(), c.wantUnit) << int(c.unit);
        EXPECT_FALSE(p.IsDeviceUnits());
        ASSERT_TRUE(p.FirstObject());
        const auto& pts = p.Current.Metric.at(0).Points;
        ASSERT_EQ(pts.size(), 2u);
        // For unit 1 the stored 1234.5 + 10 = 1244.5 must be read as 124.45.
        EXPECT_DOUBLE_EQ(pts[1].X, 1244.5 * c.metresPerUnit) << int(c.unit);
        EXPECT_DOUBLE_EQ(pts[1].Y, 6809.25 * c.metresPerUnit) << int(c.unit);
        EXPECT_FALSE(p.NextObject());
    }
}

TEST(SxfV3, PassportAndTextsOfAVersion3File) {
    TempDir dir;
    RecordSpec label;
    label.local = 3;
    label.flags1 = 4 | 2;
    label.flags2 = 4 | 8; // doubles, a text after the contour
    label.pointCount = 2;
    label.metric.f64(100).f64(200).f64(110).f64(200).u8(3).raw("\x8E\xAA").u8(0).u8(0); // "Ок" in 866
    label.semantics.u16(9).u8(0).u8(2).raw("\x8E\xAA").u8(0);
    V3Spec spec;
    spec.recordCount = 2;
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(WriteV3(dir, spec, {RecordBytes(label), LineRecord(1, 2)}))) << p.FailReason;
    EXPECT_EQ(p.Version(), 0x0300u);
    EXPECT_EQ(p.VersionText(), "3.0");
    EXPECT_EQ(p.RecordCount(), 2);
    EXPECT_EQ(p.ScaleDenominator(), 200000);
    EXPECT_EQ(p.Resolution(), 20000);
    EXPECT_EQ(Cp1251ToUtf8(HeaderText(p.Header, sxfoff::SheetName, 32)), "Ростов");
    EXPECT_EQ(HeaderText(p.Header, sxfoff::Nomenclature, 32), "0.L-37-10");
    // The frame is stored as integers and expected as doubles in metres: 51703846 decimetres give
    // 5170384.6. Offset 40 is the sixth double, 75765287 in the file.
    EXPECT_DOUBLE_EQ(HeaderGet<double>(p.Header, sxfoff::RectFrame), 5170384.6);
    EXPECT_DOUBLE_EQ(HeaderGet<double>(p.Header, sxfoff::RectFrame + 40), 7576528.7);
    EXPECT_DOUBLE_EQ(HeaderGet<double>(p.Header, sxfoff::GeoFrame), 0.81448698);
    // The third parameter, at 2 x 8 bytes, is the only nonzero one: 68416907 / 10^8.
    EXPECT_DOUBLE_EQ(HeaderGet<double>(p.Header, sxfoff::ProjectionParams + 16), 0.68416907);
    EXPECT_EQ(HeaderGet<std::uint32_t>(p.Header, sxfoff::FrameCode), 91000000u);
    EXPECT_EQ(HeaderGet<std::int32_t>(p.Header, sxfoff::DeviceFrame + 8), 7461);
    EXPECT_EQ(p.EllipsoidKind(), 1);
    EXPECT_EQ(p.Header[sxfoff::ProjectionKind], 1);
    ASSERT_TRUE(p.FirstObject());
    EXPECT_FALSE(p.RecordDamaged);
    ASSERT_EQ(p.Current.Metric.size(), 1u);
    EXPECT_EQ(Cp1251ToUtf8(p.Current.Metric[0].Text), "Ок");
    ASSERT_EQ(p.Current.Semantics.size(), 1u);
    EXPECT_EQ(Cp1251ToUtf8(SemanticText(p.Current.Semantics[0])), "Ок");
    ASSERT_TRUE(p.NextObject());
    // Reaching the second point value of LineRecord(1, 2) shows that the reader stepped over the
    // label, its text and its semantics by the right length.
    EXPECT_DOUBLE_EQ(p.Current.Metric.at(0).Points.at(0).Y, 2);
}

TEST(SxfV3, RealSheetReadsEveryRecord) {
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(V3Sheet())) << p.FailReason;
    EXPECT_EQ(p.VersionText(), "3.0");
    EXPECT_EQ(p.RecordCount(), 11771);
    EXPECT_TRUE(p.IsDeviceUnits());
    EXPECT_EQ(Cp1251ToUtf8(HeaderText(p.Header, sxfoff::SheetName, 32)), "РОСТОВ-НА-ДОНУ");
    // First points as GDAL reads them from the same sheet (easting, northing).
    const std::map<std::int64_t, std::pair<double, double>> gdal = {
        {1, {7575338.49609375, 5170817.80791016}},
        {403, {7542571.42578125, 5205930.04423828}},
        {7454, {7516195.82519531, 5170307.89683075}},
        {7456, {7500000.0, 5170282.2}},
    };
    std::map<int, int> byLocal;
    int records = 0, damaged = 0, checked = 0;
    std::string label;
    // One pass gathers all the totals; the expectations on them come after the loop, so a failure
    // reports the whole sheet and not a single record.
    for (bool ok = p.FirstObject(); ok; ok = p.NextObject()) {
        ++records;
        damaged += p.RecordDamaged;
        ++byLocal[RecordLocal(p.Current)];
        // Picks one text record by its file offset. If no record starts there, label stays empty
        // and the last check fails.
        if (p.RecordOffset == 1231052) label = Cp1251ToUtf8(p.Current.Metric.at(0).Text);
        if (auto it = gdal.find(p.RecordNumber); it != gdal.end()) {
            const TSxfPoint& pt = p.Current.Metric.at(0).Points.at(0);
            // The reader's X is the northing and Y the easting, so the pair is compared crosswise.
            // The sheet is in device units, so this also checks their conversion to metres.
            EXPECT_NEAR(pt.Y, it->second.first, 0.001) << p.RecordNumber;
            EXPECT_NEAR(pt.X, it->second.second, 0.001) << p.RecordNumber;
            ++checked;
        }
    }
    EXPECT_EQ(records, 11771);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(p.SkippedRecords, 0);
    // Without this count, a reference record number that never turned up would pass unnoticed.
    EXPECT_EQ(checked, 4);
    // The six counts add up to 11771, so every record falls in one of these classes.
    EXPECT_EQ(byLocal, (std::map<int, int>{{0, 3595}, {1, 4142}, {2, 886}, {3, 855}, {4, 2238}, {5, 55}}));
    EXPECT_EQ(label, "Аксай");
}

TEST(SxfV3Gdal, RealSheetLandsWhereGdalPutsIt) {
    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    const std::string sheet = V3Sheet();
    TempDir dir;
    TConvertOwner owner;
    const auto stats = ConvertSxfToMif(sheet, dir.Path().string(), owner);
    EXPECT_EQ(stats.Objects, 11771);
    EXPECT_EQ(stats.Damaged, 0);

    std::string out, err;
    RunCommand("ogrinfo -ro -al -q '" + stats.MifPath + "'", &out, &err);
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err.substr(0, 500);
    const auto ours = ParseOgrinfo(out);
    ASSERT_EQ(ours.size(), 11771u);
    std::map<std::int64_t, const OgrFeature*> byRecord;
    // ID is one more than the record number, so ID 2 is filed under record 1, which is GDAL
    // feature 0. The map points into ours, which must stay unchanged while the map is used.
    for (const auto& f : ours) byRecord[*ParseInt(f.Fields.at("ID")) - 1] = &f;

    // GDAL numbers the features of the sheet by record, from 0.
    RunCommand("ogrinfo -ro -al '" + sheet + "'", &out, &err);
    std::size_t compared = 0;
    for (const auto& g : ParseOgrinfo(out)) {
        if (!g.HasPoint) continue;
        auto it = byRecord.find(g.Fid + 1);
        // Must stop the test here, since the iterator is dereferenced just below.
        ASSERT_NE(it, byRecord.end()) << g.Fid;
        if (!it->second->HasPoint) continue;
        // GDAL places a turned text by its box as if the box were not turned.
        const std::string& style = it->second->Style;
        // A label with ",a:0.000000," in its style is still compared; one with any other angle is
        // left out.
        if (style.rfind("LABEL(", 0) == 0 && style.find(",a:0.000000,") == std::string::npos) continue;
        EXPECT_NEAR(it->second->X, g.X, 0.01) << "record " << g.Fid + 1;
        EXPECT_NEAR(it->second->Y, g.Y, 0.01) << "record " << g.Fid + 1;
        ++compared;
    }
    // Keeps the skips above from emptying the test: at most 771 of the 11771 records may go
    // uncompared.
    EXPECT_GE(compared, 11000u);
}
