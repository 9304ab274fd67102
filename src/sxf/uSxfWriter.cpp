// Writing side of TSxfParser: a new SXF file with its header, one record per
// object, the frame of all written points, the record count and the checksum.
//
// The file is written to a temporary file beside the target and appears under
// its name only when WriteFrame has finished it; a writer dropped before that
// leaves the target as it was. The record count and the checksum are kept up
// to date while the records are written, so finishing never reads the file
// back.
#include "sxf/uSxfParser.h"

#include "util/Error.h"
#include "util/OutputFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <system_error>
#include <type_traits>

namespace sxfmif {

namespace {

constexpr std::size_t kRecordHeaderSize = 32;
constexpr std::uint32_t kWriterVersion = 0x00040001;
// Points per metre of the device; the metric holds real coordinates, but
// readers refuse a header whose resolution is 0.
constexpr std::int32_t kDeviceResolution = 20000;
// Bits 3-4 of the information flags: the metric holds real coordinates in
// the unit the header names.
constexpr std::uint32_t kRealCoordinatesBits = 0x18;

std::uint32_t ByteSum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    return sum;
}

// The sum of the header bytes, the checksum field counted as zero.
std::uint32_t HeaderSum(const TSxfHeader& h) {
    return ByteSum(h.data(), sxfoff::Checksum) +
           ByteSum(h.data() + sxfoff::Checksum + 4, h.size() - sxfoff::Checksum - 4);
}

// Today's local date as "YYYYMMDD"; with SOURCE_DATE_EPOCH set (seconds
// since 1970), that moment's date in UTC, so that the same input always gives
// the same bytes.
std::string LocalDateText() {
    std::tm local{};
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    std::int64_t seconds = 0;
    if (epoch && *epoch &&
        std::from_chars(epoch, epoch + std::strlen(epoch), seconds).ec == std::errc() && seconds >= 0) {
        // Days to a civil date (proleptic Gregorian calendar).
        const std::int64_t z = seconds / 86400 + 719468;
        const std::int64_t era = z / 146097;
        const std::int64_t doe = z - era * 146097;
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const std::int64_t mp = (5 * doy + 2) / 153;
        const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
        const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
        const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        local.tm_year = static_cast<int>(std::min<std::int64_t>(year, 9999) - 1900);
        local.tm_mon = static_cast<int>(month - 1);
        local.tm_mday = static_cast<int>(day);
    } else {
        const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
#ifdef _WIN32
        if (::localtime_s(&local, &now) != 0) return "19700101";
#else
        if (!::localtime_r(&now, &local)) return "19700101";
#endif
    }
    const int parts[3] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    const int widths[3] = {4, 2, 2};
    std::string text;
    for (int i = 0; i < 3; ++i) {
        std::string digits(static_cast<std::size_t>(widths[i]), '0');
        int v = parts[i];
        for (int d = widths[i] - 1; d >= 0 && v > 0; --d, v /= 10)
            digits[static_cast<std::size_t>(d)] = static_cast<char>('0' + v % 10);
        text += digits;
    }
    return text;
}

// Appends trivially copyable values to a record image in file byte order.
class RecordImage {
public:
    explicit RecordImage(std::size_t size) { bytes_.reserve(size); }
    template <class T>
    void Put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        bytes_.insert(bytes_.end(), p, p + sizeof(T));
    }
    void PutBytes(const std::uint8_t* data, std::size_t size) { bytes_.insert(bytes_.end(), data, data + size); }
    const TBuffer& Bytes() const { return bytes_; }

private:
    TBuffer bytes_;
};

} // namespace

bool TSxfParser::CreateSxf(const std::string& Path, const TUserHeader& UserHeader,
                           const std::array<double, 6>& Projection, const TSemanticTable& Columns) {
    if (Mode == 0) return false;
    CloseStream();
    ResetBounds();
    ClearSxfObj(NamesObject);
    recordsWritten_ = 0;
    recordSum_ = 0;
    checksum_ = 0;

    auto out = std::make_unique<TOutputFile>(Path); // throws FileError when it cannot be created
    fileName_ = Path;

    Header.fill(0);
    HeaderSet<std::uint32_t>(Header, sxfoff::Ident, kSxfIdent);
    HeaderSet<std::uint32_t>(Header, sxfoff::PassportLength, static_cast<std::uint32_t>(kSxfHeaderSize));
    HeaderSet<std::uint32_t>(Header, sxfoff::Version, kWriterVersion);
    const std::string date = LocalDateText(); // 8 ASCII digits, zero bytes up to offset 28
    std::memcpy(Header.data() + sxfoff::CreationDate, date.data(), date.size());
    HeaderSet<std::int32_t>(Header, sxfoff::Scale, UserHeader.Scale);
    std::memcpy(Header.data() + sxfoff::SheetName, UserHeader.Name.data(), std::min<std::size_t>(UserHeader.Name.size(), 32));
    const std::uint32_t flags = ((std::uint32_t{UserHeader.InfoFlag0} * 24u) | 7u | (std::uint32_t{UserHeader.InfoFlag1} << 8) |
                                 (std::uint32_t{UserHeader.InfoFlag2} << 16) | kRealCoordinatesBits);
    HeaderSet<std::uint32_t>(Header, sxfoff::InfoFlags, flags);
    Header[sxfoff::EllipsoidKind] = UserHeader.EllipsoidKind;
    Header[sxfoff::HeightSystem] = UserHeader.HeightSystem;
    Header[sxfoff::ProjectionKind] = UserHeader.ProjectionKind;
    Header[sxfoff::CoordSystem] = UserHeader.CoordSystem;
    Header[sxfoff::PlaneUnit] = UserHeader.PlaneUnit;
    Header[sxfoff::HeightUnit] = UserHeader.HeightUnit;
    Header[sxfoff::FrameKind] = 0;
    Header[sxfoff::MapKind] = UserHeader.MapKind;
    HeaderSet<std::int32_t>(Header, sxfoff::Resolution, kDeviceResolution);
    // Standard parallels, central meridian, origin latitude, false northing
    // and easting: the file's order differs from the argument order.
    constexpr std::size_t kOrder[6] = {0, 2, 3, 1, 4, 5};
    for (std::size_t i = 0; i < 6; ++i)
        HeaderSet<double>(Header, sxfoff::ProjectionParams + 8 * i, Projection[kOrder[i]]);
    HeaderSet<std::uint32_t>(Header, sxfoff::DescriptorIdent, kSxfDescriptorIdent);
    HeaderSet<std::uint32_t>(Header, sxfoff::DescriptorLength, 52);
    HeaderSet<std::uint32_t>(Header, sxfoff::RecordCount, 0);
    HeaderSet<std::uint32_t>(Header, sxfoff::DescriptorFlags, flags);

    out->Write(Header.data(), Header.size());
    out_ = std::move(out);

    if (!Columns.empty()) {
        InitSxfObj(NamesObject, 2, true, false, false);
        NamesObject.Code = 0;
        AddSxfPoint(NamesObject, 0, 0.0, 0.0, kNoHeight);
        for (const auto& column : Columns) AddSxfTextSemantic(NamesObject, column.Code, column.Name);
    }
    return true;
}

bool TSxfParser::WriteObject(TSxfObj& Obj) {
    if (!out_ || Obj.Metric.empty()) return false;

    // The header words that describe the metric follow the metric itself,
    // so that the record always reads back as it was built.
    const std::size_t contours = Obj.Metric.size();
    if (contours - 1 > 0xFFFF) return false;
    for (std::size_t i = 1; i < contours; ++i)
        if (Obj.Metric[i].Points.size() > 0xFFFF) return false; // a subobject count is 16 bits
    const std::size_t mainCount = Obj.Metric[0].Points.size();
    if (mainCount > std::numeric_limits<std::uint32_t>::max()) return false;

    Obj.Flags1 = static_cast<std::uint8_t>((Obj.Flags1 | 4) & ~2);   // wide elements
    if (!Obj.Semantics.empty()) Obj.Flags1 = static_cast<std::uint8_t>(Obj.Flags1 | 2);
    Obj.Flags2 = static_cast<std::uint8_t>((Obj.Flags2 | 4) & ~1);   // floating point, absolute points
    const bool withHeight = (Obj.Flags2 & 2) != 0;
    const bool withText = (Obj.Flags2 & 8) != 0;
    const std::size_t pointSize = withHeight ? 24 : 16;

    std::uint64_t metricLength = 0;
    for (std::size_t i = 0; i < contours; ++i) {
        TSxfMetric& m = Obj.Metric[i];
        metricLength += m.Points.size() * pointSize;
        if (i > 0) metricLength += 4;
        if (withText) {
            m.TextLen = static_cast<std::uint16_t>(std::min<std::size_t>(m.Text.size(), 255));
            metricLength += std::uint64_t{m.TextLen} + 2;
        }
    }
    std::uint64_t semanticLength = 0;
    for (const auto& sem : Obj.Semantics) semanticLength += sem.Kind <= 8 ? sem.Kind + 4u : sem.Size + 5u;
    const std::uint64_t length = kRecordHeaderSize + metricLength + semanticLength;
    if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;

    Obj.MetricLength = static_cast<std::int32_t>(metricLength);
    Obj.Length = static_cast<std::int32_t>(length);
    Obj.SubobjectCount = static_cast<std::uint16_t>(contours - 1);
    if (mainCount <= 0xFFFE) {
        Obj.PointCount = static_cast<std::uint16_t>(mainCount);
        Obj.BigPointCount = 0;
    } else {
        Obj.PointCount = 0xFFFF;
        Obj.BigPointCount = static_cast<std::uint32_t>(mainCount);
    }

    RecordImage rec(static_cast<std::size_t>(length));
    const TSxfRecordHeader& h = Obj.Head();
    rec.Put(h.Ident);
    rec.Put(h.Length);
    rec.Put(h.MetricLength);
    rec.Put(h.Code);
    rec.Put(h.Number);
    rec.Put(h.Local);
    rec.Put(h.Flags1);
    rec.Put(h.Flags2);
    rec.Put(h.Generalization);
    rec.Put(h.BigPointCount);
    rec.Put(h.SubobjectCount);
    rec.Put(h.PointCount);
    for (std::size_t i = 0; i < contours; ++i) {
        const TSxfMetric& m = Obj.Metric[i];
        if (i > 0) {
            rec.Put(std::uint16_t{0});
            rec.Put(static_cast<std::uint16_t>(m.Points.size()));
        }
        for (const auto& p : m.Points) {
            rec.Put(p.X);
            rec.Put(p.Y);
            if (withHeight) rec.Put(p.H);
        }
        if (withText) {
            rec.Put(static_cast<std::uint8_t>(m.TextLen));
            rec.PutBytes(reinterpret_cast<const std::uint8_t*>(m.Text.data()), m.TextLen);
            rec.Put(std::uint8_t{0});
        }
    }
    for (const auto& sem : Obj.Semantics) {
        rec.Put(sem.Code);
        rec.Put(sem.Kind);
        rec.Put(sem.Size);
        // A string's zero byte is the one left in the zero-filled value area.
        const std::size_t valueLength = sem.Kind <= 8 ? sem.Kind : std::size_t{sem.Size} + 1;
        rec.PutBytes(sem.Value.data(), valueLength);
    }

    out_->Write(rec.Bytes().data(), rec.Bytes().size());
    recordSum_ += ByteSum(rec.Bytes().data(), rec.Bytes().size());
    ++recordsWritten_;
    HeaderSet<std::uint32_t>(Header, sxfoff::RecordCount, recordsWritten_);
    // The field-names object's placeholder point is no part of the map.
    if (&Obj != &NamesObject) UpdateBounds(Obj.Metric, false);
    return true;
}

void TSxfParser::WriteFrame() {
    if (Mode != 1 || !out_) return;
    if (recordsWritten_ > 0 && Bounds.MinX <= Bounds.MaxX) {
        const std::size_t frame = PlaneUnit() == 0 ? sxfoff::RectFrame : sxfoff::GeoFrame;
        const double values[8] = {Bounds.MinX, Bounds.MinY, Bounds.MaxX, Bounds.MinY,
                                  Bounds.MaxX, Bounds.MaxY, Bounds.MinX, Bounds.MaxY};
        for (std::size_t i = 0; i < 8; ++i) HeaderSet<double>(Header, frame + 8 * i, values[i]);
    }
    FinishSxf();
}

void TSxfParser::FinishSxf() {
    if (Mode == 0 || !out_) return;
    FirstRecordPos = static_cast<std::int32_t>(kSxfHeaderSize);
    if (recordsWritten_ > 0) {
        // A file without records keeps the header as it was created.
        HeaderSet<std::uint32_t>(Header, sxfoff::RecordCount, recordsWritten_);
        HeaderSet<std::uint32_t>(Header, sxfoff::Checksum, 0);
        checksum_ = FileChecksum();
        HeaderSet<std::uint32_t>(Header, sxfoff::Checksum, checksum_);
        out_->WriteAt(0, Header.data(), Header.size());
    }
    out_->Commit();
    out_.reset();
}

std::uint32_t TSxfParser::FileChecksum() {
    if (!out_ || out_->Size() == 0) return 0;
    return HeaderSum(Header) + recordSum_;
}

} // namespace sxfmif
