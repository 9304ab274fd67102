#pragma once
// The 452-byte SXF header (passport and data descriptor) as bytes, with
// typed access to the fields both sides of the SXF subsystem use.
#include "records/SxfCodes.h"
#include "util/CodePage.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sxfmif {

inline constexpr std::size_t kSxfHeaderSize = 452;
using TSxfHeader = std::array<std::uint8_t, kSxfHeaderSize>;

namespace sxfoff {
inline constexpr std::size_t Ident = 0;
inline constexpr std::size_t PassportLength = 4;
inline constexpr std::size_t Version = 8;
inline constexpr std::size_t Checksum = 12;
inline constexpr std::size_t CreationDate = 16;
inline constexpr std::size_t Nomenclature = 28;
inline constexpr std::size_t Scale = 60;
inline constexpr std::size_t SheetName = 64;
inline constexpr std::size_t InfoFlags = 96;
inline constexpr std::size_t TextEncoding = 97;
inline constexpr std::size_t Epsg = 100;
inline constexpr std::size_t RectFrame = 104;
inline constexpr std::size_t GeoFrame = 168;
inline constexpr std::size_t EllipsoidKind = 232;
inline constexpr std::size_t HeightSystem = 233;
inline constexpr std::size_t ProjectionKind = 234;
inline constexpr std::size_t CoordSystem = 235;
inline constexpr std::size_t PlaneUnit = 236;
inline constexpr std::size_t HeightUnit = 237;
inline constexpr std::size_t FrameKind = 238;
inline constexpr std::size_t MapKind = 239;
inline constexpr std::size_t Resolution = 312;
inline constexpr std::size_t DeviceFrame = 316;
inline constexpr std::size_t FrameCode = 348;
inline constexpr std::size_t ProjectionParams = 352;
inline constexpr std::size_t DescriptorIdent = 400;
inline constexpr std::size_t DescriptorLength = 404;
inline constexpr std::size_t DescriptorNomenclature = 408;
inline constexpr std::size_t RecordCount = 440;
inline constexpr std::size_t DescriptorFlags = 444;
inline constexpr std::size_t DescriptorEncoding = 445;
} // namespace sxfoff

inline constexpr std::uint32_t kSxfIdent = 0x00465853;        // "SXF\0"
inline constexpr std::uint32_t kSxfDescriptorIdent = 0x00544144; // "DAT\0"
inline constexpr std::uint32_t kSxfRecordIdent = 0x7FFF7FFF;

template <class T>
T HeaderGet(const TSxfHeader& h, std::size_t offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    std::memcpy(&v, h.data() + offset, sizeof(T)); // offsets are compile-time constants within 452
    return v;
}
template <class T>
void HeaderSet(TSxfHeader& h, std::size_t offset, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(h.data() + offset, &value, sizeof(T));
}

// Text of a fixed-width field: the bytes before the first zero.
inline std::string HeaderText(const TSxfHeader& h, std::size_t offset, std::size_t width) {
    const char* p = reinterpret_cast<const char*>(h.data() + offset);
    std::size_t n = 0;
    while (n < width && p[n] != '\0') ++n;
    return std::string(p, n);
}

// Version 3 files (0x0300 in the low half of the version field) lay out
// their passport and records in their own way.
constexpr bool IsVersion3(std::uint32_t version) { return (version & 0xFFFFu) == 0x0300u; }

// An 8-bit text of the file in code page 1251: converted from code page 866
// or KOI8-R where the passport's encoding byte names them, else as it is.
inline std::string TextTo1251(std::string_view raw, std::uint8_t encoding) {
    switch (TextEncodingOf(encoding)) {
    case TTextEncoding::Cp866: return Cp866ToCp1251(raw);
    case TTextEncoding::Koi8r: return Koi8rToCp1251(raw);
    default: return std::string(raw);
    }
}

// A passport text field as UTF-8, in the encoding the passport names.
inline std::string PassportTextUtf8(const TSxfHeader& h, std::size_t offset, std::size_t width) {
    return Cp1251ToUtf8(TextTo1251(HeaderText(h, offset, width), h[sxfoff::TextEncoding]));
}

// Real coordinates flag: bits 3-4 of byte 96 (00 = device units).
inline bool HeaderRealCoordinatesFlag(const TSxfHeader& h) { return HasFlag(h[sxfoff::InfoFlags], TInfoFlag::RealCoordinates); }

} // namespace sxfmif
