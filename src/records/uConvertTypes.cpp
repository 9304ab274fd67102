/*
 * Builds SXF objects in memory and reads their semantic values back. InitSxfObj resets an object
 * and sets its flags, then points and semantics are appended, with the header's point count kept
 * in step with the main contour. The value readers try a semantic as a number first and fall back
 * to its text, relying on the Kind, Size and Utf8 that the text builder stores. The end of the
 * file holds the header presets, handed out as copies by item number.
 */
#include "records/uConvertTypes.h"

#include "util/CodePage.h"
#include "util/NumText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sxfmif {

void ClearSxfObj(TSxfObj& Obj) {
    Obj.Metric.clear();
    Obj.Semantics.clear();
    // Assigning through Head() resets just the header part, including both point counts, which
    // must agree with the emptied metric.
    Obj.Head() = TSxfRecordHeader{};
}

void InitSxfObj(TSxfObj& Obj, std::int32_t Local, bool HasSemantics, bool UnicodeText, bool WithHeight) {
    ClearSxfObj(Obj);
    Obj.Ident = 0x7FFF7FFF;
    // The length of the header alone; the Add routines below leave Length and MetricLength as they
    // are.
    Obj.Length = 32;
    Obj.MetricLength = 0;
    Obj.Code = 1000000001;
    Obj.Local = static_cast<std::uint8_t>(Local & 0xFF);
    Obj.Flags1 = static_cast<std::uint8_t>(ToByte(TRecordFlag1::WideElements) | FlagIf(HasSemantics, TRecordFlag1::Semantics) |
                                           FlagIf(UnicodeText, TRecordFlag1::UnicodeText));
    // Float together with WideElements gives element kind 6 (2 + 4), two doubles in 16 bytes; with
    // Height it is kind 7, 24 bytes.
    Obj.Flags2 = static_cast<std::uint8_t>(ToByte(TRecordFlag2::Float) | FlagIf(WithHeight, TRecordFlag2::Height) |
                                           FlagIf(Local == ToByte(TLocal::Label), TRecordFlag2::Text));
    Obj.Generalization = 240;
}

std::uint32_t HeaderPointCount(const TSxfRecordHeader& Head) {
    return Head.PointCount == 0xFFFF ? Head.BigPointCount : Head.PointCount;
}

void AddPointCount(TSxfObj& Obj, std::uint32_t Delta) {
    std::uint32_t count = HeaderPointCount(Obj) + Delta;
    // 0xFFFF in PointCount means "look in BigPointCount", so it can't be a count itself: 65534
    // points still fit the short field, while 65535 go to the big one.
    if (count <= 0xFFFE) {
        Obj.PointCount = static_cast<std::uint16_t>(count);
    } else {
        Obj.BigPointCount = count;
        Obj.PointCount = 0xFFFF;
    }
}

bool AddSxfPoint(TSxfObj& Obj, std::int32_t Contour, double X, double Y, double H) {
    // Only the main contour is created on demand; a caller must append any other contour to Metric
    // first, or the point is refused with false.
    if (Obj.Metric.empty() && Contour == 0) Obj.Metric.emplace_back();
    if (Contour < 0 || static_cast<std::size_t>(Contour) >= Obj.Metric.size()) return false;
    Obj.Metric[static_cast<std::size_t>(Contour)].Points.push_back({X, Y, H == kNoHeight ? 0.0 : H});
    // The header counts the points of contour 0 alone, so subobject points leave it unchanged.
    if (Contour == 0) AddPointCount(Obj, 1);
    return true;
}

void AddSxfSemantic(TSxfObj& Obj, std::uint16_t Code) {
    TSxfSemantic sem;
    sem.Code = Code;
    Obj.Semantics.push_back(sem);
}

void AddSxfTextSemantic(TSxfObj& Obj, std::int32_t Code, const std::string& Text, bool Utf8) {
    AddSxfSemantic(Obj, static_cast<std::uint16_t>(static_cast<std::uint32_t>(Code) & 0xFFFF));
    TSxfSemantic& sem = Obj.Semantics.back();
    // With at most 254 bytes kept, the length fits Size and the zero-filled 256-byte Value still
    // ends in a zero, where SemanticBytes stops.
    const std::string_view kept = Utf8 ? Utf8Prefix(Text, kMaxSemanticText)
                                       : std::string_view(Text).substr(0, kMaxSemanticText);
    sem.Size = static_cast<std::uint8_t>(kept.size());
    sem.Kind = ToByte(Utf8 ? TSemKind::Unicode : TSemKind::String1251);
    sem.Utf8 = Utf8;
    std::memcpy(sem.Value.data(), kept.data(), kept.size());
}

bool IsNumericKind(std::uint8_t Kind) { return IsNumericSemKind(SemKindOf(Kind)); }

namespace {

std::optional<std::int64_t> IntegerValue(const TSxfSemantic& Sem) {
    const auto* v = Sem.Value.data();
    switch (SemKindOf(Sem.Kind)) {
    case TSemKind::Byte: return v[0];
    case TSemKind::Short: {
        std::int16_t x;
        // Value is a plain byte array, so the number is copied out rather than read through a cast
        // pointer.
        std::memcpy(&x, v, 2);
        return x;
    }
    case TSemKind::Int: {
        std::int32_t x;
        std::memcpy(&x, v, 4);
        return x;
    }
    default: return std::nullopt;
    }
}

double RawDouble(const TSxfSemantic& Sem) {
    double d;
    std::memcpy(&d, Sem.Value.data(), 8);
    return d;
}

// For numbers Size is a signed power of ten: 0xFF is -1, so 25 stands for 2.5.
int Scale(const TSxfSemantic& Sem) { return static_cast<std::int8_t>(Sem.Size); }

} // namespace

std::optional<double> SemanticNumber(const TSxfSemantic& Sem) {
    if (SemKindOf(Sem.Kind) == TSemKind::Double) return Scale(Sem) == 0 ? RawDouble(Sem) : RawDouble(Sem) * std::pow(10.0, Scale(Sem));
    auto i = IntegerValue(Sem);
    if (!i) return std::nullopt;
    if (Scale(Sem) == 0) return static_cast<double>(*i);
    // Through the exact decimal text, so -4 at scale -1 is exactly the double nearest -0.4.
    return ParseDouble(FormatScaled(*i, Scale(Sem)));
}

std::optional<std::string> SemanticNumberText(const TSxfSemantic& Sem) {
    if (SemKindOf(Sem.Kind) == TSemKind::Double) {
        // Safe to dereference, since SemanticNumber returns a value for every Double.
        double d = *SemanticNumber(Sem);
        return FormatGeneral(d);
    }
    auto i = IntegerValue(Sem);
    if (!i) return std::nullopt;
    return FormatScaled(*i, Scale(Sem));
}

bool SemanticIsFraction(const TSxfSemantic& Sem) {
    if (SemKindOf(Sem.Kind) == TSemKind::Double) return true;
    // The kind is checked first because a string's Size is its length: 200 bytes would otherwise
    // read as scale -56.
    return IsNumericKind(Sem.Kind) && Scale(Sem) < 0;
}

// The view points into Sem and is valid only while Sem lives unchanged. Without a zero byte it
// spans the whole array.
std::string_view SemanticBytes(const TSxfSemantic& Sem) {
    const auto* begin = reinterpret_cast<const char*>(Sem.Value.data());
    const void* zero = std::memchr(begin, 0, Sem.Value.size());
    std::size_t len = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : Sem.Value.size();
    return std::string_view(begin, len);
}

std::string SemanticText(const TSxfSemantic& Sem) {
    return SemanticIsUtf8(Sem) ? Utf8ToCp1251(SemanticBytes(Sem)) : std::string(SemanticBytes(Sem));
}

std::string SemanticValueText(const TSxfSemantic& Sem) {
    if (auto n = SemanticNumberText(Sem)) return *n;
    return SemanticText(Sem);
}

std::string SemanticValueUtf8(const TSxfSemantic& Sem) {
    if (auto n = SemanticNumberText(Sem)) return *n;
    return TextToUtf8(SemanticBytes(Sem), SemanticIsUtf8(Sem));
}

// ---- presets ----
//                                      Name Scale  F0 F1 F2 Ell HS CS MK PK PU HU
const TUserHeader Wgs84Header       = {"", 100000, 0, 1, 1, 9, 27, 2, 11, 17, 64, 0, "", 0};
const TUserHeader Sk42Header        = {"", 100000, 0, 1, 1, 1, 1, 1, 1, 1, 64, 0, "", 0};
const TUserHeader GaussKrugerHeader = {"", 100000, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, "", 0};
const TUserHeader Sk63Header        = {"", 100000, 0, 1, 1, 1, 1, 5, 13, 1, 0, 0, "", 0};
const TUserHeader LocalSystemHeader = {"", 100000, 0, 1, 1, 0, 0, 4, 5, 0, 0, 0, "", 0};

namespace {
// Callers select by position, so the order is part of the interface. Every entry needs a preset,
// which DataTypeHeader dereferences unchecked.
const TDataTypeItem kDataTypes[kDataTypeCount] = {
    {"в Гауса-Крюгерра метры", &GaussKrugerHeader, false},
    {"произвольная МСК в метрах", &LocalSystemHeader, false},
    {"в СК42 градусы", &Sk42Header, false},
    {"WGS84 градусы", &Wgs84Header, false},
    {"в СК42 радианы", &Sk42Header, true},
    {"в WGS84 радианы", &Wgs84Header, true},
    {"в СК63", &Sk63Header, false},
};
} // namespace

const TDataTypeItem* DataTypeItem(int Index) {
    if (Index < 0 || Index >= kDataTypeCount) return nullptr;
    return &kDataTypes[Index];
}

TUserHeader DataTypeHeader(int Index) {
    const TDataTypeItem* item = DataTypeItem(Index);
    if (!item) return TUserHeader{};
    // A copy, because several items share one preset and the change below must not reach it.
    TUserHeader h = *item->Preset;
    if (item->ForceRadians) h.PlaneUnit = ToByte(TPlaneUnit::Radians);
    return h;
}

} // namespace sxfmif
