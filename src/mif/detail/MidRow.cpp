#include "mif/detail/MidRow.h"

#include <algorithm>
#include <cstdio>

#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/Text.h"

namespace sxfmif::detail {

void AppendMidString(std::string& Out, std::string_view Value) {
    Out += '"';
    // Most values need no change and are taken whole.
    if (std::none_of(Value.begin(), Value.end(),
                     [](char c) { return c == '"' || static_cast<unsigned char>(c) < 32; })) {
        Out += Value;
        Out += '"';
        return;
    }
    for (char c : Value) {
        if (c == '"') Out += "\"\"";
        else if (c == '\r' || c == '\n') Out += c;
        else if (static_cast<unsigned char>(c) < 32) Out += ' ';
        else Out += c;
    }
    Out += '"';
}

TMidRowReader::TMidRowReader(const std::string& path, char delimiter)
    : src_(path), delim_(static_cast<unsigned char>(delimiter)),
      inWindow_(delim_ != 0 && delim_ != '"' && delim_ != '\r' && delim_ != '\n') {
    // A UTF-16 text is none of the charsets a MID is read in: refused, not
    // taken as bytes of the first cell.
    std::uint64_t size = 0;
    std::string reason;
    if (std::FILE* f = OpenRegularFile(path, size, reason)) {
        unsigned char head[2] = {0, 0};
        const std::size_t got = std::fread(head, 1, 2, f);
        std::fclose(f);
        if (got == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
            throw MifFormatError(path, 1, "the MID file is UTF-16 (it begins with a UTF-16 byte order mark); save it "
                                          "as UTF-8 or in the charset of its MIF");
    }
    // A UTF-8 byte order mark before the first row (as much of it as is there).
    for (const char b : kUtf8Bom) {
        if (src_.Peek() != static_cast<unsigned char>(b)) break;
        src_.Get();
    }
}

int TMidRowReader::Peek() {
    const int c = src_.Peek();
    if (c == 0) throw MifFormatError(src_.Path(), line_, "a zero byte in the text");
    return c;
}

// A zero byte is no row end (it is padding or an error, for ReadCell).
bool TMidRowReader::AtRowEnd() {
    const int c = src_.Peek();
    return c < 0 || c == '\r' || c == '\n';
}

// Takes one line break: LF, CR LF, CR CR LF or a lone CR.
void TMidRowReader::TakeLineBreak() {
    const int brk = src_.Get();
    if (brk == '\r') {
        if (src_.Peek() == '\r' && src_.PeekSecond() == '\n') src_.Get();
        if (src_.Peek() == '\n') src_.Get();
    }
    ++line_;
}

// Zero bytes at the next byte: taken when they pad the end of the cell, that
// is when what follows them ends it (inside quotes: the closing quote, which
// is taken too; else the delimiter or the end of the row). False when the
// next byte is no zero byte; an error when they stand anywhere else.
bool TMidRowReader::TakePadding(TMidRow& row, bool quoted) {
    if (src_.Peek() != 0) return false;
    while (src_.Peek() == 0) src_.Get();
    if (quoted) {
        if (src_.Peek() == '"') {
            src_.Get();
            if (src_.Peek() != '"') {
                row.ZeroPadded = true;
                return true;
            }
        }
    } else if (AtRowEnd() || src_.Peek() == delim_) {
        row.ZeroPadded = true;
        return true;
    }
    throw MifFormatError(src_.Path(), line_, "a zero byte in the text");
}

// One cell, its delimiter not taken; into *cell when it is kept.
void TMidRowReader::ReadCell(TMidRow& row, std::string* cell) {
    const auto blank = [this](int c) { return c >= 0 && c <= 32 && c != delim_ && c != '\r' && c != '\n'; };
    const auto keep = [&](char c) {
        if (!cell) return;
        if (cell->size() < kMaxMidCell) *cell += c;
        else row.CellCut = true;
    };
    for (;;) {
        if (TakePadding(row, false)) return; // a cell of zero bytes alone
        if (!blank(Peek())) break;
        src_.Get();
    }
    if (Peek() == '"') {
        src_.Get();
        for (;;) {
            if (TakePadding(row, true)) break; // the closing quote taken with them
            const int c = Peek();
            if (c < 0) {
                row.Unterminated = true;
                // The line break before the end of the text closes the row.
                if (cell && !cell->empty() && cell->back() == '\n') cell->pop_back();
                return;
            }
            if (c == '\r' || c == '\n') {
                TakeLineBreak();
                keep('\n');
                continue;
            }
            src_.Get();
            if (c == '"') {
                if (src_.Peek() != '"') break; // the closing quote (zero bytes may pad the cell after it)
                src_.Get();
            }
            keep(static_cast<char>(c));
        }
        // Anything between the closing quote and the delimiter, trimmed.
        for (;;) {
            if (TakePadding(row, false)) return;
            if (!blank(Peek())) break;
            src_.Get();
        }
    }
    std::size_t end = cell ? cell->size() : 0; // the cell up to its last character that is not blank
    while (!TakePadding(row, false) && !AtRowEnd() && Peek() != delim_) {
        const int c = src_.Get();
        keep(static_cast<char>(c));
        if (cell && !blank(c)) end = cell->size();
    }
    if (cell && cell->size() > end) cell->resize(end);
}

// The row split in the read window, its cells views into it, when the row
// and its line break lie in the window whole and the row is of the common
// kind; false, with nothing taken, for any other row (the byte-by-byte way
// then reads it, with all its rules). Cells are split as ReadCell splits
// them.
bool TMidRowReader::SplitInWindow(TMidRow& row, std::size_t keep, const std::vector<char>* unwanted) {
    if (!inWindow_) return false;
    const std::string_view window = src_.Buffered();
    const auto* const begin = reinterpret_cast<const unsigned char*>(window.data());
    const auto* const end = begin + window.size();
    const auto* p = begin;
    const unsigned d = static_cast<unsigned>(delim_);
    // A blank: 1..32 but the delimiter and the line break bytes (zero bytes
    // are left to the other way).
    const auto blank = [d](unsigned c) { return c != 0 && c <= 32 && c != d && c != '\r' && c != '\n'; };
    // Cells has room for every kept cell, all empty: only a cell that holds
    // something is written.
    const auto add = [&](const unsigned char* from, const unsigned char* to) {
        if (from != to && row.CellCount < keep && !(unwanted && (*unwanted)[row.CellCount])) {
            row.Cells[row.CellCount] = {reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from)};
            row.Filled.push_back(row.CellCount);
        }
        ++row.CellCount;
    };
    while (p != end && blank(*p)) ++p;
    if (p == end || *p == 0) return false;
    if (*p != '\r' && *p != '\n') {
        for (;;) {
            const unsigned char* from = p;
            const unsigned char* to = p;
            if (*p == '"') {
                const unsigned char* q = p + 1;
                while (q != end && *q != '"' && *q != '\r' && *q != '\n' && *q != 0) ++q;
                if (q == end || *q != '"') return false;
                from = p + 1;
                to = q;
                p = q + 1;
                if (p == end || *p == '"') return false;
                while (p != end && blank(*p)) ++p;
                if (p == end || (*p != d && *p != '\r' && *p != '\n')) return false;
            } else {
                for (; p != end && *p != d && *p != '\r' && *p != '\n'; ++p) {
                    if (*p == 0) return false;
                    if (*p > 32) to = p + 1;
                }
                if (p == end) return false;
            }
            if (static_cast<std::size_t>(to - from) > kMaxMidCell) return false;
            add(from, to);
            if (*p != d) break; // the line break
            ++p;
            // A run of empty cells, taken whole.
            for (; p != end && *p == d; ++p) ++row.CellCount;
            while (p != end && blank(*p)) ++p;
            if (p == end || *p == 0) return false;
        }
    }
    const std::size_t brk = LineBreakLength(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end));
    if (brk == 0) return false;
    src_.Skip(static_cast<std::size_t>(p - begin) + brk);
    ++line_;
    return true;
}

void TMidRowReader::SplitByteByByte(TMidRow& row, std::size_t keep, const std::vector<char>* unwanted) {
    for (int c = src_.Peek(); c > 0 && c <= 32 && c != delim_ && !AtRowEnd(); c = src_.Peek()) src_.Get();
    std::size_t kept = 0;
    if (!AtRowEnd()) {
        for (;;) {
            std::string* cell = nullptr;
            if (row.CellCount < keep && !(unwanted && (*unwanted)[row.CellCount])) {
                if (owned_.size() <= kept) owned_.emplace_back();
                cell = &owned_[kept++];
                cell->clear();
            }
            ReadCell(row, cell);
            ++row.CellCount;
            if (Peek() != delim_ || Peek() < 0) break;
            src_.Get(); // the delimiter: another cell follows, empty when the row ends here
        }
    }
    if (Peek() >= 0) TakeLineBreak();
    // The views go in once every cell is read (owned_ may have moved them).
    kept = 0;
    for (std::size_t i = 0; i < row.CellCount && i < keep; ++i) {
        if (unwanted && (*unwanted)[i]) continue;
        const std::string& cell = owned_[kept++];
        if (cell.empty()) continue;
        row.Cells[i] = cell;
        row.Filled.push_back(i);
    }
}

// Every cell of the row before made empty again, and room for Keep cells.
void TMidRowReader::StartRow(TMidRow& Row, std::size_t Keep) {
    for (const std::size_t i : Row.Filled) Row.Cells[i] = {};
    Row.Filled.clear();
    Row.Cells.resize(Keep);
    Row.CellCount = 0;
}

bool TMidRowReader::Next(TMidRow& Row, std::size_t Keep, const std::vector<char>* Unwanted) {
    StartRow(Row, Keep);
    Row.CellCut = false;
    Row.Unterminated = false;
    Row.ZeroPadded = false;
    Row.Line = line_;
    const bool got = src_.Peek() >= 0;
    if (got && !SplitInWindow(Row, Keep, Unwanted)) {
        StartRow(Row, Keep);
        SplitByteByByte(Row, Keep, Unwanted);
    }
    Row.Cells.resize(got ? std::min(Row.CellCount, Keep) : 0);
    return got;
}

} // namespace sxfmif::detail
