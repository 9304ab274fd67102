#pragma once
// TMidParser: the MIF/MID entries under their usual names, in front of the
// reader (ReadMifHeader, ReadMif) and the writer (WriteMifHeader,
// WriteMifObject, SaveFiles) that do the work.
#include "mif/MifReader.h"
#include "mif/MifWriter.h"

namespace sxfmif {

class TMidParser {
public:
    // Receiver gets the objects ReadMif reads.
    explicit TMidParser(TMifObjectReceiver* Receiver = nullptr) : reader_(Receiver) {}

    TMifReader& Reader() { return reader_; }
    const TMifReader& Reader() const { return reader_; }
    TMifWriter& Writer() { return writer_; }
    const TMifWriter& Writer() const { return writer_; }

    // ---- reading (MIF/MID to SXF) ----
    void ReadMifHeader(const std::string& FileName) { reader_.ReadMifHeader(FileName); }
    void ReadMif(const std::string& FileName) { reader_.ReadMif(FileName); }

    // ---- writing (SXF to MIF/MID) ----
    void WriteMifHeader(const std::string& FileName, std::uint8_t PlaneUnit, const TBounds& Bounds,
                        const TSxfSemanticArray& Catalogue) {
        writer_.WriteMifHeader(FileName, PlaneUnit, Bounds, Catalogue);
    }
    void WriteMifObject(std::int32_t Id, const TSxfObj& Obj, const TSxfSemanticArray& Catalogue) {
        writer_.WriteMifObject(Id, Obj, Catalogue);
    }
    void SaveFiles() { writer_.SaveFiles(); }

private:
    TMifReader reader_;
    TMifWriter writer_;
};

} // namespace sxfmif
