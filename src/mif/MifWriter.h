#pragma once
// TMifWriter: writes a MIF/MID pair from SXF objects: the MIF header from
// the semantic catalogue and the sheet's system, one geometry clause and one
// MID row per object, streamed to two temporary files that SaveFiles puts in
// place together.
#include "crs/CoordSys.h"
#include "mif/MifStyle.h"
#include "records/uConvertTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sxfmif {

struct TCharset;
class TCharsetWriter;
class TOutputFile;

class TMifWriter {
public:
    TMifWriter();
    // An unsaved pair is discarded: its targets stay as they were.
    ~TMifWriter();
    TMifWriter(const TMifWriter&) = delete;
    TMifWriter& operator=(const TMifWriter&) = delete;

    // ---- set before WriteMifHeader ----
    // The sheet's coordinate system, for the header's CoordSys line (Kind
    // None: the placeless plane form).
    crs::TCrs Crs;
    // Columns written between ID and the semantic columns, as (name, MIF
    // type). Semantic columns never take their names.
    std::vector<std::pair<std::string, std::string>> LeadColumns;
    // Scale denominator of the sheet (the SXF passport's); sizes on the
    // sheet, such as the smallest text height, follow it. 0 for unknown.
    std::int32_t SheetScale = 0;
    // An ANGLE column after the semantic columns holds the direction of each
    // vector in degrees (the file has vectors).
    bool AngleColumn = false;
    // The style of each object written (kept by the caller while the pair
    // is written); unset, or nullptr returned, gives the usual style clauses.
    std::function<const TMifStyle*(const TSxfObj&)> StyleOf;
    // The charset the pair is written in (nullptr: WindowsCyrillic).
    // Characters it lacks are written as '?' and counted in
    // UnwritableChars (FirstUnwritable the first of them).
    const TCharset* OutCharset = nullptr;

    // PlaneUnit is the SXF passport's (metres, radians or degrees); Bounds
    // the extent of the sheet's points, in its unit.
    void WriteMifHeader(const std::string& FileName, std::uint8_t PlaneUnit, const TBounds& Bounds,
                        const TSxfSemanticArray& Catalogue);
    // For each object, LeadCells holds the MID cells of the lead columns as
    // they are to appear (strings already quoted with QuoteMidString).
    std::vector<std::string> LeadCells;
    void WriteMifObject(std::int32_t Id, const TSxfObj& Obj, const TSxfSemanticArray& Catalogue);
    // Both texts reach the disk; nothing is in place yet.
    void Flush();
    void SaveFiles();

    static std::string QuoteMidString(std::string_view Value);

    // ---- what was written ----
    std::string MifFileName;
    std::string MidFileName;
    // Objects (MID rows) written so far, and how many of them as None.
    std::int64_t ObjectsWritten = 0;
    std::int64_t NoneObjects = 0;
    // Label templates that had no text of their own nor a semantic text and
    // were written as points.
    std::int64_t TemplatesWithoutText = 0;
    std::int64_t UnwritableChars() const;
    char32_t FirstUnwritable() const;

private:
    std::string HeaderText(const TBounds& Bounds, const TSxfSemanticArray& Catalogue);
    void PrepareCatalogue(const TSxfSemanticArray& Catalogue);
    const TSxfObjectMetric& WriteGeometry(const TSxfObj& Obj, TSxfObjectMetric& Placed);
    void WriteRow(std::int32_t Id, const TSxfObj& Obj, const TSxfSemanticArray& Catalogue,
                  const TSxfObjectMetric& Metric);
    void AppendCell(const TSxfSemantic& Sem, const TSxfSemanticRec& Column);

    std::unique_ptr<TOutputFile> mifOut_;
    std::unique_ptr<TOutputFile> midOut_;
    std::int32_t coordMode_ = 0;          // the plane unit
    std::string mifText_;                    // the current object's MIF lines
    std::string midText_;                    // the current object's MID row
    std::vector<std::int32_t> columnOfCode_; // semantic code -> catalogue position, -1 for none
    std::vector<const TSxfSemantic*> rowCells_;
    // The MID text of the catalogue's columns when empty ("," for a number,
    // ",\"\"" for a text), one after another; emptyCellAt_[i] is where column
    // i's starts (one more entry for the end).
    std::string emptyCells_;
    std::vector<std::size_t> emptyCellAt_;
    bool pairSaved_ = false;
    std::unique_ptr<TCharsetWriter> charsetOut_;
};

} // namespace sxfmif
