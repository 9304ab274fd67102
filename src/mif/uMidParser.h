#pragma once
// TMidParser: reads MIF/MID pairs object by object (mode 0) and writes them
// from SXF objects (mode 1).
#include "mif/MifStyle.h"
#include "records/uConvertTypes.h"
#include "sxf/uSxfParser.h"
#include "util/Charsets.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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
    // Something in the pair was read with a guess or left out; the reading
    // goes on.
    virtual void MifWarning(const std::string& Text) { (void)Text; }
};

namespace detail {
class TMifTokenizer;
class TMidRowReader;
} // namespace detail

// The type of a MIF column as its header line declares it.
enum class TMifColumnKind { Char, Integer, SmallInt, LargeInt, Decimal, Float, Date, Time, DateTime, Logical, Unknown };
struct TMifColumn {
    std::string Name;       // as the column's TSiteSem holds it
    bool NameUtf8 = false;  // Name is UTF-8 (else code page 1251)
    std::string TypeText;   // as written: "Decimal(10,2)"
    TMifColumnKind Kind = TMifColumnKind::Unknown;
    std::int32_t Width = 0;    // Char and Decimal
    std::int32_t Decimals = 0; // Decimal
};
// The column type of a header line's text after the name.
TMifColumn ParseMifColumnType(std::string_view TypeText);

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
    // The MIF header's Charset as written. Texts are read in it into this
    // system's texts (code page 1251, or UTF-8 where 1251 lacks a
    // character); "Neutral" (or no Charset line) reads a text that is
    // well-formed UTF-8 as UTF-8, any other as 1251 bytes; an unknown name
    // is warned about and read as 1251 bytes.
    std::string Charset;
    // The header's Version number as written, empty when there is none.
    std::string Version;
    // Columns the header declares; those whose semantic code would pass
    // 65535 are not kept in Columns.
    std::int64_t DeclaredColumns = 0;
    // The declared type of each column, in the order of Columns.
    std::vector<TMifColumn> ColumnTypes;
    // What was read with a guess or left out, in the words the receiver's
    // MifWarning got (the first 1000 are kept; WarningCount counts them all).
    std::vector<std::string> Warnings;
    std::int64_t WarningCount = 0;
    // MID rows read by ReadMif.
    std::int64_t RowsRead = 0;
    // The header's CoordSys clause (the text after the word, continuation
    // lines appended) and its line number; empty and 0 when it has none.
    std::string HeaderCoordSys;
    std::int64_t HeaderCoordSysLine = 0;

private:
    void ReadRow(TMifObject& Obj, std::int64_t Row);
    void Deliver(TMifObject& Obj, bool& Announced);
    // A Text object read with its box and angle becomes its baseline: the
    // start of the text and the end of its box along the angle.
    void PlaceText(TMifObject& Obj) const;
    void ResetObject();
    void FinishReading();
    void Warn(const std::string& Text);
    std::string ToText(std::string_view Raw, bool& Utf8);

    std::unique_ptr<detail::TMifTokenizer> mifIn_;
    std::unique_ptr<detail::TMidRowReader> midIn_;
    const TCharset* charset_ = nullptr; // nullptr: Neutral, or an unknown name
    bool cp1251_ = false;                // charset_ is WindowsCyrillic
    bool neutral_ = true;
    // Rows with fewer or more cells than there are columns, and the line of
    // the first of each; texts that are not UTF-8 under a UTF-8 charset.
    std::int64_t shortRows_ = 0, shortLine_ = 0;
    std::int64_t longRows_ = 0, longLine_ = 0;
    std::int64_t cutCells_ = 0, cutLine_ = 0;
    std::int64_t paddedRows_ = 0, paddedLine_ = 0;
    std::int64_t notUtf8_ = 0;
    std::string notUtf8Place_;
    std::string textPlace_; // where the text being converted comes from
    bool reading_ = false;  // inside ReadMif: warnings go to the receiver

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
    // Columns written between ID and the semantic columns, as (name, MIF
    // type); set before WriteMifHeader. Semantic columns never take their
    // names. For each object, LeadCells holds their MID cells as they are
    // to appear (strings already quoted with QuoteMidString), set before
    // WriteMifObject.
    std::vector<std::pair<std::string, std::string>> LeadColumns;
    std::vector<std::string> LeadCells;
    static std::string QuoteMidString(std::string_view Value);
    // Objects (MID rows) written so far, and how many of them as None.
    std::int64_t ObjectsWritten = 0;
    std::int64_t NoneObjects = 0;
    // Scale denominator of the sheet (the SXF passport's); sizes on the
    // sheet, such as the smallest text height, follow it. 0 for unknown.
    std::int32_t SheetScale = 0;
    // An ANGLE column after the semantic columns holds the direction of each
    // vector in degrees (set before WriteMifHeader; the file has vectors).
    bool AngleColumn = false;
    // The style of each object written (kept by the caller while the pair
    // is written); unset, or nullptr returned, gives the usual style clauses.
    std::function<const TMifStyle*(const TSxfObj&)> StyleOf;
    // Label templates that had no text of their own nor a semantic text and
    // were written as points.
    std::int64_t TemplatesWithoutText = 0;
    // The charset the pair is written in (set before WriteMifHeader;
    // nullptr: WindowsCyrillic). Characters it lacks are written as '?' and
    // counted in UnwritableChars (FirstUnwritable the first of them).
    const TCharset* OutCharset = nullptr;
    std::int64_t UnwritableChars() const;
    char32_t FirstUnwritable() const;

private:
    std::string MifText;                    // the current object's MIF lines
    std::string MidText;                    // the current object's MID row
    std::vector<std::int32_t> ColumnOfCode; // semantic code -> catalogue position, -1 for none
    std::vector<const TSxfSemantic*> RowCells;
    // The MID text of the catalogue's columns when empty ("," for a number,
    // ",\"\"" for a text), one after another; EmptyCellAt[i] is where column
    // i's starts (one more entry for the end).
    std::string EmptyCells;
    std::vector<std::size_t> EmptyCellAt;
    bool PairSaved = false;
    std::unique_ptr<TCharsetWriter> charsetOut_;
};

} // namespace sxfmif
