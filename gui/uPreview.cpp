#include "uPreview.h"

#include "mif/uMidParser.h"
#include "rsc/uRscClassifier.h"
#include "sxf/uSxfParser.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/NumText.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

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
    if (st.Kind == 0) return std::nullopt;
    TDrawnStyle out;
    const QColor line = ColourOf(st.LineColor), fill = ColourOf(st.FillColor);
    const QColor text = st.Text ? ColourOf(st.Text->Color) : QColor();
    switch (static_cast<TMifKind>(Kind)) {
    case TMifKind::Line:
        out.Line = line.isValid() ? line : fill;
        // Micrometres on the sheet: a millimetre is about four pixels.
        out.Width = std::clamp(st.LineWidth / 250.0, 1.0, 6.0);
        out.Dashed = st.Kind == TRscStyle::kDashedLine;
        break;
    case TMifKind::Area:
        out.Fill = fill.isValid() ? fill : line;
        if (out.Fill.isValid()) out.Fill.setAlpha(st.Kind == TRscStyle::kHatchedArea ? 60 : 110);
        out.Line = line.isValid() ? line : fill.darker(130);
        break;
    case TMifKind::Point: out.Line = line.isValid() ? line : fill.isValid() ? fill : text; break;
    case TMifKind::Label: out.Line = text.isValid() ? text : line; break;
    default: return std::nullopt;
    }
    if (!out.Line.isValid() && !out.Fill.isValid()) return std::nullopt;
    return out;
}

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

void TMapData::Clear() {
    Points.clear();
    Parts.clear();
    Objects.clear();
    Texts.clear();
    Styles.clear();
    Extent = QRectF();
    Points.shrink_to_fit();
}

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
    Parts.push_back(static_cast<std::uint32_t>(Points.size()));
}

void TMapData::AddPoint(double Easting, double Northing) {
    Points.emplace_back(Easting, Northing);
    Parts.back() = static_cast<std::uint32_t>(Points.size());
}

void TMapData::SetText(const QString& Text) {
    Objects.back().Text = static_cast<std::int32_t>(Texts.size());
    Texts.push_back(Text);
}

// A point's box is empty; united() ignores empty rectangles, so boxes are
// grown by hand.
static QRectF Grow(const QRectF& Box, QPointF P, bool First) {
    if (First) return QRectF(P, P);
    return QRectF(QPointF(std::min(Box.left(), P.x()), std::min(Box.top(), P.y())),
                  QPointF(std::max(Box.right(), P.x()), std::max(Box.bottom(), P.y())));
}

void ReadSxfForPreview(const std::string& Path, TMapData& Data, const TRscClassifier* Rsc) {
    Data.Clear();
    Data.Mif = false;
    Data.Path = Path;
    TSxfReader reader;
    if (!reader.OpenSxf(Path)) throw Error(reader.FailReason);
    bool first = true;
    // One style per classifier object and drawing kind.
    std::map<std::pair<const TRscObject*, int>, std::int32_t> styles;
    for (bool ok = reader.FirstObject(); ok; ok = reader.NextObject()) {
        const TSxfObj& obj = reader.Current;
        if (reader.RecordNumber == 1 && reader.HasNamesObject()) continue;
        Data.BeginObject(ToInt(SxfKind(obj)), reader.RecordNumber, obj.Code);
        if (const TRscObject* entry = Rsc ? Rsc->FindObject(static_cast<std::uint32_t>(obj.Code), ToByte(LocalOf(obj))) : nullptr) {
            const auto key = std::make_pair(entry, Data.Objects.back().Kind);
            auto it = styles.find(key);
            if (it == styles.end()) {
                std::int32_t index = -1;
                if (const auto style = StyleOf(*entry, key.second)) {
                    index = static_cast<std::int32_t>(Data.Styles.size());
                    Data.Styles.push_back(*style);
                }
                it = styles.emplace(key, index).first;
            }
            Data.Objects.back().Style = it->second;
        }
        bool any = false;
        for (const TSxfMetric& contour : obj.Metric) {
            Data.BeginPart();
            for (const TSxfPoint& p : contour.Points) {
                if (!std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
                Data.AddPoint(p.Y, p.X);
                TDrawnObject& o = Data.Objects.back();
                o.Box = Grow(o.Box, QPointF(p.Y, p.X), !any);
                any = true;
            }
        }
        if (!obj.Metric.empty() && !obj.Metric[0].Text.empty()) Data.SetText(FromText(obj.Metric[0].Text, obj.Metric[0].TextUtf8));
        TDrawnObject& o = Data.Objects.back();
        if (!any) o.Kind = ToInt(TMifKind::None);
        else {
            Data.Extent = first ? o.Box : Grow(Grow(Data.Extent, o.Box.topLeft(), false), o.Box.bottomRight(), false);
            first = false;
        }
    }
    reader.CloseSxf();
}

namespace {

// Receives the MIF reader's objects for the preview.
class TPreviewReceiver : public TMifObjectReceiver {
public:
    explicit TPreviewReceiver(TMapData& Data) : FData(Data) {}
    void MifObject(const TMifObject& m, int) override {
        FData.BeginObject(m.Kind, m.Row, 0);
        bool any = false;
        std::int32_t part = 0;
        bool started = false;
        for (const TMifPoint& p : m.Points) {
            if (!started || p.Part != part) {
                FData.BeginPart();
                part = p.Part;
                started = true;
            }
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
            FData.AddPoint(p.Y, p.X);
            TDrawnObject& o = FData.Objects.back();
            o.Box = Grow(o.Box, QPointF(p.Y, p.X), !any);
            any = true;
        }
        if (MifKindOf(m) == TMifKind::Label && !m.Text.empty()) FData.SetText(FromText(m.Text, m.TextUtf8));
        TDrawnObject& o = FData.Objects.back();
        if (!any) o.Kind = ToInt(TMifKind::None);
        else {
            FData.Extent = FFirst ? o.Box : Grow(Grow(FData.Extent, o.Box.topLeft(), false), o.Box.bottomRight(), false);
            FFirst = false;
        }
    }

private:
    TMapData& FData;
    bool FFirst = true;
};

// Catches one MID row's values.
class TRowReceiver : public TMifObjectReceiver {
public:
    explicit TRowReceiver(std::int64_t Row) : FRow(Row) {}
    void MifObject(const TMifObject& m, int) override {
        if (m.Row != FRow) return;
        Found = m;
        throw TFound{};
    }
    TMifObject Found;

private:
    std::int64_t FRow;
};

} // namespace

void ReadMifForPreview(const std::string& Path, TMapData& Data) {
    Data.Clear();
    Data.Mif = true;
    Data.Path = Path;
    TPreviewReceiver receiver(Data);
    TMifReader reader(&receiver);
    reader.ReadMif(Path);
}

std::vector<std::pair<QString, QString>> ReadAttributes(const TMapData& Data, std::int64_t Number,
                                                        msg::TLanguage Language) {
    std::vector<std::pair<QString, QString>> rows;
    const auto name = [Language](msg::TText Id, std::initializer_list<std::string_view> Args = {}) {
        return QString::fromStdString(msg::Text(Id, Language, Args));
    };
    if (Data.Mif) {
        TRowReceiver receiver(Number);
        TMifReader reader(&receiver);
        try {
            reader.ReadMif(Data.Path);
            return rows;
        } catch (const TFound&) {
        }
        const TMifObject& m = receiver.Found;
        rows.emplace_back(name(msg::TText::AttrMidRow), QString::number(m.Row));
        rows.emplace_back(name(msg::TText::AttrMifClause), QString::fromStdString(m.Clause));
        for (std::size_t i = 0; i < m.Values.size(); ++i) {
            const QString column = i < reader.Columns.size() ? FromText(reader.Columns[i].Name, reader.Columns[i].Utf8)
                                                             : QString::number(m.Values[i].Code);
            rows.emplace_back(column, FromText(m.Values[i].Value, m.Values[i].Utf8));
        }
        if (!m.Text.empty()) rows.emplace_back(name(msg::TText::AttrText), FromText(m.Text, m.TextUtf8));
        return rows;
    }
    TSxfReader reader;
    if (!reader.OpenSxf(Data.Path)) throw Error(reader.FailReason);
    for (bool ok = reader.FirstObject(); ok; ok = reader.NextObject()) {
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
    setMouseTracking(true);
    setMinimumSize(200, 150);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void TMapView::FitToWindow() {
    FFitted = true;
    FMoved = false;
    const QRectF e = FData.Extent;
    if (FData.Objects.empty() || !e.isValid()) {
        FOrigin = e.center();
        FScale = 1;
        update();
        return;
    }
    const double w = std::max(e.width(), 1e-9);
    const double h = std::max(e.height(), 1e-9);
    const double margin = 10;
    FScale = std::min((width() - 2 * margin) / w, (height() - 2 * margin) / h);
    if (!(FScale > 0) || !std::isfinite(FScale)) FScale = 1;
    FOrigin = e.center();
    update();
}

QPointF TMapView::ToScreen(QPointF Map) const {
    return {width() / 2.0 + (Map.x() - FOrigin.x()) * FScale, height() / 2.0 - (Map.y() - FOrigin.y()) * FScale};
}

QPointF TMapView::ToMap(QPointF Screen) const {
    return {FOrigin.x() + (Screen.x() - width() / 2.0) / FScale, FOrigin.y() - (Screen.y() - height() / 2.0) / FScale};
}

int TMapView::ObjectAt(QPointF Screen) const {
    constexpr double kTolerance = 5; // pixels
    const QPointF m = ToMap(Screen);
    const double tol = kTolerance / FScale;
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < FData.Objects.size(); ++i) {
        const TDrawnObject& o = FData.Objects[i];
        if (o.Kind <= ToInt(TMifKind::None)) continue;
        if (!o.Box.adjusted(-tol, -tol, tol, tol).contains(m)) continue;
        double d = std::numeric_limits<double>::infinity();
        bool inside = false;
        for (std::uint32_t k = 0; k < o.PartCount; ++k) {
            const std::uint32_t b = FData.Parts[o.FirstPart + k];
            const std::uint32_t e = FData.Parts[o.FirstPart + k + 1];
            if (b == e) continue;
            if (e - b == 1 || MifKindOf(o) == TMifKind::Point || MifKindOf(o) == TMifKind::Label) {
                for (std::uint32_t j = b; j < e; ++j) {
                    const QPointF q = FData.Points[j] - m;
                    d = std::min(d, std::hypot(q.x(), q.y()));
                }
                continue;
            }
            for (std::uint32_t j = b + 1; j < e; ++j) d = std::min(d, SegmentDistance(m, FData.Points[j - 1], FData.Points[j]));
            if (MifKindOf(o) == TMifKind::Area && k == 0) {
                // even-odd test against the outer contour
                bool in = false;
                for (std::uint32_t j = b, prev = e - 1; j < e; prev = j++) {
                    const QPointF& a = FData.Points[j];
                    const QPointF& c = FData.Points[prev];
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

void TMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF visible(ToMap(QPointF(0, height())), ToMap(QPointF(width(), 0)));
    const QPen linePen(kLineColour, 1);
    const QPen areaPen(kAreaColour, 1);
    QFont labelFont = font();
    labelFont.setPixelSize(10);
    painter.setFont(labelFont);
    // Areas first, then lines, points and labels over them.
    for (int pass = 0; pass < 4; ++pass) {
        static constexpr TMifKind order[4] = {TMifKind::Area, TMifKind::Line, TMifKind::Point, TMifKind::Label};
        const TMifKind kind = order[pass];
        for (const TDrawnObject& o : FData.Objects) {
            if (MifKindOf(o) != kind) continue;
            const QRectF box = o.Box.adjusted(-1 / FScale, -1 / FScale, 1 / FScale, 1 / FScale);
            if (!box.intersects(visible)) continue;
            const TDrawnStyle* style = o.Style >= 0 ? &FData.Styles[static_cast<std::size_t>(o.Style)] : nullptr;
            if (kind == TMifKind::Point) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(style && style->Line.isValid() ? style->Line : kPointColour);
                for (std::uint32_t k = 0; k < o.PartCount; ++k)
                    for (std::uint32_t j = FData.Parts[o.FirstPart + k]; j < FData.Parts[o.FirstPart + k + 1]; ++j)
                        painter.drawEllipse(ToScreen(FData.Points[j]), 2.5, 2.5);
                continue;
            }
            if (kind == TMifKind::Label) {
                const std::uint32_t b = FData.Parts[o.FirstPart];
                if (o.Text >= 0 && b < FData.Parts[o.FirstPart + 1]) {
                    painter.setPen(style && style->Line.isValid() ? style->Line : kLabelColour);
                    painter.drawText(ToScreen(FData.Points[b]), FData.Texts[static_cast<std::size_t>(o.Text)]);
                }
                continue;
            }
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            for (std::uint32_t k = 0; k < o.PartCount; ++k) {
                const std::uint32_t b = FData.Parts[o.FirstPart + k];
                const std::uint32_t e = FData.Parts[o.FirstPart + k + 1];
                if (b == e) continue;
                path.moveTo(ToScreen(FData.Points[b]));
                for (std::uint32_t j = b + 1; j < e; ++j) path.lineTo(ToScreen(FData.Points[j]));
            }
            if (style) {
                QPen pen(style->Line.isValid() ? style->Line : QColor(Qt::transparent), kind == TMifKind::Area ? 1 : style->Width);
                if (style->Dashed) pen.setStyle(Qt::DashLine);
                painter.setPen(pen);
                painter.setBrush(kind == TMifKind::Area && style->Fill.isValid() ? QBrush(style->Fill) : QBrush(Qt::NoBrush));
            } else if (kind == TMifKind::Area) {
                painter.setPen(areaPen);
                painter.setBrush(kAreaFill);
            } else {
                painter.setPen(linePen);
                painter.setBrush(Qt::NoBrush);
            }
            painter.drawPath(path);
        }
    }
}

void TMapView::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Until the user pans or zooms, the map stays fitted to the window.
    if (!FFitted || !FMoved) FitToWindow();
}

void TMapView::wheelEvent(QWheelEvent* Event) {
    const double steps = Event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const QPointF at = Event->position();
    const QPointF before = ToMap(at);
    FScale *= std::pow(1.25, steps);
    // Keep the map point under the cursor where it was.
    const QPointF after = ToMap(at);
    FOrigin += before - after;
    FMoved = true;
    update();
    Event->accept();
}

void TMapView::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return;
    FPressAt = Event->position();
    FOriginAtPress = FOrigin;
    FDragged = false;
}

void TMapView::mouseMoveEvent(QMouseEvent* Event) {
    emit CursorMoved(ToMap(Event->position()));
    if (!(Event->buttons() & Qt::LeftButton)) return;
    const QPointF d = Event->position() - FPressAt;
    if (!FDragged && std::abs(d.x()) + std::abs(d.y()) < 3) return;
    FDragged = true;
    FMoved = true;
    FOrigin = FOriginAtPress + QPointF(-d.x() / FScale, d.y() / FScale);
    update();
}

void TMapView::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return;
    if (!FDragged) emit ObjectClicked(ObjectAt(Event->position()));
    FDragged = false;
}

// ---------------------------------------------------------------- TPreviewForm

QString TPreviewForm::T(msg::TText Id, std::initializer_list<std::string_view> Args) const {
    return QString::fromStdString(msg::Text(Id, FLanguage, Args));
}

TPreviewForm::TPreviewForm(msg::TLanguage Language, QWidget* Parent) : QMainWindow(Parent), FLanguage(Language) {
    auto* splitter = new QSplitter(this);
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

    FCoordinates = new QLabel(this);
    FCount = new QLabel(this);
    statusBar()->addWidget(FCoordinates, 1);
    statusBar()->addPermanentWidget(FCount);
    connect(FView, &TMapView::CursorMoved, this, [this](QPointF Map) {
        // Northing first, as the map sheets give it.
        FCoordinates->setText(QStringLiteral("X %1   Y %2").arg(QString::fromStdString(FormatFixed(Map.y(), 2)),
                                                                QString::fromStdString(FormatFixed(Map.x(), 2))));
    });
    connect(FView, &TMapView::ObjectClicked, this, [this](int Index) { ShowAttributes(Index); });
    resize(800, 600);
}

void TPreviewForm::OpenFile(const QString& Path, bool Mif, const QString& RscPath) {
    const std::string path = Path.toStdString();
    TMapData read;
    if (Mif) {
        ReadMifForPreview(path, read);
    } else {
        std::optional<TRscClassifier> rsc;
        if (!RscPath.isEmpty()) rsc.emplace(TRscClassifier::Load(RscPath.toStdString()));
        ReadSxfForPreview(path, read, rsc ? &*rsc : nullptr);
    }
    FData = std::move(read);
    setWindowTitle(T(msg::TText::PreviewTitle, {path}));
    std::int64_t drawn = 0;
    for (const TDrawnObject& o : FData.Objects) drawn += o.Kind > ToInt(TMifKind::None) ? 1 : 0;
    FCount->setText(T(msg::TText::PreviewObjects, {std::to_string(drawn)}));
    FAttributes->setRowCount(0);
    FView->FitToWindow();
}

void TPreviewForm::ShowAttributes(int Index) {
    FAttributes->setRowCount(0);
    if (Index < 0 || static_cast<std::size_t>(Index) >= FData.Objects.size()) {
        statusBar()->showMessage(T(msg::TText::PreviewNoObject), 3000);
        return;
    }
    const auto rows = ReadAttributes(FData, FData.Objects[static_cast<std::size_t>(Index)].Number, FLanguage);
    FAttributes->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FAttributes->setItem(static_cast<int>(i), 0, new QTableWidgetItem(rows[i].first));
        FAttributes->setItem(static_cast<int>(i), 1, new QTableWidgetItem(rows[i].second));
    }
    FAttributes->resizeColumnToContents(0);
}

} // namespace sxfmif
