#pragma once
// Named codes and flag bits of the SXF layout: localizations, element kinds,
// semantic kinds, plane units, the flag bits of passports and records, and
// the kinds of MIF objects. Every part of the program that looks at these
// numbers uses these types; the conversions to and from the stored bytes
// live here and nowhere else.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace sxfmif {

// ---- localization: the low bits of record byte 20 ----
enum class TLocal : std::uint8_t { Line = 0, Area = 1, Point = 2, Label = 3, Vector = 4, Template = 5 };
inline constexpr std::uint8_t LocalMask = 0x0F;   // version 4: four bits
inline constexpr std::uint8_t LocalMaskV3 = 0x03; // version 3: two bits
inline constexpr std::size_t LocalCount = 16;     // every value the four bits can hold

// ---- record byte 21 ----
enum class TRecordFlag1 : std::uint8_t {
    Semantics = 0x02,    // a semantics area follows the metric
    WideElements = 0x04, // 4- or 8-byte coordinates
    UnicodeText = 0x10,  // label texts in UTF-16LE
};

// ---- record byte 22 ----
enum class TRecordFlag2 : std::uint8_t {
    Relative = 0x01, // points after the first are offsets
    Height = 0x02,   // every element carries a height
    Float = 0x04,    // floating-point coordinates
    Text = 0x08,     // a label text after every contour
    TextV3 = 0x20,   // version 3 keeps its text flag in bit 5
};

// ---- passport information flags ----
enum class TInfoFlag : std::uint32_t {
    // Bits 3-4 set when the metric holds real coordinates (clear: device units).
    RealCoordinates = 0x18,
};

// ---- element kinds: 1 (Flags2 Height) + 2 (Flags2 Float) + 4 (Flags1 WideElements) ----
enum class TElementKind : std::uint8_t {
    Short = 0,    // 2 x u16
    Short3D = 1,  // 2 x u16, double height
    Float = 2,    // 2 x float
    Float3D = 3,  // 2 x float, double height
    Long = 4,     // 2 x i32
    Long3D = 5,   // 2 x i32, float height
    Double = 6,   // 2 x double
    Double3D = 7, // 2 x double, double height
};

// ---- semantic kinds ----
enum class TSemKind : std::uint8_t {
    String866 = 0,    // code page 866, Size characters and a zero
    Byte = 1,         // u8, Size is a power-of-ten scale
    Short = 2,        // i16, scaled
    Int = 4,          // i32, scaled
    Double = 8,       // double
    String1251 = 126, // code page 1251 up to a zero byte
    Unicode = 127,    // UTF-16LE up to a zero code unit
    Extended = 128,   // u32 byte length, then UTF-16LE
};

// ---- plane units of the passport ----
enum class TPlaneUnit : std::uint8_t { Metres = 0, Radians = 64, Degrees = 65 };
// Version 3 codes.
enum class TPlaneUnitV3 : std::uint8_t {
    Metres = 0,
    Decimetres = 1,
    Centimetres = 2,
    Millimetres = 3,
    Feet = 128,
    Degrees = 129,
    Radians = 130,
};

// ---- text encoding byte of a version 4 passport ----
enum class TTextEncoding : std::uint8_t { Cp866 = 0, Cp1251 = 1, Koi8r = 2 };

// ---- kinds of MIF objects (TMifObject::Kind) ----
enum class TMifKind : std::int32_t { None = -1, Line = 0, Area = 1, Point = 2, Label = 3 };

// ---- conversions to and from the stored numbers ----
template <class E>
concept SxfCodeEnum = std::is_same_v<E, TLocal> || std::is_same_v<E, TRecordFlag1> || std::is_same_v<E, TRecordFlag2> ||
                      std::is_same_v<E, TInfoFlag> || std::is_same_v<E, TElementKind> || std::is_same_v<E, TSemKind> ||
                      std::is_same_v<E, TPlaneUnit> || std::is_same_v<E, TPlaneUnitV3> ||
                      std::is_same_v<E, TTextEncoding>;

// The stored number of a code.
template <SxfCodeEnum E> constexpr std::underlying_type_t<E> ToByte(E e) {
    return static_cast<std::underlying_type_t<E>>(e);
}
// A code as an index into a table over its values.
template <SxfCodeEnum E> constexpr std::size_t IndexOf(E e) { return static_cast<std::size_t>(e); }

constexpr TLocal LocalOfByte(std::uint8_t b) { return static_cast<TLocal>(b & LocalMask); }
// The localization of a record, an object or a classifier entry (anything with
// a Local byte).
template <class R> constexpr TLocal LocalOf(const R& rec) { return LocalOfByte(rec.Local); }

constexpr TSemKind SemKindOf(std::uint8_t b) { return static_cast<TSemKind>(b); }
constexpr TPlaneUnit PlaneUnitOf(std::uint8_t b) { return static_cast<TPlaneUnit>(b); }
constexpr TPlaneUnitV3 PlaneUnitV3Of(std::uint8_t b) { return static_cast<TPlaneUnitV3>(b); }
constexpr TTextEncoding TextEncodingOf(std::uint8_t b) { return static_cast<TTextEncoding>(b); }

// The kind of a MIF object and its stored number.
template <class M> constexpr TMifKind MifKindOf(const M& obj) { return static_cast<TMifKind>(obj.Kind); }
constexpr std::int32_t ToInt(TMifKind k) { return static_cast<std::int32_t>(k); }
// The localization a MIF object of kind Line, Area, Point or Label becomes.
constexpr TLocal LocalOfMifKind(TMifKind k) { return static_cast<TLocal>(ToInt(k)); }

template <class F>
concept SxfFlagEnum = std::is_same_v<F, TRecordFlag1> || std::is_same_v<F, TRecordFlag2> || std::is_same_v<F, TInfoFlag>;

// Whether a flag byte (or word) has any bit of a flag set.
template <SxfFlagEnum F, class B> constexpr bool HasFlag(B bits, F f) {
    return (static_cast<std::uint32_t>(bits) & static_cast<std::uint32_t>(f)) != 0;
}
// The bits of a flag when a condition holds, else none.
template <SxfFlagEnum F> constexpr std::underlying_type_t<F> FlagIf(bool on, F f) {
    return on ? ToByte(f) : std::underlying_type_t<F>{0};
}
// A flag byte with a flag set.
template <SxfFlagEnum F> constexpr std::uint8_t WithFlag(std::uint8_t bits, F f) {
    return static_cast<std::uint8_t>(bits | ToByte(f));
}
// A flag byte with a flag cleared.
template <SxfFlagEnum F> constexpr std::uint8_t WithoutFlag(std::uint8_t bits, F f) {
    return static_cast<std::uint8_t>(bits & ~ToByte(f));
}

// ---- element layout ----
inline constexpr std::array<std::uint8_t, 8> ElementSizes = {4, 12, 8, 16, 8, 12, 16, 24};

constexpr TElementKind ElementKindOf(std::uint8_t flags1, std::uint8_t flags2) {
    return static_cast<TElementKind>((HasFlag(flags2, TRecordFlag2::Height) ? 1 : 0) |
                                     (HasFlag(flags2, TRecordFlag2::Float) ? 2 : 0) |
                                     (HasFlag(flags1, TRecordFlag1::WideElements) ? 4 : 0));
}
constexpr std::size_t ElementSize(TElementKind kind) { return ElementSizes[IndexOf(kind) & 7]; }

constexpr bool IsNumericSemKind(TSemKind kind) {
    return kind == TSemKind::Byte || kind == TSemKind::Short || kind == TSemKind::Int || kind == TSemKind::Double;
}

} // namespace sxfmif
