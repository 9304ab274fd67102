/*
 * Reads an SXF or MIF file into flat arrays of points, parts, texts and styles and draws them in a
 * window that can be panned, zoomed and clicked. A reader feeds a batcher object by object, and
 * the batcher hands full batches to a sink, which joins them into one TMapData or, on a worker
 * thread, posts them to the window. The window appends them to its data, and the view draws the
 * new objects into a cached image, slice by slice. A click finds the nearest object, whose
 * attributes are then read from the file again. A generation number drops batches of an abandoned
 * reading.
 */
#include "uPreview.h"

#include "mif/uMidParser.h"
#include "rsc/uRscClassifier.h"
#include "sxf/uSxfParser.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/NumText.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <filesystem>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace sxfmif {

namespace {

// A text in code page 1251, or in UTF-8 when Utf8 is set.
QString FromText(const std::string& Text, bool Utf8) { return QString::fromStdString(TextToUtf8(Text, Utf8)); }

// Kind colours: lines, areas (outline and fill), points, labels.
const QColor kLineColour(30, 80, 200);
const QColor kAreaColour(40, 140, 60);
const QColor kAreaFill(120, 200, 120, 70);
const QColor kPointColour(200, 40, 40);
const QColor kLabelColour(20, 20, 20);
const QColor kPickColour(255, 140, 0);

// The drawing kind of an SXF record: vectors draw as lines, templates as
// labels when they carry text.
TMifKind SxfKind(const TSxfObj& Obj) {
    switch (LocalOf(Obj)) {
    case TLocal::Line: return TMifKind::Line;
    case TLocal::Area: return TMifKind::Area;
    case TLocal::Point: return TMifKind::Point;
    case TLocal::Label: return TMifKind::Label;
    case TLocal::Vector: return TMifKind::Line;
    case TLocal::Template: return !Obj.Metric.empty() && !Obj.Metric[0].Text.empty() ? TMifKind::Label : TMifKind::Line;
    default: return TMifKind::None;
    }
}

QColor ColourOf(const std::optional<TRscColor>& C) { return C ? QColor(C->R, C->G, C->B) : QColor(); }

// The classifier's drawing of an object of a drawing kind, when it has one.
std::optional<TDrawnStyle> StyleOf(const TRscObject& Object, int Kind) {
    const TRscStyle& st = Object.Style;
    // Without a style here the caller records index -1, and the view falls back to the fixed
    // colours of the kind.
    if (st.Kind == 0) return std::nullopt;
    TDrawnStyle out;
    const QColor line = ColourOf(st.LineColor), fill = ColourOf(st.FillColor);
    const QColor text = st.Text ? ColourOf(st.Text->Color) : QColor();
    switch (static_cast<TMifKind>(Kind)) {
    case TMifKind::Line:
        out.Line = line.isValid() ? line : fill;
        // Micrometres on the sheet: a millimetre is about four pixels.
        out.Width = std::clamp(st.LineWidth / 250.0, 1.0, 6.0);
        out.Dashed = st.Dashed;
        break;
    case TMifKind::Area:
        out.Fill = fill.isValid() ? fill : st.HatchColor ? ColourOf(st.HatchColor) : line;
        if (out.Fill.isValid()) out.Fill.setAlpha(fill.isValid() ? 110 : 60);
        // Taken from fill and not from out.Fill, whose alpha has just been lowered, so the outline
        // does not become half transparent.
        out.Line = line.isValid() ? line : fill.darker(130);
        break;
    case TMifKind::Point: out.Line = line.isValid() ? line : fill.isValid() ? fill : text; break;
    case TMifKind::Label: out.Line = text.isValid() ? text : line; break;
    default: return std::nullopt;
    }
    // A style without a usable colour would draw nothing, so it counts as no style.
    if (!out.Line.isValid() && !out.Fill.isValid()) return std::nullopt;
    return out;
}

// Projects P on the line through A and B and clamps the foot to the segment. With A (0,0), B
// (10,0) and P (12,3), t is 1.2 and becomes 1, so the distance is measured to B: hypot(2,3), about
// 3.6. When A and B coincide t stays 0, which avoids a division by zero.
double SegmentDistance(QPointF P, QPointF A, QPointF B) {
    const QPointF d = B - A;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((P.x() - A.x()) * d.x() + (P.y() - A.y()) * d.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = A + t * d - P;
    return std::hypot(q.x(), q.y());
}

// Stops a MIF walk once the row asked for has been seen.
struct TFound {};

} // namespace

// ---------------------------------------------------------------- TMapData

// A point's box is empty; united() ignores empty rectangles, so boxes are
// grown by hand.
static QRectF Grow(const QRectF& Box, QPointF P, bool First) {
    // The first point replaces the box: growing the default one would pull the corner (0,0) into
    // it.
    if (First) return QRectF(P, P);
    return QRectF(QPointF(std::min(Box.left(), P.x()), std::min(Box.top(), P.y())),
                  QPointF(std::max(Box.right(), P.x()), std::max(Box.bottom(), P.y())));
}


// Mif and Path keep their values, so a caller that reuses the object sets them again.
void TMapData::Clear() {
    // Swapped with empty ones: clear() would keep some of the memory.
    std::deque<TMapPoint>().swap(Points);
    std::deque<std::uint32_t>().swap(Parts);
    std::deque<TDrawnObject>().swap(Objects);
    std::vector<QString>().swap(Texts);
    std::vector<TDrawnStyle>().swap(Styles);
    Extent = QRectF();
    HasExtent = false;
}

// Opens an object; its parts and points follow through BeginPart and AddPoint before the next one
// is opened. Parts always carries one closing entry, and the new object starts at that entry. Two
// contours of 3 and 2 points in empty data give Parts {0, 3, 5}: FirstPart is 0, part k runs from
// Parts[k] up to but not including Parts[k + 1], and the next object gets FirstPart 2.
void TMapData::BeginObject(int Kind, std::int64_t Number, std::int32_t Code) {
    TDrawnObject o;
    o.Kind = Kind;
    o.Number = Number;
    o.Code = Code;
    o.FirstPart = static_cast<std::uint32_t>(Parts.empty() ? 0 : Parts.size() - 1);
    if (Parts.empty()) Parts.push_back(0);
    Objects.push_back(o);
}

void TMapData::BeginPart() {
    // Parts holds the start of every contour and, last, the end of the last.
    ++Objects.back().PartCount;
    // The new entry is the end of the part just begun. It equals the start until AddPoint moves
    // it, so a part without points stays as an empty range.
    Parts.push_back(static_cast<std::uint32_t>(Points.size()));
}

// Adds an empty slot and moves the end of the current part past it. The coordinates can be stored
// only once the object's box is known, so TBatcher::EndObject fills them in. Without a BeginPart
// first, the end of the previous object's last part would be moved instead.
void TMapData::AddPoint() {
    Points.emplace_back();
    Parts.back() = static_cast<std::uint32_t>(Points.size());
}

// The object's box in 65535 steps each way: a step is a few centimetres
// for an object of a kilometre, finer than a pixel at any useful zoom.
constexpr double kSteps = 65535;

// J counts from the start of Points, not of the object, and must be one of O's own points, since
// the steps mean nothing without its box. With left 500 and width 1000, X = 32768 gives about
// 1000.008. Box.top() is the lowest northing, as the box is kept in map coordinates.
QPointF TMapData::PointOf(const TDrawnObject& O, std::uint32_t J) const {
    const TMapPoint& p = Points[J];
    return {O.Box.left() + p.X * O.Box.width() / kSteps, O.Box.top() + p.Y * O.Box.height() / kSteps};
}

// An estimate: the deques are counted by their elements, the vectors by their capacity, and the
// bookkeeping of the containers is left out.
std::size_t TMapData::Bytes() const {
    std::size_t texts = 0;
    for (const QString& t : Texts) texts += static_cast<std::size_t>(t.capacity()) * sizeof(QChar);
    return Points.size() * sizeof(TMapPoint) + Parts.size() * sizeof(std::uint32_t) +
           Objects.size() * sizeof(TDrawnObject) + Texts.capacity() * sizeof(QString) + texts +
           Styles.capacity() * sizeof(TDrawnStyle);
}

// Gives the text to the part begun last, so it must follow that part's BeginPart. The object's
// texts lie side by side from o.Text on. With o.Text = 5 and texts on parts 0 and 2, the second
// call pads index 6 with an empty string and stores its text at index 7. A second text for the
// same part replaces the first, because resize cuts the old one off.
void TMapData::SetText(const QString& Text) {
    TDrawnObject& o = Objects.back();
    if (o.Text < 0) o.Text = static_cast<std::int32_t>(Texts.size());
    // Parts before this one without a text of their own keep empty ones.
    const std::size_t part = o.PartCount == 0 ? 0 : o.PartCount - 1;
    Texts.resize(static_cast<std::size_t>(o.Text) + part, QString());
    Texts.push_back(Text);
}

QString TMapData::TextOf(const TDrawnObject& O, std::uint32_t K) const {
    if (O.Text < 0) return {};
    const std::size_t at = static_cast<std::size_t>(O.Text) + K;
    // The test against PartCount keeps a part number past the object's end from reading the next
    // object's text.
    return at < Texts.size() && K < O.PartCount ? Texts[at] : QString();
}

// Joins a batch on at the end by shifting its indexes: part ends by the points already here,
// FirstPart by the parts, Text by the texts. Style is not shifted, because TStyleBook numbers
// styles through the whole file. Batches must therefore arrive in the order they were made, with
// none left out.
void TMapData::Append(TMapData&& Batch) {
    if (Batch.Objects.empty()) return;
    const auto points = static_cast<std::uint32_t>(Points.size());
    const auto parts = static_cast<std::uint32_t>(Parts.empty() ? 0 : Parts.size() - 1);
    const auto texts = static_cast<std::int32_t>(Texts.size());
    if (Parts.empty()) Parts.push_back(0);
    // Starts at 1, since the batch's leading 0 is the same boundary as the closing entry already
    // here. {0, 3, 5} joined with {0, 4} gives {0, 3, 5, 9}.
    for (std::size_t i = 1; i < Batch.Parts.size(); ++i) Parts.push_back(Batch.Parts[i] + points);
    Points.insert(Points.end(), Batch.Points.begin(), Batch.Points.end());
    for (QString& t : Batch.Texts) Texts.push_back(std::move(t));
    Styles.insert(Styles.end(), Batch.Styles.begin(), Batch.Styles.end());
    for (TDrawnObject o : Batch.Objects) {
        o.FirstPart += parts;
        if (o.Text >= 0) o.Text += texts;
        Objects.push_back(o);
    }
    // Growing by two opposite corners gives the union, and it also works for a batch whose extent
    // is a single point.
    if (Batch.HasExtent)
        Extent = !HasExtent ? Batch.Extent : Grow(Grow(Extent, Batch.Extent.topLeft(), false), Batch.Extent.bottomRight(), false);
    HasExtent = HasExtent || Batch.HasExtent;
    Batch.Clear();
}

namespace {

// Gathers objects into batches for a sink: the box and the extent as each
// object ends, a batch handed on every so many objects.
class TBatcher {
public:
    // A batch size of 0 is raised to 1, which hands on each object as it ends.
    TBatcher(TPreviewSink& Sink, std::size_t BatchObjects, bool Mif, const std::string& Path)
        : FSink(Sink), FSize(std::max<std::size_t>(BatchObjects, 1)), FMif(Mif), FPath(Path) {
        Reset();
    }
    TMapData Data;

    // Adds a point to the object opened last. NaN and infinite coordinates are skipped, since one
    // of them would spoil the box and with it the steps of the object's other points. The exact
    // position waits in FPoints until EndObject.
    void Point(double Easting, double Northing) {
        if (!std::isfinite(Easting) || !std::isfinite(Northing)) return;
        Data.AddPoint();
        FPoints.emplace_back(Easting, Northing);
        TDrawnObject& o = Data.Objects.back();
        o.Box = Grow(o.Box, QPointF(Easting, Northing), !FAny);
        FAny = true;
    }
    void EndObject(int Percent) {
        TDrawnObject& o = Data.Objects.back();
        // The points kept as steps across the object's box.
        const double w = o.Box.width() > 0 ? kSteps / o.Box.width() : 0;
        const double h = o.Box.height() > 0 ? kSteps / o.Box.height() : 0;
        // The object's points are the last ones in Data, so the slots to fill begin FPoints.size()
        // before the end.
        std::size_t at = Data.Points.size() - FPoints.size();
        for (const QPointF& p : FPoints)
            Data.Points[at++] = {static_cast<std::uint16_t>(std::lround((p.x() - o.Box.left()) * w)),
                                 static_cast<std::uint16_t>(std::lround((p.y() - o.Box.top()) * h))};
        FPoints.clear();
        // A label's parts after its last text have empty ones: its texts
        // end where the next object's begin.
        if (o.Text >= 0)
            Data.Texts.resize(std::max(Data.Texts.size(), static_cast<std::size_t>(o.Text) + o.PartCount));
        // An object that got no points stays in the list with kind None, which the drawing, the
        // picking and the count pass over.
        if (!FAny) o.Kind = ToInt(TMifKind::None);
        else Data.Extent = !Data.HasExtent ? o.Box : Grow(Grow(Data.Extent, o.Box.topLeft(), false), o.Box.bottomRight(), false);
        Data.HasExtent = Data.HasExtent || FAny;
        FAny = false;
        if (Data.Objects.size() >= FSize) Flush(Percent);
    }
    // Hands on what has been gathered, if anything. It has to be called once more after the last
    // object, because EndObject flushes only full batches.
    void Flush(int Percent) {
        if (Data.Objects.empty()) return;
        FSink.Batch(std::move(Data), Percent);
        Reset();
    }

private:
    void Reset() {
        // The sink has moved from Data, so it is built anew, and Mif and Path are set again for
        // the next batch.
        Data = TMapData();
        Data.Mif = FMif;
        Data.Path = FPath;
    }
    TPreviewSink& FSink;
    std::vector<QPointF> FPoints; // of the object being read
    std::size_t FSize;
    bool FMif;
    std::string FPath;
    bool FAny = false;
};

// The classifier's styles, one per classifier object and drawing kind; the
// ones met since the last batch go with it.
class TStyleBook {
public:
    explicit TStyleBook(const TRscClassifier* Rsc) : FRsc(Rsc) {}
    // Returns the style's index in the whole file, or -1 when the classifier has no entry or no
    // usable drawing. The -1 is remembered too, so the entry is not examined again. A new style
    // goes into the batch of the object that needs it first, so it reaches the window no later
    // than that object. The map is keyed by the classifier's own entries, so the classifier must
    // outlive the book.
    std::int32_t Of(const TSxfObj& Obj, int Kind, TMapData& Batch) {
        const TRscObject* entry = FRsc ? FRsc->FindObject(static_cast<std::uint32_t>(Obj.Code), ToByte(LocalOf(Obj))) : nullptr;
        if (!entry) return -1;
        const auto key = std::make_pair(entry, Kind);
        auto it = FStyles.find(key);
        if (it != FStyles.end()) return it->second;
        std::int32_t index = -1;
        if (const auto style = StyleOf(*entry, Kind)) {
            index = FCount++;
            Batch.Styles.push_back(*style);
        }
        return FStyles.emplace(key, index).first->second;
    }

private:
    const TRscClassifier* FRsc;
    std::map<std::pair<const TRscObject*, int>, std::int32_t> FStyles;
    std::int32_t FCount = 0;
};

// An unknown or zero size counts as finished; 250 of 1000 gives 25.
int PercentOf(std::int64_t Done, std::int64_t Size) {
    return Size <= 0 ? 100 : static_cast<int>(std::clamp<std::int64_t>(Done * 100 / Size, 0, 100));
}

// Collects the batches of a whole file.
struct TWholeSink : TPreviewSink {
    explicit TWholeSink(TMapData& Data) : FData(Data) {}
    void Batch(TMapData&& Batch, int) override { FData.Append(std::move(Batch)); }
    TMapData& FData;
};

} // namespace

void ReadSxfForPreview(const std::string& Path, TPreviewSink& Sink, const TRscClassifier* Rsc, std::size_t BatchObjects) {
    TSxfReader reader;
    if (!reader.OpenSxf(Path)) throw Error(reader.FailReason);
    // The drawing does not look at semantics; ReadAttributes opens a reader of its own and leaves
    // this setting alone.
    reader.KeepSemanticValues = false;
    std::error_code ec;
    // If the size cannot be read, file_size returns its largest value, which becomes -1 here, and
    // PercentOf then reports 100.
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(PathFromUtf8(Path), ec));
    TBatcher batcher(Sink, BatchObjects, false, Path);
    TStyleBook styles(Rsc);
    for (bool ok = reader.FirstObject(); ok && !Sink.Stopped(); ok = reader.NextObject()) {
        const TSxfObj& obj = reader.Current;
        // The names object is left out of the drawing, but the numbering does not shift: Number
        // remains the file's record number, by which ReadAttributes finds the object again.
        if (reader.RecordNumber == 1 && reader.HasNamesObject()) continue;
        TMapData& data = batcher.Data;
        data.BeginObject(ToInt(SxfKind(obj)), reader.RecordNumber, obj.Code);
        // Lets ReadAttributes go straight to the record instead of walking the file.
        data.Objects.back().Offset = reader.RecordOffset;
        data.Objects.back().Style = styles.Of(obj, data.Objects.back().Kind, data);
        const bool label = data.Objects.back().Kind == ToInt(TMifKind::Label);
        for (const TSxfMetric& contour : obj.Metric) {
            data.BeginPart();
            // Y is the easting and X the northing in these points, so they change places here.
            for (const TSxfPoint& p : contour.Points) batcher.Point(p.Y, p.X);
            // A label's text may come in pieces, one for each part.
            if (label && !contour.Text.empty()) data.SetText(FromText(contour.Text, contour.TextUtf8));
        }
        batcher.EndObject(PercentOf(reader.RecordOffset, size));
    }
    // Sends the last, partly filled batch, also after a stop: what was read up to then is still
    // shown.
    batcher.Flush(100);
    reader.CloseSxf();
}

namespace {

// Ends a MIF walk early.
struct TStopped {};

// Receives the MIF reader's objects for the preview.
class TPreviewReceiver : public TMifObjectReceiver {
public:
    TPreviewReceiver(TPreviewSink& Sink, std::size_t BatchObjects, const std::string& Path)
        : FSink(Sink), Batcher(Sink, BatchObjects, true, Path) {}
    // Turns one MIF object into a drawn one. Throwing is how the receiver ends the walk, and
    // ReadMifForPreview catches TStopped.
    void MifObject(const TMifObject& m, int Percent) override {
        if (FSink.Stopped()) throw TStopped{};
        TMapData& data = Batcher.Data;
        data.BeginObject(m.Kind, m.Row, 0);
        std::int32_t part = 0;
        bool started = false;
        for (const TMifPoint& p : m.Points) {
            // Points arrive in one list with their part number, and a change of number starts a
            // new part: 0, 0, 1, 1 makes two. The started flag is needed because the first point
            // may already carry the initial value 0.
            if (!started || p.Part != part) {
                data.BeginPart();
                part = p.Part;
                started = true;
            }
            Batcher.Point(p.Y, p.X);
        }
        if (MifKindOf(m) == TMifKind::Label && !m.Text.empty()) data.SetText(FromText(m.Text, m.TextUtf8));
        Batcher.EndObject(Percent);
    }

private:
    TPreviewSink& FSink;

public:
    // Reached from outside so that ReadMifForPreview can flush the rest once the walk is over.
    TBatcher Batcher;
};

// Catches one MID row's values.
class TRowReceiver : public TMifObjectReceiver {
public:
    explicit TRowReceiver(std::int64_t Row) : FRow(Row) {}
    void MifObject(const TMifObject& m, int) override {
        if (m.Row != FRow) return;
        // A copy, since the object has to outlast the throw that ends the walk.
        Found = m;
        throw TFound{};
    }
    TMifObject Found;

private:
    std::int64_t FRow;
};

} // namespace

void ReadMifForPreview(const std::string& Path, TPreviewSink& Sink, std::size_t BatchObjects) {
    TPreviewReceiver receiver(Sink, BatchObjects, Path);
    TMifReader reader(&receiver);
    // A stop is an ordinary end here; other exceptions go on to the caller.
    try {
        reader.ReadMif(Path);
    } catch (const TStopped&) {
    }
    receiver.Batcher.Flush(100);
}

void ReadSxfForPreview(const std::string& Path, TMapData& Data, const TRscClassifier* Rsc) {
    Data.Clear();
    // Append does not carry over Mif and Path, and ReadAttributes needs both to reopen the right
    // file.
    Data.Mif = false;
    Data.Path = Path;
    TWholeSink sink(Data);
    ReadSxfForPreview(Path, sink, Rsc);
}

void ReadMifForPreview(const std::string& Path, TMapData& Data) {
    Data.Clear();
    Data.Mif = true;
    Data.Path = Path;
    TWholeSink sink(Data);
    ReadMifForPreview(Path, sink);
}

// Reads the attributes of one object from the file again, as the preview keeps none of them in
// memory. Number is the MID row or the SXF record number as stored in TDrawnObject. A number that
// is not found gives an empty list; a file that cannot be opened as SXF throws.
std::vector<std::pair<QString, QString>> ReadAttributes(const TMapData& Data, std::int64_t Number,
                                                        msg::TLanguage Language, std::int64_t Offset) {
    std::vector<std::pair<QString, QString>> rows;
    const auto name = [Language](msg::TText Id, std::initializer_list<std::string_view> Args = {}) {
        return QString::fromStdString(msg::Text(Id, Language, Args));
    };
    if (Data.Mif) {
        TRowReceiver receiver(Number);
        TMifReader reader(&receiver);
        try {
            // The receiver throws TFound at the wanted row, so a normal return means that the row
            // was not met. The reader stands outside the try block because its Columns are used
            // after the throw.
            reader.ReadMif(Data.Path);
            return rows;
        } catch (const TFound&) {
        }
        const TMifObject& m = receiver.Found;
        rows.emplace_back(name(msg::TText::AttrMidRow), QString::number(m.Row));
        rows.emplace_back(name(msg::TText::AttrMifClause), QString::fromStdString(m.Clause));
        for (std::size_t i = 0; i < m.Values.size(); ++i) {
            // A value without a matching column is labelled with its code.
            const QString column = i < reader.Columns.size() ? FromText(reader.Columns[i].Name, reader.Columns[i].Utf8)
                                                             : QString::number(m.Values[i].Code);
            rows.emplace_back(column, FromText(m.Values[i].Value, m.Values[i].Utf8));
        }
        if (!m.Text.empty()) rows.emplace_back(name(msg::TText::AttrText), FromText(m.Text, m.TextUtf8));
        return rows;
    }
    TSxfReader reader;
    if (!reader.OpenSxf(Data.Path)) throw Error(reader.FailReason);
    // When the jump to the offset succeeds, the loop below handles that one record and ends. With
    // a negative offset or a failed jump it walks from the first record until the number matches.
    const bool at = Offset >= 0 && reader.ObjectAt(Offset, Number);
    for (bool ok = at || reader.FirstObject(); ok; ok = !at && reader.NextObject()) {
        if (reader.RecordNumber != Number) continue;
        const TSxfObj& obj = reader.Current;
        rows.emplace_back(name(msg::TText::AttrRecord), QString::number(reader.RecordNumber));
        rows.emplace_back(name(msg::TText::AttrCode), QString::number(obj.Code));
        rows.emplace_back(name(msg::TText::AttrLocal), QString::number(int{ToByte(LocalOf(obj))}));
        rows.emplace_back(name(msg::TText::AttrNumber), QString::number(obj.Number));
        for (const TSxfMetric& m : obj.Metric)
            if (!m.Text.empty()) rows.emplace_back(name(msg::TText::AttrText), FromText(m.Text, m.TextUtf8));
        for (const TSxfSemantic& sem : obj.Semantics)
            rows.emplace_back(name(msg::TText::AttrSemantic, {std::to_string(sem.Code)}), QString::fromStdString(SemanticValueUtf8(sem)));
        break;
    }
    reader.CloseSxf();
    return rows;
}

// ---------------------------------------------------------------- TMapView

TMapView::TMapView(const TMapData& Data, QWidget* Parent) : QWidget(Parent), FData(Data) {
    // Without tracking, moves would be reported only while a button is held, and the coordinates
    // would not follow the cursor.
    setMouseTracking(true);
    setMinimumSize(200, 150);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// Centres the extent and scales it to the window with a margin of 10 pixels. An extent of 1000 by
// 500 in a view of 820 by 620 gives min(0.8, 1.2), so 0.8 pixels per map unit. Clearing FMoved
// makes the map follow the reading again after the user had panned or zoomed.
void TMapView::FitToWindow() {
    FFitted = true;
    FMoved = false;
    const QRectF e = FData.Extent;
    // Remembered so that DataChanged refits only when a batch has changed the extent.
    FFittedExtent = e;
    // isValid() needs a width and a height above zero, so a single point or a level line is
    // centred at scale 1.
    if (!FData.HasExtent || !e.isValid()) {
        FOrigin = e.center();
        FScale = 1;
        ViewMoved();
        return;
    }
    const double w = std::max(e.width(), 1e-9);
    const double h = std::max(e.height(), 1e-9);
    const double margin = 10;
    FScale = std::min((width() - 2 * margin) / w, (height() - 2 * margin) / h);
    // A widget of 20 pixels or less leaves no room between the margins, and the scale would be
    // zero or negative. The negated comparison also catches NaN.
    if (!(FScale > 0) || !std::isfinite(FScale)) FScale = 1;
    FOrigin = e.center();
    ViewMoved();
}

// Map y grows upwards and screen y downwards, hence the minus. With origin (1000, 2000), scale 2
// and a widget of 800 by 600, the map point (1010, 2010) lands at (420, 280).
QPointF TMapView::ToScreen(QPointF Map) const {
    return {width() / 2.0 + (Map.x() - FOrigin.x()) * FScale, height() / 2.0 - (Map.y() - FOrigin.y()) * FScale};
}

// The inverse of ToScreen; FScale must not be zero.
QPointF TMapView::ToMap(QPointF Screen) const {
    return {FOrigin.x() + (Screen.x() - width() / 2.0) / FScale, FOrigin.y() - (Screen.y() - height() / 2.0) / FScale};
}

// Returns the index of the object nearest to the screen point, or -1 when none lies within the
// tolerance. The boxes sort out most candidates cheaply before distances to points and segments
// are measured in map units.
int TMapView::ObjectAt(QPointF Screen) const {
    constexpr double kTolerance = 5; // pixels
    const QPointF m = ToMap(Screen);
    // In map units: at 2 pixels per unit, 5 pixels are 2.5 units.
    const double tol = kTolerance / FScale;
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < FData.Objects.size(); ++i) {
        const TDrawnObject& o = FData.Objects[i];
        if (o.Kind <= ToInt(TMifKind::None)) continue;
        // The widened box also gives the empty box of a single point an area that can contain the
        // cursor.
        if (!o.Box.adjusted(-tol, -tol, tol, tol).contains(m)) continue;
        double d = std::numeric_limits<double>::infinity();
        bool inside = false;
        for (std::uint32_t k = 0; k < o.PartCount; ++k) {
            const std::uint32_t b = FData.Parts[o.FirstPart + k];
            const std::uint32_t e = FData.Parts[o.FirstPart + k + 1];
            if (b == e) continue;
            // Points, labels and parts of one point have no segments, so the distance to the
            // points themselves counts.
            if (e - b == 1 || MifKindOf(o) == TMifKind::Point || MifKindOf(o) == TMifKind::Label) {
                for (std::uint32_t j = b; j < e; ++j) {
                    const QPointF q = FData.PointOf(o, j) - m;
                    d = std::min(d, std::hypot(q.x(), q.y()));
                }
                continue;
            }
            for (std::uint32_t j = b + 1; j < e; ++j) d = std::min(d, SegmentDistance(m, FData.PointOf(o, j - 1), FData.PointOf(o, j)));
            if (MifKindOf(o) == TMifKind::Area && k == 0) {
                // even-odd test against the outer contour
                bool in = false;
                for (std::uint32_t j = b, prev = e - 1; j < e; prev = j++) {
                    const QPointF a = FData.PointOf(o, j);
                    const QPointF c = FData.PointOf(o, prev);
                    // The two ends must lie on different sides of the cursor's y, so the division
                    // in the next condition cannot be by zero.
                    if ((a.y() > m.y()) != (c.y() > m.y()) &&
                        m.x() < (c.x() - a.x()) * (m.y() - a.y()) / (c.y() - a.y()) + a.x())
                        in = !in;
                }
                inside = in;
            }
        }
        if (inside) d = tol; // an area's inside counts, behind anything drawn over it
        if (d <= tol && d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The next paint finds an image of the wrong size and builds a new one from the first object on.
void TMapView::ReleaseCache() {
    FCache = QImage();
    FDrawnUpTo = 0;
}

// The highlight is painted over the cached image, so the image need not be drawn again. -1 means
// no highlight.
void TMapView::SetHighlighted(int Index) {
    FHighlighted = Index;
    update();
}

// Again is true when the data was replaced and false when objects were appended. After an append
// with the view unchanged the cached image stays valid, and the next paint merely adds the new
// objects.
void TMapView::DataChanged(bool Again) {
    if (Again && FHighlighted >= static_cast<int>(FData.Objects.size())) FHighlighted = -1;
    // Until the user pans or zooms, the map stays fitted to what is read.
    if (!FMoved && FData.Extent != FFittedExtent) FitToWindow();
    else if (Again) ViewMoved();
    else update();
}

// Pan, zoom or a new size: everything is drawn again.
void TMapView::ViewMoved() {
    // Zero tells paintEvent to wipe the cached image and start over.
    FDrawnUpTo = 0;
    update();
}

// Draws one object if its box meets the visible part of the map, both in map coordinates. Pick
// draws it in the highlight colour, and areas then as outlines without fill.
void TMapView::DrawObject(QPainter& Painter, const TDrawnObject& O, const QRectF& Visible, bool Pick) const {
    const TMifKind kind = MifKindOf(O);
    // One pixel wider on each side, because intersects() is false for a box without width or
    // height, such as that of a point or a level line.
    const QRectF box = O.Box.adjusted(-1 / FScale, -1 / FScale, 1 / FScale, 1 / FScale);
    if (!box.intersects(Visible)) return;
    const TDrawnStyle* style = O.Style >= 0 ? &FData.Styles[static_cast<std::size_t>(O.Style)] : nullptr;
    const QColor own = style && style->Line.isValid() ? style->Line : QColor();
    if (kind == TMifKind::Point) {
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(Pick ? kPickColour : own.isValid() ? own : kPointColour);
        const double r = Pick ? 4.5 : 2.5;
        // The parts of an object are contiguous in Points, so one run from the first start to the
        // last end covers them.
        for (std::uint32_t j = FData.Parts[O.FirstPart]; j < FData.Parts[O.FirstPart + O.PartCount]; ++j)
            Painter.drawEllipse(ToScreen(FData.PointOf(O, j)), r, r);
        return;
    }
    if (kind == TMifKind::Label) {
        // Every piece of a label at the first point of its part.
        Painter.setPen(Pick ? kPickColour : own.isValid() ? own : kLabelColour);
        for (std::uint32_t k = 0; k < O.PartCount; ++k) {
            const std::uint32_t b = FData.Parts[O.FirstPart + k];
            const QString text = FData.TextOf(O, k);
            if (!text.isEmpty() && b < FData.Parts[O.FirstPart + k + 1]) Painter.drawText(ToScreen(FData.PointOf(O, b)), text);
        }
        return;
    }
    QPainterPath path;
    // With the odd-even rule a contour inside another one becomes a hole.
    path.setFillRule(Qt::OddEvenFill);
    for (std::uint32_t k = 0; k < O.PartCount; ++k) {
        const std::uint32_t b = FData.Parts[O.FirstPart + k];
        const std::uint32_t e = FData.Parts[O.FirstPart + k + 1];
        if (b == e) continue;
        path.moveTo(ToScreen(FData.PointOf(O, b)));
        for (std::uint32_t j = b + 1; j < e; ++j) path.lineTo(ToScreen(FData.PointOf(O, j)));
    }
    if (Pick) {
        Painter.setPen(QPen(kPickColour, 3));
        Painter.setBrush(Qt::NoBrush);
    } else if (style) {
        // A style without a line colour draws no outline rather than falling back to the colour of
        // the kind.
        QPen pen(own.isValid() ? own : QColor(Qt::transparent), kind == TMifKind::Area ? 1 : style->Width);
        if (style->Dashed) pen.setStyle(Qt::DashLine);
        Painter.setPen(pen);
        Painter.setBrush(kind == TMifKind::Area && style->Fill.isValid() ? QBrush(style->Fill) : QBrush(Qt::NoBrush));
    } else {
        Painter.setPen(QPen(kind == TMifKind::Area ? kAreaColour : kLineColour, 1));
        Painter.setBrush(kind == TMifKind::Area ? QBrush(kAreaFill) : QBrush(Qt::NoBrush));
    }
    Painter.drawPath(path);
}

// Objects From..To, areas first, then lines, points and labels over them.
void TMapView::DrawObjects(QPainter& Painter, std::size_t From, std::size_t To) const {
    // The lower left corner of the screen is the smallest easting and northing, so this order
    // gives a rectangle of positive size.
    const QRectF visible(ToMap(QPointF(0, height())), ToMap(QPointF(width(), 0)));
    // The order holds within From..To, since each call goes through the four kinds anew.
    static constexpr TMifKind order[4] = {TMifKind::Area, TMifKind::Line, TMifKind::Point, TMifKind::Label};
    for (const TMifKind kind : order)
        for (std::size_t i = From; i < To; ++i)
            if (MifKindOf(FData.Objects[i]) == kind) DrawObject(Painter, FData.Objects[i], visible, false);
}

void TMapView::paintEvent(QPaintEvent*) {
    // What is drawn stays in an image; a paint adds at most a slice of the
    // objects not drawn yet, so that the window keeps answering while a big
    // sheet is drawn, and asks for another paint for the rest.
    constexpr std::size_t kSlice = 20000;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // Starts over after a new size, after ViewMoved, or when the data has shrunk below what was
    // drawn.
    if (FCache.size() != pixels || FDrawnUpTo == 0 || FDrawnUpTo > FData.Objects.size()) {
        if (FCache.size() != pixels) FCache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // The image is measured in device pixels, 1200 by 900 for a widget of 800 by 600 at ratio
        // 1.5. With the ratio set, painting on it still uses widget coordinates.
        FCache.setDevicePixelRatio(ratio);
        FCache.fill(Qt::white);
        FDrawnUpTo = 0;
    }
    // 50000 objects take three paints, which end at 20000, 40000 and 50000.
    const std::size_t to = std::min(FData.Objects.size(), FDrawnUpTo + kSlice);
    if (to > FDrawnUpTo) {
        // The painter lives in this block so that it has let go of the image before the image is
        // drawn on the widget.
        QPainter cache(&FCache);
        cache.setRenderHint(QPainter::Antialiasing, true);
        QFont labelFont = font();
        labelFont.setPixelSize(10);
        cache.setFont(labelFont);
        DrawObjects(cache, FDrawnUpTo, to);
        FDrawnUpTo = to;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), FCache);
    if (FHighlighted >= 0 && static_cast<std::size_t>(FHighlighted) < FData.Objects.size()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        QFont labelFont = font();
        labelFont.setPixelSize(10);
        painter.setFont(labelFont);
        const QRectF visible(ToMap(QPointF(0, height())), ToMap(QPointF(width(), 0)));
        DrawObject(painter, FData.Objects[static_cast<std::size_t>(FHighlighted)], visible, true);
    }
    // update() queues the next paint instead of running it at once, so input events get their turn
    // in between.
    if (FDrawnUpTo < FData.Objects.size()) update();
}

void TMapView::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Until the user pans or zooms, the map stays fitted to the window.
    if (!FFitted || !FMoved) FitToWindow();
}

void TMapView::wheelEvent(QWheelEvent* Event) {
    // A usual wheel notch is 120, so one notch zooms by 1.25 and two notches back by 0.64.
    const double steps = Event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const QPointF at = Event->position();
    const QPointF before = ToMap(at);
    FScale *= std::pow(1.25, steps);
    // Keep the map point under the cursor where it was.
    const QPointF after = ToMap(at);
    FOrigin += before - after;
    FMoved = true;
    ViewMoved();
    Event->accept();
}

void TMapView::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return;
    FPressAt = Event->position();
    // A drag is measured from this origin and not from the previous move, so rounding does not add
    // up.
    FOriginAtPress = FOrigin;
    FDragged = false;
}

void TMapView::mouseMoveEvent(QMouseEvent* Event) {
    emit CursorMoved(ToMap(Event->position()));
    if (!(Event->buttons() & Qt::LeftButton)) return;
    const QPointF d = Event->position() - FPressAt;
    // A hand that shakes by less than 3 pixels still makes a click. Once the drag has begun,
    // coming back near the start does not end it.
    if (!FDragged && std::abs(d.x()) + std::abs(d.y()) < 3) return;
    FDragged = true;
    FMoved = true;
    // The map follows the cursor, so the centre goes the other way: 20 pixels to the right at
    // scale 2 move it 10 units west.
    FOrigin = FOriginAtPress + QPointF(-d.x() / FScale, d.y() / FScale);
    ViewMoved();
}

void TMapView::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return;
    // A click beside everything is sent too, with index -1, and ShowAttributes then clears the
    // table.
    if (!FDragged) emit ObjectClicked(ObjectAt(Event->position()));
    FDragged = false;
}

// ---------------------------------------------------------------- TPreviewForm

// Reads the file on a thread of its own and posts each batch to the window,
// which alone touches its widgets. The first batch, the end or an error,
// whichever comes first, is told to the window's OpenFile through First.
class TPreviewForm::TWorker : public TPreviewSink {
public:
    TWorker(TPreviewForm& Form, int Generation, std::string Path, bool Mif, std::optional<TRscClassifier> Rsc)
        : FForm(Form), FGeneration(Generation), FPath(std::move(Path)), FMif(Mif), FRsc(std::move(Rsc)),
          FOptions(Form.FReadOptions) {
        // Taken before the thread starts and in the body, because First is declared ahead of the
        // promise it comes from.
        First = FFirst.get_future();
        FThread = std::thread([this] { Run(); });
    }
    // The thread uses this object and the form, and a std::thread destroyed while joinable ends
    // the program.
    ~TWorker() override { Stop(); }
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;

    // Asks the reading to end and waits for it.
    void Stop() {
        {
            // Set under the lock, though atomic: otherwise the flag could change between the
            // reader's check and its sleep, and the wake-up would be lost.
            const std::lock_guard lock(FFlow->Mutex);
            FStop = true;
        }
        FFlow->Taken.notify_all();
        // Does nothing when the thread has already been joined, so Stop may be called repeatedly.
        if (FThread.joinable()) FThread.join();
    }
    // Runs on the worker's thread: posts the batch to the window's event loop, releases OpenFile
    // if it still waits, then holds the reading back while too many batches are open. The posted
    // call shares ownership of the batch and of the flow, because it may run after the worker is
    // gone.
    void Batch(TMapData&& Batch, int Percent) override {
        auto batch = std::make_shared<TMapData>(std::move(Batch));
        TPreviewForm* form = &FForm;
        const int generation = FGeneration;
        const std::shared_ptr<TFlow> flow = FFlow;
        {
            const std::lock_guard lock(flow->Mutex);
            // Counted before posting, so that the window cannot subtract it first.
            ++flow->InFlight;
        }
        QMetaObject::invokeMethod(
            form,
            [form, generation, batch, Percent, flow] {
                // A batch of an earlier file is dropped here but still counted off below.
                // FGeneration is read on the window's thread, where it is also changed.
                if (generation == form->FGeneration) form->TakeBatch(std::move(*batch), Percent);
                const std::lock_guard lock(flow->Mutex);
                --flow->InFlight;
                flow->Taken.notify_all();
            },
            Qt::QueuedConnection);
        // Must come before the wait below: OpenFile blocks the window's thread until First is
        // ready, and no batch can be taken before it returns.
        Signal(nullptr);
        if (FOptions.AfterBatch) FOptions.AfterBatch(*this);
        // The reading waits while the window has a few batches to take:
        // what is read but not yet drawn stays small.
        std::unique_lock lock(flow->Mutex);
        // After the fourth batch InFlight is 4, and the reading rests until the window has taken
        // one or a stop is asked for.
        flow->Taken.wait(lock, [&] { return flow->InFlight < kInFlight || FStop; });
    }
    bool Stopped() const override { return FStop; }

    std::future<void> First;

private:
    // The thread's body. An error before the first batch reaches OpenFile as an exception through
    // First; a later one finds First already set and travels as text to Finished.
    void Run() {
        std::string error;
        try {
            if (FMif) ReadMifForPreview(FPath, *this, FOptions.BatchObjects);
            else ReadSxfForPreview(FPath, *this, FRsc ? &*FRsc : nullptr, FOptions.BatchObjects);
        } catch (const std::exception& e) {
            error = e.what();
            Signal(std::current_exception());
        } catch (...) {
            error = "unexpected error";
            Signal(std::current_exception());
        }
        // Covers a file that ended without giving a batch; otherwise it has no effect.
        Signal(nullptr);
        TPreviewForm* form = &FForm;
        const int generation = FGeneration;
        QMetaObject::invokeMethod(
            form, [form, generation, error] { if (generation == form->FGeneration) form->Finished(error); },
            Qt::QueuedConnection);
    }
    void Signal(std::exception_ptr Error) {
        // A promise accepts one result, and a second one would throw.
        if (FSignalled) return;
        FSignalled = true;
        if (Error) FFirst.set_exception(Error);
        else FFirst.set_value();
    }

    // The batches posted and not yet taken by the window.
    struct TFlow {
        std::mutex Mutex;
        std::condition_variable Taken;
        int InFlight = 0;
    };
    static constexpr int kInFlight = 4;

    TPreviewForm& FForm;
    const std::shared_ptr<TFlow> FFlow = std::make_shared<TFlow>();
    const int FGeneration;
    const std::string FPath;
    const bool FMif;
    const std::optional<TRscClassifier> FRsc;
    const TReadOptions FOptions;
    std::atomic<bool> FStop{false};
    bool FSignalled = false; // touched by the worker only
    std::promise<void> FFirst;
    std::thread FThread;
};

QString TPreviewForm::T(msg::TText Id, std::initializer_list<std::string_view> Args) const {
    return QString::fromStdString(msg::Text(Id, FLanguage, Args));
}

TPreviewForm::TPreviewForm(msg::TLanguage Language, QWidget* Parent) : QMainWindow(Parent), FLanguage(Language) {
    auto* splitter = new QSplitter(this);
    // The view keeps a reference to FData, so the two must live and change together on the
    // window's thread.
    FView = new TMapView(FData, splitter);
    FAttributes = new QTableWidget(0, 2, splitter);
    FAttributes->horizontalHeader()->setVisible(false);
    FAttributes->verticalHeader()->setVisible(false);
    FAttributes->horizontalHeader()->setStretchLastSection(true);
    FAttributes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FAttributes->setToolTip(T(msg::TText::PreviewAttributes));
    splitter->addWidget(FView);
    splitter->addWidget(FAttributes);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    QToolBar* bar = addToolBar(T(msg::TText::Preview));
    bar->setMovable(false);
    bar->addAction(T(msg::TText::PreviewFit), FView, &TMapView::FitToWindow);
    FStopAction = bar->addAction(T(msg::TText::PreviewStop), this, &TPreviewForm::Stop);
    FStopAction->setEnabled(false);

    FCoordinates = new QLabel(this);
    FCount = new QLabel(this);
    FProgress = new QProgressBar(this);
    FProgress->setRange(0, 100);
    FProgress->setMaximumWidth(160);
    FProgress->setVisible(false);
    statusBar()->addWidget(FCoordinates, 1);
    statusBar()->addPermanentWidget(FProgress);
    statusBar()->addPermanentWidget(FCount);
    connect(FView, &TMapView::CursorMoved, this, [this](QPointF Map) {
        // Northing first, as the map sheets give it.
        FCoordinates->setText(QStringLiteral("X %1   Y %2").arg(QString::fromStdString(FormatFixed(Map.y(), 2)),
                                                                QString::fromStdString(FormatFixed(Map.x(), 2))));
    });
    connect(FView, &TMapView::ObjectClicked, this, [this](int Index) { ShowAttributes(Index); });
    resize(800, 600);
}

// The thread must end before the members it reaches through the form are destroyed.
TPreviewForm::~TPreviewForm() { FWorker.reset(); }

// Ends the previous reading, starts a new one and waits for its first sign of life. Errors up to
// the first batch, including those of loading the classifier, are thrown to the caller; later ones
// appear in the status bar.
void TPreviewForm::OpenFile(const QString& Path, bool Mif, const QString& RscPath) {
    const std::string path = Path.toStdString();
    Release();
    std::optional<TRscClassifier> rsc;
    if (!Mif && !RscPath.isEmpty()) rsc.emplace(TRscClassifier::Load(RscPath.toStdString()));
    FData.Mif = Mif;
    FData.Path = path;
    FWorker = std::make_unique<TWorker>(*this, FGeneration, path, Mif, std::move(rsc));
    try {
        // Nothing posted can run while this blocks, so the lines below are done before TakeBatch
        // or Finished is called.
        FWorker->First.get();
    } catch (...) {
        FWorker.reset();
        ++FGeneration; // what it posted is dropped
        throw;
    }
    FLoading = true;
    FStopAction->setEnabled(true);
    FProgress->setValue(0);
    FProgress->setVisible(true);
    setWindowTitle(T(msg::TText::PreviewTitle, {path}));
    ShowCount();
}

void TPreviewForm::TakeBatch(TMapData&& Batch, int Percent) {
    // Objects of kind None are kept in the data but not counted as drawn.
    for (const TDrawnObject& o : Batch.Objects) FDrawn += o.Kind > ToInt(TMifKind::None) ? 1 : 0;
    FData.Append(std::move(Batch));
    FProgress->setValue(Percent);
    ShowCount();
    FView->DataChanged(false);
}

// Runs after the batches of the same reading, as they were posted to the same event loop earlier.
void TPreviewForm::Finished(const std::string& Error) {
    // The thread has already posted its last call, so this joins it after a short wait at most.
    if (FWorker) FWorker->Stop();
    // Worked out before the two flags are reset below.
    const bool stopped = FLoading && FStopped;
    FLoading = false;
    FStopped = false;
    FStopAction->setEnabled(false);
    FProgress->setVisible(false);
    ShowCount();
    FView->DataChanged(false);
    if (!Error.empty()) statusBar()->showMessage(QString::fromStdString(msg::Translate(Error, FLanguage)));
    else if (stopped) statusBar()->showMessage(T(msg::TText::PreviewStopped, {std::to_string(FDrawn)}));
}

// Ends the reading but keeps what was read. The generation stays the same, so batches already
// posted are still taken, and then Finished clears FLoading and shows the message with the count.
void TPreviewForm::Stop() {
    if (!FWorker || !FLoading) return;
    FStopped = true;
    FWorker->Stop();
}

void TPreviewForm::ShowCount() { FCount->setText(T(msg::TText::PreviewObjects, {std::to_string(FDrawn)})); }

// Ends the reading and gives back the memory of what was read.
void TPreviewForm::Release() {
    // Joined first, so that no further batch can be posted while the data is cleared.
    FWorker.reset();
    ++FGeneration; // batches still on their way are dropped
    FLoading = false;
    FStopped = false;
    FDrawn = 0;
    FData.Clear();
    FStopAction->setEnabled(false);
    FProgress->setVisible(false);
    FAttributes->setRowCount(0);
    FView->SetHighlighted(-1);
    FView->DataChanged(true);
    // After DataChanged, so that the image's memory is released as well.
    FView->ReleaseCache();
#ifdef __GLIBC__
    // Asks glibc to return freed heap memory to the system, which it may otherwise keep for later
    // use.
    malloc_trim(0);
#endif
}

void TPreviewForm::closeEvent(QCloseEvent* Event) {
    Release();
    QMainWindow::closeEvent(Event);
}

// Highlights the object and fills the table from the file, on the window's thread. An index
// outside the data, such as -1 for a click on nothing, leaves the table empty and shows a note for
// three seconds.
void TPreviewForm::ShowAttributes(int Index) {
    FAttributes->setRowCount(0);
    FView->SetHighlighted(Index);
    if (Index < 0 || static_cast<std::size_t>(Index) >= FData.Objects.size()) {
        statusBar()->showMessage(T(msg::TText::PreviewNoObject), 3000);
        return;
    }
    const TDrawnObject& o = FData.Objects[static_cast<std::size_t>(Index)];
    const auto rows = ReadAttributes(FData, o.Number, FLanguage, o.Offset);
    FAttributes->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The table takes ownership of its items and deletes them when the rows are removed.
        FAttributes->setItem(static_cast<int>(i), 0, new QTableWidgetItem(rows[i].first));
        FAttributes->setItem(static_cast<int>(i), 1, new QTableWidgetItem(rows[i].second));
    }
    FAttributes->resizeColumnToContents(0);
}

} // namespace sxfmif
