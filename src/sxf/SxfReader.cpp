// TSxfReader: opening and checking a file, walking its records (passing over
// unusable ones) and the semantic catalogue. The bytes themselves are decoded
// by the passport and record codecs.
#include "sxf/SxfReader.h"

#include "records/SxfCodes.h"
#include "sxf/detail/FileSource.h"
#include "sxf/detail/PassportCodec.h"
#include "sxf/detail/RecordCodec.h"
#include "sxf/detail/RecordCursor.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/NumText.h"
#include "util/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace sxfmif {

namespace {

constexpr std::int64_t kRecordHeaderSize = 32;

} // namespace

TSxfReader::TSxfReader() = default;

TSxfReader::~TSxfReader() = default;

bool TSxfReader::OpenSxf(const std::string& Path) {
    ResetBounds();
    FailReason.clear();
    if (Path.empty()) {
        FailReason = "no SXF file given";
        return false;
    }
    // A name that cannot be looked at (a loop of links, a folder that may
    // not be searched) is not missing: opening it says why.
    std::error_code ec;
    if (!std::filesystem::exists(PathFromUtf8(Path), ec) && !ec) {
        FailReason = Path + ": file not found";
        return false;
    }
    stream_.reset();
    stream_ = std::make_unique<detail::FileSource>(Path); // throws when it cannot be opened
    fileName_ = Path;
    if (!ReadHeader()) return false;
    if (RecordCount() > 0) FirstObject();
    return true;
}

std::string TSxfReader::VersionText() const {
    const std::uint32_t major = IsVersion3() ? 3 : version_ >> 16;
    const std::uint32_t minor = IsVersion3() ? version_ & 0xFF : (version_ >> 8) & 0xFF;
    return FormatInt(major) + "." + FormatInt(minor);
}

bool TSxfReader::CloseSxf() {
    const bool open = stream_ != nullptr;
    stream_.reset();
    return open;
}

crs::TMathBasis TSxfReader::MathBasis() const { return detail::ReadMathBasis(Header); }

bool TSxfReader::ReadHeader() {
    if (!stream_) return false;
    detail::TPassport passport = detail::ReadPassport(*stream_);
    Header = passport.Header;
    version_ = passport.Version;
    firstRecordPos_ = 0;
    device_ = false;
    transform_.reset();
    FailReason = passport.FailReason;
    PassportWarning.clear();
    if (!FailReason.empty()) return false;
    firstRecordPos_ = static_cast<std::int32_t>(passport.FirstRecord);
    labelEncoding_ = passport.LabelEncoding;
    detail::TDevicePlacement placed = detail::PlaceDeviceUnits(Header);
    if (!placed.Failure.empty()) {
        FailReason = stream_->Path() + ": " + placed.Failure;
        return false;
    }
    PassportWarning = std::move(placed.Warning);
    if (placed.Transform) transform_ = std::make_unique<detail::TDeviceTransform>(*placed.Transform);
    device_ = transform_ != nullptr;
    if (!device_ && passport.PlaneScale != 1)
        transform_ = std::make_unique<detail::TDeviceTransform>(detail::TDeviceTransform{0, 0, 0, 0, passport.PlaneScale});
    return true;
}

bool TSxfReader::FirstObject() {
    if (!stream_ || firstRecordPos_ <= 0 || stream_->Size() <= firstRecordPos_) return false;
    filePos_ = firstRecordPos_;
    RecordNumber = 0;
    SkippedRecords = 0;
    EndsInRecord = false;
    return ReadRecordAt(filePos_);
}

bool TSxfReader::NextObject() {
    if (!stream_) return false;
    if (filePos_ >= stream_->Size()) return false;
    return ReadRecordAt(filePos_);
}

bool TSxfReader::ObjectAt(std::int64_t Offset, std::int64_t Number) {
    if (!stream_ || firstRecordPos_ <= 0 || Offset < firstRecordPos_ || Offset >= stream_->Size()) return false;
    RecordNumber = Number - 1;
    return ReadRecordAt(Offset) && RecordOffset == Offset;
}

std::int64_t TSxfReader::FindNextIdent(std::int64_t from) {
    std::array<std::uint8_t, 65536> chunk{};
    const std::int64_t size = stream_->Size();
    while (from + 4 <= size) {
        std::size_t got = stream_->ReadAt(from, chunk.data(), chunk.size());
        if (got < 4) break;
        for (std::size_t i = 0; i + 4 <= got; ++i)
            if (chunk[i] == 0xFF && chunk[i + 1] == 0x7F && chunk[i + 2] == 0xFF && chunk[i + 3] == 0x7F)
                return from + static_cast<std::int64_t>(i);
        from += static_cast<std::int64_t>(got) - 3;
    }
    return -1;
}

// Reads the record at pos into Current. A record whose identifier or length
// is unusable, or beyond the limits of kMaxRecordLength and
// kMaxRecordPoints, is passed over: reading resumes at the next record
// identifier.
// Returns false when no further record could be read.
bool TSxfReader::ReadRecordAt(std::int64_t pos) {
    // The contours keep their memory for the next record's points.
    Current.Semantics.clear();
    Current.Head() = TSxfRecordHeader{};
    RecordDamaged = false;
    const std::int64_t size = stream_->Size();
    bool counted = false;
    while (pos < size) {
        std::array<std::uint8_t, kRecordHeaderSize> raw{};
        const std::size_t got = stream_->ReadAt(pos, raw.data(), raw.size());
        if (static_cast<std::int64_t>(got) < std::min<std::int64_t>(kRecordHeaderSize, size - pos))
            throw SxfFormatError(fileName_, pos, RecordNumber + 1, "the file shrank while it was read");
        const TSxfRecordHeader head = detail::DecodeRecordHeader(raw.data(), IsVersion3());
        if (got == raw.size() && head.Ident == kSxfRecordIdent && head.Length >= kRecordHeaderSize &&
            head.Length <= size - pos && head.Length <= detail::kMaxRecordLength && !detail::TooManyPoints(head)) {
            Current.Head() = head;
            RecordOffset = pos;
            ++RecordNumber;
            const auto bodySize = static_cast<std::uint64_t>(head.Length - kRecordHeaderSize);
            // The body is decoded in place when it fits the read window.
            const std::uint8_t* bytes = stream_->Span(pos + kRecordHeaderSize, static_cast<std::size_t>(bodySize));
            detail::RecordCursor body(*stream_, pos + kRecordHeaderSize, bodySize, RecordNumber, bytes);
            DecodeMetric(body);
            DecodeSemantics(body);
            filePos_ = pos + head.Length;
            return true;
        }
        if (!counted) {
            ++SkippedRecords;
            counted = true;
        }
        const std::int64_t next = FindNextIdent(pos + 1);
        if (next < 0) break;
        pos = next;
    }
    EndsInRecord = EndsInRecord || counted;
    Current.Metric.clear();
    filePos_ = size;
    return false;
}

// The metric is the body's first MetricLength bytes; a length outside the
// body makes the whole body the metric and the record damaged.
void TSxfReader::DecodeMetric(detail::RecordCursor& Body) {
    std::uint64_t metricLength = Body.Size();
    if (Current.MetricLength < 0 || static_cast<std::uint64_t>(Current.MetricLength) > Body.Size())
        RecordDamaged = true;
    else
        metricLength = static_cast<std::uint64_t>(Current.MetricLength);
    detail::TRecordContext ctx;
    ctx.TextEncoding = labelEncoding_;
    if (!KeepPoints) ctx.Census = census_;
    if (RealCoordinates && transform_) ctx.Device = *transform_;
    detail::TExtent extent{1.7e308, 1.7e308, -1.7e308, -1.7e308};
    try {
        detail::DecodeRecordMetric(Body.Window(0, metricLength), ctx, Current, KeepPoints ? nullptr : &extent);
    } catch (const detail::RecordEnd&) {
        RecordDamaged = true;
    }
    RecordExtent = {extent.MinX, extent.MinY, extent.MaxX, extent.MaxY};
}

void TSxfReader::DecodeSemantics(detail::RecordCursor& Body) {
    Current.Semantics.clear();
    SemanticCodes.clear();
    if (!HasFlag(Current.Flags1, TRecordFlag1::Semantics)) return;
    const std::uint64_t from =
        Current.MetricLength < 0 ? Body.Size() : std::min<std::uint64_t>(static_cast<std::uint64_t>(Current.MetricLength), Body.Size());
    try {
        if (KeepSemanticValues) detail::DecodeRecordSemantics(Body.Window(from, Body.Size()), Current);
        else detail::DecodeRecordSemanticCodes(Body.Window(from, Body.Size()), SemanticCodes);
    } catch (const detail::RecordEnd&) {
        RecordDamaged = true;
    }
}

bool TSxfReader::HasNamesObject() const {
    return Current.Code == 0 && !(KeepSemanticValues ? Current.Semantics.empty() : SemanticCodes.empty());
}

void TSxfReader::ResetBounds() { Bounds = {1.7e308, 1.7e308, -1.7e308, -1.7e308}; }

void TSxfReader::UpdateBounds(const TSxfObjectMetric& Metric, bool Reset) {
    if (Reset) ResetBounds();
    for (const auto& m : Metric)
        for (const auto& p : m.Points) {
            if (p.X > Bounds.MaxX) Bounds.MaxX = p.X;
            if (p.X < Bounds.MinX) Bounds.MinX = p.X;
            if (p.Y > Bounds.MaxY) Bounds.MaxY = p.Y;
            if (p.Y < Bounds.MinY) Bounds.MinY = p.Y;
        }
}

void TSxfReader::AddToBounds(const TBounds& Extent) {
    if (Extent.MaxX > Bounds.MaxX) Bounds.MaxX = Extent.MaxX;
    if (Extent.MinX < Bounds.MinX) Bounds.MinX = Extent.MinX;
    if (Extent.MaxY > Bounds.MaxY) Bounds.MaxY = Extent.MaxY;
    if (Extent.MinY < Bounds.MinY) Bounds.MinY = Extent.MinY;
}

namespace {

bool KnownKind(std::uint8_t kind) {
    return SemKindOf(kind) == TSemKind::String866 || IsNumericKind(kind) || kind >= ToByte(TSemKind::String1251);
}

// Catalogue position of each semantic code, -1 until the code is seen, so
// that a file with many codes is not searched through once per entry.
using TCatalogueIndex = std::vector<std::int32_t>;

// Adds one semantic entry to the catalogue. The first occurrence of a code
// settles its size; every occurrence widens what the column must hold.
void AddSemanticInfo(TSxfSemanticArray& Catalogue, TCatalogueIndex& Index, const TSxfSemantic& Entry, bool NamesEntry,
                     TTextCensus& Census) {
    if (Entry.Code == 0 || !KnownKind(Entry.Kind)) return;
    const bool numeric = IsNumericKind(Entry.Kind);
    const bool utf8 = !numeric && SemanticIsUtf8(Entry);
    std::string s = NamesEntry || !numeric ? std::string(Trim(SemanticBytes(Entry))) : *SemanticNumberText(Entry);
    if (!numeric) Census.Add(s, utf8);
    if (!numeric && s.empty()) return;
    std::int32_t& position = Index[Entry.Code];
    if (position < 0) {
        TSxfSemanticRec rec;
        rec.Code = Entry.Code;
        rec.Size = 10;
        if (Entry.Kind >= ToByte(TSemKind::Byte) && Entry.Kind <= ToByte(TSemKind::Double)) rec.Size = Entry.Kind;
        else if (s.size() > 10) rec.Size = static_cast<std::int32_t>(s.size());
        if (NamesEntry) {
            rec.Name = s;
            rec.NameUtf8 = utf8;
        }
        position = static_cast<std::int32_t>(Catalogue.size());
        Catalogue.push_back(std::move(rec));
    }
    if (NamesEntry) return;
    auto it = Catalogue.begin() + position;
    it->HasText = it->HasText || !numeric;
    it->HasNumber = it->HasNumber || numeric;
    // The column type follows the text the value is written as: a number
    // written with a point or an exponent ("1E40") needs a Float column.
    it->HasFraction = it->HasFraction || SemanticIsFraction(Entry) ||
                      (numeric && s.find_first_not_of("-0123456789") != std::string::npos);
    it->MaxTextLen = std::max<std::int32_t>(it->MaxTextLen, static_cast<std::int32_t>(TextLength(s, utf8)));
    it->MaxTextUtf8 = std::max<std::int32_t>(it->MaxTextUtf8, static_cast<std::int32_t>(Utf8Length(s, utf8)));
}

} // namespace

void TSxfReader::CollectSemantics(TSxfSemanticArray& Catalogue) {
    Catalogue.clear();
    if (!stream_) return;
    const std::int64_t savedPos = filePos_;
    const auto savedNumber = RecordNumber, savedSkipped = SkippedRecords, savedOffset = RecordOffset;
    const bool savedDamaged = RecordDamaged, savedEnds = EndsInRecord;
    const bool savedKeep = KeepPoints;
    KeepPoints = false; // the extent is all this pass needs of the points
    ResetBounds();
    TCatalogueIndex index(std::size_t{1} << 16, -1);
    RecordsByLocal.fill(0);
    TextCensus = TTextCensus{};
    census_ = &TextCensus;
    if (FirstObject()) {
        // A leading field-names object gives the names; its placeholder point
        // is no part of the map, and the records after it are still scanned.
        const bool names = HasNamesObject();
        if (!names) AddToBounds(RecordExtent);
        if (!names) ++RecordsByLocal[IndexOf(LocalOf(Current))];
        for (const auto& sem : Current.Semantics) AddSemanticInfo(Catalogue, index, sem, names, TextCensus);
        while (NextObject()) {
            AddToBounds(RecordExtent);
            ++RecordsByLocal[IndexOf(LocalOf(Current))];
            for (const auto& sem : Current.Semantics) AddSemanticInfo(Catalogue, index, sem, false, TextCensus);
        }
    }
    census_ = nullptr;
    KeepPoints = savedKeep;
    filePos_ = savedPos;
    RecordNumber = savedNumber;
    SkippedRecords = savedSkipped;
    RecordOffset = savedOffset;
    RecordDamaged = savedDamaged;
    EndsInRecord = savedEnds;
}

} // namespace sxfmif
