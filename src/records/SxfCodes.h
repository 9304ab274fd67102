#pragma once
// Named codes and flag bits of the SXF layout: localizations, element kinds,
// semantic kinds, plane units and the flag masks of passports and records.
// Every part of the program that looks at these numbers uses these names.
#include <array>
#include <cstddef>
#include <cstdint>

namespace sxfmif::sxfcode {

// ---- localization: the low bits of record byte 20 ----
inline constexpr std::uint8_t LocalLine = 0;
inline constexpr std::uint8_t LocalArea = 1;
inline constexpr std::uint8_t LocalPoint = 2;
inline constexpr std::uint8_t LocalLabel = 3;
inline constexpr std::uint8_t LocalVector = 4;
inline constexpr std::uint8_t LocalTemplate = 5;
inline constexpr std::uint8_t LocalMask = 0x0F;   // version 4: four bits
inline constexpr std::uint8_t LocalMaskV3 = 0x03; // version 3: two bits

// ---- record byte 21 ----
inline constexpr std::uint8_t Flags1Semantics = 0x02;    // a semantics area follows the metric
inline constexpr std::uint8_t Flags1WideElements = 0x04; // 4- or 8-byte coordinates
inline constexpr std::uint8_t Flags1UnicodeText = 0x10;  // label texts in UTF-16LE

// ---- record byte 22 ----
inline constexpr std::uint8_t Flags2Relative = 0x01; // points after the first are offsets
inline constexpr std::uint8_t Flags2Height = 0x02;   // every element carries a height
inline constexpr std::uint8_t Flags2Float = 0x04;    // floating-point coordinates
inline constexpr std::uint8_t Flags2Text = 0x08;     // a label text after every contour
// Version 3 keeps its text flag in bit 5 of byte 22.
inline constexpr std::uint8_t Flags2TextV3 = 0x20;

// ---- element kinds: (Flags2 Height) + 2 (Flags2 Float) + 4 (Flags1 WideElements) ----
inline constexpr std::uint8_t ElementShort = 0;    // 2 x u16
inline constexpr std::uint8_t ElementShort3D = 1;  // 2 x u16, double height
inline constexpr std::uint8_t ElementFloat = 2;    // 2 x float
inline constexpr std::uint8_t ElementFloat3D = 3;  // 2 x float, double height
inline constexpr std::uint8_t ElementLong = 4;     // 2 x i32
inline constexpr std::uint8_t ElementLong3D = 5;   // 2 x i32, float height
inline constexpr std::uint8_t ElementDouble = 6;   // 2 x double
inline constexpr std::uint8_t ElementDouble3D = 7; // 2 x double, double height
inline constexpr std::array<std::uint8_t, 8> ElementSizes = {4, 12, 8, 16, 8, 12, 16, 24};

constexpr std::uint8_t ElementKindOf(std::uint8_t flags1, std::uint8_t flags2) {
    return static_cast<std::uint8_t>(((flags2 & Flags2Height) ? 1 : 0) | ((flags2 & Flags2Float) ? 2 : 0) |
                                     ((flags1 & Flags1WideElements) ? 4 : 0));
}
constexpr std::size_t ElementSize(std::uint8_t kind) { return ElementSizes[kind & 7]; }

// ---- semantic kinds ----
inline constexpr std::uint8_t SemString866 = 0;   // code page 866, Size characters and a zero
inline constexpr std::uint8_t SemByte = 1;        // u8, Size is a power-of-ten scale
inline constexpr std::uint8_t SemShort = 2;       // i16, scaled
inline constexpr std::uint8_t SemInt = 4;         // i32, scaled
inline constexpr std::uint8_t SemDouble = 8;      // double
inline constexpr std::uint8_t SemString1251 = 126; // code page 1251 up to a zero byte
inline constexpr std::uint8_t SemUnicode = 127;    // UTF-16LE up to a zero code unit
inline constexpr std::uint8_t SemExtended = 128;   // u32 byte length, then UTF-16LE

constexpr bool IsNumericSemKind(std::uint8_t kind) {
    return kind == SemByte || kind == SemShort || kind == SemInt || kind == SemDouble;
}

// ---- plane units of the passport ----
inline constexpr std::uint8_t PlaneMetres = 0;
inline constexpr std::uint8_t PlaneRadians = 64;
inline constexpr std::uint8_t PlaneDegrees = 65;
// Version 3 codes.
inline constexpr std::uint8_t PlaneV3Metres = 0;
inline constexpr std::uint8_t PlaneV3Decimetres = 1;
inline constexpr std::uint8_t PlaneV3Centimetres = 2;
inline constexpr std::uint8_t PlaneV3Millimetres = 3;
inline constexpr std::uint8_t PlaneV3Feet = 128;
inline constexpr std::uint8_t PlaneV3Degrees = 129;
inline constexpr std::uint8_t PlaneV3Radians = 130;

// ---- passport ----
// Information flags: bits 3-4 set when the metric holds real coordinates
// (clear: device units).
inline constexpr std::uint8_t InfoRealCoordinates = 0x18;
// Text encoding byte of a version 4 passport.
inline constexpr std::uint8_t TextCp866 = 0;
inline constexpr std::uint8_t TextCp1251 = 1;
inline constexpr std::uint8_t TextKoi8r = 2;

} // namespace sxfmif::sxfcode
