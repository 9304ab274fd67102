#pragma once
// Passports and data descriptors, bytes <-> TSxfHeader (always the version 4
// layout of 452 bytes), on both sides of the SXF subsystem.
#include "crs/CoordSys.h"
#include "records/uConvertTypes.h"
#include "sxf/SxfHeader.h"
#include "sxf/detail/FileSource.h"
#include "sxf/detail/RecordCodec.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sxfmif::detail {

struct TPassport {
    TSxfHeader Header{};           // the version 4 layout
    std::uint32_t Version = 0;     // the version word as the file states it
    std::int64_t FirstRecord = 0;  // offset of the first record
    std::string FailReason;        // why the file is not read; empty when it is
    // Code page of the 8-bit label texts in the records (the passport's
    // names are already turned into code page 1251 in a version 3 header).
    std::uint8_t LabelEncoding = 0;
    // Metres per stored unit when the metric holds real coordinates in a
    // unit the version 4 layout does not name (version 3 decimetres,
    // centimetres, millimetres, feet); 1 otherwise.
    double PlaneScale = 1;
};

// Reads and checks the passport at the start of the file. A version 3
// passport (256 bytes, descriptor of 44, first record at 300) is normalised
// into the version 4 layout: frame corners from decimetres to metres,
// geodetic corners and projection parameters from radians x 10^8 to
// radians, the plane unit turned into metres, radians or degrees, names from
// code page 866 to 1251; the version word stays as the file states it.
TPassport ReadPassport(FileSource& source);

// Where a passport's metric lies: in real coordinates (no transform), or
// in device units placed by the transform. A damaged field that another
// gives the answer for is overruled, and Warning says which and how; a
// sheet whose device units nothing places has Failure set, naming the field.
struct TDevicePlacement {
    std::optional<TDeviceTransform> Transform;
    std::string Warning;
    std::string Failure;
};
TDevicePlacement PlaceDeviceUnits(const TSxfHeader& header);

// A new version 4 header from a preset, six projection parameters (standard
// parallels 1 and 2, central meridian, origin latitude, false northing and
// easting, in the preset order of the caller) and the date "YYYYMMDD".
TSxfHeader EncodePassport(const TUserHeader& user, const std::array<double, 6>& projection, const std::string& date);

// The fields of a passport that place the sheet.
crs::TMathBasis ReadMathBasis(const TSxfHeader& header);

// The sum of the bytes, wrapping at 32 bits.
std::uint32_t ByteSum(const std::uint8_t* data, std::size_t size);
// The sum of the header bytes, the checksum field counted as zero.
std::uint32_t HeaderSum(const TSxfHeader& header);

} // namespace sxfmif::detail
