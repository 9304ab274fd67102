#pragma once
// MID rows: splitting them into cells as they are read, and quoting a cell
// when writing.
#include "mif/detail/TextSource.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sxfmif::detail {

// A quoted MID string: a '"' is doubled; line breaks (CR, LF) are kept as
// they are, which MID readers take as part of a quoted cell; any other
// control character becomes a blank.
void AppendMidString(std::string& Out, std::string_view Value);

// Longest cell kept; the rest of a longer one is passed over.
inline constexpr std::size_t kMaxMidCell = 1 << 16;

struct TMidRow {
    // The first cells, at most as many as asked for (empty where the caller
    // said it does not want a cell); valid until the reader's next row.
    std::vector<std::string_view> Cells;
    // The places of the cells in Cells that are not empty, in order: a row
    // of many empty cells is gone through in the few that hold something.
    std::vector<std::size_t> Filled;
    std::size_t CellCount = 0;      // cells the row holds (0 for a blank line)
    std::int64_t Line = 0;          // the line it starts on, 1-based
    bool CellCut = false;           // a kept cell was longer than kMaxMidCell
    bool Unterminated = false;      // the text ended inside a quoted cell
    bool ZeroPadded = false;        // a cell ended in zero bytes, which were dropped
};

// Reads a MID text row by row. A row ends at a line break outside quotes
// (LF, CR LF, a lone CR, or CR CR LF as text copied between systems gets); a
// quoted cell keeps everything between its quotes, delimiters and line
// breaks included (each break as LF), "" standing for one quote; blanks
// around a delimiter are trimmed. Zero bytes that pad the end of a cell (as
// programs writing text fields of a fixed width leave them), inside its
// quotes or after them, are dropped; a zero byte anywhere else is an error.
// Cells past the ones asked for are counted, never stored, so a row of any
// length costs no more than the cells kept. A row that lies in the read
// window whole and holds nothing unusual (no doubled quote, no line break
// inside quotes, no zero byte, no text after a closing quote) is split in
// the window itself, its cells left where they are; any other row is taken
// byte by byte.
class TMidRowReader {
public:
    // The delimiter is a byte (0..255).
    TMidRowReader(const std::string& path, char delimiter);
    // The next row into Row, keeping at most Keep cells; false at the end.
    // Where Unwanted is given and Unwanted[i] is set, cell i is left empty
    // (still counted).
    bool Next(TMidRow& Row, std::size_t Keep, const std::vector<char>* Unwanted = nullptr);
    const std::string& Path() const { return src_.Path(); }
    // The line the next row would start on.
    std::int64_t LineNumber() const { return line_; }

private:
    int Peek();
    bool AtRowEnd();
    void TakeLineBreak();
    bool TakePadding(TMidRow& row, bool quoted);
    void ReadCell(TMidRow& row, std::string* cell);
    static void StartRow(TMidRow& Row, std::size_t Keep);
    bool SplitInWindow(TMidRow& row, std::size_t keep, const std::vector<char>* unwanted);
    void SplitByteByByte(TMidRow& row, std::size_t keep, const std::vector<char>* unwanted);
    TTextSource src_;
    int delim_;
    bool inWindow_; // rows may be split in the window (the delimiter allows it)
    std::vector<std::string> owned_; // the cells of a row taken byte by byte
    std::int64_t line_ = 1;
};

} // namespace sxfmif::detail
