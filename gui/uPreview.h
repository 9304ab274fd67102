#pragma once
// The map preview: a second window that draws an SXF file or a MIF/MID pair
// read through the same readers as the conversions. A worker thread reads
// the file once, record by record, and hands what is drawn (points in
// single precision, contour bounds, label texts) to the window in batches,
// which it draws as they come; a stop button or closing the window ends the
// reading. An object's attributes are read again from the file when it is
// clicked.
#include "records/SxfCodes.h"
#include "rsc/uRscClassifier.h"
#include "util/Messages.h"

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QProgressBar;
class QTableWidget;

namespace sxfmif {

// A point as the preview keeps it: its place in its object's box, in 65535
// steps each way (see TMapData::PointOf).
struct TMapPoint {
    std::uint16_t X = 0; // easting
    std::uint16_t Y = 0; // northing
};

// What the preview holds of one object.
struct TDrawnObject {
    int Kind = ToInt(TMifKind::None); // a TMifKind: line, area, point, label, or none (nothing drawable)
    std::uint32_t FirstPart = 0; // into TMapData::Parts
    std::uint32_t PartCount = 0;
    std::int32_t Code = 0;      // classification code (SXF)
    QRectF Box;                 // in map units: x easting, y northing
    std::int64_t Number = 0;    // record number (SXF) or MID row (MIF), 1-based
    std::int64_t Offset = -1;   // of the record in an SXF file, for reading its attributes again
    std::int32_t Text = -1;     // into TMapData::Texts: one text for each part of a label
    std::int32_t Style = -1;    // into TMapData::Styles; -1 draws in the kind's colours
};

// How the classifier draws an object: its line (or text, or sign) colour and
// width, dashes, and the fill of an area.
struct TDrawnStyle {
    QColor Line;
    QColor Fill;  // invalid: no fill of its own
    double Width = 1; // pixels
    bool Dashed = false;
};

struct TMapData {
    // In blocks: they grow without moving what they hold, so that a big
    // file never needs its points twice in memory.
    std::deque<TMapPoint> Points;
    std::deque<std::uint32_t> Parts;    // start of each contour in Points; one extra entry ends the last
    std::deque<TDrawnObject> Objects;
    std::vector<QString> Texts;
    std::vector<TDrawnStyle> Styles;
    QRectF Extent;
    bool HasExtent = false; // some object has a point
    bool Mif = false;
    std::string Path;

    void Clear();
    void BeginObject(int Kind, std::int64_t Number, std::int32_t Code);
    void BeginPart();
    // A point of the object being read; its place is set when the object
    // ends and its box is known.
    void AddPoint();
    // Point J of object O, in map units.
    QPointF PointOf(const TDrawnObject& O, std::uint32_t J) const;
    // The memory held, in bytes.
    std::size_t Bytes() const;
    // The text of the last part begun (labels take one for every part).
    void SetText(const QString& Text);
    // Takes in a batch read after what is held: its indices move past ours.
    // Its Styles are the ones met since the previous batch.
    void Append(TMapData&& Batch);
    // The text of part K of object O, empty for none.
    QString TextOf(const TDrawnObject& O, std::uint32_t K) const;
};

class TRscClassifier;

// Where the reading of a file for the preview hands its batches: Batch
// takes each with the share of the file read so far; Stopped is asked
// between objects and ends the reading early when true.
struct TPreviewSink {
    virtual ~TPreviewSink() = default;
    virtual void Batch(TMapData&& Batch, int Percent) = 0;
    virtual bool Stopped() const { return false; }
};

// Reads a file for the preview into batches of about BatchObjects objects;
// throws the core's errors. With a classifier, the objects of an SXF file
// take its colours.
void ReadSxfForPreview(const std::string& Path, TPreviewSink& Sink, const TRscClassifier* Rsc = nullptr,
                       std::size_t BatchObjects = 4096);
void ReadMifForPreview(const std::string& Path, TPreviewSink& Sink, std::size_t BatchObjects = 4096);
// The same, whole, into Data.
void ReadSxfForPreview(const std::string& Path, TMapData& Data, const TRscClassifier* Rsc = nullptr);
void ReadMifForPreview(const std::string& Path, TMapData& Data);
// The attributes of object Number of the file, read again: (name, value).
// An SXF record is read at Offset when it is given.
std::vector<std::pair<QString, QString>> ReadAttributes(const TMapData& Data, std::int64_t Number,
                                                        msg::TLanguage Language, std::int64_t Offset = -1);

// The drawing area: pan with the left button dragged, zoom with the wheel
// about the cursor, a click picks the nearest object.
class TMapView : public QWidget {
    Q_OBJECT
public:
    explicit TMapView(const TMapData& Data, QWidget* Parent = nullptr);

    void FitToWindow();
    // Map to screen and back.
    QPointF ToScreen(QPointF Map) const;
    QPointF ToMap(QPointF Screen) const;
    double Scale() const { return FScale; }
    // The object nearest to a screen point within a few pixels, -1 for none.
    int ObjectAt(QPointF Screen) const;
    // The object drawn in the pick colour over the rest, -1 for none.
    void SetHighlighted(int Index);
    int Highlighted() const { return FHighlighted; }
    // The objects were added to, or replaced: draws the new ones over what
    // is drawn, or everything again when Again.
    void DataChanged(bool Again);
    // Every object read so far is drawn at the current view.
    bool AllDrawn() const { return FDrawnUpTo >= FData.Objects.size(); }
    // Gives back the memory of the drawing; the next paint draws anew.
    void ReleaseCache();

signals:
    void CursorMoved(QPointF Map);
    void ObjectClicked(int Index);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void ViewMoved();
    void DrawObjects(QPainter& Painter, std::size_t From, std::size_t To) const;
    void DrawObject(QPainter& Painter, const TDrawnObject& O, const QRectF& Visible, bool Pick) const;

    const TMapData& FData;
    // What is drawn so far, at the current view: objects before FDrawnUpTo.
    QImage FCache;
    std::size_t FDrawnUpTo = 0;
    QRectF FFittedExtent;
    int FHighlighted = -1;
    double FScale = 1;    // pixels per map unit
    QPointF FOrigin;      // the map point at the widget's centre
    QPointF FPressAt;
    QPointF FOriginAtPress;
    bool FDragged = false;
    bool FFitted = false;
    bool FMoved = false; // panned or zoomed since the last fit
};

class TPreviewForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TPreviewForm(msg::TLanguage Language, QWidget* Parent = nullptr);
    ~TPreviewForm() override;

    // Starts reading the file (MIF/MID when Mif) in the background and
    // returns once its first objects are drawn, fitted to the window; an SXF
    // file in the colours of the classifier RscPath when one is named. An
    // error before the first objects is thrown; a later one is shown in the
    // status bar.
    void OpenFile(const QString& Path, bool Mif, const QString& RscPath = QString());
    // Ends the reading (the worker is joined); what was read stays drawn.
    void Stop();
    // How the next OpenFile reads: objects in a batch, and a call on the
    // worker's thread after each batch is handed on (for tests and
    // measurements).
    struct TReadOptions {
        std::size_t BatchObjects = 4096;
        std::function<void(const TPreviewSink&)> AfterBatch;
    };
    void SetReadOptions(TReadOptions Options) { FReadOptions = std::move(Options); }
    bool Loading() const { return FLoading; }
    QProgressBar* Progress() const { return FProgress; }
    QAction* StopAction() const { return FStopAction; }
    const TMapData& Data() const { return FData; }
    TMapView* View() const { return FView; }
    QTableWidget* Attributes() const { return FAttributes; }
    QLabel* Coordinates() const { return FCoordinates; }
    void ShowAttributes(int Index);

private:
    QString T(msg::TText Id, std::initializer_list<std::string_view> Args = {}) const;
    void closeEvent(QCloseEvent* Event) override;
    void TakeBatch(TMapData&& Batch, int Percent);
    void Finished(const std::string& Error);
    void ShowCount();
    void Release();

    class TWorker;
    msg::TLanguage FLanguage;
    std::unique_ptr<TWorker> FWorker;
    TReadOptions FReadOptions;
    int FGeneration = 0; // of the reading under way; what older ones post is dropped
    bool FLoading = false;
    bool FStopped = false;
    std::int64_t FDrawn = 0; // objects with something to draw
    QProgressBar* FProgress;
    QAction* FStopAction;
    TMapData FData;
    TMapView* FView;
    QTableWidget* FAttributes;
    QLabel* FCoordinates;
    QLabel* FCount;
};

} // namespace sxfmif
