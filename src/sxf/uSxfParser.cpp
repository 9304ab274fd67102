// Reading side of TSxfParser.
#include "sxf/uSxfParser.h"

#include "sxf/detail/FileSource.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/OutputFile.h"
#include "util/detail/ByteCursor.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

namespace sxfmif {

namespace {

// Bytes per element, indexed by the kind that DecodeMetric builds: bit 0 adds a height, bit 1
// selects floating point, bit 2 the wider type. Kind 5 is two int32 and a float height, 4 + 4 + 4
// = 12. The sizes must match the offsets read in DecodePoint.
constexpr std::array<std::uint8_t, 8> kElementSize = {4, 12, 8, 16, 8, 12, 16, 24};

// Strips bytes up to 32 from both ends. The unsigned casts matter: where char is signed, a
// Cyrillic letter such as 0xC0 would compare as -64 and be trimmed away.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return std::string(s.substr(b, e - b));
}

// An 8-bit text of the file in the encoding its passport names.
std::string LabelTo1251(std::string_view raw, std::uint8_t encoding) {
    switch (encoding) {
    case 0: return Cp866ToCp1251(raw);
    case 2: return Koi8rToCp1251(raw);
    default: return std::string(raw);
    }
}

// Keeps at most 255 bytes and cuts the rest without notice; the callers clamp sem.Size to the same
// 255.
void PutText(TSxfSemantic& sem, const std::string& text) {
    std::size_t n = std::min<std::size_t>(text.size(), 255);
    std::copy_n(text.begin(), n, sem.Value.begin());
}

} // namespace

TSxfParser::TSxfParser(TOwnerHandle owner, std::uint8_t mode) : Mode(mode), OwnerWnd(owner) {}

TSxfParser::~TSxfParser() { CloseStream(); }

void TSxfParser::CloseStream() {
    Stream.reset();
    out_.reset(); // an unfinished output is discarded, the target left as it was
}

bool TSxfParser::IsDeviceUnits() const { return device_; }

// A refused file gives false with FailReason set, while one that cannot be opened, or that shrinks
// while a record is read, throws.
bool TSxfParser::OpenSxf(const std::string& Path) {
    ResetBounds();
    FailReason.clear();
    if (Mode == 1) {
        FailReason = Path + ": the parser is a writer";
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::exists(PathFromUtf8(Path), ec)) {
        FailReason = Path + ": file not found";
        return false;
    }
    CloseStream();
    Stream = std::make_unique<detail::FileSource>(Path); // throws when it cannot be opened
    fileName_ = Path;
    if (!ReadHeader()) {
        if (FailReason.empty()) FailReason = Path + ": not an SXF file";
        return false;
    }
    std::uint32_t version = Version();
    if ((version & 0xFFFF0000u) != 0x00040000u) {
        std::string v = (version & 0xFF00u) == 0x0300u ? std::string("3")
                                                       : "0x" + [&] {
                                                             static const char* hex = "0123456789ABCDEF";
                                                             std::string s(8, '0');
                                                             for (int i = 7; i >= 0; --i, version >>= 4)
                                                                 s[static_cast<std::size_t>(i)] = hex[version & 15];
                                                             return s;
                                                         }();
        FailReason = Path + ": SXF version " + v + " is not supported (only SXF version 4 is read)";
        FirstRecordPos = 0;
        return false;
    }
    // Device units: bits 3-4 of the flags clear and a device frame given.
    device_ = false;
    // Resolution() divides unit_ below, so zero is ruled out here. A frame of eight zeros counts
    // as not given.
    if (!HeaderRealCoordinatesFlag(Header) && Resolution() > 0 && ScaleDenominator() > 0) {
        bool anyFrame = false;
        for (std::size_t i = 0; i < 8; ++i)
            anyFrame = anyFrame || HeaderGet<std::int32_t>(Header, sxfoff::DeviceFrame + 4 * i) != 0;
        if (anyFrame) {
            device_ = true;
            devX0_ = HeaderGet<std::int32_t>(Header, sxfoff::DeviceFrame);
            devY0_ = HeaderGet<std::int32_t>(Header, sxfoff::DeviceFrame + 4);
            realX0_ = HeaderGet<double>(Header, sxfoff::RectFrame);
            realY0_ = HeaderGet<double>(Header, sxfoff::RectFrame + 8);
            // Real units per device unit: a scale of 1:100000 at a resolution of 20000 gives 5.
            unit_ = static_cast<double>(ScaleDenominator()) / static_cast<double>(Resolution());
        }
    }
    // Must come after the device fields are set, because decoding the first record already
    // converts its points through ToReal.
    if (RecordCount() > 0) FirstObject();
    return true;
}

bool TSxfParser::CloseSxf() {
    bool open = Stream != nullptr;
    CloseStream();
    return open;
}

bool TSxfParser::ReadHeader() {
    if (!Stream) return false;
    // A file of exactly the header's size is refused too. The identifier is read only to word the
    // message, telling an SXF file without records from a foreign one.
    if (Stream->Size() <= static_cast<std::int64_t>(kSxfHeaderSize)) {
        std::array<std::uint8_t, 4> ident{};
        bool sxf = Stream->ReadAt(0, ident.data(), ident.size()) == ident.size() &&
                   ident == std::array<std::uint8_t, 4>{'S', 'X', 'F', 0};
        FailReason = fileName_ + (sxf ? ": the SXF file holds no records"
                                      : ": not an SXF file (" + std::to_string(Stream->Size()) +
                                            " bytes, no room for a header and a record)");
        return false;
    }
    Stream->ReadAt(0, Header.data(), Header.size());
    if (HeaderGet<std::uint32_t>(Header, sxfoff::Ident) != kSxfIdent) {
        FailReason = fileName_ + ": not an SXF file (it does not begin with \"SXF\")";
        return false;
    }
    FirstRecordPos = static_cast<std::int32_t>(kSxfHeaderSize);
    return true;
}

bool TSxfParser::FirstObject() {
    if (Mode == 1 || !Stream || Stream->Size() <= static_cast<std::int64_t>(kSxfHeaderSize)) return false;
    // Numbering and the skip count belong to one pass, so they restart here and grow through the
    // NextObject calls.
    filePos_ = FirstRecordPos;
    RecordNumber = 0;
    SkippedRecords = 0;
    return ReadRecordAt(filePos_);
}

bool TSxfParser::NextObject() {
    if (Mode == 1 || !Stream) return false;
    // filePos_ stands just past the last record read, or at the file size once ReadRecordAt has
    // given up, which makes further calls return false.
    if (filePos_ >= Stream->Size()) return false;
    return ReadRecordAt(filePos_);
}

void TSxfParser::ReadObject() {
    if (Stream) ReadRecordAt(filePos_);
    else ClearSxfObj(Current);
}

// Returns the offset of the next FF 7F FF 7F, or -1. A match may be chance data, so ReadRecordAt
// still tests the header there.
std::int64_t TSxfParser::FindNextIdent(std::int64_t from) {
    std::array<std::uint8_t, 65536> chunk{};
    const std::int64_t size = Stream->Size();
    while (from + 4 <= size) {
        std::size_t got = Stream->ReadAt(from, chunk.data(), chunk.size());
        if (got < 4) break;
        for (std::size_t i = 0; i + 4 <= got; ++i)
            if (chunk[i] == 0xFF && chunk[i + 1] == 0x7F && chunk[i + 2] == 0xFF && chunk[i + 3] == 0x7F)
                return from + static_cast<std::int64_t>(i);
        // Steps back three bytes so that an identifier split across two chunks is found: a full
        // chunk tests starts 0 to 65532, and the next one begins at 65533.
        from += static_cast<std::int64_t>(got) - 3;
    }
    return -1;
}

// Reads the record at pos into Current. A record whose identifier or length
// is unusable is passed over: reading resumes at the next record identifier.
// Returns false when no further record could be read.
bool TSxfParser::ReadRecordAt(std::int64_t pos) {
    ClearSxfObj(Current);
    RecordDamaged = false;
    const std::int64_t size = Stream->Size();
    bool counted = false;
    while (pos < size) {
        std::array<std::uint8_t, 32> raw{};
        // Near the end of the file fewer than 32 bytes are a normal result; only getting less than
        // the file size promises is an error.
        std::size_t got = Stream->ReadAt(pos, raw.data(), raw.size());
        if (static_cast<std::int64_t>(got) < std::min<std::int64_t>(32, size - pos))
            throw SxfFormatError(fileName_, pos, RecordNumber + 1, "the file shrank while it was read");
        detail::ByteCursor cur(raw.data(), got);
        auto head = cur.PeekAt<TSxfRecordHeader>(0);
        // Length includes the 32 header bytes, so a smaller one would wrap the body size below. A
        // length past the end of the file is refused before memory is set aside.
        bool usable = head && head->Ident == kSxfRecordIdent && head->Length >= 32 &&
                      head->Length <= size - pos;
        if (usable) {
            Current.Head() = *head;
            body_.resize(static_cast<std::size_t>(head->Length - 32));
            if (Stream->ReadAt(pos + 32, body_.data(), body_.size()) != body_.size())
                throw SxfFormatError(fileName_, pos, RecordNumber + 1, "the file shrank while it was read");
            RecordOffset = pos;
            ++RecordNumber;
            DecodeMetric(body_);
            DecodeSemantics(body_);
            // The next position comes from Length alone, so a body that set RecordDamaged still
            // returns true and still leads to the next record.
            filePos_ = pos + head->Length;
            return true;
        }
        // One damaged stretch counts once, however many false identifiers are tried within it.
        if (!counted) {
            ++SkippedRecords;
            counted = true;
        }
        // Starting at pos + 1 keeps a bad record's own identifier from being found again, which
        // would loop forever.
        std::int64_t next = FindNextIdent(pos + 1);
        if (next < 0) break;
        pos = next;
    }
    filePos_ = size;
    return false;
}

void TSxfParser::DecodePoint(std::uint8_t ElementKind, const TBuffer& Buffer, std::int32_t Offset, TSxfPoint& Point) {
    Point.H = 0;
    detail::ByteCursor cur(Buffer.data(), Buffer.size());
    auto at = static_cast<std::size_t>(Offset);
    auto get = [&](auto tag, std::size_t off) -> double {
        using T = decltype(tag);
        auto v = cur.PeekAt<T>(at + off);
        return v ? static_cast<double>(*v) : 0.0;
    };
    switch (ElementKind) {
    case 0:
    case 1:
        Point.X = get(std::uint16_t{}, 0);
        Point.Y = get(std::uint16_t{}, 2);
        if (ElementKind == 1) Point.H = get(double{}, 4);
        break;
    case 2:
    case 3:
        Point.X = get(float{}, 0);
        Point.Y = get(float{}, 4);
        if (ElementKind == 3) Point.H = get(double{}, 8);
        break;
    case 4:
    case 5:
        Point.X = get(std::int32_t{}, 0);
        Point.Y = get(std::int32_t{}, 4);
        if (ElementKind == 5) Point.H = get(float{}, 8);
        break;
    default:
        Point.X = get(double{}, 0);
        Point.Y = get(double{}, 8);
        if (ElementKind == 7) Point.H = get(double{}, 16);
        break;
    }
}

// Does nothing unless the file has device units and RealCoordinates is set. With devX0_ = 1000,
// realX0_ = 6000000 and unit_ = 5, a stored X of 1200 becomes 6000000 + 200 * 5 = 6001000.
void TSxfParser::ToReal(TSxfPoint& p) const {
    if (!device_ || !RealCoordinates) return;
    p.X = realX0_ + (p.X - devX0_) * unit_;
    p.Y = realY0_ + (p.Y - devY0_) * unit_;
}

void TSxfParser::DecodeMetric(const TBuffer& Buffer) {
    Current.Metric.clear();
    std::size_t metricLen = Buffer.size();
    // An impossible metric length marks the record damaged, yet points are still read from the
    // whole body; DecodeSemantics then finds nothing to read.
    if (Current.MetricLength < 0 || static_cast<std::size_t>(Current.MetricLength) > Buffer.size()) {
        RecordDamaged = true;
    } else {
        metricLen = static_cast<std::size_t>(Current.MetricLength);
    }
    detail::ByteCursor cur(Buffer.data(), metricLen);
    // Gathers the kind from bits 1 and 2 of Flags2 and bit 2 of Flags1. Flags2 = 6 with Flags1 = 4
    // gives 1 + 2 + 4 = 7, three doubles of 24 bytes.
    const auto ek = static_cast<std::uint8_t>(((Current.Flags2 >> 1) & 1) | (((Current.Flags2 >> 2) & 1) << 1) |
                                              (((Current.Flags1 >> 2) & 1) << 2));
    const std::size_t esize = kElementSize[ek];
    const bool relative = (Current.Flags2 & 1) != 0;
    const bool hasText = (Current.Flags2 & 8) != 0;
    const bool unicode = (Current.Flags1 & 16) != 0;
    const std::uint8_t encoding = Header[sxfoff::TextEncoding];
    // SubobjectCount leaves out the main contour, so a count of 2 means three contours.
    const std::size_t contours = static_cast<std::size_t>(Current.SubobjectCount) + 1;

    std::size_t off = 0;
    for (std::size_t i = 0; i < contours; ++i) {
        std::uint32_t count = HeaderPointCount(Current);
        if (i > 0) {
            // Later contours open with four bytes of their own, the count being the second 16-bit
            // value; the main contour's count comes from the record header.
            auto n = cur.PeekAt<std::uint16_t>(off + 2);
            if (!n) {
                RecordDamaged = true;
                return;
            }
            count = *n;
            off += 4;
        }
        TSxfMetric& m = Current.Metric.emplace_back();
        // Reserve no more than the metric can hold.
        m.Points.reserve(std::min<std::size_t>(count, (metricLen - std::min(off, metricLen)) / esize));
        TSxfPoint prev{};
        for (std::uint32_t j = 0; j < count; ++j) {
            // Points read before the end are kept, and converted here too, so they are in the same
            // units as those of a whole contour.
            if (!cur.HasAt(off, esize)) {
                RecordDamaged = true;
                for (auto& p : m.Points) ToReal(p);
                return;
            }
            TSxfPoint p;
            DecodePoint(ek, Buffer, static_cast<std::int32_t>(off), p);
            // The first point of a contour is absolute, the rest are offsets from the point
            // before: 100, 5, 3 gives 100, 105, 108. The sums stay in stored units; ToReal runs
            // after the loop, since converting early would apply the frame origin to bare offsets.
            if (relative && j > 0) {
                p.X += prev.X;
                p.Y += prev.Y;
            }
            prev = p;
            m.Points.push_back(p);
            off += esize;
        }
        for (auto& p : m.Points) ToReal(p);
        if (hasText) {
            auto len = cur.PeekAt<std::uint8_t>(off);
            if (!len || !cur.HasAt(off + 1, *len)) {
                RecordDamaged = true;
                return;
            }
            std::span<const std::uint8_t> bytes(Buffer.data() + off + 1, *len);
            if (unicode) {
                m.Text = Utf16LeToCp1251(bytes);
            } else {
                auto zero = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
                std::string_view raw(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<std::size_t>(zero - bytes.begin()));
                m.Text = LabelTo1251(raw, encoding);
            }
            // Passes the length byte, the text and one closing byte that the length does not
            // count: a length of 5 moves 7.
            off += std::size_t{*len} + 2;
        }
    }
}

void TSxfParser::DecodeSemantics(const TBuffer& Buffer) {
    Current.Semantics.clear();
    if ((Current.Flags1 & 2) == 0) return;
    const std::size_t size = Buffer.size();
    std::size_t off = Current.MetricLength < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(Current.MetricLength), size);
    detail::ByteCursor cur(Buffer.data(), size);
    while (off < size) {
        auto code = cur.PeekAt<std::uint16_t>(off);
        // An entry opens with four bytes: code in two, kind in one, size in one. A shorter tail
        // marks the record damaged, while entries already read stay.
        if (!cur.HasAt(off, 4) || !code) {
            RecordDamaged = true;
            return;
        }
        TSxfSemantic sem;
        sem.Code = *code;
        sem.Kind = Buffer[off + 2];
        sem.Size = Buffer[off + 3];
        const std::size_t v = off + 4;
        std::size_t len = 0;
        switch (sem.Kind) {
        case 1:
        case 2:
        case 4:
        case 8:
            // For these kinds the number is its own byte width, so 4 means four bytes; they are
            // copied raw, and Size is not consulted.
            len = sem.Kind;
            if (!cur.HasAt(v, len)) {
                RecordDamaged = true;
                return;
            }
            std::copy_n(Buffer.begin() + static_cast<std::ptrdiff_t>(v), len, sem.Value.begin());
            break;
        case 126: {
            // Size text bytes and a zero byte. Writers differ on whether Size
            // counts that zero, so the entry is Size + 5 bytes when a zero
            // stands within them; otherwise the text runs to its first zero.
            auto b = Buffer.begin() + static_cast<std::ptrdiff_t>(v);
            // Size 5 with "Roads" and its zero: the zero lies within 6 bytes, so len is 6. With
            // Size 3 the first 4 bytes hold no zero, and the longer search finds it at 5, again
            // giving 6.
            std::size_t span = std::min<std::size_t>(std::size_t{sem.Size} + 1, size - v);
            auto z = std::find(b, b + static_cast<std::ptrdiff_t>(span), std::uint8_t{0});
            if (z == b + static_cast<std::ptrdiff_t>(span)) {
                z = std::find(b, Buffer.end(), std::uint8_t{0});
                len = static_cast<std::size_t>(z - b) + 1;
                // With no zero at all the text up to the end is kept; len then reaches one past
                // the buffer, which ends the loop.
                if (z == Buffer.end()) RecordDamaged = true;
            } else {
                len = span;
            }
            std::copy_n(b, std::min<std::size_t>(static_cast<std::size_t>(z - b), 255), sem.Value.begin());
            break;
        }
        case 0: {
            // Code page 866: Size characters and a zero byte.
            len = std::size_t{sem.Size} + 1;
            if (!cur.HasAt(v, len)) {
                RecordDamaged = true;
                return;
            }
            std::string_view raw(reinterpret_cast<const char*>(Buffer.data() + v), sem.Size);
            // A zero inside the counted characters ends the text early, but len still covers all
            // Size + 1 bytes, so the next entry is found.
            raw = raw.substr(0, raw.find('\0'));
            std::string text = Cp866ToCp1251(raw);
            PutText(sem, text);
            // Size is rewritten to the length of the converted text in Value, clamped because it
            // is a single byte.
            sem.Size = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 255));
            break;
        }
        case 127: {
            // UTF-16LE up to a zero code unit, whatever Size says.
            std::size_t n = 0;
            bool terminated = false;
            // Steps by whole code units, because "A" is 41 00 and a search for single zero bytes
            // would stop there. The bytes 41 00 42 00 00 00 give n = 4 and len = 6.
            while (cur.HasAt(v + n, 2)) {
                if (Buffer[v + n] == 0 && Buffer[v + n + 1] == 0) {
                    terminated = true;
                    break;
                }
                n += 2;
            }
            if (!terminated) {
                RecordDamaged = true;
                len = size - v;
            } else {
                len = n + 2;
            }
            std::string text = Utf16LeToCp1251(std::span<const std::uint8_t>(Buffer.data() + v, n));
            PutText(sem, text);
            sem.Size = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 255));
            break;
        }
        case 128: {
            // Extended block: a u32 byte length, then UTF-16LE.
            auto blen = cur.PeekAt<std::uint32_t>(v);
            if (!blen || !cur.HasAt(v + 4, *blen)) {
                RecordDamaged = true;
                return;
            }
            // The four length bytes belong to the value: a length of 20 makes len 24.
            len = 4 + std::size_t{*blen};
            std::string text = Utf16LeToCp1251(std::span<const std::uint8_t>(Buffer.data() + v + 4, *blen));
            PutText(sem, text);
            sem.Size = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 255));
            break;
        }
        default:
            // A kind this reader does not know: `Kind` bytes, value left empty.
            len = sem.Kind;
            break;
        }
        Current.Semantics.push_back(sem);
        off = v + len;
    }
}

// Tests whatever record is in Current; CollectSemantics asks only after the first one, treating a
// later code 0 object as map data.
bool TSxfParser::HasNamesObject() const { return Current.Code == 0 && !Current.Semantics.empty(); }

// The minimums start huge and the maximums hugely negative, so the first point sets all four. With
// no points MinX stays above MaxX, which marks an empty extent.
void TSxfParser::ResetBounds() { Bounds = {1.7e308, 1.7e308, -1.7e308, -1.7e308}; }

void TSxfParser::UpdateBounds(const TSxfObjectMetric& Metric, bool Reset) {
    if (Reset) ResetBounds();
    for (const auto& m : Metric)
        for (const auto& p : m.Points) {
            if (p.X > Bounds.MaxX) Bounds.MaxX = p.X;
            if (p.X < Bounds.MinX) Bounds.MinX = p.X;
            if (p.Y > Bounds.MaxY) Bounds.MaxY = p.Y;
            if (p.Y < Bounds.MinY) Bounds.MinY = p.Y;
        }
}

namespace {

bool KnownKind(std::uint8_t kind) { return kind == 0 || IsNumericKind(kind) || kind >= 126; }

// Catalogue position of each semantic code, -1 until the code is seen, so
// that a file with many codes is not searched through once per entry.
using TCatalogueIndex = std::vector<std::int32_t>;

// Adds one semantic entry to the catalogue. The first occurrence of a code
// settles its size; every occurrence widens what the column must hold.
void AddSemanticInfo(TSxfSemanticArray& Catalogue, TCatalogueIndex& Index, const TSxfSemantic& Entry, bool NamesEntry) {
    if (Entry.Code == 0 || !KnownKind(Entry.Kind)) return;
    const bool numeric = IsNumericKind(Entry.Kind);
    std::string s = NamesEntry || !numeric ? Trim(SemanticText(Entry)) : *SemanticNumberText(Entry);
    if (!numeric && s.empty()) return;
    std::int32_t& position = Index[Entry.Code];
    if (position < 0) {
        TSxfSemanticRec rec;
        rec.Code = Entry.Code;
        // Text columns get at least 10: a first text of 4 characters gives 10, one of 14 gives 14.
        // Numeric kinds take their byte width.
        rec.Size = 10;
        if (Entry.Kind >= 1 && Entry.Kind <= 8) rec.Size = Entry.Kind;
        else if (s.size() > 10) rec.Size = static_cast<std::int32_t>(s.size());
        if (NamesEntry) rec.Name = s;
        position = static_cast<std::int32_t>(Catalogue.size());
        Catalogue.push_back(std::move(rec));
    }
    // A name describes the column and is not a value, so it must not mark the column as text or
    // widen it.
    if (NamesEntry) return;
    // Looked up by position after the push_back, which may have moved the elements.
    auto it = Catalogue.begin() + position;
    it->HasText = it->HasText || !numeric;
    it->HasNumber = it->HasNumber || numeric;
    // The column type follows the text the value is written as: a number
    // written with a point or an exponent ("1E40") needs a Float column.
    it->HasFraction = it->HasFraction || SemanticIsFraction(Entry) ||
                      (numeric && s.find_first_not_of("-0123456789") != std::string::npos);
    it->MaxTextLen = std::max<std::int32_t>(it->MaxTextLen, static_cast<std::int32_t>(s.size()));
}

} // namespace

// Walks the whole file once and puts the reading position and counters back. Current is not put
// back, the last read leaves it cleared, and Bounds ends up holding the extent of the whole file.
void TSxfParser::CollectSemantics(TSxfSemanticArray& Catalogue) {
    Catalogue.clear();
    if (!Stream) return;
    const std::uint8_t savedMode = Mode;
    const std::int64_t savedPos = filePos_;
    const auto savedNumber = RecordNumber, savedSkipped = SkippedRecords, savedOffset = RecordOffset;
    const bool savedDamaged = RecordDamaged;
    // FirstObject and NextObject refuse to read in mode 1, so the mode is changed for the scan.
    Mode = 0;
    ResetBounds();
    TCatalogueIndex index(std::size_t{1} << 16, -1);
    if (FirstObject()) {
        // A leading field-names object gives the names; its placeholder point
        // is no part of the map, and the records after it are still scanned.
        const bool names = HasNamesObject();
        if (!names) UpdateBounds(Current.Metric, false);
        for (const auto& sem : Current.Semantics) AddSemanticInfo(Catalogue, index, sem, names);
        while (NextObject()) {
            UpdateBounds(Current.Metric, false);
            for (const auto& sem : Current.Semantics) AddSemanticInfo(Catalogue, index, sem, false);
        }
    }
    Mode = savedMode;
    filePos_ = savedPos;
    RecordNumber = savedNumber;
    SkippedRecords = savedSkipped;
    RecordOffset = savedOffset;
    RecordDamaged = savedDamaged;
}

} // namespace sxfmif
