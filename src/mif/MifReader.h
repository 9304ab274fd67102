#pragma once
// TMifReader: reads a MIF/MID pair object by object and hands every object,
// with the values of its MID row, to its receiver.
#include "records/uConvertTypes.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sxfmif {

struct TCharset;

// The receiver of the reader's objects. Percent is the percentage of the MIF
// text read (0..100).
class TMifObjectReceiver {
public:
    virtual ~TMifObjectReceiver() = default;
    // Once, before the first object.
    virtual void MifObjectsBegin(int Percent) { (void)Percent; }
    // Every object with the values of its MID row; valid only until the
    // call returns.
    virtual void MifObject(const TMifObject& Obj, int Percent) = 0;
    // Something in the pair was read with a guess or left out; the reading
    // goes on.
    virtual void MifWarning(const std::string& Text) { (void)Text; }
    // The reader's notification as a message: WParam the percentage, LParam
    // none before the first object, else the object.
    void WMMifObject(std::int32_t WParam, const TMifObject* LParam) {
        LParam ? MifObject(*LParam, WParam) : MifObjectsBegin(WParam);
    }
};

namespace detail {
class TMifTokenizer;
class TMidRowReader;
struct TMidRow;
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

class TMifReader {
public:
    explicit TMifReader(TMifObjectReceiver* Receiver = nullptr);
    ~TMifReader();
    TMifReader(const TMifReader&) = delete;
    TMifReader& operator=(const TMifReader&) = delete;

    // ---- set before reading ----
    // The semantic code of the first column is one more than this.
    std::uint16_t FirstSemCode = 1000;
    // Coordinates are turned from degrees into radians when true (the SXF
    // data type being written stores radians); otherwise taken as they are.
    bool ToRadians = false;

    // The points one object keeps: past them, the points of its coordinate
    // blocks are read (and must be numbers) but only counted in its
    // PointsLeftOut, so that memory stays bounded by this however large an
    // object the file holds.
    std::size_t MaxObjectPoints = std::numeric_limits<std::size_t>::max();

    // Reads the header (and finds the MID file): the facts below.
    void ReadMifHeader(const std::string& FileName);
    // Reads the header again, then every object, each handed to the
    // receiver; Columns is empty afterwards.
    void ReadMif(const std::string& FileName);

    // ---- what the header says ----
    std::string MidFileName; // empty when there is none
    char Delimiter = ',';
    // The columns kept, with their semantic codes; those whose code would
    // pass 65535 are not kept.
    TSemanticTable Columns;
    // The declared type of each column, in the order of Columns.
    std::vector<TMifColumn> ColumnTypes;
    // Columns the header lists.
    std::int64_t DeclaredColumns = 0;
    // MID rows beyond the last MIF object, left out (known when the pair
    // has been read).
    std::int64_t SurplusRows = 0;
    // The MIF header's Charset as written. Texts are read in it into this
    // system's texts (code page 1251, or UTF-8 where 1251 lacks a
    // character); "Neutral" (or no Charset line) reads a text that is
    // well-formed UTF-8 as UTF-8, any other as 1251 bytes; an unknown name
    // is warned about and read as 1251 bytes.
    std::string Charset;
    // The header's Version number as written, empty when there is none.
    std::string Version;
    // The header's CoordSys clause (the text after the word, continuation
    // lines appended) and its line number; empty and 0 when it has none.
    std::string HeaderCoordSys;
    std::int64_t HeaderCoordSysLine = 0;

    // ---- what reading met ----
    // What was read with a guess or left out, in the words the receiver's
    // MifWarning got (the first 1000 are kept; WarningCount counts them all).
    std::vector<std::string> Warnings;
    std::int64_t WarningCount = 0;
    // Set before ReadMif, by column position: a set entry leaves that
    // column's cells empty (the caller does not use them); the row is split
    // as ever. Empty, or shorter than Columns: every cell is read.
    std::vector<char> UnwantedColumns;
    // MID rows read by ReadMif.
    std::int64_t RowsRead = 0;

private:
    struct TObjectSink;
    // Header clauses, one step each (the header's word has been read).
    void ReadVersion();
    void ReadCharset();
    void ReadDelimiter();
    void ReadCoordSys();
    void ReadColumns();
    void ReadData();
    void ReadHeaderLine(std::string_view Token);
    void ReadColumnLine(std::int64_t Index);
    void CheckBounds();
    void FinishHeader(const std::string& FileName);
    // Objects.
    void ReadObjectLine(const std::string& FileName, TObjectSink& Sink);
    void ReadObject(const std::string& FileName, const std::string& Word, TObjectSink& Sink);
    void ReadRow(std::int64_t Row, std::int64_t MifLine);
    void FlushTexts(TObjectSink& Sink);
    void Deliver(const TMifObject& Obj, TObjectSink& Sink);
    // A Text object read with its box and angle becomes its baseline: the
    // start of the text and the end of its box along the angle.
    void PlaceText(TMifObject& Obj) const;
    void FinishReading();
    void Warn(const std::string& Text);
    std::string ToText(std::string_view Raw, bool& Utf8);

    TMifObjectReceiver* receiver_ = nullptr;
    std::string mifFileName_;
    std::unique_ptr<detail::TMifTokenizer> mifIn_;
    std::unique_ptr<detail::TMidRowReader> midIn_;
    const TCharset* charset_ = nullptr; // nullptr: Neutral, or an unknown name
    bool cp1251_ = false;                // charset_ is WindowsCyrillic
    bool neutral_ = true;
    // While the header is read: its Data line was met; the lines that
    // follow may continue the CoordSys clause.
    bool headerData_ = false;
    bool inCoordSys_ = false;
    // Columns beyond the semantic codes and of unknown types, with the
    // place of the first of each.
    std::int64_t beyondCodes_ = 0, unknownTypes_ = 0;
    std::string firstBeyond_, firstUnknown_;
    // Rows with fewer or more cells than there are columns, and the line of
    // the first of each; texts that are not UTF-8 under a UTF-8 charset.
    std::int64_t shortRows_ = 0, shortLine_ = 0;
    std::int64_t longRows_ = 0, longLine_ = 0;
    std::int64_t cutCells_ = 0, cutLine_ = 0;
    std::int64_t paddedRows_ = 0, paddedLine_ = 0;
    std::int64_t notUtf8_ = 0;
    std::string notUtf8Place_;
    // Where the text being converted comes from: a file, and a line of it
    // (0: the header).
    const std::string* textFile_ = &mifFileName_;
    std::int64_t textLine_ = 0;
    // The values of the object's MID row, and the cells of it that hold one.
    TSemanticTable rowValues_;
    std::vector<std::size_t> setCells_;
    std::vector<TMifPoint> pointSpare_; // room for the points of the next object
    std::unique_ptr<detail::TMidRow> midRow_;
    bool reading_ = false;  // inside ReadMif: warnings go to the receiver
};

} // namespace sxfmif
