/*
 * Translates between the fixed-offset bytes of an SXF header and the values the program works
 * with. ReadPassport loads the header, judges it by identifier, size and version, and passes
 * version 3 to NormaliseV3, which rewrites it in the version 4 layout. PlaceDeviceUnits and
 * ReadMathBasis then need only that one set of offsets. EncodePassport builds the header of a new
 * file with record count, frames and checksum still zero; TSxfWriter fills them in later, with
 * ByteSum and HeaderSum for the checksum. A refused header is reported as text in the result,
 * while read errors are thrown by FileSource.
 */
#include "sxf/detail/PassportCodec.h"

#include "records/SxfCodes.h"
#include "util/CodePage.h"
#include "util/NumText.h"
#include "util/detail/ByteCursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sxfmif::detail {


namespace {

// The upper half, 0x0004, is what ReadPassport tests, so a file written with this version is
// accepted when read back.
constexpr std::uint32_t kWriterVersion = 0x00040001;
// Points per metre of the device; the metric holds real coordinates, but
// readers refuse a header whose resolution is 0.
constexpr std::int32_t kDeviceResolution = 20000;
constexpr std::uint32_t kDescriptorLength = 52;

// Digits are filled from the last to the first, so leading zeros stay: 0x00050000 gives
// "00050000".
std::string HexWord(std::uint32_t v) {
    static const char* hex = "0123456789ABCDEF";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = hex[v & 15];
    return s;
}


// Offsets of the version 3 passport and descriptor.
namespace v3off {
constexpr std::size_t Checksum = 10;
constexpr std::size_t CreationDate = 14;
constexpr std::size_t Nomenclature = 24;
constexpr std::size_t Scale = 48;
constexpr std::size_t SheetName = 52;
constexpr std::size_t InfoFlags = 78;
// Each frame is eight 32-bit values, 32 bytes: 94 + 32 = 126 is where the next frame starts, and
// 126 + 32 = 158 is where the projection bytes start. The device frame has 16-bit values and takes
// only 16 bytes, 216 to 232.
constexpr std::size_t RectFrame = 94;
constexpr std::size_t GeoFrame = 126;
constexpr std::size_t MathBasis = 158; // ellipsoid .. map kind, one byte each
constexpr std::size_t Resolution = 212;
constexpr std::size_t DeviceFrame = 216;
constexpr std::size_t FrameCode = 232;
constexpr std::size_t ProjectionParams = 236;
constexpr std::size_t DescriptorIdent = 256;
constexpr std::size_t DescriptorLength = 260;
constexpr std::size_t DescriptorNomenclature = 264;
constexpr std::size_t RecordCount = 288;
constexpr std::size_t DescriptorFlags = 292;
// Also the length of the whole version 3 header: ReadPassport requires this many bytes, and
// NormaliseV3 reads within them.
constexpr std::size_t FirstRecord = 300;
} // namespace v3off

// A version 3 plane unit: the version 4 code and the metres per stored unit.
std::pair<TPlaneUnit, double> PlaneUnitV3(std::uint8_t unit) {
    // Linear units all become metres in the header, and the factor is kept apart: 250 stored
    // decimetres with 0.1 are 25 m. Angles keep their unit with factor 1.
    switch (PlaneUnitV3Of(unit)) {
    case TPlaneUnitV3::Decimetres: return {TPlaneUnit::Metres, 0.1};
    case TPlaneUnitV3::Centimetres: return {TPlaneUnit::Metres, 0.01};
    case TPlaneUnitV3::Millimetres: return {TPlaneUnit::Metres, 0.001};
    case TPlaneUnitV3::Feet: return {TPlaneUnit::Metres, 0.3048};
    case TPlaneUnitV3::Degrees: return {TPlaneUnit::Degrees, 1};
    case TPlaneUnitV3::Radians: return {TPlaneUnit::Radians, 1};
    // A code not listed above is read as metres, not refused.
    default: return {TPlaneUnit::Metres, 1};
    }
}

// Copies a fixed-width 866 text into a 1251 field of the version 4 header.
void PutText866(TSxfHeader& h, std::size_t to, std::size_t width, const std::uint8_t* raw, std::size_t rawWidth) {
    // The text ends at its first zero byte; without one, find gives npos and substr keeps the full
    // field width.
    const std::string_view text(reinterpret_cast<const char*>(raw), rawWidth);
    const std::string converted = Cp866ToCp1251(text.substr(0, text.find('\0')));
    // No terminator or padding is written here: the rest of the field is zero because NormaliseV3
    // clears the header first.
    std::memcpy(h.data() + to, converted.data(), std::min(converted.size(), width));
}

// Eight 32-bit corner values divided by `unit` into eight doubles.
void PutCorners(TSxfHeader& h, std::size_t to, const ByteCursor& raw, std::size_t from, double unit) {
    // The peeked value is dereferenced unchecked, so the caller must keep from + 32 within the
    // bytes. With unit 10 a stored 12345 becomes 1234.5.
    for (std::size_t i = 0; i < 8; ++i)
        HeaderSet<double>(h, to + 8 * i, static_cast<double>(*raw.PeekAt<std::int32_t>(from + 4 * i)) / unit);
}

// Fills p.Header from a separate copy of the version 3 bytes, since the header is cleared before
// the fields are set. p.Version must be set already. Fields without a version 3 counterpart stay
// zero.
void NormaliseV3(const std::array<std::uint8_t, v3off::FirstRecord>& bytes, TPassport& p) {
    const ByteCursor raw(bytes.data(), bytes.size());
    TSxfHeader& h = p.Header;
    h.fill(0);
    HeaderSet<std::uint32_t>(h, sxfoff::Ident, kSxfIdent);
    HeaderSet<std::uint32_t>(h, sxfoff::PassportLength, *raw.PeekAt<std::uint32_t>(sxfoff::PassportLength));
    // The file's own version number is kept although the layout is now version 4, so the version
    // alone does not tell how p.Header is laid out.
    HeaderSet<std::uint32_t>(h, sxfoff::Version, p.Version);
    // This is the sum stored in the file, over the version 3 bytes; HeaderSum of the rewritten
    // header is not comparable with it.
    HeaderSet<std::uint32_t>(h, sxfoff::Checksum, *raw.PeekAt<std::uint32_t>(v3off::Checksum));
    std::memcpy(h.data() + sxfoff::CreationDate, bytes.data() + v3off::CreationDate, 8);
    PutText866(h, sxfoff::Nomenclature, 32, bytes.data() + v3off::Nomenclature, 24);
    HeaderSet<std::int32_t>(h, sxfoff::Scale, *raw.PeekAt<std::int32_t>(v3off::Scale));
    PutText866(h, sxfoff::SheetName, 32, bytes.data() + v3off::SheetName, 26);
    h[sxfoff::InfoFlags] = bytes[v3off::InfoFlags];
    // The header's texts have just been converted to 1251, while the labels in the records are
    // still 866; hence the different LabelEncoding set below.
    h[sxfoff::TextEncoding] = ToByte(TTextEncoding::Cp1251);
    PutCorners(h, sxfoff::RectFrame, raw, v3off::RectFrame, 10.0);
    PutCorners(h, sxfoff::GeoFrame, raw, v3off::GeoFrame, 1e8);
    std::memcpy(h.data() + sxfoff::EllipsoidKind, bytes.data() + v3off::MathBasis, 8);
    const auto [unit, scale] = PlaneUnitV3(bytes[v3off::MathBasis + 4]);
    // Must follow the eight-byte copy above, which brings in the raw version 3 unit code; that
    // code is numbered differently from version 4.
    h[sxfoff::PlaneUnit] = ToByte(unit);
    p.PlaneScale = scale;
    HeaderSet<std::int32_t>(h, sxfoff::Resolution, *raw.PeekAt<std::int32_t>(v3off::Resolution));
    // The 16-bit values are read as signed before widening, so a corner of -100 stays -100.
    for (std::size_t i = 0; i < 8; ++i)
        HeaderSet<std::int32_t>(h, sxfoff::DeviceFrame + 4 * i, *raw.PeekAt<std::int16_t>(v3off::DeviceFrame + 2 * i));
    HeaderSet<std::uint32_t>(h, sxfoff::FrameCode, *raw.PeekAt<std::uint32_t>(v3off::FrameCode));
    // Standard parallels, axial meridian, main parallel; no false origin.
    for (std::size_t i = 0; i < 4; ++i)
        HeaderSet<double>(h, sxfoff::ProjectionParams + 8 * i,
                          static_cast<double>(*raw.PeekAt<std::int32_t>(v3off::ProjectionParams + 4 * i)) / 1e8);
    HeaderSet<std::uint32_t>(h, sxfoff::DescriptorIdent, *raw.PeekAt<std::uint32_t>(v3off::DescriptorIdent));
    HeaderSet<std::uint32_t>(h, sxfoff::DescriptorLength, *raw.PeekAt<std::uint32_t>(v3off::DescriptorLength));
    PutText866(h, sxfoff::DescriptorNomenclature, 32, bytes.data() + v3off::DescriptorNomenclature, 24);
    HeaderSet<std::int32_t>(h, sxfoff::RecordCount, *raw.PeekAt<std::int32_t>(v3off::RecordCount));
    h[sxfoff::DescriptorFlags] = bytes[v3off::DescriptorFlags];
    p.LabelEncoding = ToByte(TTextEncoding::Cp866);
    p.FirstRecord = static_cast<std::int64_t>(v3off::FirstRecord);
}

} // namespace

// The caller must look at FailReason first: on a refusal the passport is returned partly filled.
// FirstRecord and LabelEncoding get their version 4 values before the version is examined, and
// NormaliseV3 replaces both for version 3.
TPassport ReadPassport(FileSource& source) {
    TPassport p;
    const std::string& path = source.Path();
    const std::size_t got = source.ReadAt(0, p.Header.data(), p.Header.size());
    // Identifier and version are looked at only if the file was long enough to supply their bytes;
    // a version that was not read counts as 0.
    const bool sxf = got >= 4 && HeaderGet<std::uint32_t>(p.Header, sxfoff::Ident) == kSxfIdent;
    p.Version = got >= sxfoff::Version + 4 ? HeaderGet<std::uint32_t>(p.Header, sxfoff::Version) : 0;
    // The size needed depends on the version: a version 3 file of 300 bytes passes as an empty
    // sheet, one of 299 is refused as "299 of 300 bytes".
    const std::size_t headerSize = IsVersion3(p.Version) ? v3off::FirstRecord : kSxfHeaderSize;
    // A header and nothing else is an empty sheet; a shorter file is refused.
    if (source.Size() < static_cast<std::int64_t>(headerSize) || (!sxf && source.Size() == static_cast<std::int64_t>(headerSize))) {
        const bool cut = source.Size() < static_cast<std::int64_t>(headerSize);
        p.FailReason = path + (sxf ? cut ? ": the SXF file holds no records: it ends inside its passport (" +
                                               FormatInt(source.Size()) + " of " +
                                               FormatInt(static_cast<std::int64_t>(headerSize)) + " bytes)"
                                         : std::string(": the SXF file holds no records")
                                   : ": not an SXF file (" + FormatInt(source.Size()) +
                                         " bytes, no room for a header and a record)");
        return p;
    }
    if (!sxf) {
        p.FailReason = path + ": not an SXF file (it does not begin with \"SXF\")";
        return p;
    }
    p.FirstRecord = static_cast<std::int64_t>(kSxfHeaderSize);
    p.LabelEncoding = p.Header[sxfoff::TextEncoding];
    if (IsVersion3(p.Version)) {
        // The copy is needed because NormaliseV3 overwrites p.Header while still reading the old
        // bytes.
        std::array<std::uint8_t, v3off::FirstRecord> bytes{};
        std::copy_n(p.Header.begin(), bytes.size(), bytes.begin());
        NormaliseV3(bytes, p);
        return p;
    }
    // Only the upper 16 bits are compared: 0x00040001 passes, 0x00050000 is refused.
    if ((p.Version & 0xFFFF0000u) != 0x00040000u)
        p.FailReason = path + ": SXF version " + "0x" + HexWord(p.Version) + " is not supported (only SXF versions 3 and 4 are read)";
    return p;
}

namespace {

// Bits 3-4 of a flags byte: 0 device units, 3 real coordinates; 1 and 2
// are no metric kind at all.
unsigned MetricKind(std::uint8_t flags) { return (flags >> 3) & 3u; }

// Device units or real coordinates, as byte 96 says, or as its copy in the
// descriptor (byte 444) says where the two disagree and the copy is borne out
// by a device frame; the warning names the disagreement.
std::optional<bool> DeviceUnitsOf(const TSxfHeader& h, bool anyFrame, std::string& warning) {
    const unsigned passport = MetricKind(h[sxfoff::InfoFlags]);
    const std::uint8_t copyByte = h[sxfoff::DescriptorFlags];
    const unsigned copy = MetricKind(copyByte);
    // A copy byte of 0 counts as not filled in, although its kind would read as device units. 0x07
    // is a valid copy of kind 0, 0x18 one of kind 3.
    const bool copyValid = copyByte != 0 && (copy == 0 || copy == 3);
    if (passport == 0 || passport == 3) {
        // Without a dispute the passport decides, but device units also need a device frame; a
        // passport of kind 0 with an all-zero frame is read as real coordinates.
        if (!copyValid || copy == passport || !anyFrame) return passport == 0 && anyFrame;
        warning = std::string("the metric kind of the passport (byte 96) says ") +
                  (passport == 0 ? "device units" : "real coordinates") + ", its copy (byte 444) " +
                  (copy == 0 ? "device units" : "real coordinates") + ": read as device units, as the device frame says";
        return true;
    }
    if (copyValid) {
        warning = "the metric kind of the passport (byte 96) is damaged: read as its copy (byte 444) says";
        return copy == 0 && anyFrame;
    }
    // No value means that neither byte can be used; PlaceDeviceUnits turns this into a failure.
    return std::nullopt;
}

} // namespace

// The result has three outcomes: Failure set, Transform set, or neither, which means the
// coordinates are already real. Warning may accompany any of them.
TDevicePlacement PlaceDeviceUnits(const TSxfHeader& h) {
    TDevicePlacement out;
    std::int32_t dev[8];
    double real[8];
    bool anyFrame = false;
    for (std::size_t i = 0; i < 8; ++i) {
        dev[i] = HeaderGet<std::int32_t>(h, sxfoff::DeviceFrame + 4 * i);
        real[i] = HeaderGet<double>(h, sxfoff::RectFrame + 8 * i);
        // One nonzero value is enough to count as a device frame.
        anyFrame = anyFrame || dev[i] != 0;
    }
    const std::optional<bool> device = DeviceUnitsOf(h, anyFrame, out.Warning);
    if (!device) {
        out.Failure = "the metric kind of the passport (byte 96) and its copy (byte 444) are both damaged";
        return out;
    }
    if (!*device) return out;
    // Device units are placed from the south-west corner of the frames.
    if (!std::isfinite(real[0]) || !std::isfinite(real[1])) {
        out.Failure = "the rectangular frame (byte 104) is not a number: the sheet's device units cannot be placed";
        return out;
    }
    TDeviceTransform t;
    // Corners run as in WriteFrame: values 0 and 1 are the south-west corner, 4 and 5 the
    // north-east one.
    t.DevX0 = dev[0];
    t.DevY0 = dev[1];
    t.RealX0 = real[0];
    t.RealY0 = real[1];
    const auto scale = HeaderGet<std::int32_t>(h, sxfoff::Scale);
    const auto resolution = HeaderGet<std::int32_t>(h, sxfoff::Resolution);
    if (scale > 0 && resolution > 0) {
        // Ground metres per device point: scale 50000 at 20000 points per metre gives 2.5 m.
        t.Unit = static_cast<double>(scale) / static_cast<double>(resolution);
        out.Transform = t;
        return out;
    }
    // The size of a device unit from the frames: the real and the device
    // extent from the south-west to the north-east corner, alike both ways.
    const std::string fields = "scale " + FormatInt(scale) + " (byte 60) and resolution " + FormatInt(resolution) +
                               " (byte 312) give no size of a device unit";
    // The subtraction is done in double because the difference of two 32-bit corners can overflow.
    // Equal corners divide by zero, and the isfinite test below catches the result.
    const double unitX = (real[4] - real[0]) / (static_cast<double>(dev[4]) - dev[0]);
    const double unitY = (real[5] - real[1]) / (static_cast<double>(dev[5]) - dev[1]);
    if (!std::isfinite(unitX) || !std::isfinite(unitY) || unitX <= 0 || unitY <= 0 ||
        std::fabs(unitX - unitY) > 0.01 * std::max(unitX, unitY)) {
        out.Failure = fields + ", nor do the frames: the sheet's device units cannot be placed";
        return out;
    }
    // The two sizes differ by at most 1 % here: 2.50 and 2.52 pass and give 2.51, while 2.50 and
    // 2.53 were refused.
    t.Unit = (unitX + unitY) / 2;
    // The frames' corners are rounded to whole device units: where the other
    // of the two fields is sound, the damaged one is taken as the nearest
    // usual value (a scale of the series, a resolution of whole thousands)
    // that the frames bear out to 1 %.
    static constexpr double kScales[] = {500,    1000,   2000,   5000,    10000,   25000,  50000,
                                         100000, 200000, 500000, 1000000, 2500000, 5000000};
    auto near = [](double estimate, double usual) { return std::fabs(estimate - usual) <= 0.01 * usual; };
    if (resolution > 0 && scale <= 0) {
        // With resolution 20000 and a unit of 2.51 the estimate is 50200, within 500 of 50000, so
        // the unit becomes 2.5. The listed scales lie at least a factor of two apart, so at most
        // one fits.
        for (const double usual : kScales)
            if (near(t.Unit * resolution, usual)) t.Unit = usual / resolution;
    } else if (scale > 0 && resolution <= 0) {
        // With scale 50000 and a unit of 2.51 the estimate is about 19920, which rounds to 20000
        // and gives 2.5. An estimate below 500 rounds to 0, and the test before the division
        // excludes it.
        const double usual = std::round(scale / t.Unit / 1000.0) * 1000.0;
        if (usual > 0 && near(scale / t.Unit, usual)) t.Unit = scale / usual;
    }
    // DeviceUnitsOf may already have left a warning about the metric kind; both are kept.
    if (!out.Warning.empty()) out.Warning += "; ";
    out.Warning += fields + ": the frames give " + FormatGeneral(t.Unit) + " m";
    out.Transform = t;
    return out;
}

// Starts from a zeroed header, so fields not set here, and the ends of short texts, are zero
// bytes.
TSxfHeader EncodePassport(const TUserHeader& user, const std::array<double, 6>& projection, const std::string& date) {
    TSxfHeader h{};
    HeaderSet<std::uint32_t>(h, sxfoff::Ident, kSxfIdent);
    HeaderSet<std::uint32_t>(h, sxfoff::PassportLength, static_cast<std::uint32_t>(kSxfHeaderSize));
    HeaderSet<std::uint32_t>(h, sxfoff::Version, kWriterVersion);
    std::memcpy(h.data() + sxfoff::CreationDate, date.data(), std::min<std::size_t>(date.size(), 8));
    // The nomenclature stands in the passport and again in the descriptor,
    // each time ending with a zero byte.
    const std::size_t nomenclature = std::min<std::size_t>(user.Nomenclature.size(), 31);
    std::memcpy(h.data() + sxfoff::Nomenclature, user.Nomenclature.data(), nomenclature);
    std::memcpy(h.data() + sxfoff::DescriptorNomenclature, user.Nomenclature.data(), nomenclature);
    HeaderSet<std::int32_t>(h, sxfoff::Epsg, user.Epsg);
    HeaderSet<std::int32_t>(h, sxfoff::Scale, user.Scale);
    // Unlike the nomenclature, a name of 32 bytes or more fills its field with no zero byte at the
    // end.
    std::memcpy(h.data() + sxfoff::SheetName, user.Name.data(), std::min<std::size_t>(user.Name.size(), 32));
    // An InfoFlag0 of 1 times 24 sets bits 3 and 4, the pair MetricKind reads as 3. InfoFlag1 and
    // InfoFlag2 go to the second and third byte.
    const std::uint32_t flags = ((std::uint32_t{user.InfoFlag0} * 24u) | 7u | (std::uint32_t{user.InfoFlag1} << 8) |
                                 (std::uint32_t{user.InfoFlag2} << 16) | ToByte(TInfoFlag::RealCoordinates));
    HeaderSet<std::uint32_t>(h, sxfoff::InfoFlags, flags);
    h[sxfoff::EllipsoidKind] = user.EllipsoidKind;
    h[sxfoff::HeightSystem] = user.HeightSystem;
    h[sxfoff::ProjectionKind] = user.ProjectionKind;
    h[sxfoff::CoordSystem] = user.CoordSystem;
    h[sxfoff::PlaneUnit] = user.PlaneUnit;
    h[sxfoff::HeightUnit] = user.HeightUnit;
    h[sxfoff::FrameKind] = 0;
    h[sxfoff::MapKind] = user.MapKind;
    HeaderSet<std::int32_t>(h, sxfoff::Resolution, kDeviceResolution);
    // Standard parallels, central meridian, origin latitude, false northing
    // and easting: the file's order differs from the argument order.
    constexpr std::size_t kOrder[6] = {0, 2, 3, 1, 4, 5};
    // The second argument, projection[1], lands in the fourth slot, where ReadMathBasis reads
    // OriginLatitude; changing one order requires changing the other.
    for (std::size_t i = 0; i < 6; ++i) HeaderSet<double>(h, sxfoff::ProjectionParams + 8 * i, projection[kOrder[i]]);
    HeaderSet<std::uint32_t>(h, sxfoff::DescriptorIdent, kSxfDescriptorIdent);
    HeaderSet<std::uint32_t>(h, sxfoff::DescriptorLength, kDescriptorLength);
    HeaderSet<std::uint32_t>(h, sxfoff::RecordCount, 0);
    // Same flags as in the passport, so DeviceUnitsOf finds both copies in agreement.
    HeaderSet<std::uint32_t>(h, sxfoff::DescriptorFlags, flags);
    return h;
}

// Eight bytes at a time: the even and the odd bytes of each word go to four
// 16-bit lanes, which hold 128 words' worth before they could carry.
std::uint32_t ByteSum(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFu;
    std::uint64_t total = 0;
    while (size >= 8) {
        // A word adds at most 255 + 255 = 510 to a lane, and 128 × 510 = 65280 still fits 16 bits;
        // 129 words could reach 65790 and spill into the next lane.
        const std::size_t words = std::min<std::size_t>(size / 8, 128);
        std::uint64_t lanes = 0;
        for (std::size_t i = 0; i < words; ++i) {
            std::uint64_t word = 0;
            // Copying the word allows data at any alignment. The byte order of the machine does
            // not matter, since all eight bytes are added.
            std::memcpy(&word, data + 8 * i, 8);
            lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
        }
        // Folds four 16-bit lanes into two 32-bit ones; the next line adds those two.
        lanes = (lanes & 0x0000FFFF0000FFFFu) + ((lanes >> 16) & 0x0000FFFF0000FFFFu);
        total += (lanes & 0xFFFFFFFFu) + (lanes >> 32);
        data += 8 * words;
        size -= 8 * words;
    }
    for (std::size_t i = 0; i < size; ++i) total += data[i];
    // Sums wrap modulo 2^32, so sums of pieces add up to the sum of the whole; TSxfWriter relies
    // on this when it adds up records chunk by chunk.
    return static_cast<std::uint32_t>(total);
}

// Leaves out the four checksum bytes, so the result is the same whatever that field holds.
std::uint32_t HeaderSum(const TSxfHeader& h) {
    return ByteSum(h.data(), sxfoff::Checksum) + ByteSum(h.data() + sxfoff::Checksum + 4, h.size() - sxfoff::Checksum - 4);
}

// Expects the version 4 layout, which a version 3 header has after NormaliseV3; its false northing
// and easting then read as 0.
crs::TMathBasis ReadMathBasis(const TSxfHeader& h) {
    crs::TMathBasis b;
    b.Epsg = HeaderGet<std::int32_t>(h, sxfoff::Epsg);
    b.Ellipsoid = h[sxfoff::EllipsoidKind];
    b.Projection = h[sxfoff::ProjectionKind];
    b.CoordSystem = h[sxfoff::CoordSystem];
    b.PlaneUnit = h[sxfoff::PlaneUnit];
    b.StdParallel1 = HeaderGet<double>(h, sxfoff::ProjectionParams);
    b.StdParallel2 = HeaderGet<double>(h, sxfoff::ProjectionParams + 8);
    b.CentralMeridian = HeaderGet<double>(h, sxfoff::ProjectionParams + 16);
    b.OriginLatitude = HeaderGet<double>(h, sxfoff::ProjectionParams + 24);
    b.FalseNorthing = HeaderGet<double>(h, sxfoff::ProjectionParams + 32);
    b.FalseEasting = HeaderGet<double>(h, sxfoff::ProjectionParams + 40);
    for (std::size_t i = 0; i < 8; ++i) {
        b.RectFrame[i] = HeaderGet<double>(h, sxfoff::RectFrame + 8 * i);
        b.GeoFrame[i] = HeaderGet<double>(h, sxfoff::GeoFrame + 8 * i);
    }
    return b;
}

} // namespace sxfmif::detail
