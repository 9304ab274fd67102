// TMifWriter: the MIF header from the semantic catalogue and the sheet's
// system, one geometry clause and one MID row per SXF object, streamed to two
// temporary files that SaveFiles puts in place together.
#include "mif/MifWriter.h"

#include "mif/detail/MidRow.h"
#include "mif/detail/MifGeometryWriter.h"

#include "util/Charsets.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/NumText.h"
#include "util/OutputFile.h"
#include "util/Text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <set>
#include <string_view>
#include <system_error>

namespace sxfmif {

namespace {

constexpr std::string_view kEol = detail::kMifEol;
constexpr std::size_t kMaxColumnName = 31;
constexpr std::int32_t kMaxCharWidth = 254;
constexpr std::int32_t kEmptyCharWidth = 10;
constexpr std::size_t kCodeCount = 65536;

void Line(std::string& out, std::string_view text) {
    out += text;
    out += kEol;
}

// The letters beyond ASCII that a column name keeps: Latin (with their
// accents), Greek, Cyrillic, Hebrew and Arabic letters.
bool IsLetterBeyondAscii(char32_t cp) {
    return (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x386 && cp <= 0x3FF && cp != 0x387) ||
           (cp >= 0x400 && cp <= 0x4FF) || (cp >= 0x5D0 && cp <= 0x5EA) || (cp >= 0x620 && cp <= 0x64A);
}

// Letters, digits and '_' make a column name; a letter beyond ASCII only
// where the pair's charset holds it.
bool IsNameChar(char32_t cp, const TCharset& cs) {
    return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') || cp == '_' ||
           (IsLetterBeyondAscii(cp) && CharsetHolds(cs, cp));
}

// A column name as compared for uniqueness: letters folded to upper case.
std::u32string NameKey(std::u32string_view name) {
    std::u32string key;
    for (char32_t cp : name) {
        if (cp >= U'a' && cp <= U'z') cp -= 0x20;
        else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) cp -= 0x20;
        else if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) cp -= 0x20;
        else if (cp >= 0x430 && cp <= 0x44F) cp -= 0x20;
        else if (cp >= 0x450 && cp <= 0x45F) cp -= 0x50;
        else if (cp >= 0x460 && cp <= 0x4FF && (cp & 1)) cp -= 1;
        key.push_back(cp);
    }
    return key;
}

std::u32string Chars(std::string_view text, bool utf8) {
    std::u32string out;
    if (!utf8)
        for (char ch : text) out.push_back(Cp1251ToUnicode(static_cast<unsigned char>(ch)));
    else
        for (std::size_t i = 0; i < text.size();) out.push_back(NextUtf8(text, i));
    return out;
}

// The name a catalogue entry asks for, made a valid MIF name: other
// characters become '_', a leading digit gets a '_' before it, at most 31
// characters.
std::u32string BaseColumnName(const TSxfSemanticRec& rec, const TCharset& cs) {
    std::u32string out;
    for (char32_t cp : Chars(rec.Name, rec.NameUtf8)) out += IsNameChar(cp, cs) ? cp : U'_';
    if (out.empty()) out = Chars("SEM" + FormatInt(rec.Code), false);
    if (out[0] >= U'0' && out[0] <= U'9') out.insert(0, 1, U'_');
    if (out.size() > kMaxColumnName) out.resize(kMaxColumnName);
    return out;
}

// The column names of a catalogue in the pair's charset, unique regardless
// of case and never "ID", one of the lead columns nor ANGLE when that column
// is written.
std::vector<std::string> ColumnNames(const TSxfSemanticArray& catalogue,
                                     const std::vector<std::pair<std::string, std::string>>& lead, bool angle,
                                     TCharsetWriter& charset) {
    std::set<std::u32string> taken = {NameKey(U"ID")};
    for (const auto& column : lead) taken.insert(NameKey(Chars(column.first, false)));
    if (angle) taken.insert(NameKey(U"ANGLE"));
    std::vector<std::string> names;
    names.reserve(catalogue.size());
    for (const auto& rec : catalogue) {
        std::u32string base = BaseColumnName(rec, charset.Charset());
        std::u32string name = base;
        for (std::int64_t n = 2; taken.count(NameKey(name)) != 0; ++n) {
            std::string suffix = "_";
            AppendInt(suffix, n);
            name = base.substr(0, kMaxColumnName - suffix.size()) + Chars(suffix, false);
        }
        taken.insert(NameKey(name));
        std::string utf8;
        for (char32_t cp : name) AppendUtf8(utf8, cp);
        names.emplace_back(charset.Convert(utf8, true));
    }
    return names;
}

// A column holds text when some value of its code is a string (numbers then
// go in as text too), or when the code never takes a value.
bool IsTextColumn(const TSxfSemanticRec& rec) { return rec.HasText || !rec.HasNumber; }

// A text column is as wide as its longest value in the pair's charset.
std::string ColumnType(const TSxfSemanticRec& rec, const TCharset& cs) {
    if (IsTextColumn(rec)) {
        const std::int32_t longest = cs.Form == TCharset::TForm::Utf8 ? rec.MaxTextUtf8 : rec.MaxTextLen;
        std::int32_t width = longest > 0 ? std::min(longest, kMaxCharWidth) : kEmptyCharWidth;
        return "Char(" + FormatInt(width) + ")";
    }
    // Integers of up to 9 characters fit a 32-bit column; larger ones and
    // fractions go to Float.
    if (rec.HasFraction || rec.MaxTextLen > 9) return "Float";
    if ((rec.Size == 1 || rec.Size == 2) && rec.MaxTextLen <= 4) return "smallint";
    return "Integer";
}

// A second name for an existing file, so that it can be put back after a
// failed save. Empty when there is no such file.
std::string KeepPrevious(const std::string& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path targetPath = PathFromUtf8(target);
    auto st = fs::symlink_status(targetPath, ec);
    // A folder cannot be renamed over, so there is nothing to keep.
    if (ec || !fs::exists(st) || fs::is_directory(st)) return {};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = SiblingName(target, "old", rd());
        const fs::path namePath = PathFromUtf8(name);
        fs::create_hard_link(targetPath, namePath, ec);
        if (!ec) return name;
        if (ec == std::errc::file_exists) continue;
        // A file system without hard links: a copy does as well.
        ec.clear();
        if (fs::copy_file(targetPath, namePath, fs::copy_options::none, ec)) return name;
        if (ec == std::errc::file_exists) continue;
        throw FileError(target, "cannot keep the previous file while saving: " + ec.message());
    }
    throw FileError(target, "cannot keep the previous file while saving: no free name");
}

std::string MidNameFor(const std::string& mifName) {
    std::filesystem::path p = PathFromUtf8(mifName);
    std::string ext = Utf8FromPath(p.extension());
    bool upper = ext.size() > 1 && std::all_of(ext.begin() + 1, ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    p.replace_extension(upper ? ".MID" : ".mid");
    return Utf8FromPath(p);
}

} // namespace

TMifWriter::TMifWriter() = default;

TMifWriter::~TMifWriter() = default;

void TMifWriter::WriteMifHeader(const std::string& FileName, std::uint8_t PlaneUnit, const TBounds& Bounds,
                                const TSxfSemanticArray& Catalogue) {
    if (mifOut_ || pairSaved_) throw Error(FileName + ": the MIF header was already written");
    if (const TPlaneUnit unit = PlaneUnitOf(PlaneUnit);
        unit != TPlaneUnit::Metres && unit != TPlaneUnit::Radians && unit != TPlaneUnit::Degrees)
        throw Error("plane unit " + FormatInt(PlaneUnit) +
                    " of the SXF passport is not supported (only metres, radians or degrees)");
    const std::string midName = MidNameFor(FileName);
    if (midName == FileName) throw Error(FileName + ": the MIF and MID files would have the same name");

    charsetOut_ = std::make_unique<TCharsetWriter>(OutCharset ? *OutCharset : Cp1251Charset());
    const std::string head = HeaderText(Bounds, Catalogue);
    auto mif = std::make_unique<TOutputFile>(FileName);
    auto mid = std::make_unique<TOutputFile>(midName);
    mif->Write(head);
    mifOut_ = std::move(mif);
    midOut_ = std::move(mid);
    MifFileName = FileName;
    MidFileName = midName;
    coordMode_ = PlaneUnit;
    columnOfCode_.clear();
}

// The header lines, through "Data".
std::string TMifWriter::HeaderText(const TBounds& Bounds, const TSxfSemanticArray& Catalogue) {
    std::string head;
    Line(head, "Version 450");
    Line(head, std::string("Charset \"") + charsetOut_->Charset().Name + "\"");
    Line(head, "Delimiter \",\"");
    Line(head, "CoordSys " + crs::CoordSysText(Crs, {Bounds.MinX, Bounds.MinY, Bounds.MaxX, Bounds.MaxY}));
    Line(head, "Columns " + FormatInt(static_cast<std::int64_t>(Catalogue.size() + LeadColumns.size()) + (AngleColumn ? 2 : 1)));
    Line(head, "  ID Integer");
    for (const auto& [name, type] : LeadColumns) Line(head, "  " + name + " " + type);
    const auto names = ColumnNames(Catalogue, LeadColumns, AngleColumn, *charsetOut_);
    for (std::size_t i = 0; i < Catalogue.size(); ++i)
        Line(head, "  " + names[i] + " " + ColumnType(Catalogue[i], charsetOut_->Charset()));
    if (AngleColumn) Line(head, "  ANGLE Float");
    Line(head, "Data");
    return head;
}

// code -> first catalogue position, and the empty cells, made again when the
// catalogue changes (the last slot remembers the catalogue size).
void TMifWriter::PrepareCatalogue(const TSxfSemanticArray& Catalogue) {
    if (columnOfCode_.size() == kCodeCount + 1 &&
        static_cast<std::size_t>(static_cast<std::uint32_t>(columnOfCode_.back())) == Catalogue.size())
        return;
    columnOfCode_.assign(kCodeCount + 1, -1);
    for (std::size_t i = Catalogue.size(); i-- > 0;) {
        auto code = static_cast<std::uint32_t>(Catalogue[i].Code);
        if (code < kCodeCount) columnOfCode_[code] = static_cast<std::int32_t>(i);
    }
    columnOfCode_.back() = static_cast<std::int32_t>(Catalogue.size());
    emptyCells_.clear();
    emptyCellAt_.clear();
    for (const auto& rec : Catalogue) {
        emptyCellAt_.push_back(emptyCells_.size());
        emptyCells_ += IsTextColumn(rec) ? ",\"\"" : ",";
    }
    emptyCellAt_.push_back(emptyCells_.size());
}

void TMifWriter::WriteMifObject(std::int32_t Id, const TSxfObj& Obj, const TSxfSemanticArray& Catalogue) {
    if (!mifOut_ || !midOut_) throw Error("an object was written before the MIF header");
    PrepareCatalogue(Catalogue);
    TSxfObjectMetric placed;
    const TSxfObjectMetric& metric = WriteGeometry(Obj, placed);
    WriteRow(Id, Obj, Catalogue, metric);
    mifOut_->Write(mifText_);
    midOut_->Write(midText_);
    ++ObjectsWritten;
}

// The object's MIF clauses into mifText_; returns the metric written (its
// points that are numbers, kept in Placed when some are not).
const TSxfObjectMetric& TMifWriter::WriteGeometry(const TSxfObj& Obj, TSxfObjectMetric& Placed) {
    mifText_.clear();
    // A point that is no number (a damaged record) cannot be placed.
    const auto placeable = [](const TSxfPoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); };
    const bool allPlaceable = std::all_of(Obj.Metric.begin(), Obj.Metric.end(), [&](const TSxfMetric& m) {
        return std::all_of(m.Points.begin(), m.Points.end(), placeable);
    });
    if (!allPlaceable) {
        Placed = Obj.Metric;
        for (auto& m : Placed) std::erase_if(m.Points, [&](const TSxfPoint& p) { return !placeable(p); });
    }
    const TMifStyle* style = StyleOf ? StyleOf(Obj) : nullptr;
    detail::TMifGeometryOut out{mifText_, *mifOut_, coordMode_, SheetScale, {}, false, false, style, charsetOut_.get()};
    const int kind = ToByte(LocalOf(Obj));
    if (LocalOf(Obj) == TLocal::Template) {
        // A template without a text of its own shows its first string semantic.
        std::string_view templateText;
        for (const auto& sem : Obj.Semantics)
            if (!IsNumericKind(sem.Kind)) {
                templateText = Trim(SemanticBytes(sem));
                out.TemplateTextUtf8 = SemanticIsUtf8(sem);
                if (!templateText.empty()) break;
            }
        out.TemplateText = templateText;
    }
    const TSxfObjectMetric& metric = allPlaceable ? Obj.Metric : Placed;
    if (!detail::WriteMifGeometry(out, metric, kind)) ++NoneObjects;
    if (out.TemplateWithoutText) ++TemplatesWithoutText;
    return metric;
}

// The object's MID row into midText_.
void TMifWriter::WriteRow(std::int32_t Id, const TSxfObj& Obj, const TSxfSemanticArray& Catalogue,
                          const TSxfObjectMetric& Metric) {
    rowCells_.assign(Catalogue.size(), nullptr);
    for (const auto& sem : Obj.Semantics) {
        std::int32_t col = columnOfCode_[sem.Code];
        if (col >= 0 && !rowCells_[static_cast<std::size_t>(col)]) rowCells_[static_cast<std::size_t>(col)] = &sem;
    }
    midText_.clear();
    AppendInt(midText_, Id);
    for (std::size_t i = 0; i < LeadColumns.size(); ++i) {
        midText_ += ',';
        if (i < LeadCells.size()) midText_ += charsetOut_->Convert(LeadCells[i], false);
    }
    // Runs of empty cells are copied whole from their prepared text.
    std::size_t emptyFrom = 0;
    for (std::size_t i = 0; i < Catalogue.size(); ++i) {
        if (!rowCells_[i]) continue;
        midText_.append(emptyCells_, emptyCellAt_[emptyFrom], emptyCellAt_[i] - emptyCellAt_[emptyFrom]);
        emptyFrom = i + 1;
        AppendCell(*rowCells_[i], Catalogue[i]);
    }
    midText_.append(emptyCells_, emptyCellAt_[emptyFrom], emptyCellAt_[Catalogue.size()] - emptyCellAt_[emptyFrom]);
    if (AngleColumn) {
        midText_ += ',';
        if (LocalOf(Obj) == TLocal::Vector)
            if (const auto angle = detail::VectorAngle(coordMode_, Metric)) midText_ += FormatFixed(*angle, 6);
    }
    midText_ += kEol;
}

// One semantic cell, its comma first.
void TMifWriter::AppendCell(const TSxfSemantic& Sem, const TSxfSemanticRec& Column) {
    midText_ += ',';
    const bool numeric = IsNumericKind(Sem.Kind);
    if (IsTextColumn(Column)) {
        if (numeric) detail::AppendMidString(midText_, *SemanticNumberText(Sem));
        else detail::AppendMidString(midText_, charsetOut_->Convert(Trim(SemanticBytes(Sem)), SemanticIsUtf8(Sem)));
    } else if (numeric) {
        // An empty numeric cell reads as no value; so does a number that is none.
        if (std::isfinite(*SemanticNumber(Sem))) midText_ += *SemanticNumberText(Sem);
    }
}

void TMifWriter::Flush() {
    if (mifOut_) mifOut_->Flush();
    if (midOut_) midOut_->Flush();
}

std::int64_t TMifWriter::UnwritableChars() const { return charsetOut_ ? charsetOut_->Unwritable : 0; }

char32_t TMifWriter::FirstUnwritable() const { return charsetOut_ ? charsetOut_->FirstUnwritable : 0; }

std::string TMifWriter::QuoteMidString(std::string_view Value) {
    std::string out;
    detail::AppendMidString(out, Value);
    return out;
}

void TMifWriter::SaveFiles() {
    if (pairSaved_) return;
    if (!mifOut_ || !midOut_) throw Error("the MIF/MID pair cannot be saved: no MIF header was written");
    try {
        // Both texts reach the disk before either name changes; should the
        // second rename fail, the first target is put back as it was.
        mifOut_->Flush();
        midOut_->Flush();
        // Another run saving the same pair waits until this one has both
        // names in place, so that a pair is never half one run's.
        TCommitLock lock(MifFileName);
        // A linked MID is replaced at the file the link leads to: that file
        // is the one to put back.
        const std::string midReal = ResolveTarget(MidFileName);
        const std::string previous = KeepPrevious(midReal);
        std::error_code ec;
        try {
            midOut_->Commit();
        } catch (...) {
            if (!previous.empty()) std::filesystem::remove(PathFromUtf8(previous), ec);
            throw;
        }
        try {
            mifOut_->Commit();
        } catch (...) {
            if (!previous.empty()) std::filesystem::rename(PathFromUtf8(previous), PathFromUtf8(midReal), ec);
            else std::filesystem::remove(PathFromUtf8(midReal), ec);
            throw;
        }
        if (!previous.empty()) std::filesystem::remove(PathFromUtf8(previous), ec);
    } catch (...) {
        mifOut_.reset();
        midOut_.reset();
        throw;
    }
    mifOut_.reset();
    midOut_.reset();
    pairSaved_ = true;
}

} // namespace sxfmif
