// The SXF writer: header fields, record layout, frame, record count and
// checksum, outputs that appear only when complete, and a read-back through
// the SXF reader.
#include "TestSupport.h"

#include "sxf/uSxfParser.h"
#include "util/Error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

// Takes a T from the bytes at off. EXPECT_LE does not stop the function, so the range is tested
// again before the copy: a file that is too short gives a failure and a zero value, not a read
// past the end. memcpy is used because the offsets need not suit T's alignment.
template <class T>
T At(const std::vector<std::uint8_t>& b, std::size_t off) {
    T v{};
    EXPECT_LE(off + sizeof(T), b.size());
    if (off + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + off, sizeof(T));
    return v;
}

// Bytes 12 to 15 hold the checksum itself, so they are left out. The sum is unsigned and wraps
// modulo 2^32.
std::uint32_t ByteSumWithoutChecksum(const std::vector<std::uint8_t>& b) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (i < 12 || i > 15) sum += b[i];
    return sum;
}

// Builds an object with counts[c] points in contour c. Point i lies at X = base + 100c + i, Y =
// base + i/2, so with {3, 4} and base 0 the last point of contour 1 is (103, 1.5). These steps of
// one half are exact in a double, which lets the read-back compare for equality. counts must not
// be empty, or the subobject count below wraps to 65535.
TSxfObj Contours(std::int32_t local, const std::vector<std::size_t>& counts, double base = 0) {
    TSxfObj o;
    InitSxfObj(o, local, false, false, false);
    // Differs for each kind of object and is not 0 for the kinds used here, as code 0 belongs to
    // the field-names object.
    o.Code = 1000 + local;
    o.Metric.resize(counts.size());
    for (std::size_t c = 0; c < counts.size(); ++c)
        for (std::size_t i = 0; i < counts[c]; ++i)
            AddSxfPoint(o, static_cast<std::int32_t>(c), base + static_cast<double>(c * 100 + i),
                        base + static_cast<double>(i) / 2, kNoHeight);
    // The first contour is the object's own metric and is not counted as a subobject: {3, 4} gives
    // 1.
    o.SubobjectCount = static_cast<std::uint16_t>(counts.size() - 1);
    return o;
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

} // namespace

TEST(SxfWriter, HeaderFieldsForEveryDataType) {
    struct Case {
        int item;
        std::array<std::uint8_t, 8> codes; // bytes 232..239
        bool geo;
    };
    // Items 2 and 4 expect the same codes, and so do 3 and 5. The last member chooses which of the
    // two frame blocks must be filled.
    const Case cases[] = {
        {0, {1, 1, 1, 1, 0, 0, 0, 1}, false},    {1, {0, 0, 0, 4, 0, 0, 0, 5}, false},
        {2, {1, 1, 1, 1, 64, 0, 0, 1}, true},    {3, {9, 27, 17, 2, 64, 0, 0, 11}, true},
        {4, {1, 1, 1, 1, 64, 0, 0, 1}, true},    {5, {9, 27, 17, 2, 64, 0, 0, 11}, true},
        {6, {1, 1, 1, 5, 0, 0, 0, 13}, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.File("h.sxf");
        {
            TSxfWriter w;
            TUserHeader h = DataTypeHeader(c.item);
            h.Name = "A sheet name longer than thirty-two bytes";
            h.Scale = 25000;
            // The six parameters are distinct numbers, so that the order in which they land in the
            // header can be told apart below.
            ASSERT_TRUE(w.CreateSxf(path, h, {1, 2, 3, 4, 5, 6}, {}));
            TSxfObj o = Contours(0, {2});
            // X and Y have different ranges, 10 to 30 and 20 to 40, so swapped axes or corners
            // would show in the frame.
            o.Metric[0].Points = {{10, 20, 0}, {30, 40, 0}};
            ASSERT_TRUE(w.WriteObject(o));
            w.WriteFrame();
        }
        const auto b = ReadBytes(path);
        SCOPED_TRACE("data type " + std::to_string(c.item));
        // The 452-byte header, one 32-byte record head and two points of 16 bytes: 516 bytes.
        ASSERT_EQ(b.size(), 452u + 32 + 32);
        // The explicit length 4 keeps the zero byte in the comparison; without it the string would
        // end after "SXF".
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), std::string("SXF\0", 4));
        EXPECT_EQ(At<std::uint32_t>(b, 4), 452u);
        EXPECT_EQ(At<std::uint32_t>(b, 8), 0x00040001u);
        // The creation date as "YYYYMMDD" and zero bytes.
        for (std::size_t i = 16; i < 24; ++i) EXPECT_TRUE(b[i] >= '0' && b[i] <= '9') << i;
        EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 18), "20");
        for (std::size_t i = 24; i < 28; ++i) EXPECT_EQ(b[i], 0) << i;
        EXPECT_EQ(At<std::int32_t>(b, 60), 25000);
        // The name has 41 bytes and the field 32, so it is cut and fills the field with no closing
        // zero.
        EXPECT_EQ(std::string(b.begin() + 64, b.begin() + 96), "A sheet name longer than thirty-");
        // Exchange state, real coordinates (bits 3-4), 1251 labels, high precision.
        EXPECT_EQ(At<std::uint32_t>(b, 96), 0x0001011Fu);
        EXPECT_EQ(At<std::uint32_t>(b, 444), 0x0001011Fu);
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(b[232 + i], c.codes[i]) << 232 + i;
        EXPECT_EQ(At<std::int32_t>(b, 312), 20000);
        // The second parameter passed to CreateSxf is stored fourth: 1, 2, 3, 4, 5, 6 becomes 1,
        // 3, 4, 2, 5, 6.
        const double params[6] = {1, 3, 4, 2, 5, 6};
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(At<double>(b, 352 + 8 * i), params[i]);
        EXPECT_EQ(std::string(b.begin() + 400, b.begin() + 404), std::string("DAT\0", 4));
        // The length of this second part, which runs from byte 400 to the end of the header at
        // 452.
        EXPECT_EQ(At<std::uint32_t>(b, 404), 52u);
        EXPECT_EQ(At<std::uint32_t>(b, 440), 1u);
        // The frame: SW, NW, NE, SE corners of the points (X northing, Y easting).
        const std::size_t used = c.geo ? 168 : 104, unused = c.geo ? 104 : 168;
        // From the points (10, 20) and (30, 40): the least X and Y, the greatest X with the least
        // Y, both greatest, then the least X with the greatest Y.
        const double frame[8] = {10, 20, 30, 20, 30, 40, 10, 40};
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(At<double>(b, used + 8 * i), frame[i]);
            EXPECT_EQ(At<double>(b, unused + 8 * i), 0.0);
        }
        // The frame and the record count are known only after the records, so the stored sum has
        // to cover their final values too.
        EXPECT_EQ(At<std::uint32_t>(b, 12), ByteSumWithoutChecksum(b));
    }
}

// Records of many pieces and of bytes that are nearly all 0xFF (the greatest
// finite doubles, the frame at their extremes) keep the checksum exact.
TEST(SxfWriter, ChecksumOfLongRecordsOfHighBytes) {
    TempDir dir;
    const std::string path = dir.File("c.sxf");
    TSxfWriter w;
    ASSERT_TRUE(w.CreateSxf(path, DataTypeHeader(1), {}, {}));
    // The last count makes a metric of 1,600,048 bytes, and it is also more than a 16-bit point
    // count can hold.
    for (const std::size_t count : {1u, 7u, 100003u}) {
        TSxfObj o = Contours(0, {count});
        // Each such double has seven bytes of 0xFF and one of 0xEF, 2024 in sum. The 100011 points
        // of the three records add up to 404,844,528, which fits 32 bits but would overflow any
        // narrower partial sum.
        for (auto& p : o.Metric[0].Points) p = {-1.7976931348623157e308, -1.7976931348623157e308, 0};
        ASSERT_TRUE(w.WriteObject(o));
    }
    w.WriteFrame();
    const auto b = ReadBytes(path);
    ASSERT_EQ(b.size(), 452u + 3 * 32 + 16 * (1 + 7 + 100003));
    EXPECT_EQ(At<std::uint32_t>(b, 12), ByteSumWithoutChecksum(b));
}

// Checks the lengths that WriteObject sets in each object, then reads the file at offsets added up
// from the expected lengths. A record of the wrong size would therefore also shift the ones after
// it.
TEST(SxfWriter, RecordLayout) {
    TempDir dir;
    const std::string path = dir.File("r.sxf");
    TSxfWriter w;
    TSemanticTable columns = {{1001, "", "Name"}, {1002, "", "H"}, {1003, "", "Population"}};
    ASSERT_TRUE(w.CreateSxf(path, DataTypeHeader(1), {}, columns));

    struct Case {
        const char* name;
        TSxfObj obj;
        std::int32_t metricLength, length;
    };
    TSxfObj five = Contours(0, {5});
    TSxfObj withSem = Contours(0, {5});
    AddSxfTextSemantic(withSem, 7, "abc");
    TSxfObj twoContours = Contours(1, {3, 4});
    TSxfObj label = Contours(3, {2});
    label.Metric[0].Text = "abc";
    std::vector<Case> cases;
    // Each column takes 4 bytes, its letters and a zero: 9 + 6 + 15 = 30. With the 32-byte head
    // and one point of 16 bytes that makes 78.
    cases.push_back({"field names: 3 columns of 4, 1 and 10 letters", w.NamesObject, 16, 78});
    cases.push_back({"one contour of 5 points", five, 80, 112});
    // The semantic adds 4 bytes of its own head, 3 letters and a zero to the 112 of the plain
    // contour.
    cases.push_back({"with a 3-letter string semantic", withSem, 80, 120});
    // 3 points of 16 bytes, a 4-byte subobject header and 4 more points: 48 + 4 + 64 = 116.
    cases.push_back({"contours of 3 and 4 points", twoContours, 116, 148});
    // Two points, a length byte, 3 letters and a zero: 32 + 5 = 37.
    cases.push_back({"label abc", label, 37, 69});

    std::vector<std::size_t> offsets;
    std::size_t offset = 452;
    for (auto& c : cases) {
        ASSERT_TRUE(w.WriteObject(c.obj)) << c.name;
        EXPECT_EQ(c.obj.MetricLength, c.metricLength) << c.name;
        EXPECT_EQ(c.obj.Length, c.length) << c.name;
        offsets.push_back(offset);
        offset += static_cast<std::size_t>(c.length);
    }
    w.WriteFrame();
    const auto b = ReadBytes(path);
    ASSERT_EQ(b.size(), offset);
    EXPECT_EQ(At<std::uint32_t>(b, 440), cases.size());
    EXPECT_EQ(At<std::uint32_t>(b, 12), ByteSumWithoutChecksum(b));

    // The field-names object: code 0, a point, Flags1 6, Flags2 4.
    EXPECT_EQ(At<std::int32_t>(b, offsets[0] + 12), 0);
    EXPECT_EQ(b[offsets[0] + 20], 2);
    EXPECT_EQ(b[offsets[0] + 21], 6);
    EXPECT_EQ(b[offsets[0] + 22], 4);
    EXPECT_EQ(b[offsets[0] + 23], 240);
    // Its first entry: code, kind 126, size 4, "Name", zero byte.
    const std::size_t sem = offsets[0] + 32 + 16;
    EXPECT_EQ(At<std::uint16_t>(b, sem), 1001);
    EXPECT_EQ(b[sem + 2], 126);
    EXPECT_EQ(b[sem + 3], 4);
    EXPECT_EQ(std::string(b.begin() + static_cast<std::ptrdiff_t>(sem + 4), b.begin() + static_cast<std::ptrdiff_t>(sem + 9)),
              std::string("Name\0", 5));
    // Two contours: 3 points, then the subobject header 0 and 4.
    const std::size_t sub = offsets[3] + 32 + 48;
    // The head holds the number of subobjects, then the point count of the first contour alone: 3,
    // not 7.
    EXPECT_EQ(At<std::uint16_t>(b, offsets[3] + 28), 1);
    EXPECT_EQ(At<std::uint16_t>(b, offsets[3] + 30), 3);
    EXPECT_EQ(At<std::uint16_t>(b, sub), 0);
    EXPECT_EQ(At<std::uint16_t>(b, sub + 2), 4);
    // The label: its two points, then 3, "abc", 0; Flags2 says texts follow.
    EXPECT_EQ(b[offsets[4] + 22], 12);
    // Past the 32-byte head and two points of 16 bytes.
    const std::size_t text = offsets[4] + 32 + 32;
    // The literal is split after \x03 because a, b and c are hexadecimal digits and would be read
    // as part of the escape.
    EXPECT_EQ(std::string(b.begin() + static_cast<std::ptrdiff_t>(text), b.begin() + static_cast<std::ptrdiff_t>(text + 5)),
              std::string("\x03" "abc\0", 5));
}

// The one ordinary point is (0.9, 0.9), so all eight frame values should be 0.9. If the point of
// the field-names object were counted and lay near zero, some corner would drop below 0.5.
TEST(SxfWriter, FrameLeavesOutTheFieldNamesPoint) {
    TempDir dir;
    const std::string path = dir.File("f.sxf");
    {
        TSxfWriter w;
        // Data type 3 keeps its frame in the block at byte 168, which is the one read below.
        w.CreateSxf(path, DataTypeHeader(3), {}, {{1001, "", "a"}});
        EXPECT_TRUE(w.WriteObject(w.NamesObject));
        TSxfObj o = Contours(2, {1}, 0.9);
        w.WriteObject(o);
        w.WriteFrame();
    }
    const auto b = ReadBytes(path);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_GT(At<double>(b, 168 + 8 * i), 0.5) << i;
}

// Texts and counts that the layout cannot hold.
TEST(SxfWriter, LimitsOfTheLayout) {
    TempDir dir;
    const std::string path = dir.File("l.sxf");
    TSxfWriter w;
    w.CreateSxf(path, DataTypeHeader(1), {}, {});

    TSxfObj longLabel = Contours(3, {2});
    longLabel.Metric[0].Text = std::string(300, 'x');
    ASSERT_TRUE(w.WriteObject(longLabel));
    // The text is cut to 255 letters, the most its length byte can tell: two points, the length
    // byte, 255 letters and the closing zero.
    EXPECT_EQ(longLabel.MetricLength, 32 + 255 + 2);

    // A subobject header has 16 bits for its count and no wider field to fall back on, so 65536
    // points are refused while 65535 still fit.
    TSxfObj bigSub = Contours(0, {2, 65536});
    EXPECT_FALSE(w.WriteObject(bigSub));
    TSxfObj fullSub = Contours(0, {2, 65535});
    EXPECT_TRUE(w.WriteObject(fullSub));

    TSxfObj bigMain = Contours(0, {70000});
    ASSERT_TRUE(w.WriteObject(bigMain));
    // The first contour may be longer: its 16-bit count stays at 0xFFFF and the true number goes
    // into BigPointCount.
    EXPECT_EQ(bigMain.PointCount, 0xFFFF);
    EXPECT_EQ(bigMain.BigPointCount, 70000u);

    // Flagged as having semantics but carrying none: written, flag cleared.
    TSxfObj flagged = Contours(2, {1});
    flagged.Flags1 |= 2;
    ASSERT_TRUE(w.WriteObject(flagged));
    EXPECT_FALSE(HasFlag(flagged.Flags1, TRecordFlag1::Semantics));

    TSxfObj empty;
    InitSxfObj(empty, 0, false, false, false);
    EXPECT_FALSE(w.WriteObject(empty)); // no contour
    EXPECT_FALSE(w.WriteObject(w.NamesObject)); // no columns: nothing to write
    w.WriteFrame();
    // The long label, the full subobject, the big contour and the flagged point. The three refused
    // objects must not be counted.
    EXPECT_EQ(At<std::uint32_t>(ReadBytes(path), 440), 4u);
    EXPECT_FALSE(w.WriteObject(flagged)); // the file is finished
}

TEST(SxfWriter, OutputAppearsOnlyWhenComplete) {
    TempDir dir;
    const std::string path = dir.File("o.sxf");
    WriteText(path, "previous content");
    {
        TSxfWriter w;
        w.CreateSxf(path, DataTypeHeader(1), {}, {});
        TSxfObj o = Contours(0, {2});
        w.WriteObject(o);
        // While the writer is still open the old file stays readable under its name.
        EXPECT_EQ(ReadText(path), "previous content");
        // dropped without WriteFrame
    }
    EXPECT_EQ(ReadText(path), "previous content");
    // Whatever the writer kept beside the target has to be gone once it is destroyed.
    EXPECT_EQ(FilesIn(dir.Path()).size(), 1u);

    {
        TSxfWriter w;
        w.CreateSxf(path, DataTypeHeader(1), {}, {});
        w.WriteFrame();
    }
    // No records: the header alone, as created.
    const auto b = ReadBytes(path);
    ASSERT_EQ(b.size(), 452u);
    EXPECT_EQ(At<std::uint32_t>(b, 440), 0u);
    // With no records the checksum stays 0, though the bytes of the header do not add up to 0.
    // This is the one case here where the field is not the byte sum.
    EXPECT_EQ(At<std::uint32_t>(b, 12), 0u);
    EXPECT_EQ(FilesIn(dir.Path()).size(), 1u);

    TSxfWriter w;
    // A folder that does not exist is reported by an exception, not by a false result, and is not
    // created.
    EXPECT_THROW(w.CreateSxf(dir.File("missing/x.sxf"), DataTypeHeader(1), {}, {}), FileError);
}

// What the writer writes, the reader reads back unchanged; both through the
// entries of TSxfParser.
TEST(SxfWriter, ReadsBackThroughTheReader) {
    TempDir dir;
    const std::string path = dir.File("rt.sxf");
    std::vector<TSxfObj> written;
    {
        TSxfParser w;
        w.CreateSxf(path, DataTypeHeader(0), {}, {{1001, "", "Name"}});
        w.WriteObject(w.Writer().NamesObject);
        TSxfObj area = Contours(1, {5, 4}, 6100000);
        AddSxfTextSemantic(area, 1001, "\xCB\xE5\xF1"); // 1251 text
        TSxfObj label = Contours(3, {2}, 7400000);
        label.Metric[0].Text = "Label";
        TSxfObj point = Contours(2, {1}, -5.5);
        // An empty text is still a semantic and has to come back as an entry, not vanish.
        AddSxfTextSemantic(point, 1001, "");
        for (TSxfObj* o : {&area, &label, &point}) {
            ASSERT_TRUE(w.WriteObject(*o));
            // Copied after the write, so the copy also has whatever WriteObject changed in the
            // object.
            written.push_back(*o);
        }
        w.WriteFrame();
    }
    TSxfParser front;
    const TSxfReader& r = front.Reader();
    ASSERT_TRUE(front.OpenSxf(path));
    // The field-names object and the three objects written after it.
    EXPECT_EQ(r.RecordCount(), 4);
    ASSERT_TRUE(front.HasNamesObject());
    TSxfSemanticArray catalogue;
    // Collecting the columns must not use up records: the loop below still has to begin with the
    // area.
    front.CollectSemantics(catalogue);
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue[0].Name, "Name");
    std::size_t i = 0;
    for (bool ok = front.NextObject(); ok; ok = front.NextObject(), ++i) {
        // Stops before written is indexed past its end, should the field-names object or an extra
        // record turn up in the loop.
        ASSERT_LT(i, written.size());
        const TSxfObj& got = r.Current;
        const TSxfObj& want = written[i];
        EXPECT_FALSE(r.RecordDamaged);
        EXPECT_EQ(got.Code, want.Code);
        EXPECT_EQ(got.Local, want.Local);
        ASSERT_EQ(got.Metric.size(), want.Metric.size());
        for (std::size_t c = 0; c < got.Metric.size(); ++c) {
            EXPECT_EQ(got.Metric[c].Text, want.Metric[c].Text);
            ASSERT_EQ(got.Metric[c].Points.size(), want.Metric[c].Points.size());
            for (std::size_t p = 0; p < got.Metric[c].Points.size(); ++p) {
                EXPECT_EQ(got.Metric[c].Points[p].X, want.Metric[c].Points[p].X);
                EXPECT_EQ(got.Metric[c].Points[p].Y, want.Metric[c].Points[p].Y);
            }
        }
        ASSERT_EQ(got.Semantics.size(), want.Semantics.size());
        for (std::size_t s = 0; s < got.Semantics.size(); ++s) {
            EXPECT_EQ(got.Semantics[s].Code, want.Semantics[s].Code);
            EXPECT_EQ(SemanticText(got.Semantics[s]), SemanticText(want.Semantics[s]));
        }
    }
    // Without this a reader that stopped too early would pass, since the loop checks just the
    // records it gets.
    EXPECT_EQ(i, written.size());
}
