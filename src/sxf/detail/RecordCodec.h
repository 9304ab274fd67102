#pragma once
// Record bodies, bytes <-> TSxfObj: the metric (contours, elements, label
// texts) and the semantics area on the reading side, the whole record image
// on the writing side.
#include "records/uConvertTypes.h"
#include "sxf/detail/RecordCursor.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace sxfmif::detail {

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
};

// The 32 bytes of a record header in the version 4 layout. In version 3
// bytes 24-27 hold a group number, not the long point count.
TSxfRecordHeader DecodeRecordHeader(const std::uint8_t* raw, bool version3);

// Decodes one element of the given kind.
TSxfPoint DecodeElement(std::uint8_t elementKind, RecordCursor& cur);

// Fills Obj.Metric from the metric part of a body. Throws RecordEnd when the
// metric ends before the counts say; the points read so far are kept.
void DecodeRecordMetric(RecordCursor metric, const TRecordContext& ctx, TSxfObj& Obj);

// Fills Obj.Semantics from the semantics part of a body; the entries read
// before the part ends are kept. Throws RecordEnd when it ends inside an
// entry.
void DecodeRecordSemantics(RecordCursor semantics, TSxfObj& Obj);

// ---- writing ----
// Sets the flags, lengths and counts of Obj for its record image; false when
// the object does not fit the layout (too many contours or points, a record
// over 2 GB).
bool PrepareRecord(TSxfObj& Obj);
// The record image of a prepared object, handed to sink in pieces.
void EncodeRecord(const TSxfObj& Obj, const std::function<void(const std::uint8_t*, std::size_t)>& sink);

} // namespace sxfmif::detail
