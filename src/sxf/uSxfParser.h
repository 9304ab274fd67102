#pragma once
// TSxfParser: the SXF file entries under their usual names, in front of the
// reader (OpenSxf ... NextObject) and the writer (CreateSxf ... WriteFrame)
// that do the work.
#include "sxf/SxfReader.h"
#include "sxf/SxfWriter.h"

namespace sxfmif {

class TSxfParser {
public:
    TSxfReader& Reader() { return reader_; }
    const TSxfReader& Reader() const { return reader_; }
    TSxfWriter& Writer() { return writer_; }
    const TSxfWriter& Writer() const { return writer_; }

    // ---- reading ----
    bool OpenSxf(const std::string& Path) { return reader_.OpenSxf(Path); }
    bool CloseSxf() { return reader_.CloseSxf(); }
    void CollectSemantics(TSxfSemanticArray& Catalogue) { reader_.CollectSemantics(Catalogue); }
    bool FirstObject() { return reader_.FirstObject(); }
    bool NextObject() { return reader_.NextObject(); }
    bool HasNamesObject() const { return reader_.HasNamesObject(); }

    // ---- writing ----
    bool CreateSxf(const std::string& Path, const TUserHeader& UserHeader, const std::array<double, 6>& Projection,
                   const TSemanticTable& Columns) {
        return writer_.CreateSxf(Path, UserHeader, Projection, Columns);
    }
    bool WriteObject(TSxfObj& Obj) { return writer_.WriteObject(Obj); }
    void WriteFrame() { writer_.WriteFrame(); }

private:
    TSxfReader reader_;
    TSxfWriter writer_;
};

} // namespace sxfmif
