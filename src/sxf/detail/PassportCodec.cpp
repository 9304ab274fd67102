#include "sxf/detail/PassportCodec.h"

#include "records/SxfCodes.h"

#include <algorithm>
#include <cstring>

namespace sxfmif::detail {

using namespace sxfcode;

namespace {

constexpr std::uint32_t kWriterVersion = 0x00040001;
// Points per metre of the device; the metric holds real coordinates, but
// readers refuse a header whose resolution is 0.
constexpr std::int32_t kDeviceResolution = 20000;
constexpr std::uint32_t kDescriptorLength = 52;

std::string HexWord(std::uint32_t v) {
    static const char* hex = "0123456789ABCDEF";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = hex[v & 15];
    return s;
}

std::string VersionText(std::uint32_t version) {
    return (version & 0xFF00u) == 0x0300u ? std::string("3") : "0x" + HexWord(version);
}

} // namespace

TPassport ReadPassport(FileSource& source) {
    TPassport p;
    const std::string& path = source.Path();
    if (source.Size() <= static_cast<std::int64_t>(kSxfHeaderSize)) {
        std::array<std::uint8_t, 4> ident{};
        const bool sxf = source.ReadAt(0, ident.data(), ident.size()) == ident.size() &&
                         ident == std::array<std::uint8_t, 4>{'S', 'X', 'F', 0};
        p.FailReason = path + (sxf ? ": the SXF file holds no records"
                                   : ": not an SXF file (" + std::to_string(source.Size()) +
                                         " bytes, no room for a header and a record)");
        return p;
    }
    source.ReadAt(0, p.Header.data(), p.Header.size());
    if (HeaderGet<std::uint32_t>(p.Header, sxfoff::Ident) != kSxfIdent) {
        p.FailReason = path + ": not an SXF file (it does not begin with \"SXF\")";
        return p;
    }
    p.Version = HeaderGet<std::uint32_t>(p.Header, sxfoff::Version);
    p.FirstRecord = static_cast<std::int64_t>(kSxfHeaderSize);
    if ((p.Version & 0xFFFF0000u) != 0x00040000u)
        p.FailReason = path + ": SXF version " + VersionText(p.Version) + " is not supported (only SXF version 4 is read)";
    return p;
}

std::optional<TDeviceTransform> DeviceTransformOf(const TSxfHeader& h) {
    // Device units: bits 3-4 of the flags clear and a device frame given.
    const auto scale = HeaderGet<std::int32_t>(h, sxfoff::Scale);
    const auto resolution = HeaderGet<std::int32_t>(h, sxfoff::Resolution);
    if (HeaderRealCoordinatesFlag(h) || resolution <= 0 || scale <= 0) return std::nullopt;
    bool anyFrame = false;
    for (std::size_t i = 0; i < 8; ++i) anyFrame = anyFrame || HeaderGet<std::int32_t>(h, sxfoff::DeviceFrame + 4 * i) != 0;
    if (!anyFrame) return std::nullopt;
    TDeviceTransform t;
    t.DevX0 = HeaderGet<std::int32_t>(h, sxfoff::DeviceFrame);
    t.DevY0 = HeaderGet<std::int32_t>(h, sxfoff::DeviceFrame + 4);
    t.RealX0 = HeaderGet<double>(h, sxfoff::RectFrame);
    t.RealY0 = HeaderGet<double>(h, sxfoff::RectFrame + 8);
    t.Unit = static_cast<double>(scale) / static_cast<double>(resolution);
    return t;
}

TSxfHeader EncodePassport(const TUserHeader& user, const std::array<double, 6>& projection, const std::string& date) {
    TSxfHeader h{};
    HeaderSet<std::uint32_t>(h, sxfoff::Ident, kSxfIdent);
    HeaderSet<std::uint32_t>(h, sxfoff::PassportLength, static_cast<std::uint32_t>(kSxfHeaderSize));
    HeaderSet<std::uint32_t>(h, sxfoff::Version, kWriterVersion);
    std::memcpy(h.data() + sxfoff::CreationDate, date.data(), std::min<std::size_t>(date.size(), 8));
    HeaderSet<std::int32_t>(h, sxfoff::Scale, user.Scale);
    std::memcpy(h.data() + sxfoff::SheetName, user.Name.data(), std::min<std::size_t>(user.Name.size(), 32));
    const std::uint32_t flags = ((std::uint32_t{user.InfoFlag0} * 24u) | 7u | (std::uint32_t{user.InfoFlag1} << 8) |
                                 (std::uint32_t{user.InfoFlag2} << 16) | InfoRealCoordinates);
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
    for (std::size_t i = 0; i < 6; ++i) HeaderSet<double>(h, sxfoff::ProjectionParams + 8 * i, projection[kOrder[i]]);
    HeaderSet<std::uint32_t>(h, sxfoff::DescriptorIdent, kSxfDescriptorIdent);
    HeaderSet<std::uint32_t>(h, sxfoff::DescriptorLength, kDescriptorLength);
    HeaderSet<std::uint32_t>(h, sxfoff::RecordCount, 0);
    HeaderSet<std::uint32_t>(h, sxfoff::DescriptorFlags, flags);
    return h;
}

std::uint32_t ByteSum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    return sum;
}

std::uint32_t HeaderSum(const TSxfHeader& h) {
    return ByteSum(h.data(), sxfoff::Checksum) + ByteSum(h.data() + sxfoff::Checksum + 4, h.size() - sxfoff::Checksum - 4);
}

} // namespace sxfmif::detail
