#pragma once
// TSxfReader: reads an SXF file record by record, passing over records it
// cannot use, and gathers the semantic catalogue of the whole file.
#include "crs/CoordSys.h"
#include "records/uConvertTypes.h"
#include "sxf/SxfHeader.h"
#include "util/Charsets.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sxfmif {

namespace detail {
class FileSource;
class RecordCursor;
struct TDeviceTransform;
} // namespace detail

class TSxfReader {
public:
    TSxfReader();
    ~TSxfReader();
    TSxfReader(const TSxfReader&) = delete;
    TSxfReader& operator=(const TSxfReader&) = delete;

    TSxfHeader Header{};
    TSxfObj Current;
    TBounds Bounds{};

    // False when the file does not exist or is not an SXF file (FailReason
    // says which). Throws FileError when an existing file cannot be opened.
    bool OpenSxf(const std::string& Path);
    bool CloseSxf();
    // One pass over every record: the semantic catalogue, Bounds and
    // TextCensus. The reading position is left as it was.
    void CollectSemantics(TSxfSemanticArray& Catalogue);
    // The characters of every text the last CollectSemantics met: semantic
    // values (and names), label texts.
    TTextCensus TextCensus;
    bool FirstObject();
    bool NextObject();
    // Reads again the record that begins at Offset (a RecordOffset of an
    // earlier pass), as record Number of that pass; false when no whole
    // record begins there.
    bool ObjectAt(std::int64_t Offset, std::int64_t Number);
    bool HasNamesObject() const;
    void ResetBounds();
    void UpdateBounds(const TSxfObjectMetric& Metric, bool Reset);

    // When false, records are read without their points: Current.Metric
    // stays empty and RecordExtent holds the extent of the record's points
    // instead, all that UpdateBounds would take from them. The record is
    // walked (and found damaged) as when its points are kept.
    bool KeepPoints = true;
    TBounds RecordExtent{};
    // When false, records are read without their semantic values:
    // Current.Semantics stays empty and SemanticCodes holds the codes of its
    // entries instead, the record walked (and found damaged) as when kept.
    bool KeepSemanticValues = true;
    std::vector<std::uint16_t> SemanticCodes;
    // Widens Bounds by an extent, as UpdateBounds by the points it came from.
    void AddToBounds(const TBounds& Extent);

    // When true (the default) a file in device units is read in real
    // coordinates; false gives the coordinates exactly as stored.
    bool RealCoordinates = true;
    // Why the last OpenSxf returned false.
    std::string FailReason;
    // A field of the passport that was damaged and overruled by another (the
    // metric kind, the size of a device unit), with what was taken instead;
    // empty for a sound passport. Set by OpenSxf.
    std::string PassportWarning;
    // The file being read.
    const std::string& FileName() const { return fileName_; }
    // About Current: its 1-based position among the records read in this
    // pass, its byte offset, and whether it was cut short or malformed (its
    // decodable part is kept, nothing is invented).
    std::int64_t RecordNumber = 0;
    std::int64_t RecordOffset = 0;
    bool RecordDamaged = false;
    // Records of each localization (the low four bits), counted by the last
    // CollectSemantics.
    std::array<std::int64_t, LocalCount> RecordsByLocal{};
    // Records passed over in this pass because their length or identifier
    // was unusable; reading resumed at the next record identifier.
    std::int64_t SkippedRecords = 0;
    // This pass ended in bytes that hold no whole record (a record cut by
    // the end of the file), which are counted in SkippedRecords.
    bool EndsInRecord = false;

    // Header facts. Version is the version word as the file states it.
    std::uint32_t Version() const { return version_; }
    // "3.0", "4.1": the version as its people write it.
    std::string VersionText() const;
    std::int32_t RecordCount() const { return HeaderGet<std::int32_t>(Header, sxfoff::RecordCount); }
    std::uint8_t PlaneUnit() const { return Header[sxfoff::PlaneUnit]; }
    std::uint8_t EllipsoidKind() const { return Header[sxfoff::EllipsoidKind]; }
    std::int32_t ScaleDenominator() const { return HeaderGet<std::int32_t>(Header, sxfoff::Scale); }
    std::int32_t Resolution() const { return HeaderGet<std::int32_t>(Header, sxfoff::Resolution); }
    // True when the metric is in device units that this reader converts.
    bool IsDeviceUnits() const { return device_; }
    // The passport fields that place the sheet.
    crs::TMathBasis MathBasis() const;

private:
    bool IsVersion3() const { return sxfmif::IsVersion3(version_); }
    bool ReadHeader();
    bool ReadRecordAt(std::int64_t pos);
    std::int64_t FindNextIdent(std::int64_t from);
    void DecodeMetric(detail::RecordCursor& Body);
    void DecodeSemantics(detail::RecordCursor& Body);

    std::unique_ptr<detail::FileSource> stream_;
    std::string fileName_;
    std::int32_t firstRecordPos_ = 0;
    std::int64_t filePos_ = 0;
    std::uint32_t version_ = 0;
    bool device_ = false;
    // Applied to every point read (device units or a version 3 plane unit
    // to real coordinates); none when the metric is read as stored.
    std::unique_ptr<detail::TDeviceTransform> transform_;
    std::uint8_t labelEncoding_ = 0;
    TTextCensus* census_ = nullptr; // set while CollectSemantics notes the texts
};

} // namespace sxfmif
