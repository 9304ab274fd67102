// Reading SXF files: header checks, metric and semantic decoding, damaged
// records, device units and the semantic catalogue.
#include "TestSupport.h"

#include "sxf/detail/FileSource.h"
#include "sxf/uSxfParser.h"
#include "util/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

// Writes a header and the given records to a file and returns its path.
std::string WriteSxf(const TempDir& dir, const std::vector<Bytes>& records, SxfHeaderSpec spec = {},
                     const std::string& name = "t.sxf") {
    // A count of zero stands for "as many as are given", so a test that needs the header to state
    // another number sets it in the spec and it is left alone.
    if (spec.recordCount == 0) spec.recordCount = static_cast<std::int32_t>(records.size());
    Bytes all = SxfHeaderBytes(spec);
    // The records follow the header with nothing between them, so whatever length a record claims
    // decides where the reader looks for the next one.
    for (const auto& r : records) all.add(r);
    std::string path = dir.File(name);
    WriteBytes(path, all.data);
    return path;
}

// Sixteen bytes a point, X before Y. The record holding them must carry bit 4 in both flags1 and
// flags2, the pair that marks coordinates stored as doubles.
Bytes DoublePoints(std::initializer_list<std::pair<double, double>> pts) {
    Bytes b;
    for (auto [x, y] : pts) b.f64(x).f64(y);
    return b;
}

// A semantic entry head.
Bytes& Head(Bytes& b, unsigned code, unsigned kind, unsigned size) { return b.u16(code).u8(kind).u8(size); }

// Reads every record of a file; the parser stays open for inspection.
std::vector<TSxfObj> ReadAll(TSxfReader& p) {
    // FirstObject goes back to the first record, so the list is complete even if the parser has
    // already moved on. Current is copied out because the next call puts another record in its
    // place.
    std::vector<TSxfObj> out;
    for (bool ok = p.FirstObject(); ok; ok = p.NextObject()) out.push_back(p.Current);
    return out;
}

} // namespace

// A file that is missing or is no usable SXF makes OpenSxf return false and leave its reason in
// FailReason. The exception is kept for a file that exists but cannot be opened, which the next
// test covers.
TEST(SxfReader, RefusesWhatIsNotAReadableSxfFileWithAReason) {
    TempDir dir;
    Bytes header = SxfHeaderBytes({});
    WriteBytes(dir.File("header-only.sxf"), header.data);
    // Ten bytes short of a full header, so the refusal has to come from the size, as the signature
    // and the version are intact.
    WriteBytes(dir.File("cut-header.sxf"), std::vector<std::uint8_t>(header.data.begin(), header.data.end() - 10));
    Bytes notSxf = header;
    notSxf.data[0] = 'X';
    // The zeros make the file longer than a header, so the damaged first byte is the one thing
    // left to refuse it for.
    notSxf.zeros(40);
    WriteBytes(dir.File("not.sxf"), notSxf.data);
    SxfHeaderSpec v5;
    // The major version sits in the high 16 bits: 0x00050000 is version 5, while the real sheet
    // read further down gives 4 there.
    v5.version = 0x00050000;
    Bytes later = SxfHeaderBytes(v5);
    later.zeros(40);
    WriteBytes(dir.File("v5.sxf"), later.data);

    struct Case {
        std::string file;
        std::string reason;
    } cases[] = {{"missing.sxf", "not found"},
                 {"cut-header.sxf", "holds no records"},
                 {"not.sxf", "not an SXF file"},
                 {"v5.sxf", "SXF version 0x00050000 is not supported"}};
    for (const auto& c : cases) {
        TSxfReader p;
        // missing.sxf is never written. For the other names the reason must hold both the cause
        // and the file name, so that a message about one of many files can be understood by
        // itself.
        EXPECT_FALSE(p.OpenSxf(dir.File(c.file))) << c.file;
        EXPECT_NE(p.FailReason.find(c.reason), std::string::npos) << p.FailReason;
        EXPECT_NE(p.FailReason.find(c.file), std::string::npos) << p.FailReason;
    }
    // A header and nothing else is an empty sheet.
    TSxfReader empty;
    ASSERT_TRUE(empty.OpenSxf(dir.File("header-only.sxf"))) << empty.FailReason;
    // Opening succeeds although there is no record to load. The end of the pass is then reported
    // at once, and nothing counts as skipped.
    EXPECT_FALSE(empty.FirstObject());
    EXPECT_EQ(empty.SkippedRecords, 0);
}

TEST(SxfReader, AnExistingFileThatCannotBeOpenedIsAnError) {
    TempDir dir;
    // A folder exists under the name, so "not found" would be untrue; it also cannot be read as a
    // file, whatever rights the user running the test has.
    std::filesystem::create_directory(dir.File("folder.sxf"));
    TSxfReader p;
    try {
        p.OpenSxf(dir.File("folder.sxf"));
        // Reached when OpenSxf returns normally, with either result: a plain false would not do
        // here.
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(": cannot open the SXF file: not a regular file"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(p.CloseSxf()); // no file kept
}

TEST(SxfReader, DecodesEveryElementKind) {
    // X, Y as each element kind stores them; kinds with a height carry 7.
    struct Case {
        std::uint8_t flags1, flags2;
        Bytes metric;
    };
    // Bit 4 of flags1 and bit 4 of flags2 together choose the number type: neither gives 16-bit
    // integers, flags2 alone floats, flags1 alone 32-bit integers, both doubles. Bit 2 of flags2
    // adds a height, stored as a double except beside 32-bit integers, where it is a float. So
    // flags 4 and 2 take 4 + 4 + 4 = 12 bytes a point.
    std::vector<Case> cases;
    cases.push_back({0, 0, Bytes().u16(10).u16(20)});
    cases.push_back({0, 2, Bytes().u16(10).u16(20).f64(7)});
    cases.push_back({0, 4, Bytes().f32(10).f32(20)});
    cases.push_back({0, 6, Bytes().f32(10).f32(20).f64(7)});
    cases.push_back({4, 0, Bytes().i32(10).i32(20)});
    cases.push_back({4, 2, Bytes().i32(10).i32(20).f32(7)});
    cases.push_back({4, 4, Bytes().f64(10).f64(20)});
    cases.push_back({4, 6, Bytes().f64(10).f64(20).f64(7)});
    TempDir dir;
    for (const auto& c : cases) {
        RecordSpec r;
        r.flags1 = c.flags1;
        r.flags2 = c.flags2;
        r.pointCount = 1;
        r.metric = c.metric;
        TSxfReader p;
        // OpenSxf loads the first record itself, so Current can be checked without calling
        // FirstObject. The file is overwritten on each round, after the parser of the round before
        // has been destroyed.
        ASSERT_TRUE(p.OpenSxf(WriteSxf(dir, {RecordBytes(r)})));
        // Both flags in one number for the failure message: 4 and 6 show as 4 * 16 + 6 = 70.
        SCOPED_TRACE(int(c.flags1 * 16 + c.flags2));
        ASSERT_EQ(p.Current.Metric.size(), 1u);
        const TSxfPoint& pt = p.Current.Metric[0].Points.at(0);
        EXPECT_EQ(pt.X, 10);
        EXPECT_EQ(pt.Y, 20);
        // A kind without a height must give 0, not a value left over or taken from neighbouring
        // bytes.
        EXPECT_EQ(pt.H, (c.flags2 & 2) ? 7 : 0);
        EXPECT_FALSE(p.RecordDamaged);
    }
}

TEST(SxfReader, ExtentWithoutPointsIsTheExtentOfTheDecodedPoints) {
    // Read without its points, a record gives only its extent, found in the
    // stored type two points at a time: it must be the extent of the points
    // the same record gives when they are kept, for every element kind, odd
    // and even counts, extremes at every position, coordinates that are no
    // number, and device units.
    struct Kind {
        std::uint8_t flags1, flags2;
        // Set for the float and double kinds; an integer has no bit pattern for "no number".
        bool hasNaN;
        void (*put)(Bytes&, double);
        // Bytes of height after each X, Y pair. They shift where the next point begins, which a
        // search that steps over two points at a time has to allow for.
        std::size_t heightBytes;
    };
    const Kind kinds[] = {
        {0, 0, false, [](Bytes& b, double v) { b.u16(static_cast<std::uint16_t>(v + 40000)); }, 0},
        {0, 2, false, [](Bytes& b, double v) { b.u16(static_cast<std::uint16_t>(v + 40000)); }, 8},
        {0, 4, true, [](Bytes& b, double v) { b.f32(static_cast<float>(v)); }, 0},
        {0, 6, true, [](Bytes& b, double v) { b.f32(static_cast<float>(v)); }, 8},
        {4, 0, false, [](Bytes& b, double v) { b.i32(static_cast<std::int32_t>(v)); }, 0},
        {4, 2, false, [](Bytes& b, double v) { b.i32(static_cast<std::int32_t>(v)); }, 4},
        {4, 4, true, [](Bytes& b, double v) { b.f64(v); }, 0},
        {4, 6, true, [](Bytes& b, double v) { b.f64(v); }, 8},
    };
    std::uint32_t seed = 12345;
    // The seed is fixed, so each run tests the same records. The shift leaves 24 bits, never
    // negative, and the remainder gives 0 to 29999, which lies inside the ±31000 planted below:
    // the planted values are the extremes wherever they are kept.
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>(static_cast<std::int32_t>(seed >> 8) % 30000);
    };
    for (const bool device : {false, true}) {
        SxfHeaderSpec h;
        // Scale 100000 over resolution 20000 makes 5 m a unit, and device point (1000, 2000) falls
        // on (4800000, 7500000). The extent found in stored units has to go through the same
        // conversion as the points.
        if (device) {
            h.flags96 = 0x07;
            h.scale = 100000;
            h.resolution = 20000;
            std::int32_t frame[8] = {1000, 2000, 9000, 2000, 9000, 8000, 1000, 8000};
            std::copy(std::begin(frame), std::end(frame), h.deviceFrame);
            h.rectFrame[0] = 4800000;
            h.rectFrame[1] = 7500000;
        }
        for (const Kind& kind : kinds) {
            std::vector<Bytes> records;
            // A count of 0 still makes one record, through the max below, so an extent of no
            // points is compared too. Counts 1 to 9 add one record for each position, 46 records
            // for each kind in all.
            for (std::uint16_t count = 0; count <= 9; ++count) {
                // Each count with its extremes at every position in turn.
                for (std::uint16_t at = 0; at < std::max<std::uint16_t>(count, 1); ++at) {
                    RecordSpec r;
                    r.flags1 = kind.flags1;
                    r.flags2 = kind.flags2;
                    r.pointCount = count;
                    for (std::uint16_t i = 0; i < count; ++i) {
                        double x = next(), y = next();
                        // The low X and high Y go to point `at`, the opposite pair to the point
                        // after it, wrapping round: with 3 points and at = 2 they land on points 2
                        // and 0. With a single point both conditions hold and the second one wins.
                        if (i == at) x = -31000, y = 31000;
                        if (i == (at + 1) % count) x = 31000, y = -31000;
                        // This runs after the extremes are set and may wipe one out. With 3 points
                        // and at = 0, point 1 loses its X of 31000 but keeps its Y of -31000, so a
                        // NaN in one coordinate must not drop the other.
                        if (kind.hasNaN && (i + at) % 3 == 1) x = std::nan("");
                        // One record has no usable Y at all, so its Y bounds must come out as they
                        // do for a record that gave none.
                        if (kind.hasNaN && count == 9 && at == 4) y = std::nan("");
                        kind.put(r.metric, x);
                        kind.put(r.metric, y);
                        // The height is all zero bytes. Zero lies inside the planted range, so the
                        // test is about stepping over heights, not about their values.
                        for (std::size_t k = 0; k < kind.heightBytes; ++k) r.metric.u8(0);
                    }
                    records.push_back(RecordBytes(r));
                }
            }
            TempDir dir;
            const std::string path = WriteSxf(dir, records, h);
            TSxfReader kept, extent;
            // Must be set before OpenSxf, which already reads the first record under this setting.
            extent.KeepPoints = false;
            ASSERT_TRUE(kept.OpenSxf(path));
            ASSERT_TRUE(extent.OpenSxf(path));
            bool ok = kept.FirstObject(), ok2 = extent.FirstObject();
            // The loop goes on while either reader has a record, so a reader that stops early
            // fails the comparison of ok and ok2 instead of ending the test quietly.
            for (int n = 0; ok || ok2; ++n, ok = kept.NextObject(), ok2 = extent.NextObject()) {
                SCOPED_TRACE(testing::Message() << "kind " << int(kind.flags1 * 16 + kind.flags2) << ", device "
                                                << device << ", record " << n);
                ASSERT_EQ(ok, ok2);
                kept.UpdateBounds(kept.Current.Metric, true);
                // The bounds start afresh for each record; otherwise the wide extent of an earlier
                // record would hide a wrong one after it.
                extent.ResetBounds();
                extent.AddToBounds(extent.RecordExtent);
                EXPECT_TRUE(extent.Current.Metric.empty());
                // The bounds are compared exactly, with no tolerance. A NaN that slipped into a
                // bound would fail as well, since NaN is not equal even to itself.
                EXPECT_EQ(extent.Bounds.MinX, kept.Bounds.MinX);
                EXPECT_EQ(extent.Bounds.MinY, kept.Bounds.MinY);
                EXPECT_EQ(extent.Bounds.MaxX, kept.Bounds.MaxX);
                EXPECT_EQ(extent.Bounds.MaxY, kept.Bounds.MaxY);
            }
        }
    }
}

TEST(SxfReader, ContoursTextsAndBigPointCounts) {
    TempDir dir;
    // A label of two contours with 8-bit texts, a UTF-16 label whose next
    // contour starts L + 2 bytes after the length byte, and a line whose
    // point count lives in the big count.
    RecordSpec label;
    label.local = 3;
    label.flags2 = 4 | 8;
    // Counts the contours after the main one, so 1 gives two entries in Metric.
    label.subobjects = 1;
    label.pointCount = 1;
    label.metric = DoublePoints({{1, 2}});
    // A label text is a length byte, the characters and a closing zero that the length leaves out
    // here: 3, "abc", 0.
    label.metric.u8(3).raw("abc").u8(0);
    // The head of the next contour: two 16-bit numbers, the second being its point count, 2.
    label.metric.u16(0).u16(2);
    label.metric.add(DoublePoints({{3, 4}, {5, 6}}));
    label.metric.u8(0).u8(0); // empty text

    // Keeps the label's kind, flags2 and contour count; the text flag and the metric are all that
    // change.
    RecordSpec wide = label;
    // Bit 16 says the label texts are UTF-16.
    wide.flags1 = 4 | 16;
    wide.metric = DoublePoints({{1, 2}});
    wide.metric.u8(6).u16(0x041C).u16(0x043E).u16(0).u8(0); // "Мо", L counts the zero unit
    wide.metric.u16(0).u16(2);
    wide.metric.add(DoublePoints({{3, 4}, {5, 6}}));
    // Here L covers the one character and no zero unit, unlike the text above. Both ways of
    // counting must give the text without a stray zero.
    wide.metric.u8(2).u16(0x0041).u8(0);

    RecordSpec big;
    // 0xFFFF in the 16-bit count means "see the big count". 70000 is past the 65535 that the short
    // field could hold.
    big.pointCount = 0xFFFF;
    big.bigPointCount = 70000;
    // Y is the negated index, so the last point, -69999, shows that the whole run was read and in
    // step.
    for (int i = 0; i < 70000; ++i) big.metric.f64(i).f64(-i);

    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(WriteSxf(dir, {RecordBytes(label), RecordBytes(wide), RecordBytes(big)})));
    auto objs = ReadAll(p);
    ASSERT_EQ(objs.size(), 3u);
    ASSERT_EQ(objs[0].Metric.size(), 2u);
    EXPECT_EQ(objs[0].Metric[0].Text, "abc");
    EXPECT_EQ(objs[0].Metric[1].Points.size(), 2u);
    EXPECT_EQ(objs[0].Metric[1].Points[1].Y, 6);
    ASSERT_EQ(objs[1].Metric.size(), 2u);
    // The two UTF-16 letters arrive as their single-byte 1251 codes.
    EXPECT_EQ(objs[1].Metric[0].Text, "\xCC\xEE");
    EXPECT_EQ(objs[1].Metric[1].Points.at(0).X, 3);
    EXPECT_EQ(objs[1].Metric[1].Text, "A");
    ASSERT_EQ(objs[2].Metric[0].Points.size(), 70000u);
    EXPECT_EQ(objs[2].Metric[0].Points.back().Y, -69999);
}

TEST(SxfReader, LabelTextsFollowThePassportEncoding) {
    TempDir dir;
    struct Case {
        std::uint8_t encoding;
        std::string raw;
    } cases[] = {{0, "\x8C\xAE\xE0\xA5"}, {1, "\xCC\xEE\xF0\xE5"}, {2, "\xED\xCF\xD2\xC5"}};
    // The three byte strings spell the same four letters in code pages 866, 1251 and KOI8-R. The
    // encoding byte of the header says which one applies, and each must come out in 1251.
    for (const auto& c : cases) {
        RecordSpec r;
        r.local = 3;
        r.flags2 = 4 | 8;
        r.pointCount = 1;
        r.metric = DoublePoints({{1, 2}});
        // Four letters make L = 5, with one zero inside the count and the closing one after it.
        // The padding zero must not end up in the text.
        r.metric.u8(static_cast<unsigned>(c.raw.size() + 1)).raw(c.raw).u8(0).u8(0); // L counts a padding zero
        SxfHeaderSpec h;
        h.encoding = c.encoding;
        TSxfReader p;
        ASSERT_TRUE(p.OpenSxf(WriteSxf(dir, {RecordBytes(r)}, h)));
        EXPECT_EQ(p.Current.Metric[0].Text, "\xCC\xEE\xF0\xE5") << int(c.encoding);
    }
}

TEST(SxfReader, EverySemanticKindKeepsTheEntriesAfterIt) {
    TempDir dir;
    RecordSpec r;
    r.flags1 = 4 | 2;
    r.pointCount = 1;
    r.metric = DoublePoints({{1, 2}});
    Bytes& s = r.semantics;
    Head(s, 1, 0, 4).raw("\x8C\xAE\xE0\xA5").u8(0);          // 866 string
    // For numbers the Size byte is a signed power of ten: 0xFF is -1 and 65532 is -4 as a signed
    // 16-bit number, so the value is -4 * 0.1 = -0.4.
    Head(s, 2, 2, 0xFF).u16(65532);                           // -0.4
    Head(s, 3, 126, 3).raw("abc").u8(0);                      // Size without the zero
    Head(s, 4, 126, 4).raw("xyz").u8(0).u8(0);                // Size counting the zero
    Head(s, 5, 127, 2).u16(0x041C).u16(0x043E).u16(0);        // Size in characters
    Head(s, 6, 127, 4).u16(0x0041).u16(0x0042).u16(0);        // Size in bytes
    // The block length is a separate 32-bit number in bytes, and it counts the zero unit: two
    // characters and the zero make 6.
    Head(s, 7, 128, 0xFF).u32(6).u16(0x0043).u16(0x0044).u16(0); // extended block
    Head(s, 8, 8, 0).f64(1.0);
    Head(s, 9, 4, 0).i32(-7);
    Head(s, 10, 1, 0).u8(200);
    Head(s, 11, 3, 0).zeros(3);                               // unknown kind: skipped
    // A plain entry at the end: it can be read correctly only if the lengths of all the entries
    // before it were worked out right.
    Head(s, 12, 126, 2).raw("ok").u8(0);
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(WriteSxf(dir, {RecordBytes(r)})));
    const auto& sem = p.Current.Semantics;
    // The entry of unknown kind is counted among the twelve. It keeps its code and gives an empty
    // text.
    ASSERT_EQ(sem.size(), 12u);
    const char* expected[] = {"\xCC\xEE\xF0\xE5", "-0.4", "abc", "xyz", "\xCC\xEE", "AB", "CD", "1", "-7", "200", "", "ok"};
    for (std::size_t i = 0; i < sem.size(); ++i) {
        // Codes were written as 1, 2, 3 and so on, so an entry lost or made up from stray bytes
        // shows as a shifted code.
        EXPECT_EQ(sem[i].Code, i + 1);
        EXPECT_EQ(SemanticValueText(sem[i]), expected[i]) << i;
    }
    EXPECT_FALSE(p.RecordDamaged);
}

// UTF-16 texts (kinds 127 and 128, labels of a record with the Unicode
// flag) come in as 1251 when 1251 has all their characters, keeping up to
// 255 of them, else as UTF-8 (flagged), cut at a character.
TEST(SxfReader, Utf16TextsKeepTheirCharacters) {
    RecordSpec r;
    r.local = 3;
    r.flags1 = 4 | 2 | 16;
    r.flags2 = 4 | 8;
    r.pointCount = 1;
    r.metric = DoublePoints({{1, 2}});
    // Five letters and the zero unit are 6 units, so L is 12 bytes. The last letter has no place
    // in 1251, which forces the whole text to UTF-8.
    r.metric.u8(12).u16('F').u16('o').u16('r').u16('l').u16(0xEC).u16(0).u8(0); // "Forlì"
    Bytes& s = r.semantics;
    Head(s, 1, 127, 200);
    for (int i = 0; i < 200; ++i) s.u16(0x0416); // "Ж"
    s.u16(0);
    // 300 characters of 2 bytes and a 2-byte zero make 602. In 1251 each letter is one byte, so
    // 255 of the 300 are kept.
    Head(s, 2, 128, 0xFF).u32(602);
    for (int i = 0; i < 300; ++i) s.u16(0x0416);
    s.u16(0);
    Head(s, 3, 127, 5).u16('F').u16('o').u16('r').u16('l').u16(0xEC).u16(0);
    // This letter is missing from 1251 and takes 2 bytes in UTF-8. 127 of them fill 254 of the 255
    // bytes, and the one byte left over must stay unused instead of holding half a letter.
    Head(s, 4, 127, 200);
    for (int i = 0; i < 200; ++i) s.u16(0xE5); // "å"
    s.u16(0);
    TempDir dir;
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(WriteSxf(dir, {RecordBytes(r)})));
    const TSxfObj& o = p.Current;
    EXPECT_FALSE(p.RecordDamaged);
    EXPECT_EQ(o.Metric.at(0).Text, "Forl\xC3\xAC");
    EXPECT_TRUE(o.Metric.at(0).TextUtf8);
    ASSERT_EQ(o.Semantics.size(), 4u);
    const struct {
        std::string value;
        bool utf8;
    } expected[] = {
        {std::string(200, '\xC6'), false},
        {std::string(255, '\xC6'), false},
        {"Forl\xC3\xAC", true},
        {[] { std::string a; for (int i = 0; i < 127; ++i) a += "\xC3\xA5"; return a; }(), true},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        // The stored bytes are compared rather than a converted text, since the two encodings are
        // told apart by the Utf8 flag checked next.
        EXPECT_EQ(SemanticBytes(o.Semantics[i]), expected[i].value) << i;
        EXPECT_EQ(o.Semantics[i].Utf8, expected[i].utf8) << i;
    }
}

TEST(SxfReader, SemanticCodesAloneWalkEntriesAsTheFullDecoding) {
    // Read without values, a record gives the codes of the entries the full
    // decoding keeps and is found damaged alike: every kind of entry, the
    // semantics cut after each of its bytes, and a 1251 text whose Size is
    // too short for it (it runs on to its zero).
    Bytes all;
    Head(all, 1, 0, 4).raw("\x8C\xAE\xE0\xA5").u8(0);
    Head(all, 2, 2, 0xFF).u16(65532);
    Head(all, 3, 126, 3).raw("abc").u8(0);
    Head(all, 4, 126, 1).raw("long").u8(0);
    Head(all, 5, 127, 2).u16(0x041C).u16(0x043E).u16(0);
    Head(all, 6, 128, 0xFF).u32(6).u16(0x0043).u16(0x0044).u16(0);
    Head(all, 7, 8, 0).f64(1.0);
    Head(all, 8, 4, 0).i32(-7);
    Head(all, 9, 1, 0).u8(200);
    Head(all, 10, 3, 0).zeros(3);
    std::vector<Bytes> records;
    // One record for each cut, from no semantics at all to the complete set. The last record is
    // therefore the undamaged one that the checks after the loop look at.
    for (std::size_t n = 0; n <= all.size(); ++n) {
        RecordSpec r;
        r.flags1 = 4 | 2;
        r.pointCount = 1;
        r.metric = DoublePoints({{1, 2}});
        // The string is built from a range, not from a pointer, so the zero bytes inside the
        // entries are kept.
        r.semantics.raw(std::string(all.data.begin(), all.data.begin() + static_cast<std::ptrdiff_t>(n)));
        records.push_back(RecordBytes(r));
    }
    TempDir dir;
    const std::string path = WriteSxf(dir, records);
    TSxfReader full, codes;
    // Set before OpenSxf for the same reason as KeepPoints: the first record is read while
    // opening.
    codes.KeepSemanticValues = false;
    ASSERT_TRUE(full.OpenSxf(path));
    ASSERT_TRUE(codes.OpenSxf(path));
    std::size_t damaged = 0;
    bool ok = full.FirstObject(), ok2 = codes.FirstObject();
    for (std::size_t n = 0; ok || ok2; ++n, ok = full.NextObject(), ok2 = codes.NextObject()) {
        SCOPED_TRACE(n);
        ASSERT_EQ(ok, ok2);
        std::vector<std::uint16_t> kept;
        for (const auto& sem : full.Current.Semantics) kept.push_back(sem.Code);
        // Order counts as well as content: the codes must follow the entries as they are stored,
        // up to the same cut.
        EXPECT_EQ(codes.SemanticCodes, kept);
        EXPECT_TRUE(codes.Current.Semantics.empty());
        EXPECT_EQ(codes.RecordDamaged, full.RecordDamaged);
        damaged += full.RecordDamaged ? 1 : 0;
    }
    EXPECT_GT(damaged, 10u); // the cuts inside entries
    // The pass has ended, but Current and RecordDamaged still describe the last record read.
    EXPECT_FALSE(full.RecordDamaged);
    EXPECT_EQ(full.Current.Semantics.size(), 10u);
}

TEST(SxfReader, ShortMetricKeepsOnlyThePointsThatAreThere) {
    TempDir dir;
    RecordSpec r;
    r.flags1 = 4 | 2;
    r.pointCount = 5; // only two are stored
    // A second contour is promised and is not there either; it must be left out, not added empty.
    r.subobjects = 1;
    r.metric = DoublePoints({{1, 2}, {3, 4}});
    // The semantics begin where the record's metric length ends, not where five points would have
    // ended, so a short metric does not move them.
    Head(r.semantics, 9, 126, 1).raw("z").u8(0);
    RecordSpec next;
    next.pointCount = 1;
    next.metric = DoublePoints({{9, 9}});
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(WriteSxf(dir, {RecordBytes(r), RecordBytes(next)})));
    EXPECT_TRUE(p.RecordDamaged);
    ASSERT_EQ(p.Current.Metric.size(), 1u);
    EXPECT_EQ(p.Current.Metric[0].Points.size(), 2u);
    ASSERT_EQ(p.Current.Semantics.size(), 1u); // still read after the metric
    ASSERT_TRUE(p.NextObject());
    // The flag belongs to one record and must not stick to the sound one after it.
    EXPECT_FALSE(p.RecordDamaged);
    EXPECT_EQ(p.Current.Metric[0].Points[0].X, 9);
}

TEST(SxfReader, UnusableRecordsAreSkippedToTheNextIdentifier) {
    TempDir dir;
    // Each record carries its own number as a coordinate, so the list of X values tells which
    // records came through.
    auto rec = [](double x) {
        RecordSpec r;
        r.pointCount = 1;
        r.metric = DoublePoints({{x, x}});
        return r;
    };
    RecordSpec shortLen = rec(2);
    // Shorter than the 32 bytes of a record header, so the length cannot be used to step to the
    // next record. The reader has to search for the next identifier, past the garbage as well.
    shortLen.lengthOverride = 12;
    RecordSpec pastEnd = rec(4);
    // Claims more bytes than the file has left. It is put last, so there is nothing to find after
    // it and the pass must simply end.
    pastEnd.lengthOverride = 100000;
    Bytes garbage;
    garbage.raw("garbage!");
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(WriteSxf(
        dir, {RecordBytes(rec(1)), RecordBytes(shortLen), garbage, RecordBytes(rec(3)), RecordBytes(pastEnd)})));
    std::vector<double> xs;
    for (const auto& o : ReadAll(p)) xs.push_back(o.Metric[0].Points[0].X);
    EXPECT_EQ(xs, (std::vector<double>{1, 3}));
    // The short record and the one running past the end. The garbage between records adds nothing
    // to the count.
    EXPECT_EQ(p.SkippedRecords, 2);
}

TEST(SxfReader, RelativeMetricAndTrailingDescriptionBytes) {
    TempDir dir;
    RecordSpec vec;
    vec.flags2 = 4 | 1; // vector format
    vec.pointCount = 3;
    // Each point after the first is an offset from the point before it, not from the first: X goes
    // 100, 101, 98 and Y goes 200, 202, 206. Measured from the first point, the last X would be
    // 97.
    vec.metric = DoublePoints({{100, 200}, {1, 2}, {-3, 4}});
    RecordSpec described;
    described.flags2 = 4 | 16; // a graphic description follows the points
    described.pointCount = 1;
    described.metric = DoublePoints({{5, 6}});
    // The metric length covers these bytes, but the point count says 1; they must not be taken for
    // more points.
    described.metric.raw("DESCRIPTION-BYTES");
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(WriteSxf(dir, {RecordBytes(vec), RecordBytes(described)})));
    auto objs = ReadAll(p);
    ASSERT_EQ(objs.size(), 2u);
    const auto& v = objs[0].Metric[0].Points;
    EXPECT_EQ(v[1].X, 101);
    EXPECT_EQ(v[2].X, 98);
    EXPECT_EQ(v[2].Y, 206);
    EXPECT_EQ(objs[1].Metric[0].Points.size(), 1u);
}

TEST(SxfReader, DeviceUnitsAreReadAsRealCoordinates) {
    TempDir dir;
    SxfHeaderSpec h;
    h.flags96 = 0x07; // device units
    h.scale = 100000;
    h.resolution = 20000; // 5 m per unit
    // Four corners as X, Y pairs in device units. The first one, (1000, 2000), corresponds to the
    // first corner of the rectangular frame set below.
    std::int32_t frame[8] = {1000, 2000, 9000, 2000, 9000, 8000, 1000, 8000};
    std::copy(std::begin(frame), std::end(frame), h.deviceFrame);
    h.rectFrame[0] = 4800000;
    h.rectFrame[1] = 7500000;
    RecordSpec r;
    r.flags1 = 0;
    r.flags2 = 4;
    r.pointCount = 2;
    // The second point is 10.5 units from the corner in X and 1 in Y; at 5 m a unit that is 52.5 m
    // and 5 m.
    r.metric = Bytes().f32(1000).f32(2000).f32(1010.5f).f32(2001);
    std::string path = WriteSxf(dir, {RecordBytes(r)}, h);
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(path));
    EXPECT_TRUE(p.IsDeviceUnits());
    const auto& pts = p.Current.Metric[0].Points;
    EXPECT_DOUBLE_EQ(pts[0].X, 4800000);
    EXPECT_DOUBLE_EQ(pts[0].Y, 7500000);
    EXPECT_DOUBLE_EQ(pts[1].X, 4800052.5);
    EXPECT_DOUBLE_EQ(pts[1].Y, 7500005);
    TSxfReader raw;
    // Also set before opening. The same file then gives the stored numbers, with no conversion.
    raw.RealCoordinates = false;
    ASSERT_TRUE(raw.OpenSxf(path));
    EXPECT_EQ(raw.Current.Metric[0].Points[1].X, 1010.5);
}

TEST(SxfReader, CatalogueListsEveryValuedCodeWithWhatItsColumnMustHold) {
    TempDir dir;
    auto rec = [](std::function<void(Bytes&)> sems, double x) {
        RecordSpec r;
        r.flags1 = 4 | 2;
        r.pointCount = 1;
        r.metric = DoublePoints({{x, -x}});
        sems(r.semantics);
        return RecordBytes(r);
    };
    std::string longer(25, 'q');
    auto a = rec([&](Bytes& s) {
        Head(s, 30, 126, 1).raw("a").u8(0);
        Head(s, 31, 8, 0).f64(1.0);   // two low zero bytes: still a value
        // Zero is a value like any other; unlike the empty string below, it earns its code a
        // column.
        Head(s, 32, 4, 0).i32(0);
        Head(s, 33, 126, 0).u8(0);    // empty string: no value
    }, 1);
    auto b = rec([&](Bytes& s) {
        Head(s, 30, 126, 25).raw(longer).u8(0);
        // Size 0xFF divides by ten, so 5 means 0.5. The same code held a whole number in the first
        // record, and a single fraction is enough for the column to need decimals.
        Head(s, 32, 2, 0xFF).u16(5);  // scaled
        Head(s, 34, 126, 2).raw("xy").u8(0);
        Head(s, 35, 4, 40).i32(1);    // written "1E40": not an integer column
    }, 3);
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(WriteSxf(dir, {a, b})));
    ASSERT_TRUE(p.FirstObject());
    // Moves to the second and last record before the scan, so the test can tell whether the scan
    // puts the position back.
    ASSERT_TRUE(p.NextObject());
    TSxfSemanticArray cat;
    p.CollectSemantics(cat);
    // Codes 30, 31, 32, 34 and 35. Code 33 is missing because its one entry is an empty string.
    ASSERT_EQ(cat.size(), 5u);
    EXPECT_EQ(cat[0].Code, 30);
    EXPECT_EQ(cat[0].Size, 10);       // the first value settles the size
    EXPECT_EQ(cat[0].MaxTextLen, 25); // the longest one is known too
    EXPECT_EQ(cat[1].Code, 31);
    EXPECT_EQ(cat[1].Size, 8);
    EXPECT_TRUE(cat[1].HasFraction);
    EXPECT_EQ(cat[2].Code, 32);
    EXPECT_EQ(cat[2].Size, 4);
    EXPECT_TRUE(cat[2].HasFraction);
    EXPECT_EQ(cat[3].Code, 34);
    EXPECT_EQ(cat[4].Code, 35);
    EXPECT_TRUE(cat[4].HasFraction);
    // The scan for codes also gathers the extent of the sheet: the points are (1, -1) and (3, -3).
    EXPECT_EQ(p.Bounds.MinX, 1);
    EXPECT_EQ(p.Bounds.MaxX, 3);
    EXPECT_EQ(p.Bounds.MinY, -3);
    EXPECT_FALSE(p.NextObject()); // the position before the scan is kept
}

TEST(SxfReader, LeadingFieldNamesObjectNamesTheColumns) {
    TempDir dir;
    RecordSpec names;
    // An object with code 0 at the head of the file: its entries hold column names under the codes
    // they name, not values.
    names.code = 0;
    names.local = 2;
    names.flags1 = 4 | 2;
    names.pointCount = 1;
    names.metric = DoublePoints({{0, 0}});
    Head(names.semantics, 1001, 126, 4).raw("NAME").u8(0);
    Head(names.semantics, 1002, 126, 6).raw("HEIGHT").u8(0);
    RecordSpec obj;
    obj.flags1 = 4 | 2;
    obj.pointCount = 1;
    obj.metric = DoublePoints({{10, 20}});
    Head(obj.semantics, 1001, 126, 5).raw("Alpha").u8(0);
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(WriteSxf(dir, {RecordBytes(names), RecordBytes(obj)})));
    EXPECT_TRUE(p.HasNamesObject());
    TSxfSemanticArray cat;
    p.CollectSemantics(cat);
    // Code 1002 is listed although no map object has a value for it: being named is enough.
    ASSERT_EQ(cat.size(), 2u);
    EXPECT_EQ(cat[0].Name, "NAME");
    EXPECT_EQ(cat[1].Name, "HEIGHT");
    // The length of "Alpha". The name in the first object has 4 characters and must not be counted
    // as a value.
    EXPECT_EQ(cat[0].MaxTextLen, 5);
    // The extent is that of the map, not of the names object's placeholder.
    EXPECT_EQ(p.Bounds.MinX, 10);
    EXPECT_EQ(p.Bounds.MaxY, 20);
}

TEST(SxfReader, EveryTruncatedPrefixGivesObjectsOrARefusal) {
    TempDir dir;
    // The two records put together the variable parts: label texts, a second contour, three kinds
    // of string semantics, and then relative 16-bit points with a scaled number. The cuts below
    // thus fall inside each of them.
    RecordSpec a;
    a.local = 3;
    a.flags1 = 4 | 2;
    a.flags2 = 4 | 8;
    a.subobjects = 1;
    a.pointCount = 2;
    a.metric = DoublePoints({{1, 2}, {3, 4}});
    a.metric.u8(2).raw("hi").u8(0).u16(0).u16(1);
    a.metric.add(DoublePoints({{5, 6}}));
    a.metric.u8(0).u8(0);
    Head(a.semantics, 5, 126, 3).raw("abc").u8(0);
    Head(a.semantics, 6, 127, 2).u16(0x41).u16(0x42).u16(0);
    Head(a.semantics, 7, 128, 0xFF).u32(4).u16(0x43).u16(0);
    RecordSpec b;
    b.flags1 = 2;
    b.flags2 = 1; // relative 16-bit
    b.pointCount = 3;
    b.metric = Bytes().u16(1).u16(1).u16(2).u16(2).u16(3).u16(3);
    Head(b.semantics, 9, 2, 0xFF).u16(65532);
    Bytes full = SxfHeaderBytes({});
    full.add(RecordBytes(a)).add(RecordBytes(b));
    std::string path = dir.File("prefix.sxf");
    for (std::size_t n = 0; n <= full.size(); ++n) {
        WriteBytes(path, std::vector<std::uint8_t>(full.data.begin(), full.data.begin() + static_cast<long>(n)));
        TSxfReader p;
        if (!p.OpenSxf(path)) {
            // A refusal is accepted up to the 452 bytes of the header. From the first byte of a
            // record on, the file must open, however little of the record is there.
            EXPECT_LE(n, 452u);
            continue;
        }
        TSxfSemanticArray cat;
        // Runs over the cut file too. It does not disturb the count, as ReadAll starts again from
        // the first record.
        p.CollectSemantics(cat);
        std::size_t count = ReadAll(p).size();
        EXPECT_LE(count, 2u);
        if (n == full.size()) {
            EXPECT_EQ(count, 2u);
        }
    }
}

TEST(SxfReader, RealSheet) {
    std::string sheet = SharedSheet();
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(sheet));
    EXPECT_EQ(p.Version() >> 16, 4u);
    EXPECT_EQ(p.RecordCount(), 4067);
    EXPECT_EQ(p.ScaleDenominator(), 100000);
    EXPECT_EQ(p.Resolution(), 20000);
    EXPECT_TRUE(p.IsDeviceUnits());
    const std::int32_t frameCode = HeaderGet<std::int32_t>(p.Header, sxfoff::FrameCode);
    std::map<int, int> byLocal;
    int records = 0, damaged = 0;
    bool seaLevel = false, frameChecked = false;
    for (bool ok = p.FirstObject(); ok; ok = p.NextObject()) {
        ++records;
        damaged += p.RecordDamaged;
        // Counts the records by their kind of locality; the totals are checked against the sheet
        // after the loop.
        ++byLocal[ToByte(LocalOf(p.Current))];
        for (const auto& s : p.Current.Semantics)
            if (SemKindOf(s.Kind) == TSemKind::Short && SemanticNumberText(s) == "-0.4") seaLevel = true;
        if (p.Current.Code == frameCode) {
            // The sheet frame lands on the passport's rectangular frame corners.
            const auto& pts = p.Current.Metric.at(0).Points;
            for (int corner = 0; corner < 4; ++corner) {
                // A corner is two doubles, 16 bytes, with Y 8 bytes after X: corner 2 starts 32
                // bytes into the frame.
                double fx = HeaderGet<double>(p.Header, sxfoff::RectFrame + 16 * static_cast<std::size_t>(corner));
                double fy = HeaderGet<double>(p.Header, sxfoff::RectFrame + 16 * static_cast<std::size_t>(corner) + 8);
                // Looks for the nearest point of the frame object, so it does not matter with
                // which corner the object starts or in which direction it runs.
                double best = 1e300;
                for (const auto& pt : pts) best = std::min(best, std::hypot(pt.X - fx, pt.Y - fy));
                EXPECT_LT(best, 1.0) << "corner " << corner;
            }
            // Without this flag a sheet whose frame object was not found would pass, as the corner
            // checks would never run.
            frameChecked = true;
        }
    }
    EXPECT_EQ(records, 4067);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(p.SkippedRecords, 0);
    // The six counts add up to the 4067 records, so no record falls under another kind.
    EXPECT_EQ(byLocal, (std::map<int, int>{{0, 1381}, {1, 643}, {2, 309}, {3, 416}, {4, 1289}, {5, 29}}));
    EXPECT_TRUE(seaLevel);
    EXPECT_TRUE(frameChecked);
}

TEST(SxfReader, PrefixesOfTheRealSheetsGiveObjectsOrARefusal) {
    struct Case {
        std::string sheet;
        std::size_t headerSize;
        std::size_t records;
    } cases[] = {{SharedSheet(), 452, 4067}, {V3Sheet(), 300, 11771}};
    // The two sheets differ in header size, 452 and 300 bytes, so the point where a cut file must
    // begin to open differs as well.
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> full = ReadBytes(c.sheet);
        TempDir dir;
        const std::string path = dir.File("prefix.sxf");
        std::size_t previous = 0;
        // Cuts inside the header, inside records and at odd places in between.
        for (std::size_t n = 0; n <= full.size(); n += n < 2000 ? 97 : 7919) {
            WriteBytes(path, std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<long>(n)));
            TSxfReader p;
            if (!p.OpenSxf(path)) {
                // Once the whole header is there, a cut anywhere later must still open.
                EXPECT_LT(n, c.headerSize) << c.sheet;
                continue;
            }
            std::size_t count = 0;
            for (bool ok = p.FirstObject(); ok; ok = p.NextObject()) ++count;
            EXPECT_GE(count, previous) << c.sheet; // a longer prefix never yields fewer records
            EXPECT_LE(count, c.records) << c.sheet;
            previous = count;
        }
        // The steps rarely land on the exact file size, so the last cut may lack up to 7918 bytes
        // of records and the full count is not asked for. For 4067 records at least 3864 must be
        // read.
        EXPECT_GT(previous * 100, c.records * 95) << c.sheet;
    }
}

TEST(SxfReader, FileSourceGivesTheFileBytesWhateverTheReads) {
    // A file of several windows, read as the parser reads one: spans that
    // run over a window's end by little and by much (carried in front of the
    // window read ahead, or read again), pieces, reads longer than a window,
    // jumps back to the start and forward, the end of the file; and a file
    // cut while it is read. Every byte must be the file's.
    TempDir dir;
    const std::string path = dir.File("big.bin");
    // Five windows of 1 MB.
    std::vector<std::uint8_t> bytes(5u << 20);
    std::uint32_t seed = 7;
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte, as the low bits of such a generator repeat after a short cycle, and
        // repeating bytes would let a read from the wrong place go unnoticed.
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    WriteBytes(path, bytes);
    const auto size = static_cast<std::int64_t>(bytes.size());
    const auto same = [&](const std::uint8_t* got, std::int64_t at, std::size_t n) {
        // The null check comes first, so a refused span fails the test instead of being read
        // through.
        return got && std::equal(got, got + n, bytes.begin() + at);
    };
    detail::FileSource src(path);
    ASSERT_EQ(src.Size(), size);
    // Records one after the other, of lengths that cut the windows anywhere.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass begins at byte 3, which takes the source back from the end of the file
        // and puts its reads at other offsets than the first.
        std::int64_t at = pass * 3;
        std::size_t length = 1;
        while (at < size) {
            // Lengths run from 1 to 150000 in the first pass and to 3000 in the second: the first
            // ones are 20265 and 2265. Long spans often cross a window's end, short ones mostly
            // sit inside a window.
            length = (length * 7919 + 12345) % (pass == 0 ? 150000 : 3000) + 1;
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(length), size - at));
            ASSERT_TRUE(same(src.Span(at, n), at, n)) << "pass " << pass << ", span at " << at << ", " << n << " bytes";
            at += static_cast<std::int64_t>(n);
        }
    }
    // Pieces and jumps.
    const struct {
        std::int64_t at;
        std::size_t n;
    } reads[] = {{0, 32},           {size - 10, 10},   {1048570, 100},   {(1 << 20) - 70000, 140000},
                 {2 << 20, 3u << 20}, {17, 1},          {(3 << 20) + 5, 1 << 20}, {4194300, 8}};
    // The list runs over window ends by various amounts: 1048570 is 6 bytes before the first one,
    // 4194300 is 4 bytes before the fourth. The 3 MB read is longer than a window.
    for (const auto& r : reads) {
        std::vector<std::uint8_t> out(r.n);
        ASSERT_EQ(src.ReadAt(r.at, out.data(), r.n), r.n) << r.at;
        EXPECT_TRUE(same(out.data(), r.at, r.n)) << "read at " << r.at;
        // Spans are asked for up to one window in length; the longer read is checked through
        // ReadAt alone.
        if (r.n <= (1u << 20)) {
            EXPECT_TRUE(same(src.Span(r.at, r.n), r.at, r.n)) << "span at " << r.at;
        }
    }
    // One byte past the end: a span is given whole or not at all, never shortened.
    EXPECT_EQ(src.Span(size - 4, 5), nullptr);
    // Cut to half a window past the second window while the source reads:
    // the bytes still there are given, the rest is not.
    detail::FileSource cut(path);
    // Makes the source hold data from before the cut, and its known size is that of the full file.
    ASSERT_TRUE(same(cut.Span(0, 1000), 0, 1000));
    // Leaves 2.5 MB, so the new end falls in the middle of the third window.
    std::filesystem::resize_file(path, (2u << 20) + (1u << 19));
    std::int64_t at = 1000;
    while (at < (2 << 20) + (1 << 19)) {
        // Pieces of 99999 bytes do not divide the windows evenly, and the last one is trimmed to
        // end exactly at the cut.
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(99999, (2 << 20) + (1 << 19) - at));
        std::vector<std::uint8_t> out(n);
        ASSERT_EQ(cut.ReadAt(at, out.data(), n), n) << at;
        ASSERT_TRUE(same(out.data(), at, n)) << at;
        at += static_cast<std::int64_t>(n);
    }
    std::uint8_t past = 0;
    // 3 MB lies inside the size the source saw when it was opened but past the cut, so the read
    // must report no bytes instead of old ones.
    EXPECT_EQ(cut.ReadAt((3 << 20), &past, 1), 0u);
}

// A record read again at its offset is the record the pass gave, numbered
// as there; an offset where no record begins reads nothing.
TEST(SxfReader, ARecordIsReadAgainAtItsOffset) {
    TSxfReader p;
    ASSERT_TRUE(p.OpenSxf(SharedSheet()));
    struct Seen {
        std::int64_t Number, Offset;
        std::int32_t Code;
        std::size_t Contours, Semantics;
    };
    std::vector<Seen> seen;
    for (bool ok = p.FirstObject(); ok; ok = p.NextObject())
        if (p.RecordNumber % 500 == 7)
            seen.push_back({p.RecordNumber, p.RecordOffset, p.Current.Code, p.Current.Metric.size(), p.Current.Semantics.size()});
    ASSERT_GT(seen.size(), 5u);
    // Goes backwards, so each lookup jumps against the order of the file and cannot succeed by
    // just reading on.
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
        // The number is handed in because an offset does not tell how many records come before it.
        ASSERT_TRUE(p.ObjectAt(it->Offset, it->Number)) << it->Number;
        EXPECT_EQ(p.RecordNumber, it->Number);
        EXPECT_EQ(p.Current.Code, it->Code);
        EXPECT_EQ(p.Current.Metric.size(), it->Contours);
        EXPECT_EQ(p.Current.Semantics.size(), it->Semantics);
    }
    // Offset 0 is in the file header, the second one is a byte inside a record, and the last is
    // far past the end of the file.
    for (const std::int64_t bad : {std::int64_t{0}, seen[0].Offset + 1, std::int64_t{1} << 40})
        EXPECT_FALSE(p.ObjectAt(bad, 1)) << bad;
}
