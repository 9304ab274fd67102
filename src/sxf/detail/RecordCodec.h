#pragma once
// Record bodies, bytes <-> TSxfObj: the metric (contours, elements, label
// texts) and the semantics area on the reading side, the whole record image
// on the writing side.
#include "records/uConvertTypes.h"
#include "sxf/detail/RecordCursor.h"
#include "util/Charsets.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sxfmif::detail {

// Limits that keep the memory of reading bounded whatever the file says: a
// longer record, or one whose metric has room for more points, is passed
// over like an unreadable one; a record keeps at most kMaxSemanticEntries
// semantic entries (it counts as read in part beyond).
inline constexpr std::int64_t kMaxRecordLength = std::int64_t{4} << 20;
inline constexpr std::uint64_t kMaxRecordPoints = 500000;
inline constexpr std::size_t kMaxSemanticEntries = 16384;

// True when the record's metric has room for more than kMaxRecordPoints.
bool TooManyPoints(const TSxfRecordHeader& head);

// Device units to real coordinates: real = real0 + (device - device0) * unit.
struct TDeviceTransform {
    double DevX0 = 0, DevY0 = 0, RealX0 = 0, RealY0 = 0, Unit = 1;
    void Apply(TSxfPoint& p) const {
        p.X = RealX0 + (p.X - DevX0) * Unit;
        p.Y = RealY0 + (p.Y - DevY0) * Unit;
    }
};

// What the passport tells the record decoder.
struct TRecordContext {
    std::uint8_t TextEncoding = 0;                // of 8-bit label texts
    std::optional<TDeviceTransform> Device;       // set when points are to be converted
    // Set: the label texts that an extent-only decoding passes over are
    // noted in it.
    TTextCensus* Census = nullptr;
};

// The 32 bytes of a record header in the version 4 layout. In version 3
// bytes 24-27 hold a group number, not the long point count.
TSxfRecordHeader DecodeRecordHeader(const std::uint8_t* raw, bool version3);

// Decodes one element of the given kind.
TSxfPoint DecodeElement(TElementKind elementKind, RecordCursor& cur);

// The extent of points: the least and greatest X and Y (a point that is no
// number widens nothing).
struct TExtent {
    double MinX, MinY, MaxX, MaxY;
    void Add(const TSxfPoint& p) {
        if (p.X > MaxX) MaxX = p.X;
        if (p.X < MinX) MinX = p.X;
        if (p.Y > MaxY) MaxY = p.Y;
        if (p.Y < MinY) MinY = p.Y;
    }
};

// Fills Obj.Metric from the metric part of a body. Throws RecordEnd when the
// metric ends before the counts say; the points read so far are kept. The
// contours already in Obj.Metric are reused (their memory kept) and the
// metric ends with the contours of this body. With extent given, the points
// only widen it: Obj.Metric is left empty and label texts are passed over
// (noted in ctx.Census when it is set), while the body is walked (and found
// damaged) exactly as when kept. A UTF-16 label text is kept in code page
// 1251 when 1251 has all its characters, else in UTF-8 (TextUtf8 set).
void DecodeRecordMetric(RecordCursor metric, const TRecordContext& ctx, TSxfObj& Obj, TExtent* extent = nullptr);

// Fills Obj.Semantics from the semantics part of a body; the entries read
// before the part ends are kept. Throws RecordEnd when it ends inside an
// entry or holds more than kMaxSemanticEntries.
void DecodeRecordSemantics(RecordCursor semantics, TSxfObj& Obj);
// The codes of the entries DecodeRecordSemantics would keep, the semantics
// part walked by the same rules (and found damaged alike) without decoding
// the values; appended to codes.
void DecodeRecordSemanticCodes(RecordCursor semantics, std::vector<std::uint16_t>& codes);

// ---- writing ----
// Sets the flags, lengths and counts of Obj for its record image; false when
// the object does not fit the layout (too many contours or points, a record
// over 2 GB).
bool PrepareRecord(TSxfObj& Obj);
// The record image of a prepared object, handed to sink in pieces; with
// extent given, its points widen it as well.
void EncodeRecord(const TSxfObj& Obj, const std::function<void(const std::uint8_t*, std::size_t)>& sink,
                  TExtent* extent = nullptr);

} // namespace sxfmif::detail
