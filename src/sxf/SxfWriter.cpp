// TSxfWriter: a new SXF file with its header, one record per object, the
// frame of all written points, the record count and the checksum.
//
// The file is written to a temporary file beside the target and appears under
// its name only when WriteFrame has finished it; a writer dropped before that
// leaves the target as it was. The record count and the checksum are kept up
// to date while the records are written, so finishing never reads the file
// back.
#include "sxf/SxfWriter.h"

#include "records/SxfCodes.h"
#include "sxf/detail/PassportCodec.h"
#include "sxf/detail/RecordCodec.h"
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

} // namespace

TSxfWriter::TSxfWriter() = default;

// An unfinished output is discarded, the target left as it was.
TSxfWriter::~TSxfWriter() = default;

void TSxfWriter::ResetBounds() { Bounds = {1.7e308, 1.7e308, -1.7e308, -1.7e308}; }

crs::TMathBasis TSxfWriter::MathBasis() const { return detail::ReadMathBasis(Header); }

bool TSxfWriter::CreateSxf(const std::string& Path, const TUserHeader& UserHeader,
                           const std::array<double, 6>& Projection, const TSemanticTable& Columns) {
    out_.reset();
    ResetBounds();
    ClearSxfObj(NamesObject);
    recordsWritten_ = 0;
    recordSum_ = 0;

    auto out = std::make_unique<TOutputFile>(Path); // throws FileError when it cannot be created

    Header = detail::EncodePassport(UserHeader, Projection, LocalDateText());

    out->Write(Header.data(), Header.size());
    out_ = std::move(out);

    if (!Columns.empty()) {
        InitSxfObj(NamesObject, ToByte(TLocal::Point), true, false, false);
        NamesObject.Code = 0;
        AddSxfPoint(NamesObject, 0, 0.0, 0.0, kNoHeight);
        for (const auto& column : Columns) AddSxfTextSemantic(NamesObject, column.Code, column.Name, column.Utf8);
    }
    return true;
}

bool TSxfWriter::WriteObject(TSxfObj& Obj) {
    if (!out_ || !detail::PrepareRecord(Obj)) return false;
    // The points widen the bounds as they are encoded (the field-names
    // object's placeholder point is no part of the map); the bounds take
    // them only once the record is written.
    detail::TExtent extent{Bounds.MinX, Bounds.MinY, Bounds.MaxX, Bounds.MaxY};
    detail::EncodeRecord(
        Obj,
        [this](const std::uint8_t* data, std::size_t size) {
            out_->Write(data, size);
            recordSum_ += detail::ByteSum(data, size);
        },
        &Obj != &NamesObject ? &extent : nullptr);
    Bounds = {extent.MinX, extent.MinY, extent.MaxX, extent.MaxY};
    ++recordsWritten_;
    HeaderSet<std::uint32_t>(Header, sxfoff::RecordCount, recordsWritten_);
    return true;
}

void TSxfWriter::WriteFrame() {
    if (!out_) return;
    if (recordsWritten_ > 0 && Bounds.MinX <= Bounds.MaxX) {
        const std::size_t frame = PlaneUnitOf(PlaneUnit()) == TPlaneUnit::Metres ? sxfoff::RectFrame : sxfoff::GeoFrame;
        const double values[8] = {Bounds.MinX, Bounds.MinY, Bounds.MaxX, Bounds.MinY,
                                  Bounds.MaxX, Bounds.MaxY, Bounds.MinX, Bounds.MaxY};
        for (std::size_t i = 0; i < 8; ++i) HeaderSet<double>(Header, frame + 8 * i, values[i]);
    }
    FinishSxf();
}

void TSxfWriter::FinishSxf() {
    if (!out_) return;
    if (recordsWritten_ > 0) {
        // A file without records keeps the header as it was created.
        HeaderSet<std::uint32_t>(Header, sxfoff::RecordCount, recordsWritten_);
        HeaderSet<std::uint32_t>(Header, sxfoff::Checksum, 0);
        // The header's bytes and those of every record written, wrapping.
        const std::uint32_t checksum = out_->Size() == 0 ? 0 : detail::HeaderSum(Header) + recordSum_;
        HeaderSet<std::uint32_t>(Header, sxfoff::Checksum, checksum);
        out_->WriteAt(0, Header.data(), Header.size());
    }
    out_->Commit();
    out_.reset();
}

} // namespace sxfmif
