/*
 * Turns the bytes of an RSC map classifier into a TRscClassifier and answers lookups on it by
 * code, localization and series. Load reads a file into memory and hands it to FromBytes, where
 * TReader fills the object, style, series, semantic and layer lists before Index builds the lookup
 * maps over them. A damaged header, table or length-prefixed record ends loading with an
 * exception, while the tables of required semantics and series limits are read only as far as they
 * make sense. The finders return pointers into the classifier's own vectors, or nullptr for no
 * match. FindClassifierBeside separately looks for the .rsc file that shares a map's folder and
 * stem.
 */
#include "rsc/uRscClassifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <memory>

#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/detail/ByteCursor.h"
#include "util/Text.h"

namespace sxfmif {
namespace {

constexpr std::size_t kHeaderSize = 328;
// Byte offset in the header at which the table directory starts. Each entry takes 12 bytes, so the
// fourteen end at 120 + 14 * 12 = 288, inside the 328-byte header whose presence ReadHeader checks
// first.
constexpr std::size_t kTableEntries = 120; // 14 entries of (offset, length, count)
constexpr std::size_t kObjectFixed = 96;
constexpr std::size_t kLabelLinkSize = 16;
constexpr std::size_t kSemanticSize = 84;
constexpr std::size_t kCodedValueSize = 36;
constexpr std::size_t kLayerFixed = 56;
constexpr std::size_t kFontSize = 72;
constexpr std::size_t kPaletteEntries = 256;
constexpr std::uint32_t kEncodingKoi8r = 125;
// Sets are opened at depths 0 to 3; a set nested deeper adds nothing to the style. This bounds the
// recursion of Collect on files whose sets nest deeply.
constexpr int kMaxSetDepth = 4;
// A classifier is a few megabytes; anything far beyond is not one.
constexpr std::uint64_t kMaxFileSize = 512ull << 20;

// Positions in the header's table directory, so the numbers are part of the file format and cannot
// be renumbered. Positions without an enumerator, such as 3 and 8, still have their bounds checked
// by ReadHeader.
enum TableIndex { kObj = 0, kSem = 1, kCls = 2, kPos = 4, kSeg = 5, kLim = 6, kPar = 7, kPal = 9, kTxt = 10, kTableCount = 14 };
// Names for error messages, indexed by directory position; the order has to stay in step with
// TableIndex.
constexpr std::array<const char*, kTableCount> kTableNames = {
    "OBJ", "SEM", "CLS", "DEF", "POS", "SEG", "LIM", "PAR", "PRN", "PAL", "TXT", "IML", "GRS", "TAB"};

// Where a table lies, in bytes from the start of the file, and how many records it claims. Offset
// is checked against the file size only when Length is not zero, so readers must let Length limit
// what they touch and not rely on Count alone.
struct TTable {
    std::size_t Offset = 0;
    std::size_t Length = 0;
    std::uint32_t Count = 0;
};

// Folds A to Z only and does not consult the locale. Other bytes, among them the Cyrillic letters
// of code page 1251 and the bytes of UTF-8 sequences, pass unchanged, so EqualNoCase still tells
// their upper and lower case apart.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

} // namespace

// Fills one classifier from one byte buffer. It keeps references to the file name and the output,
// so both must outlive it; FromBytes uses it as a temporary for a single Run.
class TRscClassifier::TReader {
public:
    TReader(std::span<const std::uint8_t> bytes, const std::string& fileName, TRscClassifier& out)
        : c_(bytes), file_(fileName), out_(out) {}

    // The order matters. The header supplies the table positions and text encoding for everything
    // after it. Fonts, palette and parameters must be in place before ReadObjects, which resolves
    // each object's style at once, and ReadRequired writes into objects already read.
    void Run() {
        ReadHeader();
        ReadFonts();
        ReadPalette();
        ReadParameters();
        ReadObjects();
        ReadRequired();
        ReadSeries();
        ReadSemantics();
        ReadLayers();
    }

private:
    detail::ByteCursor c_;
    const std::string& file_;
    TRscClassifier& out_;
    std::array<TTable, kTableCount> tables_{};
    // The pair covers the whole record, including its 8-byte head; StyleFor skips that head to
    // reach the parameters.
    std::unordered_map<std::uint32_t, std::pair<std::size_t, std::size_t>> params_; // key -> (offset, length)
    std::unordered_map<std::uint32_t, std::string> fonts_;

    [[noreturn]] void Fail(std::size_t offset, const std::string& what) const {
        throw RscFormatError(file_, static_cast<std::int64_t>(offset), what);
    }
    // Reads a value at an absolute file offset and throws RscFormatError when the bytes are not
    // there, so callers need no check of their own against the end of the file. Limits of a table
    // or record remain the caller's concern.
    template <class T>
    T At(std::size_t offset) const {
        auto v = c_.PeekAt<T>(offset);
        if (!v) Fail(offset, "the file ends inside a field");
        return *v;
    }
    // A text field up to its first zero byte, in code page 1251, without the
    // blanks that pad it.
    std::string Text(std::size_t offset, std::size_t width) const {
        if (!c_.HasAt(offset, width)) Fail(offset, "the file ends inside a name");
        const auto* p = reinterpret_cast<const char*>(c_.Data() + offset);
        std::size_t n = 0;
        while (n < width && p[n] != '\0') ++n;
        std::string_view raw(p, n);
        // Text stored as KOI8-R is converted, so names come out in code page 1251 whatever the
        // file's encoding. This depends on Encoding_ being set already.
        std::string text = out_.Encoding_ == kEncodingKoi8r ? Koi8rToCp1251(raw) : std::string(raw);
        return std::string(TrimSpaces(text));
    }

    void ReadHeader() {
        if (c_.Size() < kHeaderSize) Fail(c_.Size(), "too short for a classifier header (328 bytes)");
        // The four bytes, lowest first, are 52 53 43 00: the letters RSC and a zero.
        if (At<std::uint32_t>(0) != 0x00435352u) Fail(0, "not a classifier: no \"RSC\" signature");
        // Read ahead of the other fields, out of file order, because the Text calls below choose
        // their conversion by it.
        out_.Encoding_ = At<std::uint32_t>(320);
        out_.Version_ = At<std::uint32_t>(8);
        out_.Language_ = At<std::uint32_t>(24);
        out_.Date_ = Text(32, 8);
        out_.MapKind_ = Text(40, 32);
        out_.Name_ = Text(72, 32);
        out_.Code_ = Text(104, 8);
        out_.Scale_ = At<std::uint32_t>(112);
        for (std::size_t i = 0; i < kTableCount; ++i) {
            const std::size_t entry = kTableEntries + 12 * i;
            TTable t;
            // Offset and length are widened to 64 bits so that their sum cannot wrap. As 32-bit
            // values, 0xFFFFFFF0 + 0x20 would give 0x10 and pass the check against the file size.
            const std::uint64_t offset = At<std::uint32_t>(entry);
            const std::uint64_t length = At<std::uint32_t>(entry + 4);
            t.Count = At<std::uint32_t>(entry + 8);
            // An empty table may carry any offset. Its end then equals its start, so the loops
            // that walk it do not run.
            if (length > 0 && offset + length > c_.Size())
                Fail(entry, std::string("table ") + kTableNames[i] + " lies past the end of the file");
            t.Offset = static_cast<std::size_t>(offset);
            t.Length = static_cast<std::size_t>(length);
            tables_[i] = t;
        }
    }

    // Walks the records of a table whose first field is the record length.
    template <class F>
    void EachRecord(TableIndex index, std::size_t minLength, F&& f) {
        const TTable& t = tables_[index];
        std::size_t pos = t.Offset;
        const std::size_t end = t.Offset + t.Length;
        for (std::uint32_t i = 0; i < t.Count && pos < end; ++i) {
            const std::uint32_t length = At<std::uint32_t>(pos);
            // The loop condition keeps pos below end, so end - pos cannot wrap. With a minLength
            // above zero this check also guarantees progress; a record of length 0 would otherwise
            // hold pos in place.
            if (length < minLength || length > end - pos)
                Fail(pos, std::string("record ") + std::to_string(i + 1) + " of table " + kTableNames[index] +
                              " has a bad length " + std::to_string(length));
            f(pos, static_cast<std::size_t>(length));
            pos += length;
        }
    }

    void ReadFonts() {
        const TTable& t = tables_[kTxt];
        // Takes the smaller of the claimed count and the records that fit: a table of 200 bytes
        // holds 200 / 72 = 2 fonts even if Count says 10.
        const std::size_t n = std::min<std::size_t>(t.Count, t.Length / kFontSize);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = t.Offset + i * kFontSize;
            // The name leads the record and the font number follows at +64. emplace keeps the
            // first font when a number repeats.
            fonts_.emplace(At<std::uint32_t>(at + 64), Text(at, 32));
        }
    }

    void ReadPalette() {
        const TTable& t = tables_[kPal];
        // The size comes from the table's length, not its Count, and stops at 256 colours. A
        // shorter palette is accepted; DecodeColor gives no colour for an index beyond it.
        const std::size_t n = std::min(kPaletteEntries, t.Length / 4);
        out_.Palette_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = t.Offset + 4 * i;
            out_.Palette_.push_back({At<std::uint8_t>(at), At<std::uint8_t>(at + 1), At<std::uint8_t>(at + 2)});
        }
    }

    void ReadParameters() {
        // The minimum of 8 covers the length, key and kind, which lets StyleFor subtract 8 from
        // the stored length. The first record wins when a key repeats.
        EachRecord(kPar, 8, [&](std::size_t pos, std::size_t length) {
            params_.emplace(At<std::uint16_t>(pos + 4), std::make_pair(pos, length));
        });
    }

    // One primitive of a drawing, as far as a reader of it needs.
    struct TPart {
        std::uint16_t Kind = 0;
        std::optional<TRscColor> Color;
        std::uint32_t Width = 0; // lines: micrometres
        std::uint32_t Angle = 0; // hatches: degrees
    };

    // The colour of a drawn sign: a point's own, else that of the first of
    // its elements (each a byte, the element's primitive kind, its length,
    // then its colour) drawn in a colour that is not white, else white.
    std::optional<TRscColor> SignColor(std::uint16_t kind, std::size_t at, std::size_t length) const {
        if (kind == TRscStyle::kPoint && length >= 24) return out_.DecodeColor(At<std::uint32_t>(at + 20));
        std::optional<TRscColor> white;
        // The scan advances one 4-byte word at a time instead of jumping by element length, so it
        // needs no knowledge of what lies between elements. The filter on kind and length is what
        // separates an element head from other data.
        for (std::size_t off = 0; off + 8 <= length; off += 4) {
            // The lowest byte is ignored, the next is the kind and the upper half is the length:
            // 0x00107F00 splits into kind 0x7F and length 16.
            const std::uint32_t head = At<std::uint32_t>(at + off);
            const std::uint32_t elementKind = (head >> 8) & 0xFF;
            const std::uint32_t elementLength = head >> 16;
            if ((elementKind != TRscStyle::kLine && elementKind != TRscStyle::kDashedLine &&
                 elementKind != TRscStyle::kArea) ||
                elementLength < 4 || elementLength > 256 || elementLength % 4 != 0)
                continue;
            const auto color = out_.DecodeColor(At<std::uint32_t>(at + off + 4));
            if (!color) continue;
            if (!IsWhite(*color)) return color;
            if (!white) white = color;
        }
        return white;
    }

    // Flattens a drawing into parts, descending into sets. Text is the exception: it goes straight
    // into s.Text, and the first text long enough to decode is kept. Offsets in the lambdas are
    // relative to the primitive's own parameters, which start at at.
    void Collect(std::uint16_t kind, std::size_t at, std::size_t length, std::vector<TPart>& parts, TRscStyle& s,
                 int depth) const {
        // Gives nothing for a word beyond the parameters, so a primitive cut short loses only
        // those fields and does not fail the whole file.
        auto u32 = [&](std::size_t off) -> std::optional<std::uint32_t> {
            if (off + 4 > length) return std::nullopt;
            return At<std::uint32_t>(at + off);
        };
        auto color = [&](std::size_t off) -> std::optional<TRscColor> {
            auto v = u32(off);
            return v ? out_.DecodeColor(*v) : std::nullopt;
        };
        switch (kind) {
        case TRscStyle::kLine:
        case TRscStyle::kDashedLine:
        case TRscStyle::kArea:
            parts.push_back({kind, color(0), u32(4).value_or(0), 0});
            break;
        case TRscStyle::kHatchedArea:
            // length, angle, step, then the hatch line: kind, colour, width
            parts.push_back({kind, color(16), u32(20).value_or(0), u32(4).value_or(0) % 180});
            break;
        case TRscStyle::kText:
            // The 32-byte minimum guarantees that the two dereferenced words at 12 and 16 exist,
            // as well as the single bytes up to 29.
            if (!s.Text && length >= 32) {
                TRscTextStyle t;
                t.Color = color(0);
                t.Height = *u32(12);
                t.Weight = *u32(16);
                t.Italic = At<std::uint8_t>(at + 26) != 0;
                t.Underline = At<std::uint8_t>(at + 27) != 0;
                t.StrikeOut = At<std::uint8_t>(at + 28) != 0;
                t.FontNumber = At<std::uint8_t>(at + 29);
                // An unknown font number leaves FontName at its default, while FontNumber still
                // records what the file said.
                if (auto f = fonts_.find(t.FontNumber); f != fonts_.end()) t.FontName = f->second;
                s.Text = std::move(t);
            }
            break;
        case TRscStyle::kSet: {
            // ident, length, count, then parts of (u16 length, u16 kind, parameters)
            if (depth >= kMaxSetDepth) break;
            auto count = u32(8);
            if (!count) break;
            std::size_t off = 12;
            for (std::uint32_t i = 0; i < *count && off + 4 <= length; ++i) {
                const std::uint16_t partLength = At<std::uint16_t>(at + off);
                const std::uint16_t partKind = At<std::uint16_t>(at + off + 2);
                // A part's length includes its own 4-byte head, so a part of 12 passes 8 bytes of
                // parameters down, enough for a line's colour and width. A bad length ends this
                // set, but the parts gathered before it stay.
                if (partLength < 4 || partLength > length - off) break;
                Collect(partKind, at + off + 4, partLength - 4u, parts, s, depth + 1);
                off += partLength;
            }
            break;
        }
        default:
            // a point, a sign, a pattern of signs: the colour it is drawn in
            if (auto c = SignColor(kind, at, length)) parts.push_back({TRscStyle::kPoint, c, 0, 0});
            break;
        }
    }

    // The topmost part of one of the kinds drawn in a colour that is not
    // white, else the topmost drawn in white; nullptr for none.
    static const TPart* Topmost(const std::vector<TPart>& parts, std::initializer_list<std::uint16_t> kinds) {
        const TPart* white = nullptr;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            if (!it->Color || std::find(kinds.begin(), kinds.end(), it->Kind) == kinds.end()) continue;
            if (!IsWhite(*it->Color)) return &*it;
            if (!white) white = &*it;
        }
        return white;
    }

    // Collects all parts first, then picks line, fill, hatch and sign independently, so a compound
    // drawing can fill several style fields at once. A field whose kinds have no coloured part
    // keeps its default.
    void Decode(std::uint16_t kind, std::size_t at, std::size_t length, TRscStyle& s) const {
        std::vector<TPart> parts;
        Collect(kind, at, length, parts, s, 0);
        if (const TPart* line = Topmost(parts, {TRscStyle::kLine, TRscStyle::kDashedLine})) {
            s.LineColor = line->Color;
            s.LineWidth = line->Width;
            s.Dashed = line->Kind == TRscStyle::kDashedLine;
        }
        if (const TPart* fill = Topmost(parts, {TRscStyle::kArea})) s.FillColor = fill->Color;
        if (const TPart* hatch = Topmost(parts, {TRscStyle::kHatchedArea})) {
            s.HatchColor = hatch->Color;
            s.HatchAngle = hatch->Angle;
            // A second hatch at another angle makes a cross-hatch. Angles of 45 and 135 do so; 45
            // and 225 do not, since Collect has already reduced both to 45.
            for (const TPart& p : parts)
                if (p.Kind == TRscStyle::kHatchedArea && p.Color && p.Angle != hatch->Angle) s.CrossHatch = true;
        }
        if (const TPart* sign = Topmost(parts, {TRscStyle::kPoint})) s.SymbolColor = sign->Color;
    }

    // An object whose key has no parameter record gets a default style rather than an error.
    // Otherwise the raw parameter bytes are kept beside the decoded fields.
    TRscStyle StyleFor(std::uint32_t key) const {
        TRscStyle s;
        auto it = params_.find(key);
        if (it == params_.end()) return s;
        const auto [pos, length] = it->second;
        s.Kind = At<std::uint16_t>(pos + 6);
        s.Parameters.assign(c_.Data() + pos + 8, c_.Data() + pos + length);
        Decode(s.Kind, pos + 8, length - 8, s);
        return s;
    }

    void ReadObjects() {
        const TTable& t = tables_[kObj];
        // Reserves by what the table can hold, so an inflated Count cannot cause a huge
        // allocation.
        out_.Objects_.reserve(std::min<std::size_t>(t.Count, t.Length / kObjectFixed));
        EachRecord(kObj, kObjectFixed, [&](std::size_t pos, std::size_t length) {
            TRscObject o;
            o.Code = At<std::uint32_t>(pos + 4);
            o.Key = At<std::uint32_t>(pos + 8);
            o.ShortName = Text(pos + 16, 32);
            o.Name = Text(pos + 48, 32);
            o.Local = At<std::uint8_t>(pos + 80);
            o.Layer = At<std::uint8_t>(pos + 81);
            o.Series = At<std::uint16_t>(pos + 88);
            // The stated number of label links is cut to what the record has room for: a record of
            // 128 bytes holds (128 - 96) / 16 = 2, whatever the field at +90 says.
            const std::size_t links =
                std::min<std::size_t>(At<std::uint16_t>(pos + 90), (length - kObjectFixed) / kLabelLinkSize);
            for (std::size_t i = 0; i < links; ++i) {
                const std::size_t at = pos + kObjectFixed + i * kLabelLinkSize;
                o.Labels.push_back({At<std::uint32_t>(at), At<std::uint32_t>(at + 4)});
            }
            o.Style = StyleFor(o.Key);
            out_.Objects_.push_back(std::move(o));
        });
    }

    // The semantics of each code and localization (POS): records of length,
    // code, localization, the count of required semantics (u16), the count
    // of all (u16), then the codes, the required first. What the table gives
    // is a help, not a need: it is read as far as it holds together.
    void ReadRequired() {
        const TTable& t = tables_[kPos];
        std::size_t pos = t.Offset;
        const std::size_t end = t.Offset + t.Length;
        for (std::uint32_t i = 0; i < t.Count && pos + 16 <= end; ++i) {
            const std::uint32_t length = At<std::uint32_t>(pos);
            const std::uint32_t code = At<std::uint32_t>(pos + 4);
            const std::uint32_t local = At<std::uint32_t>(pos + 8);
            const std::uint16_t required = At<std::uint16_t>(pos + 12);
            const std::uint16_t all = At<std::uint16_t>(pos + 14);
            // Any inconsistency ends the table quietly, keeping what was assigned so far. As an
            // example of the last test, five codes need 16 + 4 * 5 = 36 bytes.
            if (length < 16 || length > end - pos || required > all || 16 + 4 * std::size_t{all} > length) return;
            std::vector<std::uint32_t> codes;
            for (std::size_t k = 0; k < required; ++k) codes.push_back(At<std::uint32_t>(pos + 16 + 4 * k));
            // The list goes to every object with this code and localization, whatever its series.
            // A later record for the same pair replaces it.
            for (TRscObject& o : out_.Objects_)
                if (o.Code == code && o.Local == local) o.Required = codes;
            pos += length;
        }
    }

    // The series limits (LIM): records of length, code, localization (u32),
    // then at +16 the first key semantic (u32), its count of range bounds
    // (u16), the default series number (u16), at +24 the second key (u32, 0
    // for none) and its count (u16); at +32 the bounds as doubles, the
    // first key's then the second's, then the series number of each range
    // (bytes; a grid of rows by the second key with two keys). Like the
    // semantics of each code, a help: a record that does not hold together
    // is passed over, and the table is read as far as it does.
    void ReadSeries() {
        const TTable& t = tables_[kLim];
        std::size_t pos = t.Offset;
        const std::size_t end = t.Offset + t.Length;
        for (std::uint32_t i = 0; i < t.Count && pos + 32 <= end; ++i) {
            const std::uint32_t length = At<std::uint32_t>(pos);
            // Without a usable length the next record cannot be found, so reading stops here.
            // Faults found further down cost only the one record.
            if (length < 32 || length > end - pos) return;
            TRscSeries s;
            s.Code = At<std::uint32_t>(pos + 4);
            const std::uint32_t local = At<std::uint32_t>(pos + 8);
            s.Key1 = At<std::uint32_t>(pos + 16);
            const std::size_t n1 = At<std::uint16_t>(pos + 20);
            s.Default = At<std::uint16_t>(pos + 22);
            s.Key2 = At<std::uint32_t>(pos + 24);
            // The second count is taken only when there is a second key; otherwise it is zero and
            // the numbers form a single row of n1.
            const std::size_t n2 = s.Key2 ? At<std::uint16_t>(pos + 28) : 0;
            const std::size_t cells = n1 * (n2 ? n2 : 1);
            // Localizations above 255 are dropped because Local has 8 bits and the cast would make
            // them pass for another. The last test checks room for bounds and numbers: with 3 and
            // 2 bounds that is 32 + 8 * 5 + 6 = 78 bytes.
            if (local <= 0xFF && n1 > 0 && (s.Key2 == 0 || n2 > 0) && 32 + 8 * (n1 + n2) + cells <= length) {
                s.Local = static_cast<std::uint8_t>(local);
                std::size_t at = pos + 32;
                for (std::size_t k = 0; k < n1; ++k, at += 8) s.Bounds1.push_back(At<double>(at));
                for (std::size_t k = 0; k < n2; ++k, at += 8) s.Bounds2.push_back(At<double>(at));
                for (std::size_t k = 0; k < cells; ++k) s.Numbers.push_back(At<std::uint8_t>(at + k));
                out_.Series_.push_back(std::move(s));
            }
            pos += length;
        }
    }

    void ReadSemantics() {
        const TTable& t = tables_[kSem];
        const std::size_t n = std::min<std::size_t>(t.Count, t.Length / kSemanticSize);
        out_.Semantics_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t pos = t.Offset + i * kSemanticSize;
            TRscSemantic s;
            s.Code = At<std::uint32_t>(pos);
            s.Type = At<std::uint8_t>(pos + 4);
            s.Name = Text(pos + 8, 32);
            s.ShortName = Text(pos + 40, 16);
            s.Unit = Text(pos + 56, 8);
            s.Size = At<std::uint16_t>(pos + 64);
            s.Decimals = At<std::uint16_t>(pos + 66);
            // The coded values lie at an absolute file offset, not inside this table, so they are
            // checked against the file size, in 64 bits to keep the product from wrapping. Doing
            // it before reserve also keeps the allocation in proportion to the file.
            const std::uint64_t valuesAt = At<std::uint32_t>(pos + 68);
            const std::uint64_t valueCount = At<std::uint32_t>(pos + 72);
            if (valueCount > 0) {
                if (valuesAt + valueCount * kCodedValueSize > c_.Size())
                    Fail(pos + 68, "the coded values of semantic " + std::to_string(s.Code) +
                                       " lie past the end of the file");
                s.Values.reserve(static_cast<std::size_t>(valueCount));
                for (std::uint64_t v = 0; v < valueCount; ++v) {
                    const std::size_t at = static_cast<std::size_t>(valuesAt + v * kCodedValueSize);
                    s.Values.push_back({At<std::uint32_t>(at), Text(at + 4, 32)});
                }
            }
            out_.Semantics_.push_back(std::move(s));
        }
    }

    void ReadLayers() {
        EachRecord(kSeg, kLayerFixed, [&](std::size_t pos, std::size_t length) {
            TRscLayer l;
            l.Name = Text(pos + 4, 32);
            l.ShortName = Text(pos + 36, 16);
            l.Number = At<std::uint8_t>(pos + 52);
            l.Order = At<std::uint8_t>(pos + 53);
            // Cut to the room in the record, as with label links: 64 bytes leave (64 - 56) / 4 = 2
            // semantic codes.
            const std::size_t n = std::min<std::size_t>(At<std::uint16_t>(pos + 54), (length - kLayerFixed) / 4);
            for (std::size_t i = 0; i < n; ++i) l.Semantics.push_back(At<std::uint32_t>(pos + kLayerFixed + 4 * i));
            out_.Layers_.push_back(std::move(l));
        });
    }
};

const std::string* TRscSemantic::ValueName(std::uint32_t value) const {
    for (const auto& v : Values)
        if (v.Value == value) return &v.Name;
    return nullptr;
}

// An exact match anywhere in the list beats one that differs in case, hence the two passes. Within
// a pass the first value wins.
std::optional<std::uint32_t> TRscSemantic::ValueOf(std::string_view name) const {
    for (const auto& v : Values)
        if (v.Name == name) return v.Value;
    for (const auto& v : Values)
        if (EqualNoCase(v.Name, name)) return v.Value;
    return std::nullopt;
}

TRscClassifier TRscClassifier::FromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName) {
    TRscClassifier r;
    r.FileName_ = fileName;
    TReader(bytes, fileName, r).Run();
    // Has to follow Run: the maps store positions in the finished vectors. Positions, unlike
    // pointers, also stay valid when the classifier is copied or moved.
    r.Index();
    return r;
}

TRscClassifier TRscClassifier::Load(const std::string& path) {
    std::uint64_t size = 0;
    std::string reason;
    // The unique_ptr closes the file on each way out, including the throws below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenRegularFile(path, size, reason), &std::fclose);
    if (!f) throw FileError(path, "cannot open the classifier: " + reason);
    if (size > kMaxFileSize) throw FileError(path, "too large for a classifier");
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> chunk;
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f.get());
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + n);
        // Checked again while reading because the file may grow after its size was taken.
        if (bytes.size() > kMaxFileSize) throw FileError(path, "too large for a classifier");
        // A short read means either the end or an error, and ferror tells which. A file of exactly
        // 65536 bytes takes a second read that returns 0.
        if (n < chunk.size()) {
            if (std::ferror(f.get())) throw FileError(path, "cannot read the classifier");
            break;
        }
    }
    return FromBytes(bytes, path);
}

namespace {

// Packs the pair without overlap: code 0x10 with localization 2 gives 0x1002.
std::uint64_t CodeLocalKey(std::uint32_t code, std::uint8_t local) { return (std::uint64_t(code) << 8) | local; }
// The series takes the low 16 bits, the localization the next 8 and the code the 32 above: code
// 0x10, localization 2, series 1 gives 0x10020001.
std::uint64_t VariantKey(std::uint32_t code, std::uint8_t local, std::uint16_t series) {
    return (std::uint64_t(code) << 24) | (std::uint64_t(local) << 16) | series;
}

// The range of bounds a value falls in: the last bound it reaches, the
// first range below them all; nullopt for no value.
std::optional<std::size_t> RangeOf(const std::vector<double>& bounds, std::optional<double> value) {
    if (!value || !std::isfinite(*value) || bounds.empty()) return std::nullopt;
    std::size_t range = 0;
    for (std::size_t i = 1; i < bounds.size(); ++i)
        if (*value >= bounds[i]) range = i;
    return range;
}

} // namespace

// Returns the series number for the given semantic values. Default stands in when a needed value
// is absent, the cell lies outside the grid or the cell holds 0. value2 is ignored when the series
// has no second key.
std::uint16_t TRscSeries::Choose(std::optional<double> value1, std::optional<double> value2) const {
    const auto r1 = RangeOf(Bounds1, value1);
    if (!r1) return Default;
    std::size_t cell = *r1;
    if (Key2) {
        const auto r2 = RangeOf(Bounds2, value2);
        if (!r2) return Default;
        // Each range of the second key is a row as long as Bounds1. With three first bounds, range
        // 1 of both keys gives cell 1 + 1 * 3 = 4.
        cell += *r2 * Bounds1.size();
    }
    return cell < Numbers.size() && Numbers[cell] != 0 ? Numbers[cell] : Default;
}

// Duplicates are settled differently by map: insert_or_assign lets the last object win for a code
// or a code and localization, while emplace keeps the first for variants, series and semantics.
void TRscClassifier::Index() {
    for (std::size_t i = 0; i < Objects_.size(); ++i) {
        const auto& o = Objects_[i];
        ByCodeLocal_.insert_or_assign(CodeLocalKey(o.Code, o.Local), i);
        ByCode_.insert_or_assign(o.Code, i);
        ByVariant_.emplace(VariantKey(o.Code, o.Local, o.Series), i);
    }
    for (std::size_t i = 0; i < Series_.size(); ++i) {
        const TRscSeries& s = Series_[i];
        SeriesByCodeLocal_.emplace(CodeLocalKey(s.Code, s.Local), i);
        // Without semantics to tell, a code and localization is its series' default.
        if (const TRscObject* o = VariantOf(s, s.Default))
            ByCodeLocal_.insert_or_assign(CodeLocalKey(s.Code, s.Local), static_cast<std::size_t>(o - Objects_.data()));
    }
    for (std::size_t i = 0; i < Semantics_.size(); ++i) SemanticByCode_.emplace(Semantics_[i].Code, i);
}

const TRscSeries* TRscClassifier::FindSeries(std::uint32_t code, std::uint8_t local) const {
    if (SeriesByCodeLocal_.empty()) return nullptr;
    auto it = SeriesByCodeLocal_.find(CodeLocalKey(code, local));
    return it == SeriesByCodeLocal_.end() ? nullptr : &Series_[it->second];
}

// Falls back in steps: the requested number, the series' default, then the first object in file
// order with the same code and localization. nullptr means there is no such object in any series.
const TRscObject* TRscClassifier::VariantOf(const TRscSeries& series, std::uint16_t number) const {
    for (const std::uint16_t n : {number, series.Default})
        if (auto it = ByVariant_.find(VariantKey(series.Code, series.Local, n)); it != ByVariant_.end())
            return &Objects_[it->second];
    for (const TRscObject& o : Objects_)
        if (o.Code == series.Code && o.Local == series.Local) return &o;
    return nullptr;
}

const TRscObject* TRscClassifier::FindObjectExact(std::uint32_t code, std::uint8_t local) const {
    // This key must be built exactly as CodeLocalKey builds it, since Index fills the map through
    // that function.
    auto it = ByCodeLocal_.find((std::uint64_t(code) << 8) | local);
    return it == ByCodeLocal_.end() ? nullptr : &Objects_[it->second];
}

const TRscObject* TRscClassifier::FindObjectNear(std::uint32_t code, std::uint8_t local) const {
    if (const auto* o = FindObjectExact(code, local)) return o;
    // A vector is drawn like a point, a template like a label.
    const std::uint8_t near = local == 4 ? 2 : local == 5 ? 3 : local;
    return near != local ? FindObjectExact(code, near) : nullptr;
}

// The loosest lookup: exact localization, then the near one, then the last object read with this
// code in any localization. The result may therefore have a different Local from the one asked
// for.
const TRscObject* TRscClassifier::FindObject(std::uint32_t code, std::uint8_t local) const {
    if (const auto* o = FindObjectNear(code, local)) return o;
    auto it = ByCode_.find(code);
    return it == ByCode_.end() ? nullptr : &Objects_[it->second];
}

const TRscSemantic* TRscClassifier::FindSemantic(std::uint32_t code) const {
    auto it = SemanticByCode_.find(code);
    return it == SemanticByCode_.end() ? nullptr : &Semantics_[it->second];
}

const TRscSemantic* TRscClassifier::FindSemanticByShortName(std::string_view shortName) const {
    // An empty query would otherwise match the first semantic that has no short name.
    if (shortName.empty()) return nullptr;
    for (const auto& s : Semantics_)
        if (s.ShortName == shortName) return &s;
    for (const auto& s : Semantics_)
        if (EqualNoCase(s.ShortName, shortName)) return &s;
    return nullptr;
}

const TRscLayer* TRscClassifier::FindLayer(std::uint8_t number) const {
    for (const auto& l : Layers_)
        if (l.Number == number) return &l;
    return nullptr;
}

// Near-white counts as white: 245, 250, 255 passes, while 244, 255, 255 does not.
bool IsWhite(const TRscColor& c) { return c.R >= 245 && c.G >= 245 && c.B >= 245; }

// The top byte selects the form. 0xF0 marks a palette index, so 0xF0000003 is entry 3; zero marks
// a direct colour with red lowest, so 0x000080FF is 255, 128, 0. Any other top byte, or an index
// past the palette, gives no colour.
std::optional<TRscColor> TRscClassifier::DecodeColor(std::uint32_t stored) const {
    if ((stored & 0xFF000000u) == 0xF0000000u) {
        const std::uint32_t index = stored & 0x00FFFFFFu;
        if (index < Palette_.size()) return Palette_[index];
        return std::nullopt;
    }
    if ((stored & 0xFF000000u) == 0)
        return TRscColor{std::uint8_t(stored & 0xFF), std::uint8_t((stored >> 8) & 0xFF),
                         std::uint8_t((stored >> 16) & 0xFF)};
    return std::nullopt;
}

std::string FindClassifierBeside(const std::string& sxfPath) {
    namespace fs = std::filesystem;
    const fs::path sxf = PathFromUtf8(sxfPath);
    const std::string stem = Utf8FromPath(sxf.stem());
    fs::path folder = sxf.parent_path();
    // A bare file name has an empty parent, which cannot be listed, so the current folder is named
    // explicitly.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    // Uses the error_code forms, so a folder that cannot be listed does not throw here; the loop
    // ends and the best match so far, possibly an empty string, is returned.
    fs::directory_iterator it(folder, ec), end;
    std::string exact, loose;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!EqualNoCase(Utf8FromPath(p.extension()), ".rsc")) continue;
        // Kept apart from ec so that one entry whose type cannot be read is skipped without ending
        // the whole listing.
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        const std::string s = Utf8FromPath(p.stem());
        const std::string full = Utf8FromPath(p);
        // the smallest name wins, so that the choice does not depend on the listing order
        if (s == stem && (exact.empty() || full < exact)) exact = full;
        else if (EqualNoCase(s, stem) && (loose.empty() || full < loose)) loose = full;
    }
    // A stem equal in case is preferred over one that differs: for town.sxf, town.rsc is chosen
    // even if TOWN.rsc is there too.
    return exact.empty() ? loose : exact;
}

} // namespace sxfmif
