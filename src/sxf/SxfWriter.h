#pragma once
// TSxfWriter: writes a new SXF file: its header, one record per object, the
// frame of all written points, the record count and the checksum. The file
// appears under its name only when WriteFrame has finished it; a writer
// dropped before that leaves the target as it was.
#include "crs/CoordSys.h"
#include "records/uConvertTypes.h"
#include "sxf/SxfHeader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace sxfmif {

class TOutputFile;

class TSxfWriter {
public:
    TSxfWriter();
    ~TSxfWriter();
    TSxfWriter(const TSxfWriter&) = delete;
    TSxfWriter& operator=(const TSxfWriter&) = delete;

    // The header as written so far (the record count follows the records).
    TSxfHeader Header{};
    // The extent of the points written (the field-names object's excluded).
    TBounds Bounds{};
    // The field-names object CreateSxf prepares from the columns; the caller
    // writes it before the other objects (nothing when there are no columns).
    TSxfObj NamesObject;

    bool CreateSxf(const std::string& Path, const TUserHeader& UserHeader, const std::array<double, 6>& Projection,
                   const TSemanticTable& Columns);
    // False when the object does not fit an SXF record (or no file was
    // created); nothing is written then.
    bool WriteObject(TSxfObj& Obj);
    // Puts the frame of the written points into the header and finishes the
    // file.
    void WriteFrame();

    // The passport fields that place the sheet.
    crs::TMathBasis MathBasis() const;

private:
    std::uint8_t PlaneUnit() const { return Header[sxfoff::PlaneUnit]; }
    void ResetBounds();
    void FinishSxf();

    std::unique_ptr<TOutputFile> out_;
    std::uint32_t recordsWritten_ = 0; // records appended since CreateSxf
    std::uint32_t recordSum_ = 0;      // byte sum of those records, wrapping
};

} // namespace sxfmif
