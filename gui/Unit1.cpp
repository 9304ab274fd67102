#include "Unit1.h"

#include "records/uConvertTypes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <exception>

namespace sxfmif {

namespace {

// Where the pages of the page control sit inside it.
constexpr int PageLeft = 4;
constexpr int PageTop = 27;
constexpr int PageRightMargin = 4;
constexpr int PageBottomMargin = 4;
// Design size of a page's client area.
constexpr int PageWidth = 304;
constexpr int PageHeight = 178;
// The strips at the bottom of the window.
constexpr int PanelHeight = 38;
constexpr int BarHeight = 16;
// The font's character height in pixels: the largest at which every caption
// fits its control at the designed geometry.
constexpr int FontPixelSize = 10;

QLabel* MakeLabel(QWidget* Parent, const char* Text, int Left, int Top, int Width, int Height) {
    auto* l = new QLabel(QString::fromUtf8(Text), Parent);
    l->setGeometry(Left, Top, Width, Height);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QLineEdit* MakeEdit(QWidget* Parent, const char* Text, int Left, int Top, int Width, int Height) {
    auto* e = new QLineEdit(QString::fromUtf8(Text), Parent);
    e->setGeometry(Left, Top, Width, Height);
    return e;
}

// Blanks and control characters (codes up to 32) removed from both ends.
QString TrimBlanks(const QString& Text) {
    qsizetype first = 0;
    qsizetype last = Text.size();
    while (first < last && Text.at(first).unicode() <= 32) ++first;
    while (last > first && Text.at(last - 1).unicode() <= 32) --last;
    return Text.mid(first, last - first);
}

bool FileExists(const QString& Path) {
    const QFileInfo info(Path);
    return info.exists() && !info.isDir();
}

bool IsUserInput(QEvent::Type Type) {
    switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// A copy of an input event to deliver later; nullptr for input that is not
// worth keeping (a pointer merely moving, touch and tablet input).
std::unique_ptr<QEvent> CopyInput(const QEvent* Event) {
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* m = static_cast<const QMouseEvent*>(Event);
        if (m->type() == QEvent::MouseMove && m->buttons() == Qt::NoButton) return nullptr;
        auto c = std::make_unique<QMouseEvent>(m->type(), m->position(), m->scenePosition(), m->globalPosition(),
                                               m->button(), m->buttons(), m->modifiers(), m->pointingDevice());
        c->setTimestamp(m->timestamp());
        return c;
    }
    case QEvent::Wheel: {
        const auto* w = static_cast<const QWheelEvent*>(Event);
        return std::make_unique<QWheelEvent>(w->position(), w->globalPosition(), w->pixelDelta(), w->angleDelta(),
                                             w->buttons(), w->modifiers(), w->phase(), w->inverted(), w->source(),
                                             w->pointingDevice());
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* k = static_cast<const QKeyEvent*>(Event);
        return std::make_unique<QKeyEvent>(k->type(), k->key(), k->modifiers(), k->nativeScanCode(),
                                           k->nativeVirtualKey(), k->nativeModifiers(), k->text(),
                                           k->isAutoRepeat(), k->count(), k->device());
    }
    default:
        return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------- TPageControl

TPageControl::TPageControl(QWidget* Parent) : QWidget(Parent) {}

QWidget* TPageControl::AddPage(const QString& Caption) {
    const int index = PageCount();
    auto* tab = new QPushButton(Caption, this);
    tab->setCheckable(true);
    tab->setGeometry(PageLeft + index * (TabWidth + 2), 2, TabWidth, TabHeight);
    connect(tab, &QPushButton::clicked, this, [this, index] { SetActivePageIndex(index); });
    auto* page = new QWidget(this);
    page->setGeometry(PageLeft, PageTop, std::max(0, width() - PageLeft - PageRightMargin),
                      std::max(0, height() - PageTop - PageBottomMargin));
    FTabs.push_back(tab);
    FPages.push_back(page);
    if (FActive < 0) SetActivePageIndex(index);
    else page->hide();
    return page;
}

void TPageControl::SetActivePageIndex(int Index) {
    if (Index < 0 || Index >= PageCount()) return;
    FActive = Index;
    for (int i = 0; i < PageCount(); ++i) {
        Tab(i)->setChecked(i == Index);
        Page(i)->setVisible(i == Index);
    }
}

void TPageControl::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    for (QWidget* page : FPages)
        page->setGeometry(PageLeft, PageTop, std::max(0, width() - PageLeft - PageRightMargin),
                          std::max(0, height() - PageTop - PageBottomMargin));
}

// ---------------------------------------------------------------- TForm1

QString TForm1::SxfFilter() { return QString::fromUtf8("SXF файлы (*.sxf);;TXF файлы (*.txf)"); }
QString TForm1::MifFilter() { return QString::fromUtf8("Файлы MapInfo (*.mif)"); }

TForm1::TForm1(QWidget* Parent) : QWidget(Parent) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(FontPixelSize);
    setFont(font);
    setWindowTitle(QString());

    CreateControls();
    SetTabOrder();

    setMinimumSize(DesignWidth, DesignHeight);
    resize(DesignWidth, DesignHeight);
    move(255, 117);
    Arrange();

    DialogHook = [](QFileDialog& Dialog) {
        if (Dialog.exec() != QDialog::Accepted) return QString();
        const QStringList files = Dialog.selectedFiles();
        return files.isEmpty() ? QString() : files.constFirst();
    };
    ErrorBoxHook = [this](const QString& Message) {
        QMessageBox::critical(this, QCoreApplication::applicationName(), Message);
    };
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    // The bottom strips: the panel with the start button, then the bar.
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(0, 209, 312, PanelHeight);
    _run = new QPushButton(QString::fromUtf8("Начать"), Panel1);
    _run->setGeometry(120, 7, 75, 25);
    connect(_run, &QPushButton::clicked, this, [this] { _runClick(); });

    PB1 = new QProgressBar(this);
    PB1->setGeometry(0, 247, 312, BarHeight);
    PB1->setRange(0, 100);
    PB1->setValue(0);
    PB1->setTextVisible(false);

    _pc1 = new TPageControl(this);
    _pc1->setGeometry(0, 0, 312, 209);

    // Page 0: SXF to MIF/MID.
    TabSheet1 = _pc1->AddPage(QStringLiteral("SXF to MID/MIF"));
    Label1 = MakeLabel(TabSheet1, "SXF файл", 0, 8, 91, 21);
    Label3 = MakeLabel(TabSheet1, "Каталог MID/MIF", 0, 32, 91, 21);
    _sxf = MakeEdit(TabSheet1, "", 91, 8, 188, 21);
    Button1 = new TTagButton(QStringLiteral("..."), 1, TabSheet1);
    Button1->setGeometry(283, 8, 21, 21);
    _out = MakeEdit(TabSheet1, "", 91, 32, 188, 21);

    // Page 1: MIF/MID to SXF.
    TabSheet2 = _pc1->AddPage(QStringLiteral("MID/MIF to SXF"));
    Label4 = MakeLabel(TabSheet2, "Сохранить в SXF", 0, 24, 90, 21);
    Label5 = MakeLabel(TabSheet2, "Пара MID/MIF", 0, 0, 90, 21);
    Label7 = MakeLabel(TabSheet2, "Масштаб", 0, 48, 90, 21);
    Label9 = MakeLabel(TabSheet2, "Семантика с №", 171, 48, 89, 21);
    Label2 = MakeLabel(TabSheet2, "Тип данных", 0, 72, 90, 21);
    _mif = MakeEdit(TabSheet2, "", 91, 0, 188, 21);
    _ssxf = MakeEdit(TabSheet2, "", 91, 24, 188, 21);
    Button3 = new TTagButton(QStringLiteral("..."), 3, TabSheet2);
    Button3->setGeometry(283, 0, 21, 21);
    Button4 = new TTagButton(QStringLiteral("..."), 4, TabSheet2);
    Button4->setGeometry(283, 24, 21, 21);

    _cbscale = new QComboBox(TabSheet2);
    _cbscale->setEditable(true);
    _cbscale->setInsertPolicy(QComboBox::NoInsert);
    _cbscale->setCompleter(nullptr); // the text typed is the text used
    _cbscale->addItems({"1:1", "1:1000", "1:2000", "1:5000", "1:10000", "1:25000", "1:50000", "1:100000",
                        "1:200000", "1:500000", "1:1000000", "1:2500000", "1:4000000"});
    _cbscale->setCurrentIndex(7);
    _cbscale->setGeometry(91, 48, 74, 21);

    _semmin = MakeEdit(TabSheet2, "1000", 259, 48, 43, 21);

    _datatype = new QComboBox(TabSheet2);
    for (int i = 0; i < kDataTypeCount; ++i) _datatype->addItem(QString::fromUtf8(DataTypeItem(i)->Caption));
    _datatype->setCurrentIndex(1);
    _datatype->setGeometry(91, 72, 212, 21);

    GroupBox1 = new QGroupBox(QString::fromUtf8(" Коды объектов "), TabSheet2);
    GroupBox1->setGeometry(0, 111, 304, 67);
    Label6 = MakeLabel(GroupBox1, "Точечный", 5, 16, 67, 21);
    Label8 = MakeLabel(GroupBox1, "Линейный", 5, 40, 67, 21);
    Label10 = MakeLabel(GroupBox1, "Площадной", 156, 16, 70, 21);
    Label11 = MakeLabel(GroupBox1, "Подпись", 156, 40, 70, 21);
    _pntcode = MakeEdit(GroupBox1, "1000000003", 73, 16, 73, 21);
    _sqrcode = MakeEdit(GroupBox1, "1000000002", 225, 16, 73, 21);
    _lncode = MakeEdit(GroupBox1, "1000000001", 73, 40, 73, 21);
    _mrkcode = MakeEdit(GroupBox1, "1000000004", 225, 40, 73, 21);

    _keysave = new QCheckBox(QString::fromUtf8("Запомнить названия полей"), TabSheet2);
    _keysave->setGeometry(88, 96, 217, 17);
    _keysave->setChecked(false);

    for (TTagButton* b : {Button1, Button3, Button4})
        connect(b, &QPushButton::clicked, this, [this, b] { OpenDlgClick(b); });

    OpenDLG = new QFileDialog(this);
    OpenDLG->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDLG->setFileMode(QFileDialog::ExistingFile);
    OpenDLG->setNameFilter(SxfFilter());
    SD1 = new QFileDialog(this);
    SD1->setAcceptMode(QFileDialog::AcceptSave);
    SD1->setFileMode(QFileDialog::AnyFile);
    SD1->setNameFilter(SxfFilter());

    // The controls that follow the width of their page.
    for (QWidget* w : std::initializer_list<QWidget*>{_sxf, _out, _mif, _ssxf, _semmin})
        FAnchored.push_back({w, w->geometry(), true});
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button3, Button4})
        FAnchored.push_back({w, w->geometry(), false});
}

void TForm1::SetTabOrder() {
    const std::vector<QWidget*> order = {_run,     _pc1->Tab(0), _pc1->Tab(1), _sxf,     Button1,  _out,
                                         _mif,     _ssxf,        Button3,      Button4,  _cbscale, _semmin,
                                         _datatype, _pntcode,    _sqrcode,     _lncode,  _mrkcode, _keysave};
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Bottom-aligned strips, the page control filling the rest, and the
// anchored controls of the pages moved by the change in page width.
void TForm1::Arrange() {
    const int w = width();
    const int h = height();
    PB1->setGeometry(0, h - BarHeight, w, BarHeight);
    Panel1->setGeometry(0, h - BarHeight - PanelHeight, w, PanelHeight);
    _pc1->setGeometry(0, 0, w, std::max(0, h - BarHeight - PanelHeight));

    const int pageWidth = std::max(0, w - PageLeft - PageRightMargin);
    const int pageHeight = std::max(0, _pc1->height() - PageTop - PageBottomMargin);
    for (int i = 0; i < _pc1->PageCount(); ++i) _pc1->Page(i)->setGeometry(PageLeft, PageTop, pageWidth, pageHeight);
    const int dx = pageWidth - PageWidth;
    for (const TAnchored& a : FAnchored) {
        if (a.Stretch) a.Control->setGeometry(a.Design.x(), a.Design.y(), std::max(0, a.Design.width() + dx), a.Design.height());
        else a.Control->setGeometry(a.Design.x() + dx, a.Design.y(), a.Design.width(), a.Design.height());
    }
    const int groupHeight = GroupBox1->height();
    GroupBox1->setGeometry(0, pageHeight - groupHeight, pageWidth, groupHeight);
}

void TForm1::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    Arrange();
}

// ---------------------------------------------------------------- handlers

void TForm1::OpenDlgClick(const TTagButton* Sender) {
    if (!Sender) return;
    switch (Sender->Tag) {
    case 1: {
        OpenDLG->setNameFilter(SxfFilter());
        const QString chosen = DialogHook(*OpenDLG);
        if (chosen.isEmpty() || !FileExists(chosen)) return;
        _sxf->setText(TrimBlanks(chosen));
        // Its folder, with the closing separator (Qt reports '/' everywhere).
        const QString path = _sxf->text();
        _out->setText(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
        break;
    }
    case 3: {
        OpenDLG->setNameFilter(MifFilter());
        const QString chosen = DialogHook(*OpenDLG);
        if (chosen.isEmpty() || !FileExists(chosen)) return;
        _mif->setText(TrimBlanks(chosen));
        const QString path = _mif->text();
        _ssxf->setText(path.left(std::max<qsizetype>(0, path.size() - 3)) + QStringLiteral("sxf"));
        break;
    }
    case 4: {
        // The save dialog keeps the SXF filter it was created with.
        const QString chosen = DialogHook(*SD1);
        if (!chosen.isEmpty()) _ssxf->setText(chosen);
        break;
    }
    default:
        break;
    }
}

void TForm1::_runClick() {
    if (FConverting) return; // the start button is disabled meanwhile; never two on the same parsers
    FConverting = true;
    const bool hadFocus = _run->hasFocus();
    _run->setEnabled(false);
    PB1->setValue(0);
    // Input waits while the conversion runs: it is held at the window and
    // delivered afterwards, while repaints and a close request go through.
    FHeldWindow = window()->windowHandle();
    if (FHeldWindow) FHeldWindow->installEventFilter(this);

    bool failed = false;
    bool cancelled = false;
    QString message;
    try {
        RunConversion();
    } catch (const TCancelled&) {
        cancelled = true; // the window is closing; nothing to report
    } catch (const std::exception& e) {
        failed = true;
        message = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
        message = QStringLiteral("unexpected error");
    }

    if (FHeldWindow) FHeldWindow->removeEventFilter(this);
    FConverting = false;
    _run->setEnabled(true);
    if (FClosing) {
        FHeldInput.clear();
        FClosing = false;
        close();
        return;
    }
    if (!failed && !cancelled) PB1->setValue(100); // finished, whatever the last percentage reported
    if (hadFocus) _run->setFocus();
    if (failed) ErrorBoxHook(message);
    ReleaseHeldInput();
}

void TForm1::RunConversion() {
    switch (_pc1->ActivePageIndex()) {
    case 0:
        ConvertSxfToMif(_sxf->text().toStdString(), _out->text().toStdString(), *this);
        break;
    case 1: {
        TMifToSxfSettings settings;
        settings.MifPath = _mif->text().toStdString();
        settings.SxfPath = _ssxf->text().toStdString();
        settings.ScaleText = _cbscale->currentText().toStdString();
        settings.FirstSemCodeText = _semmin->text().toStdString();
        settings.DataTypeIndex = _datatype->currentIndex();
        settings.KeepFieldNames = _keysave->isChecked();
        ConvertMifToSxf(settings, *this);
        break;
    }
    default:
        break;
    }
}

void TForm1::ReleaseHeldInput() {
    std::vector<std::unique_ptr<QEvent>> held;
    held.swap(FHeldInput);
    if (!FHeldWindow) return;
    for (auto& e : held) QCoreApplication::postEvent(FHeldWindow, e.release());
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (FConverting && Watched == FHeldWindow && IsUserInput(Event->type())) {
        // A click on a disabled control (the start button) does nothing now
        // and is not kept for later either.
        bool keep = true;
        if (const auto* m = dynamic_cast<const QMouseEvent*>(Event)) {
            const QWidget* target = childAt(m->position().toPoint());
            keep = !target || target->isEnabled();
        }
        if (keep)
            if (auto copy = CopyInput(Event)) FHeldInput.push_back(std::move(copy));
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TForm1::closeEvent(QCloseEvent* Event) {
    if (FConverting) {
        // Stop after the current object; the conversion discards its
        // unfinished output and _runClick closes the window then.
        FClosing = true;
        Event->ignore();
        return;
    }
    QWidget::closeEvent(Event);
}

// ---------------------------------------------------------------- the owner side

void TForm1::SetProgress(int Percent) { PB1->setValue(std::clamp(Percent, 0, 100)); }

bool TForm1::ProcessPendingEvents() {
    if (!FClosing) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !FClosing;
}

TObjectCodeTexts TForm1::CodeTexts() {
    TObjectCodeTexts codes;
    codes.Line = _lncode->text().toStdString();
    codes.Area = _sqrcode->text().toStdString();
    codes.Point = _pntcode->text().toStdString();
    codes.Label = _mrkcode->text().toStdString();
    return codes;
}

} // namespace sxfmif
