#pragma once
// The map preview: a second window that draws an SXF file or a MIF/MID pair
// read through the same readers as the conversions. The file is read once,
// record by record, keeping only what is drawn (points, contour bounds,
// label texts); an object's attributes are read again from the file when it
// is clicked.
#include "records/SxfCodes.h"
#include "util/Messages.h"

#include <QColor>
#include <QMainWindow>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QTableWidget;

namespace sxfmif {

// What the preview holds of one object.
struct TDrawnObject {
    int Kind = ToInt(TMifKind::None); // a TMifKind: line, area, point, label, or none (nothing drawable)
    std::uint32_t FirstPart = 0; // into TMapData::Parts
    std::uint32_t PartCount = 0;
    QRectF Box;                 // in map units: x easting, y northing
    std::int64_t Number = 0;    // record number (SXF) or MID row (MIF), 1-based
    std::int32_t Code = 0;      // classification code (SXF)
    std::int32_t Text = -1;     // into TMapData::Texts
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
    std::vector<QPointF> Points;         // x easting, y northing
    std::vector<std::uint32_t> Parts;    // start of each contour in Points; one extra entry ends the last
    std::vector<TDrawnObject> Objects;
    std::vector<QString> Texts;
    std::vector<TDrawnStyle> Styles;
    QRectF Extent;
    bool Mif = false;
    std::string Path;

    void Clear();
    void BeginObject(int Kind, std::int64_t Number, std::int32_t Code);
    void BeginPart();
    void AddPoint(double Easting, double Northing);
    void SetText(const QString& Text);
};

class TRscClassifier;

// Reads a whole file into Data; throws the core's errors. With a classifier,
// the objects of an SXF file take its colours.
void ReadSxfForPreview(const std::string& Path, TMapData& Data, const TRscClassifier* Rsc = nullptr);
void ReadMifForPreview(const std::string& Path, TMapData& Data);
// The attributes of object Number of the file, read again: (name, value).
std::vector<std::pair<QString, QString>> ReadAttributes(const TMapData& Data, std::int64_t Number,
                                                        msg::TLanguage Language);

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
    const TMapData& FData;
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

    // Reads the file (MIF/MID when Mif) and shows it fitted to the window;
    // an SXF file in the colours of the classifier RscPath when one is named.
    void OpenFile(const QString& Path, bool Mif, const QString& RscPath = QString());
    const TMapData& Data() const { return FData; }
    TMapView* View() const { return FView; }
    QTableWidget* Attributes() const { return FAttributes; }
    QLabel* Coordinates() const { return FCoordinates; }
    void ShowAttributes(int Index);

private:
    QString T(msg::TText Id, std::initializer_list<std::string_view> Args = {}) const;

    msg::TLanguage FLanguage;
    TMapData FData;
    TMapView* FView;
    QTableWidget* FAttributes;
    QLabel* FCoordinates;
    QLabel* FCount;
};

} // namespace sxfmif
