#include "sxf/detail/RecordCodec.h"

#include "records/SxfCodes.h"
#include "sxf/SxfHeader.h"
#include "util/CodePage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sxfmif::detail {


namespace {

// The longest value a semantic entry keeps, and the bytes of a UTF-16 text
// that are enough to give that many characters (a surrogate pair gives one).
constexpr std::size_t kValueMax = 255;
constexpr std::size_t kUtf16Keep = 4 * (kValueMax + 1);

template <class T>
T Get(const std::uint8_t* raw, std::size_t offset) {
    T v;
    std::memcpy(&v, raw + offset, sizeof(T));
    return v;
}

void PutText(TSxfSemantic& sem, const std::string& text) {
    const std::size_t n = std::min(text.size(), kValueMax);
    std::copy_n(text.begin(), n, sem.Value.begin());
    sem.Size = static_cast<std::uint8_t>(n);
}

// A UTF-16 value (kinds 127 and 128): in 1251 when it fits, else in UTF-8
// cut at a character.
void PutUtf16Text(TSxfSemantic& sem, std::span<const std::uint8_t> text) {
    bool utf8 = false;
    const std::string held = TextFromUtf8(Utf16LeToUtf8(text), utf8);
    const std::string_view kept = utf8 ? Utf8Prefix(held, kValueMax) : std::string_view(held).substr(0, kValueMax);
    std::copy(kept.begin(), kept.end(), sem.Value.begin());
    sem.Size = static_cast<std::uint8_t>(kept.size());
    sem.Utf8 = utf8;
}

// Stored as kind 127: a value held in UTF-8, and any of kinds 127 and 128.
bool StoredAsUtf16(const TSxfSemantic& sem) { return sem.Utf8 || SemKindOf(sem.Kind) == TSemKind::Unicode || SemKindOf(sem.Kind) == TSemKind::Extended; }

// Reads the contour's label text: a length byte, the text, a zero byte.
// The zero byte may be missing after the last contour. A UTF-16 text is
// kept in 1251 when it fits, else in UTF-8 (utf8 set).
std::string DecodeLabel(RecordCursor& cur, bool unicode, std::uint8_t encoding, bool last, bool& utf8) {
    const auto len = cur.Read<std::uint8_t>();
    std::array<std::uint8_t, 255> bytes{};
    cur.ReadBytes(bytes.data(), len);
    if (cur.Has(1)) cur.Skip(1);
    else if (!last) throw RecordEnd{};
    std::span<const std::uint8_t> text(bytes.data(), len);
    utf8 = false;
    if (unicode) return TextFromUtf8(Utf16LeToUtf8(text), utf8);
    const auto zero = std::find(text.begin(), text.end(), std::uint8_t{0});
    return TextTo1251(std::string_view(reinterpret_cast<const char*>(text.data()),
                                        static_cast<std::size_t>(zero - text.begin())),
                       encoding);
}

// Bytes up to a zero unit of unitSize bytes (1 or 2), or to the end of the
// range. Keeps the first `keep` bytes; returns whether a zero unit was found
// (and passed).
bool ScanToZero(RecordCursor& cur, std::size_t unitSize, std::size_t keep, std::vector<std::uint8_t>& kept) {
    std::array<std::uint8_t, 2> unit{};
    while (cur.Has(unitSize)) {
        cur.ReadBytes(unit.data(), unitSize);
        if (unit[0] == 0 && (unitSize == 1 || unit[1] == 0)) return true;
        if (kept.size() < keep) kept.insert(kept.end(), unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(unitSize));
    }
    return false;
}

// Kind 126: Size text bytes and a zero byte. Writers differ on whether Size
// counts that zero, so the entry is Size + 5 bytes when a zero stands within
// them; otherwise the text runs to its first zero. False when no zero ends it.
template <bool Keep>
bool DecodeText1251(RecordCursor& cur, TSxfSemantic& sem) {
    std::array<std::uint8_t, 256> head;
    const std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(std::size_t{sem.Size} + 1, cur.Remaining()));
    cur.ReadBytes(head.data(), span);
    const auto zero = std::find(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(span), std::uint8_t{0});
    if (zero != head.begin() + static_cast<std::ptrdiff_t>(span)) {
        if constexpr (Keep) std::copy(head.begin(), zero, sem.Value.begin());
        return true;
    }
    std::vector<std::uint8_t> text;
    if constexpr (Keep) text.assign(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(span));
    const bool terminated = ScanToZero(cur, 1, Keep ? kValueMax : 0, text);
    if constexpr (Keep) std::copy_n(text.begin(), std::min(text.size(), kValueMax), sem.Value.begin());
    return terminated;
}

// One semantic entry after its 4-byte head (Kind and Size of sem set).
// False when the record ends inside the entry after its value was taken.
// Without Keep the entry is only passed over, by the same rules, and sem's
// value is left as it is.
template <bool Keep>
bool DecodeSemanticValue(RecordCursor& cur, TSxfSemantic& sem) {
    switch (SemKindOf(sem.Kind)) {
    case TSemKind::Byte:
    case TSemKind::Short:
    case TSemKind::Int:
    case TSemKind::Double:
        if constexpr (Keep) cur.ReadBytes(sem.Value.data(), sem.Kind);
        else cur.Skip(sem.Kind);
        return true;
    case TSemKind::String1251:
        return DecodeText1251<Keep>(cur, sem);
    case TSemKind::String866: {
        // Code page 866: Size characters and a zero byte.
        if constexpr (Keep) {
            std::array<char, 256> raw{};
            cur.ReadBytes(raw.data(), std::size_t{sem.Size} + 1);
            std::string_view text(raw.data(), sem.Size);
            PutText(sem, Cp866ToCp1251(text.substr(0, text.find('\0'))));
        } else {
            cur.Skip(std::size_t{sem.Size} + 1);
        }
        return true;
    }
    case TSemKind::Unicode: {
        // UTF-16LE up to a zero code unit, whatever Size says.
        std::vector<std::uint8_t> text;
        const bool terminated = ScanToZero(cur, 2, Keep ? kUtf16Keep : 0, text);
        if (!terminated && cur.Has(1)) cur.Skip(1);
        if constexpr (Keep) PutUtf16Text(sem, text);
        return terminated;
    }
    case TSemKind::Extended: {
        // A u32 byte length, then UTF-16LE.
        const auto length = cur.Read<std::uint32_t>();
        if (!cur.Has(length)) throw RecordEnd{};
        if constexpr (Keep) {
            std::vector<std::uint8_t> text(std::min<std::size_t>(length, kUtf16Keep));
            cur.ReadBytes(text.data(), text.size());
            cur.Skip(length - text.size());
            PutUtf16Text(sem, text);
        } else {
            cur.Skip(length);
        }
        return true;
    }
    default:
        // A kind this reader does not know: `Kind` bytes, value left empty.
        // Bytes missing at the end of the area end it without damage.
        cur.Skip(std::min<std::uint64_t>(sem.Kind, cur.Remaining()));
        return true;
    }
}

} // namespace

TSxfRecordHeader DecodeRecordHeader(const std::uint8_t* raw, bool version3) {
    TSxfRecordHeader h;
    h.Ident = Get<std::uint32_t>(raw, 0);
    h.Length = Get<std::int32_t>(raw, 4);
    h.MetricLength = Get<std::int32_t>(raw, 8);
    h.Code = Get<std::int32_t>(raw, 12);
    h.Number = Get<std::uint32_t>(raw, 16);
    h.Local = raw[20];
    h.Flags1 = raw[21];
    h.Flags2 = raw[22];
    h.Generalization = raw[23];
    h.BigPointCount = Get<std::uint32_t>(raw, 24);
    h.SubobjectCount = Get<std::uint16_t>(raw, 28);
    h.PointCount = Get<std::uint16_t>(raw, 30);
    if (version3) h.BigPointCount = h.PointCount == 0xFFFF ? 0xFFFFu : 0u;
    return h;
}

bool TooManyPoints(const TSxfRecordHeader& head) {
    const std::int64_t body = std::int64_t{head.Length} - 32;
    const std::int64_t metric = head.MetricLength >= 0 && head.MetricLength < body ? head.MetricLength : body;
    return metric > 0 && static_cast<std::uint64_t>(metric) / ElementSize(ElementKindOf(head.Flags1, head.Flags2)) > kMaxRecordPoints;
}

namespace {

// An element kind's X and Y in the type the file stores them in. Their order
// is the order of the doubles they become, so least and greatest may be
// found before the conversion.
template <TElementKind EK>
struct TStoredXY {
    using T = std::conditional_t<EK == TElementKind::Short || EK == TElementKind::Short3D, std::uint16_t,
                                 std::conditional_t<EK == TElementKind::Float || EK == TElementKind::Float3D, float,
                                                    std::conditional_t<EK == TElementKind::Long || EK == TElementKind::Long3D,
                                                                       std::int32_t, double>>>;
    static T X(const std::uint8_t* raw) { return Get<T>(raw, 0); }
    static T Y(const std::uint8_t* raw) { return Get<T>(raw, sizeof(T)); }
    static constexpr T Least() {
        if constexpr (std::numeric_limits<T>::has_infinity) return -std::numeric_limits<T>::infinity();
        else return std::numeric_limits<T>::lowest();
    }
    static constexpr T Greatest() {
        if constexpr (std::numeric_limits<T>::has_infinity) return std::numeric_limits<T>::infinity();
        else return std::numeric_limits<T>::max();
    }
};

// One element from its bytes: the one place that knows each kind's layout.
template <TElementKind EK>
TSxfPoint ElementAt(const std::uint8_t* raw) {
    TSxfPoint p;
    p.X = static_cast<double>(TStoredXY<EK>::X(raw));
    p.Y = static_cast<double>(TStoredXY<EK>::Y(raw));
    if constexpr (EK == TElementKind::Short3D) p.H = Get<double>(raw, 4);
    else if constexpr (EK == TElementKind::Float3D) p.H = Get<double>(raw, 8);
    else if constexpr (EK == TElementKind::Long3D) p.H = static_cast<double>(Get<float>(raw, 8));
    else if constexpr (EK == TElementKind::Double3D) p.H = Get<double>(raw, 16);
    return p;
}

// The count points of one kind of element at raw, each handed to put
// (relative steps summed, the device transform applied). The kind is fixed
// for the whole loop, so that each element is a few loads.
template <TElementKind EK, class Put>
void PointsInPlace(const std::uint8_t* raw, std::uint32_t count, bool relative, const TDeviceTransform* device,
                   Put& put) {
    constexpr std::size_t esize = ElementSize(EK);
    // A copy of its own, so that what put keeps (an extent) can stay in
    // registers; a put that keeps nothing is used as it is.
    constexpr bool copy = std::is_copy_assignable_v<Put>;
    std::conditional_t<copy, Put, Put&> local = put;
    if (!relative && !device) {
        for (std::uint32_t j = 0; j < count; ++j, raw += esize) local(ElementAt<EK>(raw));
    } else {
        TSxfPoint prev{};
        for (std::uint32_t j = 0; j < count; ++j, raw += esize) {
            TSxfPoint p = ElementAt<EK>(raw);
            if (relative && j > 0) {
                p.X += prev.X;
                p.Y += prev.Y;
            }
            prev = p;
            if (device) device->Apply(p);
            local(p);
        }
    }
    if constexpr (copy) put = local;
}


// Puts the points handed to it in a vector, sized ahead for the points
// expected; however the decoding ends, the vector keeps the points put.
class TPointFill {
public:
    TPointFill(TSxfPointArray& points, std::size_t expected) : points_(points) { points_.resize(expected); }
    ~TPointFill() { points_.resize(n_); }
    TPointFill(const TPointFill&) = delete;
    TPointFill& operator=(const TPointFill&) = delete;
#if defined(__GNUC__)
    [[gnu::always_inline]]
#endif
    void operator()(const TSxfPoint& p) {
        if (n_ < points_.size()) [[likely]]
            points_[n_] = p;
        else
            Grow(p);
        ++n_;
    }

private:
    void Grow(const TSxfPoint& p);
    TSxfPointArray& points_;
    std::size_t n_ = 0;
};

void TPointFill::Grow(const TSxfPoint& p) { points_.push_back(p); }

// Widens an extent by each point handed to it.
struct TExtentPut {
    TExtent E;
    void operator()(const TSxfPoint& p) { E.Add(p); }
};

// The least and greatest of values of one coordinate; a value that is no
// number widens nothing, and nothing seen leaves Min above Max.
template <class T>
struct TRange {
    T Min, Max;
    void Add(T v) {
        Min = v < Min ? v : Min;
        Max = v > Max ? v : Max;
    }
    void Merge(const TRange& o) {
        Min = o.Min < Min ? o.Min : Min;
        Max = o.Max > Max ? o.Max : Max;
    }
};

// The extent of count absolute points at raw, widened by their least and
// greatest coordinates alone. These are found in the stored type, two
// points a step into separate ranges (each range waits for its own
// comparisons only), and made doubles at the end. The device transform,
// where one is given, is applied to those: with a positive unit it keeps
// the order of numbers (each of its steps rounds monotonically), so the
// transformed extremes are the extremes of the transformed points. False
// (nothing done) for a transform that may not keep the order.
template <TElementKind EK>
bool ExtentInPlace(const std::uint8_t* raw, std::uint32_t count, const TDeviceTransform* device, TExtent& e) {
    if (device && !(device->Unit > 0 && device->Unit < std::numeric_limits<double>::infinity())) return false;
    using XY = TStoredXY<EK>;
    using T = typename XY::T;
    constexpr std::size_t esize = ElementSize(EK);
    TRange<T> x0{XY::Greatest(), XY::Least()}, y0 = x0, x1 = x0, y1 = x0;
    std::uint32_t j = 0;
    for (; j + 1 < count; j += 2, raw += 2 * esize) {
        x0.Add(XY::X(raw));
        y0.Add(XY::Y(raw));
        x1.Add(XY::X(raw + esize));
        y1.Add(XY::Y(raw + esize));
    }
    if (j < count) {
        x0.Add(XY::X(raw));
        y0.Add(XY::Y(raw));
    }
    x0.Merge(x1);
    y0.Merge(y1);
    const auto merge = [](double lo, double hi, double& least, double& most) {
        if (!(lo <= hi)) return; // no coordinate that is a number
        if (hi > most) most = hi;
        if (lo < least) least = lo;
    };
    TSxfPoint lo{static_cast<double>(x0.Min), static_cast<double>(y0.Min)};
    TSxfPoint hi{static_cast<double>(x0.Max), static_cast<double>(y0.Max)};
    if (device) {
        device->Apply(lo);
        device->Apply(hi);
    }
    merge(lo.X, hi.X, e.MinX, e.MaxX);
    merge(lo.Y, hi.Y, e.MinY, e.MaxY);
    return true;
}

template <TElementKind EK, class Put>
void InPlace(const std::uint8_t* raw, std::uint32_t count, bool relative, const TDeviceTransform* device, Put& put) {
    if constexpr (std::is_same_v<Put, TExtentPut>)
        if (!relative && ExtentInPlace<EK>(raw, count, device, put.E)) return;
    PointsInPlace<EK>(raw, count, relative, device, put);
}

} // namespace

TSxfPoint DecodeElement(TElementKind elementKind, RecordCursor& cur) {
    std::array<std::uint8_t, 24> raw{};
    cur.ReadBytes(raw.data(), ElementSize(elementKind));
    switch (elementKind) {
    case TElementKind::Short: return ElementAt<TElementKind::Short>(raw.data());
    case TElementKind::Short3D: return ElementAt<TElementKind::Short3D>(raw.data());
    case TElementKind::Float: return ElementAt<TElementKind::Float>(raw.data());
    case TElementKind::Float3D: return ElementAt<TElementKind::Float3D>(raw.data());
    case TElementKind::Long: return ElementAt<TElementKind::Long>(raw.data());
    case TElementKind::Long3D: return ElementAt<TElementKind::Long3D>(raw.data());
    case TElementKind::Double3D: return ElementAt<TElementKind::Double3D>(raw.data());
    default: return ElementAt<TElementKind::Double>(raw.data());
    }
}

namespace {

// The count points of one contour, each handed to put as read (relative
// steps summed, the device transform applied).
template <class Put>
void DecodePoints(RecordCursor& cur, const TRecordContext& ctx, TElementKind ek, std::size_t esize, bool relative,
                  std::uint32_t count, Put&& put) {
    const std::uint64_t bytes = std::uint64_t{count} * esize;
    if (cur.Has(bytes)) {
        if (const std::uint8_t* raw = cur.Peek(static_cast<std::size_t>(bytes))) {
            const TDeviceTransform* device = ctx.Device ? &*ctx.Device : nullptr;
            switch (ek) {
            case TElementKind::Short: InPlace<TElementKind::Short>(raw, count, relative, device, put); break;
            case TElementKind::Short3D: InPlace<TElementKind::Short3D>(raw, count, relative, device, put); break;
            case TElementKind::Float: InPlace<TElementKind::Float>(raw, count, relative, device, put); break;
            case TElementKind::Float3D: InPlace<TElementKind::Float3D>(raw, count, relative, device, put); break;
            case TElementKind::Long: InPlace<TElementKind::Long>(raw, count, relative, device, put); break;
            case TElementKind::Long3D: InPlace<TElementKind::Long3D>(raw, count, relative, device, put); break;
            case TElementKind::Double3D: InPlace<TElementKind::Double3D>(raw, count, relative, device, put); break;
            default: InPlace<TElementKind::Double>(raw, count, relative, device, put); break;
            }
            cur.Skip(bytes);
            return;
        }
    }
    TSxfPoint prev{};
    for (std::uint32_t j = 0; j < count; ++j) {
        if (!cur.Has(esize)) throw RecordEnd{};
        TSxfPoint p = DecodeElement(ek, cur);
        if (relative && j > 0) {
            p.X += prev.X;
            p.Y += prev.Y;
        }
        prev = p;
        if (ctx.Device) ctx.Device->Apply(p);
        put(p);
    }
}

// Passes over a contour's label text as DecodeLabel reads it.
void SkipLabel(RecordCursor& cur, bool last) {
    const auto len = cur.Read<std::uint8_t>();
    cur.Skip(len);
    if (cur.Has(1)) cur.Skip(1);
    else if (!last) throw RecordEnd{};
}

// Trims the metric to the contours decoded, however the decoding ends.
struct TContourTrim {
    explicit TContourTrim(TSxfObjectMetric& metric) : Metric(metric) {}
    TSxfObjectMetric& Metric;
    std::size_t Used = 0;
    ~TContourTrim() { Metric.resize(Used); }
    TContourTrim(const TContourTrim&) = delete;
    TContourTrim& operator=(const TContourTrim&) = delete;
};

} // namespace

void DecodeRecordMetric(RecordCursor cur, const TRecordContext& ctx, TSxfObj& Obj, TExtent* extent) {
    const TElementKind ek = ElementKindOf(Obj.Flags1, Obj.Flags2);
    const std::size_t esize = ElementSize(ek);
    const bool relative = HasFlag(Obj.Flags2, TRecordFlag2::Relative);
    const bool hasText = HasFlag(Obj.Flags2, TRecordFlag2::Text);
    const bool unicode = HasFlag(Obj.Flags1, TRecordFlag1::UnicodeText);
    const std::size_t contours = std::size_t{Obj.SubobjectCount} + 1;
    TContourTrim trim(Obj.Metric);
    for (std::size_t i = 0; i < contours; ++i) {
        std::uint32_t count = HeaderPointCount(Obj);
        if (i > 0) {
            cur.Skip(2);
            count = cur.Read<std::uint16_t>();
        }
        if (extent) {
            // The extent in locals while the points go by.
            TExtentPut e{*extent};
            try {
                DecodePoints(cur, ctx, ek, esize, relative, count, e);
            } catch (const RecordEnd&) {
                *extent = e.E;
                throw;
            }
            *extent = e.E;
            if (hasText && ctx.Census) {
                bool utf8 = false;
                const std::string text = DecodeLabel(cur, unicode, ctx.TextEncoding, i + 1 == contours, utf8);
                ctx.Census->Add(text, utf8);
            } else if (hasText) {
                SkipLabel(cur, i + 1 == contours);
            }
            continue;
        }
        if (trim.Used == Obj.Metric.size()) Obj.Metric.emplace_back();
        TSxfMetric& m = Obj.Metric[trim.Used++];
        m.Points.clear();
        m.Text.clear();
        m.TextLen = 0;
        m.TextUtf8 = false;
        // Room for no more than the metric can hold.
        TPointFill fill(m.Points, static_cast<std::size_t>(std::min<std::uint64_t>(count, cur.Remaining() / esize)));
        DecodePoints(cur, ctx, ek, esize, relative, count, fill);
        if (hasText) m.Text = DecodeLabel(cur, unicode, ctx.TextEncoding, i + 1 == contours, m.TextUtf8);
    }
    // A metric that holds more elements than its counts give: the counts
    // are damaged, and the points past them are lost.
    if (cur.Remaining() >= esize) throw RecordEnd{};
}

void DecodeRecordSemantics(RecordCursor cur, TSxfObj& Obj) {
    while (!cur.AtEnd()) {
        if (Obj.Semantics.size() >= kMaxSemanticEntries) throw RecordEnd{};
        // Decoded in its place; an entry the record ends inside is dropped.
        TSxfSemantic& sem = Obj.Semantics.emplace_back();
        bool complete = false;
        try {
            sem.Code = cur.Read<std::uint16_t>();
            sem.Kind = cur.Read<std::uint8_t>();
            sem.Size = cur.Read<std::uint8_t>();
            complete = DecodeSemanticValue<true>(cur, sem);
        } catch (...) {
            Obj.Semantics.pop_back();
            throw;
        }
        if (!complete) throw RecordEnd{};
    }
}

void DecodeRecordSemanticCodes(RecordCursor cur, std::vector<std::uint16_t>& codes) {
    TSxfSemantic head; // its value is never filled
    while (!cur.AtEnd()) {
        if (codes.size() >= kMaxSemanticEntries) throw RecordEnd{};
        head.Code = cur.Read<std::uint16_t>();
        head.Kind = cur.Read<std::uint8_t>();
        head.Size = cur.Read<std::uint8_t>();
        const bool complete = DecodeSemanticValue<false>(cur, head);
        codes.push_back(head.Code);
        if (!complete) throw RecordEnd{};
    }
}

} // namespace sxfmif::detail

namespace sxfmif::detail {

namespace {

constexpr std::size_t kRecordHeaderSize = 32;

// Collects the record image in pieces of up to 64 KB for the sink.
class ImageWriter {
public:
    explicit ImageWriter(const std::function<void(const std::uint8_t*, std::size_t)>& sink)
        : sink_(sink), buf_(std::make_unique_for_overwrite<std::uint8_t[]>(kPiece)) {}
    ~ImageWriter() = default;
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;
    template <class T>
    void Put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        Room(sizeof(T));
        std::memcpy(buf_.get() + used_, &value, sizeof(T));
        used_ += sizeof(T);
    }
    void PutBytes(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            Room(1);
            const std::size_t n = std::min(size, kPiece - used_);
            std::memcpy(buf_.get() + used_, data, n);
            used_ += n;
            data += n;
            size -= n;
        }
    }
    // The point's X and Y, and its H when asked.
    void PutPoint(const TSxfPoint& p, bool withHeight) {
        Room(3 * sizeof(double));
        std::uint8_t* at = buf_.get() + used_;
        std::memcpy(at, &p.X, sizeof(double));
        std::memcpy(at + sizeof(double), &p.Y, sizeof(double));
        if (withHeight) std::memcpy(at + 2 * sizeof(double), &p.H, sizeof(double));
        used_ += (withHeight ? 3 : 2) * sizeof(double);
    }
    void Flush() {
        if (used_ > 0) sink_(buf_.get(), used_);
        used_ = 0;
    }

private:
    static constexpr std::size_t kPiece = 1 << 16;
    // At least `size` bytes free in the piece.
    void Room(std::size_t size) {
        if (kPiece - used_ < size) Flush();
    }
    const std::function<void(const std::uint8_t*, std::size_t)>& sink_;
    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t used_ = 0;
};

void PutHeader(ImageWriter& w, const TSxfRecordHeader& h) {
    w.Put(h.Ident);
    w.Put(h.Length);
    w.Put(h.MetricLength);
    w.Put(h.Code);
    w.Put(h.Number);
    w.Put(h.Local);
    w.Put(h.Flags1);
    w.Put(h.Flags2);
    w.Put(h.Generalization);
    w.Put(h.BigPointCount);
    w.Put(h.SubobjectCount);
    w.Put(h.PointCount);
}

// A value stored as kind 127: its UTF-16 code units and a zero unit, Size
// counting the units before it.
std::uint64_t SemanticsLength(const TSxfObjectSemantic& semantics) {
    std::uint64_t length = 0;
    for (const auto& sem : semantics) {
        if (StoredAsUtf16(sem)) length += 4 + 2 * (Utf16Units(SemanticBytes(sem), sem.Utf8) + 1);
        else length += sem.Kind <= ToByte(TSemKind::Double) ? sem.Kind + 4u : sem.Size + 5u;
    }
    return length;
}

// The UTF-16LE bytes of a label text of a record whose texts are UTF-16: at
// most kMaxUtf16LabelUnits code units, a surrogate pair never cut.
std::string LabelUtf16(const TSxfMetric& m) {
    std::string bytes;
    AppendUtf16Le(bytes, m.Text, m.TextUtf8);
    if (bytes.size() > 2 * kMaxUtf16LabelUnits) {
        std::size_t keep = 2 * kMaxUtf16LabelUnits;
        const auto last = static_cast<unsigned char>(bytes[keep - 1]);
        if (last >= 0xD8 && last <= 0xDB) keep -= 2; // a high surrogate without its low one
        bytes.resize(keep);
    }
    return bytes;
}

} // namespace

bool PrepareRecord(TSxfObj& Obj) {
    if (Obj.Metric.empty()) return false;
    // The header words that describe the metric follow the metric itself,
    // so that the record always reads back as it was built.
    const std::size_t contours = Obj.Metric.size();
    if (contours - 1 > 0xFFFF) return false;
    for (std::size_t i = 1; i < contours; ++i)
        if (Obj.Metric[i].Points.size() > 0xFFFF) return false; // a subobject count is 16 bits
    const std::size_t mainCount = Obj.Metric[0].Points.size();
    if (mainCount > std::numeric_limits<std::uint32_t>::max()) return false;

    // Double elements, absolute points.
    Obj.Flags1 = WithoutFlag(WithFlag(Obj.Flags1, TRecordFlag1::WideElements), TRecordFlag1::Semantics);
    if (!Obj.Semantics.empty()) Obj.Flags1 = WithFlag(Obj.Flags1, TRecordFlag1::Semantics);
    Obj.Flags2 = WithoutFlag(WithFlag(Obj.Flags2, TRecordFlag2::Float), TRecordFlag2::Relative);
    const bool withText = HasFlag(Obj.Flags2, TRecordFlag2::Text);
    // The texts go in UTF-16 when one of them has a character 1251 lacks.
    const bool unicode = withText && std::any_of(Obj.Metric.begin(), Obj.Metric.end(),
                                                 [](const TSxfMetric& m) { return m.TextUtf8; });
    Obj.Flags1 = static_cast<std::uint8_t>(WithoutFlag(Obj.Flags1, TRecordFlag1::UnicodeText) | FlagIf(unicode, TRecordFlag1::UnicodeText));
    const std::size_t pointSize = ElementSize(ElementKindOf(Obj.Flags1, Obj.Flags2));

    std::uint64_t metricLength = 0;
    for (std::size_t i = 0; i < contours; ++i) {
        TSxfMetric& m = Obj.Metric[i];
        metricLength += m.Points.size() * pointSize;
        if (i > 0) metricLength += 4;
        if (withText) {
            // A UTF-16 text's length counts a zero code unit after it.
            m.TextLen = static_cast<std::uint16_t>(unicode ? LabelUtf16(m).size() + 2
                                                           : std::min<std::size_t>(m.Text.size(), 255));
            metricLength += std::uint64_t{m.TextLen} + 2;
        }
    }
    const std::uint64_t length = kRecordHeaderSize + metricLength + SemanticsLength(Obj.Semantics);
    if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;

    // Nothing is written that readers (this program's among them) pass over.
    if (length > static_cast<std::uint64_t>(kMaxRecordLength) || metricLength / pointSize > kMaxRecordPoints) return false;
    Obj.MetricLength = static_cast<std::int32_t>(metricLength);
    Obj.Length = static_cast<std::int32_t>(length);
    Obj.SubobjectCount = static_cast<std::uint16_t>(contours - 1);
    if (mainCount <= 0xFFFE) {
        Obj.PointCount = static_cast<std::uint16_t>(mainCount);
        Obj.BigPointCount = 0;
    } else {
        Obj.PointCount = 0xFFFF;
        Obj.BigPointCount = static_cast<std::uint32_t>(mainCount);
    }
    return true;
}

void EncodeRecord(const TSxfObj& Obj, const std::function<void(const std::uint8_t*, std::size_t)>& sink,
                  TExtent* extent) {
    ImageWriter w(sink);
    PutHeader(w, Obj.Head());
    const bool withHeight = HasFlag(Obj.Flags2, TRecordFlag2::Height);
    const bool withText = HasFlag(Obj.Flags2, TRecordFlag2::Text);
    for (std::size_t i = 0; i < Obj.Metric.size(); ++i) {
        const TSxfMetric& m = Obj.Metric[i];
        if (i > 0) {
            w.Put(std::uint16_t{0});
            w.Put(static_cast<std::uint16_t>(m.Points.size()));
        }
        for (const auto& p : m.Points) {
            w.PutPoint(p, withHeight);
            if (extent) extent->Add(p);
        }
        if (withText) {
            w.Put(static_cast<std::uint8_t>(m.TextLen));
            if (HasFlag(Obj.Flags1, TRecordFlag1::UnicodeText)) {
                const std::string units = LabelUtf16(m);
                w.PutBytes(reinterpret_cast<const std::uint8_t*>(units.data()), units.size());
                w.Put(std::uint16_t{0});
            } else {
                w.PutBytes(reinterpret_cast<const std::uint8_t*>(m.Text.data()), m.TextLen);
            }
            w.Put(std::uint8_t{0});
        }
    }
    for (const auto& sem : Obj.Semantics) {
        w.Put(sem.Code);
        if (StoredAsUtf16(sem)) {
            std::string units;
            AppendUtf16Le(units, SemanticBytes(sem), sem.Utf8);
            w.Put(ToByte(TSemKind::Unicode));
            w.Put(static_cast<std::uint8_t>(units.size() / 2));
            w.PutBytes(reinterpret_cast<const std::uint8_t*>(units.data()), units.size());
            w.Put(std::uint16_t{0});
            continue;
        }
        w.Put(sem.Kind);
        w.Put(sem.Size);
        // A string's zero byte is the one left in the zero-filled value area.
        const std::size_t valueLength = sem.Kind <= ToByte(TSemKind::Double) ? sem.Kind : std::size_t{sem.Size} + 1;
        w.PutBytes(sem.Value.data(), valueLength);
    }
    w.Flush();
}

} // namespace sxfmif::detail
