#pragma once
// The records that the SXF and MIF/MID sides hand to each other, the routines
// that build an SXF object piece by piece, and the coordinate-system presets
// for new SXF headers.
#include "records/SxfCodes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sxfmif {

// Missing-height marker: a point added with it keeps height 0.
inline constexpr double kNoHeight = -11111.0;

struct TSxfPoint {
    double X = 0; // northing or latitude
    double Y = 0; // easting or longitude
    double H = 0; // height, 0 when none
};
using TSxfPointArray = std::vector<TSxfPoint>;

struct TSxfMetric {
    TSxfPointArray Points;
    std::string Text;          // label text, empty when none (see TextUtf8)
    std::uint16_t TextLen = 0; // writer's working word
    // Text is UTF-8: it has a character that code page 1251 lacks (else it
    // is in 1251). The writer stores the record's texts in UTF-16 when one
    // of them is.
    bool TextUtf8 = false;
};
using TSxfObjectMetric = std::vector<TSxfMetric>;

// One semantic entry, laid out as in the file: code, kind, size, value. A
// string value of any kind is held in code page 1251 when 1251 has all its
// characters, else in UTF-8 with Utf8 set (Size its bytes).
struct TSxfSemantic {
    std::uint16_t Code = 0;
    std::uint8_t Kind = 0;
    std::uint8_t Size = 0;
    std::array<std::uint8_t, 256> Value{};
    bool Utf8 = false;
};
static_assert(offsetof(TSxfSemantic, Code) == 0);
static_assert(offsetof(TSxfSemantic, Kind) == 2);
static_assert(offsetof(TSxfSemantic, Size) == 3);
static_assert(offsetof(TSxfSemantic, Value) == 4);
using TSxfObjectSemantic = std::vector<TSxfSemantic>;

// The 32-byte record header, byte for byte as in the file.
struct TSxfRecordHeader {
    std::uint32_t Ident = 0;
    std::int32_t Length = 0;
    std::int32_t MetricLength = 0;
    std::int32_t Code = 0;
    std::uint32_t Number = 0;
    std::uint8_t Local = 0;
    std::uint8_t Flags1 = 0;
    std::uint8_t Flags2 = 0;
    std::uint8_t Generalization = 0;
    std::uint32_t BigPointCount = 0;
    std::uint16_t SubobjectCount = 0;
    std::uint16_t PointCount = 0;
};
static_assert(sizeof(TSxfRecordHeader) == 32);
static_assert(offsetof(TSxfRecordHeader, Length) == 4);
static_assert(offsetof(TSxfRecordHeader, MetricLength) == 8);
static_assert(offsetof(TSxfRecordHeader, Code) == 12);
static_assert(offsetof(TSxfRecordHeader, Number) == 16);
static_assert(offsetof(TSxfRecordHeader, Local) == 20);
static_assert(offsetof(TSxfRecordHeader, Flags1) == 21);
static_assert(offsetof(TSxfRecordHeader, Flags2) == 22);
static_assert(offsetof(TSxfRecordHeader, Generalization) == 23);
static_assert(offsetof(TSxfRecordHeader, BigPointCount) == 24);
static_assert(offsetof(TSxfRecordHeader, SubobjectCount) == 28);
static_assert(offsetof(TSxfRecordHeader, PointCount) == 30);

// What the flag bits of a record header say.
inline std::uint8_t RecordLocal(const TSxfRecordHeader& h) { return ToByte(LocalOf(h)); }
inline bool RecordHasHeight(const TSxfRecordHeader& h) { return HasFlag(h.Flags2, TRecordFlag2::Height); }
inline bool RecordHasText(const TSxfRecordHeader& h) { return HasFlag(h.Flags2, TRecordFlag2::Text); }
inline bool RecordHasSemantics(const TSxfRecordHeader& h) { return HasFlag(h.Flags1, TRecordFlag1::Semantics); }

// One SXF object: the record header, then its contours and semantics.
struct TSxfObj : TSxfRecordHeader {
    TSxfObjectMetric Metric;
    TSxfObjectSemantic Semantics;

    TSxfRecordHeader& Head() { return *this; }
    const TSxfRecordHeader& Head() const { return *this; }
};

// One MIF column (Code, Name) or one MID cell (Code, Value).
struct TSiteSem {
    std::int32_t Code = 0;
    std::string Value;
    std::string Name;
    // The entry's text (a cell's Value, a column's Name) is UTF-8: it has a
    // character that code page 1251 lacks (else it is in 1251).
    bool Utf8 = false;
};
using TSemanticTable = std::vector<TSiteSem>;

// An extent: X northing or latitude, Y easting or longitude.
struct TBounds {
    double MinX = 0;
    double MinY = 0;
    double MaxX = 0;
    double MaxY = 0;
};

struct TMifPoint {
    double X = 0; // northing or latitude: the second number of a MIF pair
    double Y = 0; // easting or longitude: the first number
    std::int32_t Part = 0;
};

struct TMifObject {
    std::int32_t Kind = ToInt(TMifKind::Line); // a TMifKind: none, line, area, point or label
    std::vector<TMifPoint> Points;
    TSemanticTable Values;
    std::string Text; // label text (kind 3), code page 1251 unless TextUtf8
    bool TextUtf8 = false; // Text is UTF-8: it has a character 1251 lacks
    double Angle = 0; // label: direction of its baseline, degrees counter-clockwise from east
    std::string Clause;   // the MIF clause it came from ("POINT", "REGION", ...)
    std::int64_t Line = 0; // the MIF line of that clause, 1-based
    std::int64_t Row = 0;  // its MID row, 1-based
    // Its coordinates are not numbers ("1.#QNAN", "nan"): read without
    // points, to be left out.
    bool NotNumbers = false;
    // Points read past the most an object keeps (the reader's
    // MaxObjectPoints), not kept.
    std::int64_t PointsLeftOut = 0;
    // The text ends inside it: it holds only what was read of it.
    bool Cut = false;
};

// One code of the semantic catalogue of a whole SXF file.
struct TSxfSemanticRec {
    std::int32_t Code = 0;
    std::int32_t Size = 0; // 1..8 for a number, else the text width (at least 10)
    std::string Name;
    // What every occurrence of the code in the file looked like, so that a
    // column can hold all of them.
    bool HasText = false;     // some value is a string
    bool HasNumber = false;   // some value is a number
    bool HasFraction = false; // some number is scaled or a double
    std::int32_t MaxTextLen = 0; // longest value as text (trimmed), in characters
    std::int32_t MaxTextUtf8 = 0; // the same in bytes of UTF-8
    bool NameUtf8 = false;       // Name is UTF-8 (else code page 1251)
};
using TSxfSemanticArray = std::vector<TSxfSemanticRec>;

using TBuffer = std::vector<std::uint8_t>;

// ---- object-building routines ----
void ClearSxfObj(TSxfObj& Obj);
void InitSxfObj(TSxfObj& Obj, std::int32_t Local, bool HasSemantics, bool UnicodeText, bool WithHeight);
void AddPointCount(TSxfObj& Obj, std::uint32_t Delta);
bool AddSxfPoint(TSxfObj& Obj, std::int32_t Contour, double X, double Y, double H);
void AddSxfSemantic(TSxfObj& Obj, std::uint16_t Code);
// A text semantic holds at most kMaxSemanticText bytes: its size byte stays
// below 255, which readers that take it as a signed number (GDAL's among
// them) need. A text in code page 1251 becomes kind 126; a UTF-8 text (one
// with a character 1251 lacks) kind 127, its value held in UTF-8 (cut at a
// character) and stored in the file as UTF-16 (any value of kind 127 or 128,
// or held in UTF-8, is).
inline constexpr std::size_t kMaxSemanticText = 254;
// A label text stored in UTF-16 keeps at most this many code units (its
// length byte counts them twice, and a zero unit).
inline constexpr std::size_t kMaxUtf16LabelUnits = 126;
void AddSxfTextSemantic(TSxfObj& Obj, std::int32_t Code, const std::string& Text, bool Utf8 = false);

// The point count of the main contour as the header states it.
std::uint32_t HeaderPointCount(const TSxfRecordHeader& Head);

// ---- semantic values ----
bool IsNumericKind(std::uint8_t Kind); // 1, 2, 4, 8
// The number with its power-of-ten scale applied (kind 1 unsigned, 2 and 4 signed).
std::optional<double> SemanticNumber(const TSxfSemantic& Sem);
// The number as exact decimal text ("-0.4"); nullopt for strings.
std::optional<std::string> SemanticNumberText(const TSxfSemantic& Sem);
// True when the number carries a fraction (scale below 0, or a double).
bool SemanticIsFraction(const TSxfSemantic& Sem);
// A string value in code page 1251: the bytes before the first zero byte
// (a UTF-8 value turned into 1251, '?' for a character 1251 lacks).
std::string SemanticText(const TSxfSemantic& Sem);
// Either of the two above, as 1251 text.
std::string SemanticValueText(const TSxfSemantic& Sem);
// The value is held in UTF-8 (Utf8), else in code page 1251.
inline bool SemanticIsUtf8(const TSxfSemantic& Sem) { return Sem.Utf8; }
// A string value as it is held: the bytes before the first zero byte.
std::string_view SemanticBytes(const TSxfSemantic& Sem);
// A string value, or the number, as UTF-8.
std::string SemanticValueUtf8(const TSxfSemantic& Sem);

// ---- coordinate-system presets ----
struct TUserHeader {
    std::string Name;
    std::int32_t Scale = 0;
    std::uint8_t InfoFlag0 = 0;
    std::uint8_t InfoFlag1 = 0;
    std::uint8_t InfoFlag2 = 0;
    std::uint8_t EllipsoidKind = 0;
    std::uint8_t HeightSystem = 0;
    std::uint8_t CoordSystem = 0;
    std::uint8_t MapKind = 0;
    std::uint8_t ProjectionKind = 0;
    std::uint8_t PlaneUnit = 0;
    std::uint8_t HeightUnit = 0;
    // Sheet nomenclature (code page 1251) and the EPSG code of the
    // coordinate system (0: none given).
    std::string Nomenclature;
    std::int32_t Epsg = 0;
};

extern const TUserHeader Wgs84Header;
extern const TUserHeader Sk42Header;
extern const TUserHeader GaussKrugerHeader;
extern const TUserHeader Sk63Header;
extern const TUserHeader LocalSystemHeader;

struct TDataTypeItem {
    const char* Caption; // UTF-8
    const TUserHeader* Preset;
    bool ForceRadians; // PlaneUnit set to 64 after the copy
};
inline constexpr int kDataTypeCount = 7;
// The "data type" list: item number to preset; nullptr outside 0..6.
const TDataTypeItem* DataTypeItem(int Index);
// The header for an item: the preset copied, the PlaneUnit rule applied; a
// zero header for any other index.
TUserHeader DataTypeHeader(int Index);

} // namespace sxfmif
