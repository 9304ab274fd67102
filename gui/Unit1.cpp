#include "Unit1.h"

#include "uPreview.h"
#include "util/OutputFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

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
// The preview button at the right end of the panel.
constexpr int PreviewWidth = 75;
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

bool IsUserInput(QEvent::Type Type) {
    switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

QString FromUtf8(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

QStringList FromUtf8(const std::vector<std::string>& Texts) {
    QStringList list;
    for (const std::string& t : Texts) list << FromUtf8(t);
    return list;
}

// The lines of a batch, one per file: its name, what was written or why
// not, marked when the file failed or lost something; its path in the
// tooltip.
void ShowResultsBox(TForm1& Form, const std::vector<form::TBatchLine>& Lines) {
    QDialog box(&Form);
    box.setWindowTitle(FromUtf8(msg::Text(msg::TText::BatchResultsTitle, Form.Language())));
    auto* list = new QListWidget(&box);
    list->setWordWrap(true); // whole lines: the counts come after the names
    list->setAlternatingRowColors(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QStyle* style = box.style();
    for (const form::TBatchLine& line : Lines) {
        const QString input = QDir::toNativeSeparators(FromUtf8(line.Input));
        auto* item = new QListWidgetItem(QFileInfo(input).fileName() + QStringLiteral(" \u2014 ") + FromUtf8(line.Text), list);
        item->setToolTip(input);
        if (line.Failed) item->setIcon(style->standardIcon(QStyle::SP_MessageBoxCritical));
        else if (line.Lost) item->setIcon(style->standardIcon(QStyle::SP_MessageBoxWarning));
        else item->setIcon(style->standardIcon(QStyle::SP_DialogApplyButton));
    }
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    // every line at once, with its whole path, to the clipboard or a file
    QPushButton* copy = buttons->addButton(FromUtf8(msg::Text(msg::TText::CopyList, Form.Language())),
                                           QDialogButtonBox::ActionRole);
    QObject::connect(copy, &QPushButton::clicked, &box, [&Lines] {
        QStringList text;
        for (const form::TBatchLine& line : Lines)
            text << QDir::toNativeSeparators(FromUtf8(line.Input)) + QStringLiteral(" \u2014 ") + FromUtf8(line.Text);
        QGuiApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
    });
    QPushButton* save = buttons->addButton(FromUtf8(msg::Text(msg::TText::SaveReport, Form.Language())),
                                           QDialogButtonBox::ActionRole);
    QObject::connect(save, &QPushButton::clicked, &box, [&Form, &box] {
        const QString path = QFileDialog::getSaveFileName(&box, FromUtf8(msg::Text(msg::TText::ReportPicker, Form.Language())),
                                                          QString(), QStringLiteral("*.txt"));
        if (!path.isEmpty()) Form.SaveReport(path);
    });
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(list);
    layout->addWidget(buttons);
    box.resize(720, 340);
    box.exec();
}

} // namespace

TReplaceBox::TReplaceBox(QWidget* Parent, const QStringList& Files, msg::TLanguage Language) : QDialog(Parent) {
    const auto text = [Language](msg::TText Id, std::initializer_list<std::string_view> Args = {}) {
        return FromUtf8(msg::Text(Id, Language, Args));
    };
    setWindowTitle(text(msg::TText::ReplaceTitle));
    // where they are: their one folder, or several
    QString folder;
    for (const QString& f : Files) {
        const QString parent = QDir::toNativeSeparators(QFileInfo(f).absolutePath());
        if (folder.isNull()) folder = parent;
        else if (folder != parent) folder = text(msg::TText::ReplaceFolders);
    }
    auto* question = new QLabel(text(msg::TText::ReplaceCount, {std::to_string(Files.size()), folder.toStdString()}), this);
    question->setWordWrap(true);
    question->setTextFormat(Qt::PlainText);
    List = new QListWidget(this);
    for (const QString& f : Files) {
        auto* item = new QListWidgetItem(QFileInfo(f).fileName(), List);
        item->setToolTip(QDir::toNativeSeparators(f));
    }
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // as tall as its names, up to ReplaceRows of them
    const int rows = std::clamp(static_cast<int>(Files.size()), 1, ReplaceRows);
    List->setFixedHeight(List->sizeHintForRow(0) * rows + 2 * List->frameWidth());
    Again = new QCheckBox(text(msg::TText::DontAskAgain), this);
    auto* buttons = new QDialogButtonBox(this);
    ReplaceAll = buttons->addButton(text(msg::TText::ReplaceAll), QDialogButtonBox::AcceptRole);
    Skip = buttons->addButton(text(msg::TText::ReplaceSkip), QDialogButtonBox::ActionRole);
    Cancel = buttons->addButton(FromUtf8(msg::Text(msg::TText::Cancel, Language)), QDialogButtonBox::RejectRole);
    Cancel->setDefault(true);
    Cancel->setFocus();
    connect(ReplaceAll, &QPushButton::clicked, this, [this] {
        FChoice = form::TReplaceChoice::ReplaceAll;
        accept();
    });
    connect(Skip, &QPushButton::clicked, this, [this] {
        FChoice = form::TReplaceChoice::SkipExisting;
        accept();
    });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, [this] { FChoice = form::TReplaceChoice::Cancel; });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(List);
    layout->addWidget(Again);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

form::TReplaceAnswer TReplaceBox::Answer() const {
    // "Больше не спрашивать" only with an answer that replaces
    return {FChoice, FChoice == form::TReplaceChoice::ReplaceAll && Again->isChecked()};
}

namespace {

// A file dialog's filter in Qt's syntax: the descriptions (which name their
// patterns) separated by ";;".
QString QtFilter(const std::vector<form::TFilter>& Filter) {
    QStringList lines;
    for (const form::TFilter& f : Filter) lines << QString::fromUtf8(f.Description);
    return lines.join(QStringLiteral(";;"));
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

msg::TLanguage WindowLanguage() {
    // A locale without a language (unset, C, POSIX) leaves the window in the
    // language of its controls.
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty()) continue;
        if (value == "C" || value == "POSIX" || value.startsWith("C.")) return msg::TLanguage::Russian;
        return msg::LanguageFromValues(value.constData(), nullptr, nullptr);
    }
    return msg::TLanguage::Russian;
}

QString TForm1::SxfFilter() { return QtFilter(form::SxfFilter()); }
QString TForm1::MifFilter() { return QtFilter(form::MifFilter()); }
QString TForm1::RscFilter() { return QtFilter(form::RscFilter()); }
QString TForm1::MapFilter() { return QtFilter(form::MapFilter()); }

QString TForm1::T(msg::TText Id, std::initializer_list<std::string_view> Args) const {
    return FromUtf8(msg::Text(Id, FLanguage, Args));
}

TForm1::TForm1(QWidget* Parent, msg::TLanguage Language)
    : QWidget(Parent), FLanguage(Language), FPresenter(*this, Language) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(FontPixelSize);
    setFont(font);
    setWindowTitle(T(msg::TText::WindowTitle));

    CreateControls();
    SetTabOrder();

    setMinimumSize(DesignWidth + FExtraWidth, DesignHeight + AddedHeight + StatusHeight);
    resize(DesignWidth + FExtraWidth, DesignHeight + AddedHeight + StatusHeight);
    move(255, 117);
    Arrange();

    DialogHook = [](QFileDialog& Dialog) {
        if (Dialog.exec() != QDialog::Accepted) return QString();
        const QStringList files = Dialog.selectedFiles();
        if (Dialog.fileMode() != QFileDialog::ExistingFiles || files.isEmpty())
            return files.isEmpty() ? QString() : files.constFirst();
        std::vector<std::string> paths;
        for (const QString& f : files) paths.push_back(f.toStdString());
        return FromUtf8(form::JoinInputs(paths));
    };
    ResultsBoxHook = [this](const std::vector<form::TBatchLine>& Lines) { ShowResultsBox(*this, Lines); };
    ErrorBoxHook = [this](const QString& Message) { QMessageBox::critical(this, T(msg::TText::ErrorTitle), Message); };
    OpenFolderHook = [](const QString& Folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(Folder)); };
    ReplaceBoxHook = [this](const QStringList& Files) {
        TReplaceBox box(this, Files, FPresenter.Language());
        box.exec();
        return box.Answer();
    };
    WarningsBoxHook = [this](const QStringList& Warnings) {
        QDialog box(this);
        box.setWindowTitle(T(msg::TText::WarningsTitle));
        auto* text = new QPlainTextEdit(Warnings.join(QLatin1Char('\n')), &box);
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
        connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
        auto* layout = new QVBoxLayout(&box);
        layout->addWidget(text);
        layout->addWidget(buttons);
        box.resize(560, 320);
        box.exec();
    };
}

TForm1::~TForm1() {
    if (FPreview) delete FPreview.data();
}

TPreviewForm* TForm1::Preview() const { return FPreview.data(); }

void TForm1::CreateControls() {
    CreateBottomStrips();
    _pc1 = new TPageControl(this);
    _pc1->setGeometry(0, 0, 312, 209);
    CreateSxfPage();
    CreateMifPage();
    for (TTagButton* b : {Button1, Button2, Button3, Button4, Button5, Button6, Button7})
        connect(b, &QPushButton::clicked, this, [this, b] { OpenDlgClick(b); });
    // "Спрашивать перед заменой" on either page sets the one setting.
    for (QCheckBox* ask : {_asksxf, _askmif})
        connect(ask, &QCheckBox::toggled, this, [this](bool On) {
            FPresenter.SetAskBeforeReplace(On);
            ShowAskBeforeReplace();
        });
    // "В один лист" turned: a following _ssxf names the one sheet or the folder.
    connect(_onesheet, &QCheckBox::toggled, this, [this] {
        form::TFormFields fields = Fields();
        FPresenter.OneSheetToggled(fields);
        SetFileFields(fields);
    });
    CreateDialogs();

    // An empty output folder means the SXF file's folder: the field says so.
    connect(_sxf, &QLineEdit::textChanged, this, [this] { UpdateOutPlaceholder(); });
    // Typing into a file field: the output fields follow their inputs.
    const std::pair<QLineEdit*, form::TFileField> typed[] = {{_sxf, form::TFileField::Sxf},
                                                             {_out, form::TFileField::Out},
                                                             {_mif, form::TFileField::Mif},
                                                             {_ssxf, form::TFileField::SaveSxf}};
    for (const auto& [edit, field] : typed)
        connect(edit, &QLineEdit::textEdited, this, [this, field = field] { FieldEdited(field); });
    // A double click on a file field shows that file.
    for (QLineEdit* e : {_sxf, _mif, _ssxf, _out, _rsc}) e->installEventFilter(this);
    // A file dropped on a field or on the window goes to its page.
    setAcceptDrops(true);
    FitScaleBox();
}

namespace {

// A label of the designed form: the member that holds it, its caption and
// its place on its parent.
struct TLabelPlace {
    QLabel* TForm1::*Label;
    const char* Text;
    int Left, Top, Width, Height;
};

void MakeLabels(TForm1& Form, QWidget* Parent, std::initializer_list<TLabelPlace> Places) {
    for (const TLabelPlace& p : Places) Form.*p.Label = MakeLabel(Parent, p.Text, p.Left, p.Top, p.Width, p.Height);
}

} // namespace

// The bottom strips: the panel with the start and preview buttons, the bar
// and the status line.
void TForm1::CreateBottomStrips() {
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(0, 209, 312, PanelHeight);
    _run = new QPushButton(QString::fromUtf8("Начать"), Panel1);
    _run->setGeometry(120, 7, 75, 25);
    connect(_run, &QPushButton::clicked, this, [this] { _runClick(); });
    _preview = new QPushButton(T(msg::TText::Preview), Panel1);
    _preview->setGeometry(312 - 8 - PreviewWidth, 7, PreviewWidth, 25);
    connect(_preview, &QPushButton::clicked, this, [this] { PreviewClick(); });

    PB1 = new QProgressBar(this);
    PB1->setGeometry(0, 247, 312, BarHeight);
    PB1->setRange(0, 100);
    PB1->setValue(0);
    PB1->setTextVisible(false);

    _status = new QLabel(this);
    _status->setGeometry(0, 263, 312, StatusHeight);
    _status->setWordWrap(true);
    _status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _status->setContentsMargins(4, 0, 4, 0);
    _status->setTextFormat(Qt::RichText);
    _status->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(_status, &QLabel::linkActivated, this,
            [this](const QString& Link) { FPresenter.LinkClicked(Link.toStdString()); });
}

// Page 0: SXF to MIF/MID.
void TForm1::CreateSxfPage() {
    TabSheet1 = _pc1->AddPage(T(msg::TText::PageSxfToMif));
    MakeLabels(*this, TabSheet1,
               {{&TForm1::Label1, "SXF файл", 0, 8, 91, 21}, {&TForm1::Label3, "Каталог MID/MIF", 0, 32, 91, 21}});
    _sxf = MakeEdit(TabSheet1, "", 91, 8, 188, 21);
    Button1 = new TTagButton(QStringLiteral("..."), 1, TabSheet1);
    Button1->setGeometry(283, 8, 21, 21);
    _out = MakeEdit(TabSheet1, "", 91, 32, 188, 21);
    Button2 = new TTagButton(QStringLiteral("..."), 2, TabSheet1);
    Button2->setGeometry(283, 32, 21, 21);
    LabelRsc = MakeLabel(TabSheet1, "Классификатор", 0, 56, 91, 21);
    _rsc = MakeEdit(TabSheet1, "", 91, 56, 188, 21);
    Button5 = new TTagButton(QStringLiteral("..."), 5, TabSheet1);
    Button5->setGeometry(283, 56, 21, 21);
    _bylayer = new QCheckBox(QString::fromUtf8("По слоям"), TabSheet1);
    _bylayer->setGeometry(91, 80, 188, 17);
    _bylayer->setChecked(false);
    _nocodes = new QCheckBox(QString::fromUtf8("Без кодов"), TabSheet1);
    _nocodes->setGeometry(91, 99, 188, 17);
    _nocodes->setChecked(false);
    _asksxf = new QCheckBox(T(msg::TText::AskBeforeReplace), TabSheet1);
    _asksxf->setGeometry(91, 118, 213, 17);
    _asksxf->setChecked(true);
}

// Page 1: MIF/MID to SXF.
void TForm1::CreateMifPage() {
    TabSheet2 = _pc1->AddPage(T(msg::TText::PageMifToSxf));
    MakeLabels(*this, TabSheet2,
               {{&TForm1::Label4, "Сохранить в SXF", 0, 24, 90, 21},
                {&TForm1::Label5, "Пара MID/MIF", 0, 0, 90, 21},
                {&TForm1::Label7, "Масштаб", 0, 48, 90, 21},
                {&TForm1::Label9, "Семантика с №", 171, 48, 89, 21},
                {&TForm1::Label2, "Тип данных", 0, 72, 90, 21}});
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
    for (const std::string& item : form::ScaleItems()) _cbscale->addItem(FromUtf8(item));
    _cbscale->setCurrentIndex(form::kInitialScaleIndex);
    _cbscale->setGeometry(91, 48, 74, 21);

    _semmin = MakeEdit(TabSheet2, "1000", 259, 48, 43, 21);

    // The first item takes the coordinate system from the MIF's CoordSys;
    // the others are the data types, in their order.
    _datatype = new QComboBox(TabSheet2);
    for (const std::string& item : form::DataTypeItems()) _datatype->addItem(FromUtf8(item));
    _datatype->setCurrentIndex(0);
    _datatype->setGeometry(91, 72, 212, 21);

    CreateCodesGroup();

    _keysave = new QCheckBox(QString::fromUtf8("Запомнить названия полей"), TabSheet2);
    _keysave->setGeometry(88, 96, 217, 17);
    _keysave->setChecked(false);

    // The added row, between the check box and the codes group.
    _onesheet = new QCheckBox(QString::fromUtf8("В один лист"), TabSheet2);
    _onesheet->setGeometry(0, 114, 90, 21);
    _onesheet->setChecked(false);
    _map = MakeEdit(TabSheet2, "", 91, 114, 188, 21);
    _map->setPlaceholderText(QString::fromUtf8("таблица соответствия"));
    Button6 = new TTagButton(QStringLiteral("..."), 6, TabSheet2);
    Button6->setGeometry(283, 114, 21, 21);
    _askmif = new QCheckBox(T(msg::TText::AskBeforeReplace), TabSheet2);
    _askmif->setGeometry(91, 137, 213, 17);
    _askmif->setChecked(true);

    // Rows for making sheets: the classifier, the passport's nomenclature
    // and name, and the mapping template of the chosen pairs.
    LabelMifRsc = MakeLabel(TabSheet2, "Классификатор", 0, 156, 90, 21);
    _mrsc = MakeEdit(TabSheet2, "", 91, 156, 188, 21);
    Button7 = new TTagButton(QStringLiteral("..."), 7, TabSheet2);
    Button7->setGeometry(283, 156, 21, 21);
    LabelSheet = MakeLabel(TabSheet2, "Номенклатура", 0, 180, 90, 21);
    _sheet = MakeEdit(TabSheet2, "", 91, 180, 74, 21);
    _sheet->setPlaceholderText(QStringLiteral("M-37-141"));
    LabelSheetName = MakeLabel(TabSheet2, "Название", 171, 180, 60, 21);
    _sheetname = MakeEdit(TabSheet2, "", 230, 180, 74, 21);
    _template = new QPushButton(T(msg::TText::TemplateButton), TabSheet2);
    _template->setGeometry(91, 204, 100, 23);
    connect(_template, &QPushButton::clicked, this, [this] { TemplateClick(); });
}

void TForm1::TemplateClick() {
    if (FConverting) return;
    form::TFormFields fields = Fields();
    QFileDialog dialog(this, T(msg::TText::TemplatePicker));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(MapFilter());
    dialog.setDefaultSuffix(QStringLiteral("json"));
    const std::string folder = form::DialogFolder(fields, form::TPick::Map);
    if (!folder.empty()) dialog.setDirectory(FromUtf8(folder));
    const QString chosen = DialogHook(dialog);
    if (chosen.isEmpty()) return;
    if (FPresenter.MakeMapTemplate(fields, chosen.toStdString())) SetFileFields(fields);
}

// The group of the object codes on the MIF page.
void TForm1::CreateCodesGroup() {
    GroupBox1 = new QGroupBox(QString::fromUtf8(" Коды объектов "), TabSheet2);
    GroupBox1->setGeometry(0, 111, 304, 67);
    MakeLabels(*this, GroupBox1,
               {{&TForm1::Label6, "Точечный", 5, 16, 67, 21},
                {&TForm1::Label8, "Линейный", 5, 40, 67, 21},
                {&TForm1::Label10, "Площадной", 156, 16, 70, 21},
                {&TForm1::Label11, "Подпись", 156, 40, 70, 21}});
    _pntcode = MakeEdit(GroupBox1, "1000000003", 73, 16, 73, 21);
    _sqrcode = MakeEdit(GroupBox1, "1000000002", 225, 16, 73, 21);
    _lncode = MakeEdit(GroupBox1, "1000000001", 73, 40, 73, 21);
    _mrkcode = MakeEdit(GroupBox1, "1000000004", 225, 40, 73, 21);
    // In the group's header row, right of its title, over the frame line.
    _codesfromtable = new QCheckBox(QString::fromUtf8("Коды из таблицы"), GroupBox1);
    _codesfromtable->setGeometry(156, 0, 142, 16);
    _codesfromtable->setAutoFillBackground(true);
    _codesfromtable->setChecked(true);
}

void TForm1::CreateDialogs() {
    OpenDLG = new QFileDialog(this);
    OpenDLG->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDLG->setFileMode(QFileDialog::ExistingFile);
    OpenDLG->setNameFilter(SxfFilter());
    SD1 = new QFileDialog(this, T(msg::TText::SavePicker));
    SD1->setAcceptMode(QFileDialog::AcceptSave);
    SD1->setFileMode(QFileDialog::AnyFile);
    SD1->setNameFilter(SxfFilter());
    SD1->setDefaultSuffix(QStringLiteral("sxf"));
    FolderDLG = new QFileDialog(this, T(msg::TText::FolderPicker));
    FolderDLG->setAcceptMode(QFileDialog::AcceptOpen);
    FolderDLG->setFileMode(QFileDialog::Directory);
    FolderDLG->setOption(QFileDialog::ShowDirsOnly, true);
}

// The scale box grows until its longest item shows in full; the controls to
// its right and the window move over by as much. Then the controls that
// follow the width of their page are noted with their designed places.
void TForm1::FitScaleBox() {
    FExtraWidth = ScaleBoxShortfall();
    if (FExtraWidth > 0) {
        _cbscale->resize(_cbscale->width() + FExtraWidth, _cbscale->height());
        Label9->move(Label9->x() + FExtraWidth, Label9->y());
        _semmin->move(_semmin->x() + FExtraWidth, _semmin->y());
    }

    for (QWidget* w : std::initializer_list<QWidget*>{_sxf, _out, _mif, _ssxf, _semmin, _rsc, _map})
        FAnchored.push_back({w, w->geometry(), true});
    // _semmin moved over with the scale box: at the designed page width it
    // would be narrower by as much, so that it keeps its width in the wider window.
    FAnchored[4].Design.setWidth(FAnchored[4].Design.width() - FExtraWidth);
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Button3, Button4, Button5, Button6})
        FAnchored.push_back({w, w->geometry(), false});
    // the rows added for making sheets stretch as the rows above them
    FAnchored.push_back({_mrsc, _mrsc->geometry(), true});
    FAnchored.push_back({Button7, Button7->geometry(), false});
}

int TForm1::ScaleBoxShortfall() const {
    QStyleOptionComboBox option;
    option.initFrom(_cbscale);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const int room = _cbscale->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, _cbscale).width() -
                     2 * 2; // the edit's own margins
    int need = 0;
    for (int i = 0; i < _cbscale->count(); ++i)
        need = std::max(need, _cbscale->fontMetrics().horizontalAdvance(_cbscale->itemText(i)) + 1);
    return std::max(0, need - room);
}

void TForm1::SetTabOrder() {
    const std::vector<QWidget*> order = {_run,     _preview,  _pc1->Tab(0), _pc1->Tab(1), _sxf,     Button1,
                                         _out,     Button2,   _rsc,         Button5,      _bylayer, _nocodes, _mif,
                                         _ssxf,    Button3,   Button4,      _cbscale,     _semmin,  _datatype,
                                         _codesfromtable, _pntcode, _sqrcode, _lncode,   _mrkcode, _keysave,
                                         _onesheet,       _map,     Button6,  _askmif, _mrsc,    Button7,
                                         _sheet,          _sheetname, _template, _asksxf};
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Bottom-aligned strips (status line lowest, the bar, then the panel), the
// page control filling the rest, and the anchored controls of the pages
// moved by the change in page width.
void TForm1::Arrange() {
    const int w = width();
    const int h = height() - FStatusHeight;
    _status->setGeometry(0, h, w, FStatusHeight);
    PB1->setGeometry(0, h - BarHeight, w, BarHeight);
    Panel1->setGeometry(0, h - BarHeight - PanelHeight, w, PanelHeight);
    _preview->setGeometry(w - 8 - PreviewWidth, 7, PreviewWidth, 25);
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
    if (!FStatusLine.Pieces.empty()) _status->setText(StatusHtml(FStatusLine));
}

void TForm1::UpdateOutPlaceholder() { _out->setPlaceholderText(FromUtf8(form::OutPlaceholder(Fields(), FLanguage))); }

form::TFormFields TForm1::Fields() const {
    form::TFormFields f;
    f.Page = _pc1->ActivePageIndex() == 1 ? form::TPage::MifToSxf : form::TPage::SxfToMif;
    f.SxfPage.Sxf = _sxf->text().toStdString();
    f.SxfPage.Out = _out->text().toStdString();
    f.SxfPage.Rsc = _rsc->text().toStdString();
    f.SxfPage.ByLayer = _bylayer->isChecked();
    f.SxfPage.NoCodes = _nocodes->isChecked();
    form::TMifPageFields& m = f.MifPage;
    m.Mif = _mif->text().toStdString();
    m.Sxf = _ssxf->text().toStdString();
    m.Scale = _cbscale->currentText().toStdString();
    m.SemMin = _semmin->text().toStdString();
    m.DataType = _datatype->currentIndex();
    m.KeepFieldNames = _keysave->isChecked();
    m.CodesFromTable = _codesfromtable->isChecked();
    m.OneSheet = _onesheet->isChecked();
    m.Rsc = _mrsc->text().toStdString();
    m.Sheet = _sheet->text().toStdString();
    m.SheetName = _sheetname->text().toStdString();
    m.Map = _map->text().toStdString();
    m.PointCode = _pntcode->text().toStdString();
    m.AreaCode = _sqrcode->text().toStdString();
    m.LineCode = _lncode->text().toStdString();
    m.LabelCode = _mrkcode->text().toStdString();
    return f;
}

void TForm1::SetFileFields(const form::TFormFields& Fields) {
    const std::pair<QLineEdit*, const std::string*> fields[] = {
        {_sxf, &Fields.SxfPage.Sxf}, {_out, &Fields.SxfPage.Out}, {_rsc, &Fields.SxfPage.Rsc},
        {_mif, &Fields.MifPage.Mif}, {_ssxf, &Fields.MifPage.Sxf}, {_map, &Fields.MifPage.Map},
        {_mrsc, &Fields.MifPage.Rsc}};
    for (const auto& [edit, text] : fields) {
        const QString value = FromUtf8(*text);
        if (edit->text() != value) edit->setText(value);
    }
}

// ---------------------------------------------------------------- settings

namespace {

// The fields and check boxes the window remembers, by their keys.
std::vector<std::pair<QLineEdit*, QString>> RememberedEdits(const TForm1& Form) {
    return {{Form._sxf, QStringLiteral("sxf/file")},       {Form._out, QStringLiteral("sxf/out")},
            {Form._rsc, QStringLiteral("sxf/rsc")},        {Form._mif, QStringLiteral("mif/file")},
            {Form._ssxf, QStringLiteral("mif/sxf")},       {Form._semmin, QStringLiteral("mif/firstCode")},
            {Form._pntcode, QStringLiteral("mif/pointCode")}, {Form._sqrcode, QStringLiteral("mif/areaCode")},
            {Form._lncode, QStringLiteral("mif/lineCode")},   {Form._mrkcode, QStringLiteral("mif/labelCode")},
            {Form._map, QStringLiteral("mif/map")},       {Form._mrsc, QStringLiteral("mif/rsc")},
            {Form._sheet, QStringLiteral("mif/sheet")},   {Form._sheetname, QStringLiteral("mif/sheetName")}};
}

std::vector<std::pair<QCheckBox*, QString>> RememberedChecks(const TForm1& Form) {
    return {{Form._bylayer, QStringLiteral("sxf/byLayer")},
            {Form._nocodes, QStringLiteral("sxf/noCodes")},
            {Form._keysave, QStringLiteral("mif/keepNames")},
            {Form._codesfromtable, QStringLiteral("mif/codesFromTable")},
            {Form._onesheet, QStringLiteral("mif/oneSheet")}};
}

std::vector<std::pair<QFileDialog*, QString>> RememberedDialogs(const TForm1& Form) {
    return {{Form.OpenDLG, QStringLiteral("dialogs/open")},
            {Form.SD1, QStringLiteral("dialogs/save")},
            {Form.FolderDLG, QStringLiteral("dialogs/folder")}};
}

QSettings WindowSettings() { return QSettings(QStringLiteral("sxfmif"), QStringLiteral("sxfmif")); }

} // namespace

void TForm1::Remember() {
    RestoreSettings();
    FRemember = true;
}

void TForm1::RestoreSettings() {
    const QSettings settings = WindowSettings();
    // The check boxes first: "В один лист" turned on must not rename a
    // remembered _ssxf.
    for (const auto& [check, key] : RememberedChecks(*this))
        if (settings.contains(key)) check->setChecked(settings.value(key).toBool());
    for (const auto& [edit, key] : RememberedEdits(*this))
        if (settings.contains(key)) edit->setText(settings.value(key).toString());
    for (const auto& [dialog, key] : RememberedDialogs(*this))
        if (settings.contains(key)) dialog->setDirectory(settings.value(key).toString());
    if (settings.contains(QStringLiteral("mif/scale")))
        _cbscale->setCurrentText(settings.value(QStringLiteral("mif/scale")).toString());
    const int type = settings.value(QStringLiteral("mif/dataType"), 0).toInt();
    if (type >= 0 && type < _datatype->count()) _datatype->setCurrentIndex(type);
    _pc1->SetActivePageIndex(settings.value(QStringLiteral("page"), 0).toInt() == 1 ? 1 : 0);
    FPresenter.SetAskBeforeReplace(settings.value(QStringLiteral("askBeforeReplace"), true).toBool());
    ShowAskBeforeReplace();
    // the size it was closed at, never below the designed one
    if (const QSize size = settings.value(QStringLiteral("size")).toSize(); size.isValid())
        resize(size.expandedTo(minimumSize()));
    FPresenter.FieldsRestored(Fields());
    UpdateOutPlaceholder();
}

void TForm1::SaveSettings() const {
    QSettings settings = WindowSettings();
    for (const auto& [edit, key] : RememberedEdits(*this)) settings.setValue(key, edit->text());
    for (const auto& [check, key] : RememberedChecks(*this)) settings.setValue(key, check->isChecked());
    for (const auto& [dialog, key] : RememberedDialogs(*this))
        settings.setValue(key, dialog->directory().absolutePath());
    settings.setValue(QStringLiteral("mif/scale"), _cbscale->currentText());
    settings.setValue(QStringLiteral("mif/dataType"), _datatype->currentIndex());
    settings.setValue(QStringLiteral("page"), _pc1->ActivePageIndex());
    settings.setValue(QStringLiteral("askBeforeReplace"), FPresenter.AskBeforeReplace());
    settings.setValue(QStringLiteral("size"), size());
}

// ---------------------------------------------------------------- handlers

void TForm1::OpenDlgClick(const TTagButton* Sender) {
    if (!Sender || FConverting || Sender->Tag < 1 || Sender->Tag > 7) return;
    const auto pick = static_cast<form::TPick>(Sender->Tag);
    // The open dialog keeps the filter last set; the save dialog keeps the
    // SXF filter it was created with.
    QFileDialog* dialog = OpenDLG;
    // The SXF and MIF files may be chosen several at once (a batch).
    const bool inputs = pick == form::TPick::Sxf || pick == form::TPick::Mif;
    OpenDLG->setFileMode(inputs ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    switch (pick) {
    case form::TPick::Sxf: OpenDLG->setNameFilter(SxfFilter()); break;
    case form::TPick::Mif: OpenDLG->setNameFilter(MifFilter()); break;
    case form::TPick::Rsc:
    case form::TPick::MifRsc: OpenDLG->setNameFilter(RscFilter()); break;
    case form::TPick::Map: OpenDLG->setNameFilter(MapFilter()); break;
    case form::TPick::OutFolder: dialog = FolderDLG; break;
    case form::TPick::SaveSxf: dialog = SD1; break;
    }
    form::TFormFields fields = Fields();
    const std::string folder = form::DialogFolder(fields, pick);
    if (!folder.empty()) dialog->setDirectory(FromUtf8(folder));
    const QString chosen = DialogHook(*dialog);
    // Several files come as a list of quoted paths; one path as it was chosen.
    const bool list = inputs && chosen.startsWith(QLatin1Char('"'));
    const bool taken = list ? FPresenter.ApplyPick(fields, pick, form::InputList(chosen.toStdString()))
                            : FPresenter.ApplyPick(fields, pick, chosen.toStdString());
    if (taken) SetFileFields(fields);
}

void TForm1::FieldEdited(form::TFileField Field) {
    form::TFormFields fields = Fields();
    FPresenter.FieldEdited(fields, Field);
    SetFileFields(fields);
}

void TForm1::_runClick() {
    if (FConverting) {
        FPresenter.Cancel(); // the button reads "Отмена" meanwhile
        return;
    }
    RunOnce();
}

bool TForm1::RunOnce() {
    if (FConverting) return false;
    FRunHadFocus = _run->hasFocus();
    if (!FPresenter.Begin(Fields())) return false;
    FPresenter.Execute();
    // Input that came while the conversion ran is dropped, also what is
    // still on its way from the window system now.
    QGuiApplication::sync();
    const bool done = FPresenter.Finish();
    if (FRemember) SaveSettings();
    if (FClosing) {
        FClosing = false;
        close();
        return false;
    }
    return done;
}

QStringList TForm1::LastWarnings() const { return FromUtf8(FPresenter.LastWarnings()); }

// The status line's height for one row of text, and what each further row
// adds, as the label lays out its rich text.
std::pair<int, int> TForm1::StatusRows() const {
    QLabel probe;
    probe.setFont(_status->font());
    probe.setWordWrap(true);
    probe.setContentsMargins(_status->contentsMargins());
    probe.setTextFormat(Qt::RichText);
    probe.setText(QStringLiteral("X"));
    const int one = probe.heightForWidth(200);
    probe.setText(QStringLiteral("X<br>X"));
    return {one, std::max(1, probe.heightForWidth(200) - one)};
}

QString TForm1::StatusHtml(const form::TStatusLine& Line, bool Whole) const {
    if (Whole) return StatusHtml(Line, -1);
    // Room for the rows the line has less what wrapping may waste at the end
    // of a row; the text outside the file links keeps its room, the links
    // share the rest. Where the label still needs more rows (names that
    // break anywhere waste more), the room shrinks until it fits.
    const QFontMetrics metrics = _status->fontMetrics();
    const auto [oneRow, row] = StatusRows();
    const int rows = std::max(1, 1 + (_status->height() - oneRow) / row);
    int room = rows * (_status->contentsRect().width() - metrics.averageCharWidth() * 8);
    QLabel probe;
    probe.setFont(_status->font());
    probe.setWordWrap(true);
    probe.setContentsMargins(_status->contentsMargins());
    probe.setTextFormat(Qt::RichText);
    for (int tries = 0;; ++tries) {
        const QString html = StatusHtml(Line, room);
        probe.setText(html);
        if (tries == 12 || probe.heightForWidth(_status->width()) <= _status->height()) return html;
        room = room * 4 / 5;
    }
}

// The line with the file links sharing Room (-1: the whole text).
QString TForm1::StatusHtml(const form::TStatusLine& Line, int Room) const {
    const QFontMetrics metrics = _status->fontMetrics();
    const bool Whole = Room < 0;
    const int room = Room;
    int fixed = 0;
    int whole = 0;
    int files = 0;
    for (const form::TStatusPiece& p : Line.Pieces) {
        const int width = metrics.horizontalAdvance(FromUtf8(p.Text));
        whole += width;
        if (p.Link.starts_with("open:")) ++files;
        else fixed += width;
    }
    const int perFile = Whole || files == 0 || whole <= room
                            ? 0
                            : std::max(metrics.averageCharWidth() * 6, (room - fixed) / files);
    QString html;
    for (const form::TStatusPiece& p : Line.Pieces) {
        QString plain = FromUtf8(p.Text);
        if (perFile > 0 && p.Link.starts_with("open:")) plain = metrics.elidedText(plain, Qt::ElideMiddle, perFile);
        const QString text = plain.toHtmlEscaped();
        html += p.Link.empty() ? text
                               : QStringLiteral("<a href=\"%1\">%2</a>").arg(FromUtf8(p.Link).toHtmlEscaped(), text);
    }
    if (Line.Warning) html = QStringLiteral("<span style=\"color:#b34700\">") + html + QStringLiteral("</span>");
    return html;
}

// ---------------------------------------------------------------- the view side

void TForm1::SetRunning(bool Running) {
    FConverting = Running;
    if (Running) {
        FPercent = 0;
        FPercentAtEvents = -1;
        _run->setText(T(msg::TText::Cancel));
        for (QWidget* w : std::initializer_list<QWidget*>{_pc1, _preview}) w->setEnabled(false);
        // Every input but the cancel button's and Escape is dropped until the end.
        QCoreApplication::instance()->installEventFilter(this);
        FEventClock.start();
        return;
    }
    QCoreApplication::instance()->removeEventFilter(this);
    _run->setText(QString::fromUtf8("Начать"));
    for (QWidget* w : std::initializer_list<QWidget*>{_pc1, _preview}) w->setEnabled(true);
    if (!FClosing && (FRunHadFocus || _run->hasFocus())) _run->setFocus();
    FRunHadFocus = false;
}

void TForm1::ShowProgress(int Percent) {
    Percent = std::clamp(Percent, 0, 100);
    FPercent = Percent;
    if (Percent == PB1->value()) return;
    // The bar is repainted with the next processing of events, not here:
    // QProgressBar would repaint at once on every step.
    PB1->setUpdatesEnabled(false);
    PB1->setValue(Percent);
    PB1->setUpdatesEnabled(true);
}

void TForm1::ShowStatus(const form::TStatusLine& Line) {
    if (FClosing) return; // the window closes once the run is over
    FStatusLine = Line;
    FitStatus(Line);
    _status->setText(StatusHtml(Line));
    _status->setToolTip(FromUtf8(Line.Plain));
}

// The status line as tall as its whole text needs (at most StatusMaxRows
// rows), the window taller by as much; it never shrinks while the window is
// open, so that the window does not jump from line to line.
void TForm1::FitStatus(const form::TStatusLine& Line) {
    const auto [oneRow, row] = StatusRows();
    _status->setText(StatusHtml(Line, /*Whole=*/true));
    const int most = oneRow + (StatusMaxRows - 1) * row;
    const int needed = std::min(most, _status->heightForWidth(_status->width()));
    if (needed <= FStatusHeight) return;
    const int grow = needed - FStatusHeight;
    FStatusHeight = needed;
    const int target = height() + grow; // (a larger minimum alone may resize it already)
    setMinimumHeight(minimumHeight() + grow);
    if (!isMaximized() && !isFullScreen()) resize(width(), target);
    Arrange();
}

void TForm1::ShowError(const std::string& Message) {
    if (!FClosing) ErrorBoxHook(FromUtf8(Message));
}

void TForm1::ShowWarnings(const std::vector<std::string>& Warnings) { WarningsBoxHook(FromUtf8(Warnings)); }

void TForm1::ShowResults(const std::vector<form::TBatchLine>& Lines) { ResultsBoxHook(Lines); }

void TForm1::OpenFolder(const std::string& Folder) {
    const QString folder = QDir::toNativeSeparators(FromUtf8(Folder));
    if (OpenFolderHook(FromUtf8(Folder))) return;
    // No file manager took it: the status line's tooltip says where it is.
    const QString where = T(msg::TText::FolderIs, {folder.toStdString()});
    _status->setToolTip(where);
    QToolTip::showText(_status->mapToGlobal(QPoint(0, 0)), where, _status);
}

form::TReplaceAnswer TForm1::AskReplace(const std::vector<std::string>& Files) {
    const form::TReplaceAnswer answer = ReplaceBoxHook(FromUtf8(Files));
    // the presenter takes "Больше не спрашивать" after this; the boxes show it
    if (answer.Choice == form::TReplaceChoice::ReplaceAll && answer.DontAskAgain)
        QTimer::singleShot(0, this, [this] { ShowAskBeforeReplace(); });
    return answer;
}

void TForm1::ShowAskBeforeReplace() {
    for (QCheckBox* ask : {_asksxf, _askmif}) {
        const QSignalBlocker quiet(ask);
        ask->setChecked(FPresenter.AskBeforeReplace());
    }
}

void TForm1::ShowSaveName(const std::string& Sxf) { _ssxf->setText(FromUtf8(Sxf)); }

void TForm1::ShowCurrentFile(const std::string& Text) {
    if (FClosing) return;
    _status->setText(FromUtf8(Text).toHtmlEscaped());
    _status->setToolTip(FromUtf8(Text));
}

bool TForm1::SaveReport(const QString& Path) {
    try {
        TOutputFile out(Path.toStdString());
        out.Write(FPresenter.ReportText());
        out.Commit();
        return true;
    } catch (const std::exception& e) {
        ErrorBoxHook(FromUtf8(msg::Translate(e.what(), Language())));
        return false;
    }
}

void TForm1::ProcessPendingEvents() {
    // Events at every EventIntervalMs, and at a new percent once a display
    // frame (FrameMs) has passed: often enough to show every step a screen
    // can show and to take a cancel, rarely enough to cost nothing. (A
    // repaint per percent on a conversion of a tenth of a second would be a
    // third of its time.)
    if ((FPercent != FPercentAtEvents && FEventClock.hasExpired(FrameMs)) || FEventClock.hasExpired(EventIntervalMs)) {
        FPercentAtEvents = FPercent;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        FEventClock.start();
    }
}

// ---------------------------------------------------------------- input

void TForm1::keyPressEvent(QKeyEvent* Event) {
    // Enter on the start button or in a field starts the conversion.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && !FConverting) {
        QWidget* focus = QApplication::focusWidget();
        const bool field = qobject_cast<QLineEdit*>(focus) || qobject_cast<QComboBox*>(focus) ||
                           qobject_cast<QCheckBox*>(focus) || focus == _run;
        if (field && isAncestorOf(focus)) {
            Event->accept();
            _runClick();
            return;
        }
    }
    QWidget::keyPressEvent(Event);
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (FConverting && IsUserInput(Event->type())) {
        if (Event->type() == QEvent::KeyPress) {
            // Escape anywhere; Space and Enter press the focused "Отмена".
            const int key = static_cast<QKeyEvent*>(Event)->key();
            const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
            // (A key reaches the window before the focused button, and is
            // dropped there; the button having the focus is what counts.)
            if (key == Qt::Key_Escape || (press && (Watched == _run || _run->hasFocus()))) FPresenter.Cancel();
        }
        // The cancel button takes its clicks; keys and every other control's
        // input are dropped (not kept for later), and so are events that
        // reach a window before its widgets.
        const bool mouse = Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonRelease ||
                           Event->type() == QEvent::MouseButtonDblClick;
        if (mouse && (Watched == _run || Watched->isWindowType())) return false;
        return true;
    }
    if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove || Event->type() == QEvent::Drop) {
        if (qobject_cast<QLineEdit*>(Watched)) {
            // The fields take no text drops: a dropped file is the window's.
            auto* drop = static_cast<QDropEvent*>(Event);
            if (Event->type() == QEvent::Drop) DropFiles(*drop->mimeData());
            drop->acceptProposedAction();
            return true;
        }
    }
    if (!FConverting && Event->type() == QEvent::MouseButtonDblClick && (Watched == _sxf || Watched == _mif || Watched == _ssxf)) {
        PreviewFile(static_cast<QLineEdit*>(Watched)->text(), Watched == _mif);
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

namespace {

// The local paths a drop carries: its file URLs, or text lines that are
// file URLs or paths.
QStringList DroppedPaths(const QMimeData& Data) {
    QStringList paths;
    for (const QUrl& url : Data.urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (!paths.isEmpty() || !Data.hasText()) return paths;
    for (const QString& line : Data.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString text = line.trimmed();
        const QUrl url(text);
        paths << (url.isLocalFile() ? url.toLocalFile() : text);
    }
    return paths;
}

} // namespace

bool TForm1::DropFiles(const QMimeData& Data) { return OpenPaths(DroppedPaths(Data)); }

bool TForm1::OpenPaths(const QStringList& Paths) {
    std::vector<std::string> paths;
    for (const QString& path : Paths) {
        // named on the command line relative to where it was started
        const QFileInfo info(path);
        paths.push_back((info.isRelative() ? info.absoluteFilePath() : path).toStdString());
    }
    form::TFormFields fields = Fields();
    if (FConverting || !FPresenter.Drop(fields, paths)) return false;
    SetFileFields(fields);
    _pc1->SetActivePageIndex(fields.Page == form::TPage::MifToSxf ? 1 : 0);
    return true;
}

void TForm1::dragEnterEvent(QDragEnterEvent* Event) {
    if (!DroppedPaths(*Event->mimeData()).isEmpty()) Event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* Event) {
    if (DropFiles(*Event->mimeData())) Event->acceptProposedAction();
}

void TForm1::closeEvent(QCloseEvent* Event) {
    if (FConverting) {
        // Stop after the current object; the conversion discards its
        // unfinished output and the window closes then.
        FClosing = true;
        FPresenter.Cancel();
        Event->ignore();
        return;
    }
    if (FRemember) SaveSettings();
    if (FPreview) FPreview->close();
    QWidget::closeEvent(Event);
}

// ---------------------------------------------------------------- preview

void TForm1::PreviewClick() {
    if (_pc1->ActivePageIndex() == 0) PreviewFile(_sxf->text(), false);
    else PreviewFile(_mif->text(), true);
}

void TForm1::PreviewFile(const QString& Path, bool Mif) {
    const QString path = FromUtf8(form::TrimBlanks(Path.toStdString()));
    if (path.isEmpty()) {
        const std::string pick = FPresenter.Text(msg::TText::PreviewPick);
        ShowStatus({{{pick, {}}}, false, pick});
        return;
    }
    if (!FPreview) FPreview = new TPreviewForm(FLanguage);
    try {
        // An SXF file in the colours of the classifier its conversion would use.
        FPreview->OpenFile(path, Mif, Mif ? QString() : FromUtf8(form::TrimBlanks(_rsc->text().toStdString())));
    } catch (const std::exception& e) {
        FPresenter.ReportError(msg::Translate(e.what(), FLanguage));
        return;
    }
    FPreview->show();
    FPreview->raise();
    FPreview->activateWindow();
}

} // namespace sxfmif
