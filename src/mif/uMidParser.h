#pragma once
// TMidParser: reads MIF/MID pairs object by object (mode 0) and writes them
// from SXF objects (mode 1).
#include "mif/detail/LineReader.h"
#include "mif/MifStyle.h"
#include "records/uConvertTypes.h"
#include "sxf/uSxfParser.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sxfmif {

class TOutputFile;

// The receiver of the reader's per-object notification. WParam is the
// percentage of the MIF text read (0..100); LParam is -1 once before the
// first object, otherwise the address of the reader's Current TMifObject,
// valid only until the call returns.
inline constexpr int WM_MIFOBJECT = 1413;
class TMifObjectReceiver {
public:
    virtual ~TMifObjectReceiver() = default;
    virtual void WMMifObject(std::int32_t WParam, std::intptr_t LParam) = 0;
};

class TMidParser {
public:
    TMidParser(TMifObjectReceiver* OwnerWnd, std::uint8_t Mode);
    virtual ~TMidParser();
    TMidParser(const TMidParser&) = delete;
    TMidParser& operator=(const TMidParser&) = delete;

    std::vector<std::string> MidLines; // reading side: the MID text
    std::vector<std::string> MifLines; // reading side: the MIF text after its header
    std::uint8_t Mode = 0;
    TMifObject Current;
    TMifObjectReceiver* OwnerWnd = nullptr;
    std::uint16_t FirstSemCode = 1000;
    char Delimiter = ',';
    TSemanticTable Columns;
    std::int32_t CoordMode = 0;
    std::string MidFileName;
    std::string MifFileName;

    // ---- reading (MIF/MID to SXF) ----
    void ReadMifHeader(const std::string& FileName);
    void ReadMif(const std::string& FileName);

    // ---- writing (SXF to MIF/MID) ----
    void WriteMifHeader(const std::string& FileName, bool IsWgs84, std::uint8_t PlaneUnit, const TBounds& Bounds,
                        const TSxfSemanticArray& Catalogue);
    void WriteMifObject(std::int32_t Id, const TSxfObj& Obj, const TSxfSemanticArray& Catalogue);
    void SaveFiles();

    // ---- reading side internals (add further ones below this line) ----
    // Coordinates are turned from degrees into radians when true (the SXF
    // data type being written stores radians); otherwise taken as they are.
    bool ToRadians = false;
    // The MIF header's Charset; "UTF-8" texts are converted to code page
    // 1251, "Neutral" ones when they are well-formed UTF-8, any other
    // charset is taken as 1251 bytes.
    std::string Charset;
    // The header's CoordSys clause (the text after the word, continuation
    // lines appended) and its line number; empty and 0 when it has none.
    std::string HeaderCoordSys;
    std::int64_t HeaderCoordSysLine = 0;

private:
    bool GetLine();
    bool NextToken(std::string_view& Token);
    bool NextLineToken(std::string_view& Token);
    double NumberToken(const char* What);
    std::int64_t CountToken(const char* What);
    bool SplitCoords(TMifPoint& Point, std::int32_t Part);
    std::string QuotedText();
    void ReadClause(const std::string& Clause, std::vector<TMifObject>& Parts);
    void ReadRow(TMifObject& Obj, std::int64_t Row);
    void SplitRow(TMifObject& Obj, const std::string& Row);
    void Deliver(TMifObject& Obj, bool& Announced);
    // A Text object read with its box and angle becomes its baseline: the
    // start of the text and the end of its box along the angle.
    void PlaceText(TMifObject& Obj) const;
    void ResetObject();
    std::string ToText(std::string_view Raw) const;
    [[noreturn]] void Fail(const std::string& What) const;

    std::unique_ptr<detail::TLineReader> mifIn_;
    std::unique_ptr<detail::TLineReader> midIn_;
    std::string line_;         // the MIF line being read
    std::size_t linePos_ = 0;  // where its next token starts
    bool utf8_ = false;
    bool neutral_ = true;

public:

    // ---- writing side internals (add further ones below this line) ----
    std::unique_ptr<TOutputFile> MifOut;
    std::unique_ptr<TOutputFile> MidOut;
    // Passport facts that place a plane sheet (SXF ellipsoid and projection
    // kinds); set before WriteMifHeader. Ellipsoid 1 with projection 1 is a
    // Gauss-Kruger sheet on the 1942 datum.
    std::uint8_t SxfEllipsoid = 0;
    std::uint8_t SxfProjection = 0;
    // The text after "CoordSys " for the next header, set by the caller
    // that knows the sheet's system; empty: chosen from the ellipsoid,
    // projection and extent as above.
    std::string CoordSysText;
    // Gauss-Kruger zone of the CoordSys line written, 0 for none (and when
    // the caller gave the line's text).
    std::int32_t GaussKrugerZone = 0;
    // Objects (MID rows) written so far, and how many of them as None.
    std::int64_t ObjectsWritten = 0;
    std::int64_t NoneObjects = 0;
    // Scale denominator of the sheet (the SXF passport's); sizes on the
    // sheet, such as the smallest text height, follow it. 0 for unknown.
    std::int32_t SheetScale = 0;
    // An ANGLE column after the semantic columns holds the direction of each
    // vector in degrees (set before WriteMifHeader; the file has vectors).
    bool AngleColumn = false;
    // The style of each object written; unset, or nothing returned, gives
    // the usual style clauses.
    std::function<std::optional<TMifStyle>(const TSxfObj&)> StyleOf;
    // Label templates that had no text of their own nor a semantic text and
    // were written as points.
    std::int64_t TemplatesWithoutText = 0;

private:
    std::string MifText;                    // the current object's MIF lines
    std::string MidText;                    // the current object's MID row
    std::vector<std::int32_t> ColumnOfCode; // semantic code -> catalogue position, -1 for none
    std::vector<const TSxfSemantic*> RowCells;
    bool PairSaved = false;
};

} // namespace sxfmif
