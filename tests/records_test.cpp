// Building SXF objects piece by piece.
#include "records/uConvertTypes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sxfmif;

// Flags1 is 4 in every row, plus 2 when the object has semantics. The all-options row adds 16
// more, so 22 is 4 + 2 + 16, and its Flags2 goes from 4 to 6. A label instead raises Flags2 by 8,
// to 12.
TEST(Records, InitSetsHeaderFlagsByLocalizationAndOptions) {
    struct Case {
        int local;
        bool sem, unicode, height;
        int flags1, flags2;
    } cases[] = {
        {2, true, false, false, 6, 4},   // field-names object
        {3, false, false, false, 4, 12}, // label: text after each contour
        {0, true, true, true, 22, 6},
        {0x102, false, false, false, 4, 4}, // only the low byte is stored
    };
    for (const auto& c : cases) {
        TSxfObj obj;
        // Fills the object before InitSxfObj so that the empty checks below prove that old
        // contours, semantics and counts are cleared, not just that a new object starts empty.
        AddSxfPoint(obj, 0, 1, 2, 3);
        AddSxfTextSemantic(obj, 5, "x");
        InitSxfObj(obj, c.local, c.sem, c.unicode, c.height);
        SCOPED_TRACE(c.local);
        EXPECT_EQ(obj.Ident, 0x7FFF7FFFu);
        EXPECT_EQ(obj.Length, 32);
        EXPECT_EQ(obj.Code, 1000000001);
        EXPECT_EQ(obj.Generalization, 240);
        EXPECT_EQ(obj.Local, c.local & 0xFF);
        EXPECT_EQ(obj.Flags1, c.flags1);
        EXPECT_EQ(obj.Flags2, c.flags2);
        EXPECT_TRUE(obj.Metric.empty());
        EXPECT_TRUE(obj.Semantics.empty());
        EXPECT_EQ(obj.PointCount, 0);
    }
}

TEST(Records, PointCountMovesToTheBigCountFrom65535Points) {
    TSxfObj obj;
    InitSxfObj(obj, 0, false, false, false);
    // Sets the counter directly, with no points in Metric, because AddPointCount works on the
    // counters alone.
    obj.PointCount = 65533;
    AddPointCount(obj, 1);
    EXPECT_EQ(obj.PointCount, 65534);
    EXPECT_EQ(obj.BigPointCount, 0u);
    AddPointCount(obj, 1);
    // 65535 no longer counts as a plain value here: PointCount stays at 0xFFFF as a marker and
    // BigPointCount carries the full total, which HeaderPointCount then returns.
    EXPECT_EQ(obj.PointCount, 0xFFFF);
    EXPECT_EQ(obj.BigPointCount, 65535u);
    AddPointCount(obj, 1);
    EXPECT_EQ(obj.PointCount, 0xFFFF);
    EXPECT_EQ(obj.BigPointCount, 65536u);
    EXPECT_EQ(HeaderPointCount(obj), 65536u);
}

TEST(Records, AddPointOnlyToExistingContoursAndCountsTheMainOne) {
    TSxfObj obj;
    InitSxfObj(obj, 1, false, false, false);
    EXPECT_FALSE(AddSxfPoint(obj, 1, 0, 0, 0)); // no contour yet: only 0 may create one
    EXPECT_TRUE(obj.Metric.empty());
    EXPECT_TRUE(AddSxfPoint(obj, 0, 10, 20, kNoHeight));
    EXPECT_TRUE(AddSxfPoint(obj, 0, 11, 21, 12.5));
    EXPECT_FALSE(AddSxfPoint(obj, 1, 0, 0, 0));
    EXPECT_FALSE(AddSxfPoint(obj, -1, 0, 0, 0));
    // A contour past the first has to be appended by the caller. The same index 1 that was refused
    // above is accepted once this entry exists.
    obj.Metric.emplace_back();
    EXPECT_TRUE(AddSxfPoint(obj, 1, 5, 6, 0));
    EXPECT_EQ(obj.PointCount, 2); // contour 1 changes no count
    // kNoHeight is stored as a plain 0.0, so a point added without a height reads the same as one
    // at height zero.
    EXPECT_EQ(obj.Metric[0].Points[0].H, 0.0);
    EXPECT_EQ(obj.Metric[0].Points[1].H, 12.5);
    EXPECT_EQ(obj.Metric[1].Points.size(), 1u);
}

TEST(Records, TextSemanticIsCutTo254BytesAndCodeTo16Bits) {
    TSxfObj obj;
    InitSxfObj(obj, 2, true, false, false);
    AddSxfTextSemantic(obj, 65536 + 7, std::string(300, 'a'));
    AddSxfTextSemantic(obj, 9, "");
    // Taken only after both adds, since growing the container could move its elements and leave
    // the reference dangling.
    const TSxfSemantic& s = obj.Semantics[0];
    EXPECT_EQ(s.Code, 7);
    EXPECT_EQ(SemKindOf(s.Kind), TSemKind::String1251);
    EXPECT_EQ(s.Size, 254);
    EXPECT_EQ(SemanticText(s), std::string(254, 'a'));
    // Size counts the text bytes only; the zero after them, at index 254 for the longest text, is
    // not included.
    EXPECT_EQ(s.Value[254], 0);
    EXPECT_EQ(obj.Semantics[1].Size, 0);
    EXPECT_EQ(SemanticText(obj.Semantics[1]), "");
}

TEST(Records, NumericSemanticsApplyTheirScaleAndSignedness) {
    auto make = [](std::uint8_t kind, std::int8_t scale, const void* bytes, std::size_t n) {
        TSxfSemantic s;
        s.Code = 1;
        s.Kind = kind;
        // For numeric kinds Size holds a signed power of ten, not a length: -1 is stored as 255
        // and must be read back as signed.
        s.Size = static_cast<std::uint8_t>(scale);
        std::memcpy(s.Value.data(), bytes, n);
        return s;
    };
    std::uint16_t sea = 65532;  // -4 as a signed 16-bit number
    std::uint16_t height = 1273;
    std::int32_t big = -5;
    std::uint8_t byte = 200;
    double d = 2.5;
    // Kinds 2 and 4 are read as signed, so 65532 with scale -1 gives -4 / 10 = -0.4, and -5 with
    // scale 2 gives -500. Kind 1 is unsigned, so 200 stays 200. A kind 8 double counts as a
    // fraction even when scaling makes it whole, as with 25.
    struct Case {
        TSxfSemantic sem;
        const char* text;
        bool fraction;
    } cases[] = {
        {make(2, -1, &sea, 2), "-0.4", true},
        {make(2, -1, &height, 2), "127.3", true},
        {make(4, 2, &big, 4), "-500", false},
        {make(1, 0, &byte, 1), "200", false},
        {make(8, 0, &d, 8), "2.5", true},
        {make(8, 1, &d, 8), "25", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(*SemanticNumberText(c.sem), c.text);
        EXPECT_EQ(SemanticIsFraction(c.sem), c.fraction) << c.text;
    }
    EXPECT_DOUBLE_EQ(*SemanticNumber(cases[0].sem), -0.4);
    // For this text kind the 3 is the byte length, not a scale, so there is no number and the
    // value comes back as text.
    TSxfSemantic text = make(126, 3, "abc", 3);
    EXPECT_FALSE(SemanticNumber(text));
    EXPECT_EQ(SemanticValueText(text), "abc");
}

TEST(Records, DataTypeItemsSelectPresetsAndForceRadians) {
    // Items 2 and 4 expect the values of item 0 except for PlaneUnit, which becomes 64.
    struct Case {
        int item;
        std::uint8_t ellipsoid, coordSystem, mapKind, planeUnit;
    } cases[] = {
        {0, 1, 1, 1, 0}, {1, 0, 4, 5, 0}, {2, 1, 1, 1, 64}, {3, 9, 2, 11, 64},
        {4, 1, 1, 1, 64}, {5, 9, 2, 11, 64}, {6, 1, 5, 13, 0},
    };
    for (const auto& c : cases) {
        TUserHeader h = DataTypeHeader(c.item);
        EXPECT_EQ(h.EllipsoidKind, c.ellipsoid) << c.item;
        EXPECT_EQ(h.CoordSystem, c.coordSystem) << c.item;
        EXPECT_EQ(h.MapKind, c.mapKind) << c.item;
        EXPECT_EQ(h.PlaneUnit, c.planeUnit) << c.item;
    }
    // Valid items end at 6. Outside the range the lookup gives null, while DataTypeHeader still
    // returns a header, with Scale 0.
    EXPECT_EQ(DataTypeItem(7), nullptr);
    EXPECT_EQ(DataTypeHeader(-1).Scale, 0);
}
