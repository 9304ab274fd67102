// TMifReader: walks a MIF/MID pair object by object and hands every object,
// with the values of its MID row, to the receiver.
//
// Both files are read as streams (tokens of the MIF text, cells of the MID
// rows), so memory does not grow with the size of the pair, of a line or of
// a row. Every MIF object takes exactly one MID row, whatever its clause, so
// the rows stay in step with the objects.
#include "mif/MifReader.h"

#include "mif/detail/MidRow.h"
#include "mif/detail/MifClauses.h"
#include "mif/detail/MifTokenizer.h"
#include "mif/detail/TextPlace.h"
#include "util/Charsets.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/NumText.h"
#include "util/Text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <numbers>
#include <system_error>

namespace sxfmif {

namespace {

constexpr std::size_t kKeptWarnings = 1000;

// Well-formed UTF-8; `multibyte` tells whether it holds a sequence beyond ASCII.
bool IsUtf8(std::string_view s, bool& multibyte) {
    multibyte = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = Utf8SequenceLength(c);
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        multibyte = true;
        i += len;
    }
    return true;
}

bool StartsLikeNumber(std::string_view word) {
    if (word.empty()) return false;
    char c = word.front();
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// The MID file beside a MIF file: the same name with the extension .mid in
// any letter case.
std::string FindMidFile(const std::string& mifPath) {
    namespace fs = std::filesystem;
    const fs::path mif = PathFromUtf8(mifPath);
    fs::path wanted = mif;
    wanted.replace_extension(".mid");
    std::error_code ec;
    // A MID that is there but is no regular file (a FIFO, a device, a
    // folder, a link to one) is refused as a MIF of that kind would be.
    auto regular = [&ec](const fs::path& p) {
        const fs::file_status st = fs::status(p, ec);
        if (!fs::exists(st)) return false;
        if (!fs::is_regular_file(st)) throw FileError(Utf8FromPath(p), "cannot open: not a regular file");
        return true;
    };
    for (const char* ext : {".mid", ".MID", ".Mid"}) {
        fs::path p = mif;
        p.replace_extension(ext);
        if (regular(p)) return p.string();
    }
    const fs::path dir = mif.has_parent_path() ? mif.parent_path() : fs::path(".");
    const std::string want = AsciiUpper(wanted.filename().string());
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (AsciiUpper(it->path().filename().string()) == want && regular(it->path())) return it->path().string();
    }
    return {};
}

// "(w)" or "(w,d)" after a type keyword: the numbers in it.
std::vector<std::int64_t> TypeArguments(std::string_view text) {
    std::vector<std::int64_t> args;
    const std::size_t open = text.find('(');
    const std::size_t close = text.find(')', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos) return args;
    std::string_view inside = text.substr(open + 1, close - open - 1);
    while (!inside.empty()) {
        const std::size_t comma = inside.find(',');
        std::string_view item = inside.substr(0, comma);
        while (!item.empty() && static_cast<unsigned char>(item.front()) <= 32) item.remove_prefix(1);
        while (!item.empty() && static_cast<unsigned char>(item.back()) <= 32) item.remove_suffix(1);
        auto v = ParseInt(item);
        args.push_back(v ? *v : -1);
        if (comma == std::string_view::npos) break;
        inside.remove_prefix(comma + 1);
    }
    return args;
}

} // namespace

TMifColumn ParseMifColumnType(std::string_view TypeText) {
    TMifColumn col;
    col.TypeText = std::string(TypeText);
    struct TKindName {
        const char* Name;
        TMifColumnKind Kind;
    };
    static constexpr TKindName kKinds[] = {
        {"CHAR", TMifColumnKind::Char},         {"INTEGER", TMifColumnKind::Integer},
        {"SMALLINT", TMifColumnKind::SmallInt}, {"LARGEINT", TMifColumnKind::LargeInt},
        {"DECIMAL", TMifColumnKind::Decimal},   {"FLOAT", TMifColumnKind::Float},
        {"DATE", TMifColumnKind::Date},         {"TIME", TMifColumnKind::Time},
        {"DATETIME", TMifColumnKind::DateTime}, {"LOGICAL", TMifColumnKind::Logical},
    };
    const std::string keyword = detail::KeywordOf(TypeText);
    for (const auto& k : kKinds)
        if (keyword == k.Name) col.Kind = k.Kind;
    const auto args = TypeArguments(TypeText);
    if (col.Kind == TMifColumnKind::Char || col.Kind == TMifColumnKind::Decimal) {
        if (args.empty() || args[0] <= 0 || args[0] > 0xFFFF) col.Kind = TMifColumnKind::Unknown;
        else col.Width = static_cast<std::int32_t>(args[0]);
        if (col.Kind == TMifColumnKind::Decimal) {
            if (args.size() < 2 || args[1] < 0 || args[1] > col.Width) col.Kind = TMifColumnKind::Unknown;
            else col.Decimals = static_cast<std::int32_t>(args[1]);
        }
    }
    return col;
}

TMifReader::TMifReader(TMifObjectReceiver* Receiver) : receiver_(Receiver) {}

TMifReader::~TMifReader() = default;

// ---------------------------------------------------------------- text

void TMifReader::Warn(const std::string& Text) {
    ++WarningCount;
    if (Warnings.size() < kKeptWarnings) Warnings.push_back(Text);
    if (receiver_ && reading_) receiver_->MifWarning(Text);
}

// Text of the pair in this system's form: code page 1251, or UTF-8 (Utf8
// set) when it has a character 1251 lacks. A "Neutral" charset (or none)
// names no encoding; a text in it that is well-formed UTF-8 with letters
// beyond ASCII is taken as UTF-8 (GDAL writes UTF-8 data that way), since
// 1251 text almost never forms valid UTF-8. A text that is not UTF-8 under
// a UTF-8 charset is taken as 1251 bytes (and counted), not turned into
// question marks. An unknown charset's bytes are taken as 1251.
std::string TMifReader::ToText(std::string_view Raw, bool& Utf8) {
    Utf8 = false;
    if (charset_ && charset_->Form == TCharset::TForm::Bytes) return TextFromCharset(*charset_, Raw, Utf8);
    bool multibyte = false;
    const bool utf8 = IsUtf8(Raw, multibyte);
    if (charset_ && charset_->Form == TCharset::TForm::Utf8) {
        if (utf8) return TextFromUtf8(Raw, Utf8);
        if (notUtf8_++ == 0)
            notUtf8Place_ = textLine_ > 0 ? *textFile_ + ":" + FormatInt(textLine_) : *textFile_;
        return std::string(Raw);
    }
    if (neutral_ && utf8 && multibyte) return TextFromUtf8(Raw, Utf8);
    return std::string(Raw);
}

// ---------------------------------------------------------------- header

void TMifReader::ReadMifHeader(const std::string& FileName) {
    Columns.clear();
    ColumnTypes.clear();
    Charset.clear();
    Version.clear();
    HeaderCoordSys.clear();
    HeaderCoordSysLine = 0;
    Warnings.clear();
    WarningCount = 0;
    DeclaredColumns = 0;
    charset_ = nullptr;
    cp1251_ = false;
    neutral_ = true; // until a Charset line names one
    Delimiter = '\t'; // when the header names none
    mifFileName_ = FileName;
    midIn_.reset();
    mifIn_ = std::make_unique<detail::TMifTokenizer>(FileName);
    textFile_ = &mifFileName_;
    textLine_ = 0;
    headerData_ = inCoordSys_ = false;
    beyondCodes_ = unknownTypes_ = 0;
    firstBeyond_.clear();
    firstUnknown_.clear();

    auto& in = *mifIn_;
    bool first = true;
    while (!headerData_) {
        if (!in.NextLine()) in.Fail("the MIF header ends without a Data line");
        std::string_view token;
        if (!in.Token(token)) continue;
        if (first && StripUtf8Bom(token))
            if (token.empty() && !in.Token(token)) continue;
        first = false;
        ReadHeaderLine(token);
    }
    FinishHeader(FileName);
}

// One line of the header: a clause, or a line that continues the CoordSys
// clause. Unique, Index and Transform say nothing this reader needs.
void TMifReader::ReadHeaderLine(std::string_view Token) {
    struct TClause {
        std::string_view Word;
        void (TMifReader::*Read)();
    };
    static constexpr TClause kClauses[] = {
        {"VERSION", &TMifReader::ReadVersion},   {"CHARSET", &TMifReader::ReadCharset},
        {"DELIMITER", &TMifReader::ReadDelimiter}, {"UNIQUE", nullptr},
        {"INDEX", nullptr},                      {"COORDSYS", &TMifReader::ReadCoordSys},
        {"TRANSFORM", nullptr},                  {"COLUMNS", &TMifReader::ReadColumns},
        {"DATA", &TMifReader::ReadData},
    };
    auto& in = *mifIn_;
    const std::string word = detail::KeywordOf(Token);
    const auto clause = std::find_if(std::begin(kClauses), std::end(kClauses), [&](const TClause& c) { return c.Word == word; });
    if (inCoordSys_ && clause == std::end(kClauses)) {
        // A line that continues the CoordSys clause, as written.
        const std::string rest = in.RestOfLine();
        // The clause is held to the length of a token, however many lines
        // continue it.
        if (HeaderCoordSys.size() + 2 + Token.size() + rest.size() > detail::kMaxMifToken)
            in.Fail("a CoordSys clause longer than " + FormatInt(static_cast<std::int64_t>(detail::kMaxMifToken)) +
                    " bytes: " + detail::QuoteForMessage(HeaderCoordSys));
        HeaderCoordSys += ' ';
        HeaderCoordSys += Token;
        if (!rest.empty()) HeaderCoordSys += ' ' + rest;
        return;
    }
    inCoordSys_ = false;
    if (word.size() < Token.size()) in.PutBack(Token.substr(word.size()));
    if (clause != std::end(kClauses) && clause->Read) (this->*clause->Read)();
}

void TMifReader::ReadData() { headerData_ = true; }

void TMifReader::ReadVersion() { Version = mifIn_->RestOfLine(); }

void TMifReader::ReadCoordSys() {
    HeaderCoordSys = mifIn_->RestOfLine();
    HeaderCoordSysLine = mifIn_->LineNumber();
    inCoordSys_ = true;
}

void TMifReader::ReadDelimiter() {
    const std::string rest = mifIn_->RestOfLine();
    if (rest.size() == 1) Delimiter = rest[0];
    else if (rest.size() == 3 && rest[0] == '"' && rest[2] == '"') Delimiter = rest[1];
    else if (rest == "\"\\t\"") Delimiter = '\t';
    else mifIn_->Fail("cannot read the delimiter " + detail::QuoteForMessage(rest));
}

void TMifReader::ReadCharset() {
    std::string cs = mifIn_->RestOfLine();
    if (cs.size() >= 2 && cs.front() == '"' && cs.back() == '"') cs = cs.substr(1, cs.size() - 2);
    Charset = cs;
    charset_ = FindCharset(cs);
    cp1251_ = charset_ == &Cp1251Charset();
    neutral_ = charset_ && charset_->Form == TCharset::TForm::Neutral;
    if (neutral_) charset_ = nullptr;
    if (!charset_ && !neutral_)
        Warn(mifFileName_ + ":" + FormatInt(mifIn_->LineNumber()) + ": the charset \"" + Cp1251ToUtf8(cs) +
             "\" is unknown; its texts are read as code page 1251");
}

void TMifReader::ReadColumns() {
    auto& in = *mifIn_;
    const std::string rest = in.RestOfLine();
    auto n = ParseInt(rest);
    if (!n || *n < 0) in.Fail("the Columns count " + detail::QuoteForMessage(rest) + " is not a number");
    const std::int64_t line = in.LineNumber();
    const std::int64_t before = DeclaredColumns;
    for (std::int64_t i = 1; i <= *n && !headerData_; ++i) ReadColumnLine(i);
    if (DeclaredColumns - before < *n)
        Warn(mifFileName_ + ":" + FormatInt(line) + ": the header announces " + FormatInt(*n) + " columns and lists " +
             FormatInt(DeclaredColumns - before) + "; the listed ones are read");
}

// The column line numbered Index (1-based), past blank lines; a Data line
// in its place ends the list early.
void TMifReader::ReadColumnLine(std::int64_t Index) {
    auto& in = *mifIn_;
    std::string_view name;
    do {
        if (!in.NextLine()) in.Fail("the MIF header ends inside its column list");
    } while (!in.Token(name));
    if (AsciiUpper(name) == "DATA" && in.PeekOnLine() < 0) {
        headerData_ = true; // fewer columns than announced
        return;
    }
    ++DeclaredColumns;
    const std::int64_t code = std::int64_t{FirstSemCode} + Index;
    const std::string place = mifFileName_ + ":" + FormatInt(in.LineNumber()) + ": column ";
    if (code > 0xFFFF) {
        // Beyond the 16-bit semantic codes: its values have no code to be
        // stored under, so the column is not kept.
        if (beyondCodes_++ == 0) {
            bool utf8 = false;
            const std::string text = ToText(name, utf8);
            firstBeyond_ = place + TextToUtf8(text, utf8) + " would take the semantic code " + FormatInt(code) +
                           ", beyond 65535";
        }
        return;
    }
    TSiteSem column;
    column.Name = ToText(name, column.Utf8);
    column.Code = static_cast<std::int32_t>(code);
    TMifColumn type = ParseMifColumnType(in.RestOfLine());
    type.Name = column.Name;
    type.NameUtf8 = column.Utf8;
    if (type.Kind == TMifColumnKind::Unknown && unknownTypes_++ == 0)
        firstUnknown_ = place + TextToUtf8(column.Name, column.Utf8) + " has the unknown type " +
                        detail::QuoteForMessage(type.TypeText);
    Columns.push_back(std::move(column));
    ColumnTypes.push_back(std::move(type));
}

// The extent a CoordSys clause's Bounds give must be a rectangle; nothing
// here uses it, but one that is none says the header is damaged.
void TMifReader::CheckBounds() {
    const std::string upper = AsciiUpper(HeaderCoordSys);
    const std::size_t at = upper.find("BOUNDS");
    if (at == std::string::npos) return;
    const std::string_view text = HeaderCoordSys;
    auto separator = [](char c) { return c == '(' || c == ')' || c == ',' || c == ' ' || c == '\t'; };
    double numbers[4] = {};
    std::size_t count = 0;
    bool sound = true;
    for (std::size_t i = at + 6; count < 4 && sound;) {
        while (i < text.size() && separator(text[i])) ++i;
        const std::size_t begin = i;
        while (i < text.size() && !separator(text[i])) ++i;
        const std::optional<double> v = ParseDouble(text.substr(begin, i - begin));
        sound = begin < i && v.has_value() && std::isfinite(*v);
        if (sound) numbers[count++] = *v;
    }
    if (!sound || numbers[0] > numbers[2] || numbers[1] > numbers[3])
        Warn(mifFileName_ + ":" + FormatInt(HeaderCoordSysLine) + ": the CoordSys Bounds " +
             detail::QuoteForMessage(HeaderCoordSys.substr(at)) + " are no rectangle; left aside");
}

// The warnings about the columns, and the MID file.
void TMifReader::FinishHeader(const std::string& FileName) {
    CheckBounds();
    if (beyondCodes_ > 0)
        Warn(firstBeyond_ + (beyondCodes_ > 1 ? " (and " + FormatInt(beyondCodes_ - 1) + " more columns)" : "") +
             ": the values are left out");
    if (unknownTypes_ > 0)
        Warn(firstUnknown_ + (unknownTypes_ > 1 ? " (and " + FormatInt(unknownTypes_ - 1) + " more columns)" : "") +
             "; the values are read as text");
    MidFileName = FindMidFile(FileName);
    if (!MidFileName.empty()) {
        midIn_ = std::make_unique<detail::TMidRowReader>(MidFileName, Delimiter);
    } else if (DeclaredColumns > 0) {
        std::filesystem::path mid = PathFromUtf8(FileName);
        mid.replace_extension(".mid");
        Warn(mid.string() + ": the MID file is missing; every object is read with empty values");
    }
}

// ---------------------------------------------------------------- objects

// What the object pass carries from one clause to the next.
struct TMifReader::TObjectSink {
    bool Announced = false; // the receiver was told that objects follow
    std::int64_t Rows = 0;  // objects (and MID rows) so far
    std::vector<TMifObject> Parts;
    // A text waits for the style lines after it (its angle) and goes out
    // when the next clause starts.
    std::vector<TMifObject> Pending;
};
// Takes the next MID row for the object numbered Row (1-based) into
// rowValues_: one value per column, empty where the row has no cell (or the
// column is unwanted). Only the cells the row before set are cleared, so a
// row of many empty cells costs little.
void TMifReader::ReadRow(std::int64_t Row, std::int64_t MifLine) {
    auto& values = rowValues_;
    if (values.size() != Columns.size()) {
        values.assign(Columns.size(), TSiteSem{});
        setCells_.clear();
    }
    for (const std::size_t j : setCells_) {
        values[j].Value.clear();
        values[j].Code = 0;
        values[j].Utf8 = false;
    }
    setCells_.clear();
    if (!midIn_) return; // no MID file: the rows are empty (and that was reported)
    if (!midRow_) midRow_ = std::make_unique<detail::TMidRow>();
    detail::TMidRow& row = *midRow_;
    const bool masked = UnwantedColumns.size() >= Columns.size();
    if (!midIn_->Next(row, Columns.size(), masked ? &UnwantedColumns : nullptr)) {
        if (DeclaredColumns == 0) return; // no columns: rows are empty, the MID file may be short
        throw MifFormatError(MidFileName, midIn_->LineNumber(),
                             "no row for object " + FormatInt(Row) + " (MIF line " + FormatInt(MifLine) + ")");
    }
    ++RowsRead;
    // A blank line is one empty cell.
    const auto declared = static_cast<std::size_t>(DeclaredColumns);
    const std::size_t cells = std::max<std::size_t>(row.CellCount, declared == 0 ? 0 : 1);
    if (cells < declared && shortRows_++ == 0) shortLine_ = row.Line;
    if (cells > declared && longRows_++ == 0) longLine_ = row.Line;
    if (row.CellCut && cutCells_++ == 0) cutLine_ = row.Line;
    if (row.ZeroPadded && paddedRows_++ == 0) paddedLine_ = row.Line;
    if (row.Unterminated)
        Warn(MidFileName + ":" + FormatInt(row.Line) + ": the text ends inside a quoted cell of this row");
    textFile_ = &MidFileName;
    textLine_ = row.Line;
    for (const std::size_t j : row.Filled) {
        const std::string_view cell = row.Cells[j];
        TSiteSem& v = values[j];
        // Cells of a 1251 pair are taken as they are.
        if (cp1251_) v.Value.assign(cell);
        else v.Value = ToText(cell, v.Utf8);
        v.Code = !v.Value.empty() ? Columns[j].Code : 0;
        setCells_.push_back(j);
    }
}

void TMifReader::Deliver(const TMifObject& Obj, TObjectSink& Sink) {
    if (!receiver_) return;
    const std::uint64_t size = mifIn_->Size();
    const std::uint64_t done = std::min(mifIn_->Consumed(), size);
    const auto percent = static_cast<int>(size == 0 ? 100 : (done * 100 + size / 2) / size);
    if (!Sink.Announced) receiver_->MifObjectsBegin(percent);
    Sink.Announced = true;
    receiver_->MifObject(Obj, percent);
}

// The warnings that sum up the whole pair, once each.
void TMifReader::FinishReading() {
    const std::string columns = FormatInt(DeclaredColumns) + " column" + (DeclaredColumns == 1 ? "" : "s");
    if (shortRows_ > 0)
        Warn(MidFileName + ":" + FormatInt(shortLine_) + ": " + FormatInt(shortRows_) + " row" +
             (shortRows_ == 1 ? " has" : "s have") + " fewer cells than the " + columns +
             " (the first here); the missing cells are empty");
    if (longRows_ > 0)
        Warn(MidFileName + ":" + FormatInt(longLine_) + ": " + FormatInt(longRows_) + " row" +
             (longRows_ == 1 ? " has" : "s have") + " more cells than the " + columns +
             " (the first here); the extra cells are left out");
    if (cutCells_ > 0)
        Warn(MidFileName + ":" + FormatInt(cutLine_) + ": " + FormatInt(cutCells_) + " row" +
             (cutCells_ == 1 ? " has" : "s have") + " a cell longer than " +
             FormatInt(static_cast<std::int64_t>(detail::kMaxMidCell)) + " bytes (the first here); it is cut");
    if (paddedRows_ > 0)
        Warn(MidFileName + ":" + FormatInt(paddedLine_) + ": " + FormatInt(paddedRows_) + " row" +
             (paddedRows_ == 1 ? " has" : "s have") +
             " cells padded with zero bytes at their end (the first here); the zero bytes are dropped");
    if (notUtf8_ > 0)
        Warn(notUtf8Place_ + ": " + FormatInt(notUtf8_) + " text" + (notUtf8_ == 1 ? " is" : "s are") +
             " not UTF-8 although the charset says so (the first here); taken as code page 1251");
    if (midIn_) {
        detail::TMidRow row;
        std::int64_t surplus = 0, first = 0;
        while (midIn_->Next(row, 0))
            if (surplus++ == 0) first = row.Line;
        SurplusRows = surplus;
        if (surplus > 0)
            Warn(MidFileName + ":" + FormatInt(first) + ": " + FormatInt(surplus) + " row" +
                 (surplus == 1 ? "" : "s") + " beyond the last MIF object, from here, left out");
    }
}

void TMifReader::PlaceText(TMifObject& Obj) const {
    if (Obj.Points.size() != 2) return;
    const double k = ToRadians ? std::numbers::pi / 180 : 1.0;
    const TMifPoint a = Obj.Points[0], b = Obj.Points[1];
    const detail::TTextBox box{std::min(a.Y, b.Y) / k, std::min(a.X, b.X) / k, std::max(a.Y, b.Y) / k,
                               std::max(a.X, b.X) / k};
    // Without a height of its own, a text is taken to be as wide as its
    // characters at 0.6 of the height each (as labels are written).
    const auto chars = static_cast<double>(std::max<std::size_t>(detail::TextChars(Obj.Text, Obj.TextUtf8), 1));
    const double height = detail::TextHeightOf(box, Obj.Angle, detail::kCharWidthPerHeight * chars);
    const detail::TTextPlace place = detail::TextPlaceOf(box, Obj.Angle, height);
    const double r = place.Angle * std::numbers::pi / 180;
    const double endE = place.E + place.Width * std::cos(r), endN = place.N + place.Width * std::sin(r);
    Obj.Angle = place.Angle;
    Obj.Points[0] = {place.N * k, place.E * k, a.Part};
    Obj.Points[1] = {endN * k, endE * k, a.Part};
    // A box too large to measure (corners of +-1e308) places the text
    // nowhere: it is left out as one with coordinates that are no numbers.
    if (!detail::AllFinite(Obj.Points)) {
        Obj.NotNumbers = true;
        Obj.Points.clear();
    }
}

void TMifReader::ReadMif(const std::string& FileName) {
    reading_ = false;
    SurplusRows = 0;
    ReadMifHeader(FileName);
    // The header's warnings reach the receiver once, however often the
    // header was read.
    reading_ = true;
    if (receiver_)
        for (const auto& w : Warnings) receiver_->MifWarning(w);
    RowsRead = 0;
    shortRows_ = longRows_ = cutCells_ = paddedRows_ = notUtf8_ = 0;
    TObjectSink sink;
    while (mifIn_->NextLine()) ReadObjectLine(FileName, sink);
    FlushTexts(sink);
    FinishReading();
    reading_ = false;
    Columns.clear();
    mifIn_.reset();
    midIn_.reset();
}

void TMifReader::FlushTexts(TObjectSink& Sink) {
    for (auto& part : Sink.Pending) {
        PlaceText(part);
        Deliver(part, Sink);
    }
    Sink.Pending.clear();
}

// One line of the objects: an object clause, a style clause (a text's angle
// kept) or surplus coordinates of the object before.
void TMifReader::ReadObjectLine(const std::string& FileName, TObjectSink& Sink) {
    auto& in = *mifIn_;
    std::string_view token;
    if (!in.Token(token)) return;
    const std::string word = detail::KeywordOf(token);
    const bool clause = detail::IsObjectClause(word) || detail::IsStyleClause(word);
    if (word.empty() || (!clause && IsNonFiniteText(token))) {
        if (StartsLikeNumber(token) || IsNonFiniteText(token)) return;
        in.Fail("unknown clause " + detail::QuoteForMessage(token));
    }
    if (detail::IsStyleClause(word)) {
        if (word == "ANGLE" && !Sink.Pending.empty()) {
            if (word.size() < token.size()) in.PutBack(token.substr(word.size()));
            std::string_view value;
            if (in.Token(value))
                if (const auto a = ParseDouble(value); a && std::isfinite(*a))
                    for (auto& part : Sink.Pending) part.Angle = *a;
        }
        return;
    }
    if (!detail::IsObjectClause(word)) in.Fail("unknown clause " + detail::QuoteForMessage(token));
    FlushTexts(Sink);
    if (word.size() < token.size()) in.PutBack(token.substr(word.size()));
    ReadObject(FileName, word, Sink);
}

// The object of one clause with its MID row: its parts delivered (texts
// held back for their angle).
void TMifReader::ReadObject(const std::string& FileName, const std::string& Word, TObjectSink& Sink) {
    auto& in = *mifIn_;
    auto& parts = Sink.Parts;
    const std::int64_t line = in.LineNumber();
    // The largest room for points so far is kept for the next object.
    if (!parts.empty() && parts.front().Points.capacity() > pointSpare_.capacity())
        pointSpare_.swap(parts.front().Points);
    parts.clear();
    textFile_ = &mifFileName_;
    textLine_ = line;
    detail::TClauseContext ctx{in, ToRadians ? std::numbers::pi / 180 : 1.0,
                               [this](std::string_view raw, bool& utf8) { return ToText(raw, utf8); }, parts};
    ctx.Spare = &pointSpare_;
    ctx.MaxPoints = MaxObjectPoints;
    detail::ReadObjectClause(ctx, Word);
    in.FinishLine();
    if (ctx.TextEnded && !ctx.NotNumbers)
        Warn(FileName + ":" + FormatInt(line) + ": the text ends inside this " + Word + " object; it keeps what was read");
    const std::int64_t row = ++Sink.Rows;
    ReadRow(row, line);
    if (ctx.NotNumbers || parts.empty()) {
        // Coordinates that are no numbers: one object without points, which
        // the receiver leaves out. Nothing drawable (NONE, an empty
        // collection): still an object of its own, which the receiver
        // counts. Either keeps its row.
        const std::int32_t kind = ctx.NotNumbers && !parts.empty() ? parts.front().Kind : ToInt(TMifKind::None);
        parts.clear();
        TMifObject& lone = parts.emplace_back();
        lone.Kind = kind;
        lone.Clause = Word;
        lone.Line = line;
        lone.NotNumbers = ctx.NotNumbers;
    }
    for (auto& part : parts) {
        part.Row = row;
        part.Cut = ctx.TextEnded && !ctx.NotNumbers;
        if (MifKindOf(part) == TMifKind::Label) {
            part.Values = rowValues_;
            Sink.Pending.push_back(std::move(part));
        } else {
            // The row's values lent to the part while it is delivered.
            part.Values.swap(rowValues_);
            Deliver(part, Sink);
            part.Values.swap(rowValues_);
        }
    }
}

} // namespace sxfmif
