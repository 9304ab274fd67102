// The main window on the offscreen platform: its controls at start, the
// file pickers, both conversions started from it and what it says after
// them, every setting of the MIF/MID to SXF page reaching the SXF file, the
// running state (cancel, input dropped, Escape), Enter, the layout, and the
// map preview.
#define QTEST_QPA_MOUSE_HANDLING // mouse input goes through the window, as a user's does
#include "Unit1.h"
#include "uPreview.h"

#include "CliSupport.h"
#include "MifFixtures.h"
#include "TestSupport.h"
#include "sxf/uSxfParser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QStyleOptionComboBox>
#include <QWindow>
#include <QCloseEvent>
#include <QtTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <set>
#include <tuple>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace sxfmif;
using sxfmif::test::FolderEntries;
using sxfmif::test::SxfRecords;
using sxfmif::test::TempDir;

namespace {

QString Q(const char* Utf8) { return QString::fromUtf8(Utf8); }
QString Q(const std::string& Path) { return QString::fromStdString(Path); }

// A window whose dialogs answer from a script and whose error box records.
struct TScriptedForm : TForm1 {
    QStringList Answers;       // what the next dialogs return ("" = cancelled)
    QStringList ShownFilters;  // the filters of the dialogs shown
    std::vector<QFileDialog*> ShownDialogs;
    QStringList Errors;
    QStringList ShownFolders;  // the folders the dialogs opened at
    QStringList OpenedFolders; // folders opened from the status line
    bool OpenSucceeds = true;  // a file manager opened them
    QStringList ShownWarnings;
    std::vector<std::vector<form::TBatchLine>> ShownResults;
    std::vector<form::TReplaceAnswer> ReplaceAnswers; // the next answers to "Заменить?" (none: no)
    std::vector<QStringList> ReplaceAsked;
    std::function<void(TScriptedForm&, int)> OnProgress; // runs inside the conversion
    std::vector<int> Progress;

    explicit TScriptedForm(msg::TLanguage Language = msg::TLanguage::Russian) : TForm1(nullptr, Language) {
        DialogHook = [this](QFileDialog& Dialog) {
            ShownFilters << Dialog.nameFilters().join(QStringLiteral(";;"));
            ShownFolders << Dialog.directory().absolutePath();
            ShownDialogs.push_back(&Dialog);
            return Answers.isEmpty() ? QString() : Answers.takeFirst();
        };
        ErrorBoxHook = [this](const QString& Message) { Errors << Message; };
        OpenFolderHook = [this](const QString& Folder) {
            OpenedFolders << Folder;
            return OpenSucceeds;
        };
        WarningsBoxHook = [this](const QStringList& Warnings) { ShownWarnings = Warnings; };
        ResultsBoxHook = [this](const std::vector<form::TBatchLine>& Lines) { ShownResults.push_back(Lines); };
        ReplaceBoxHook = [this](const QStringList& Files) {
            ReplaceAsked.push_back(Files);
            if (ReplaceAnswers.empty()) return form::TReplaceAnswer{};
            const form::TReplaceAnswer answer = ReplaceAnswers.front();
            ReplaceAnswers.erase(ReplaceAnswers.begin());
            return answer;
        };
    }
    void ShowProgress(int Percent) override {
        TForm1::ShowProgress(Percent);
        Progress.push_back(Percent);
        if (OnProgress) OnProgress(*this, Percent);
    }
};

// A small SXF sheet in metres: Count records, a point, a line and an area
// in turn.
std::string WriteSmallSxf(const TempDir& Dir, const std::string& Name, int Count = 3) {
    using sxfmif::test::Bytes;
    using sxfmif::test::RecordSpec;
    sxfmif::test::SxfHeaderSpec header;
    header.recordCount = Count;
    Bytes file = sxfmif::test::SxfHeaderBytes(header);
    const std::vector<std::pair<double, double>> shapes[3] = {
        {{6100000.0, 7400000.0}},
        {{6100000.0, 7400000.0}, {6100100.0, 7400100.0}, {6100200.0, 7400000.0}},
        {{6100000.0, 7400000.0}, {6100100.0, 7400000.0}, {6100100.0, 7400100.0}, {6100000.0, 7400000.0}}};
    const std::uint8_t locals[3] = {2, 0, 1};
    for (int i = 0; i < Count; ++i) {
        RecordSpec r;
        r.code = 100 + i;
        r.local = locals[i % 3];
        const auto& points = shapes[i % 3];
        r.pointCount = static_cast<std::uint16_t>(points.size());
        for (const auto& [x, y] : points) r.metric.f64(x + i).f64(y);
        const Bytes rec = sxfmif::test::RecordBytes(r);
        file.data.insert(file.data.end(), rec.data.begin(), rec.data.end());
    }
    const std::string path = Dir.File(Name);
    sxfmif::test::WriteBytes(path, file.data);
    return path;
}

// A sheet of a label in pieces, each with its own text and place, as the
// sheets keep a name written along a coast: "Ch" at the first point,
// "ERNOE MORE" at the second, nothing at the third; then a label "X".
std::string WriteTwoPieceLabel(const TempDir& Dir) {
    using sxfmif::test::Bytes;
    sxfmif::test::SxfHeaderSpec header;
    header.recordCount = 3;
    Bytes file = sxfmif::test::SxfHeaderBytes(header);
    sxfmif::test::RecordSpec frame; // a line giving the sheet its size
    frame.code = 100;
    frame.local = 0;
    frame.pointCount = 2;
    frame.metric.f64(6100000.0).f64(7400000.0).f64(6101000.0).f64(7401000.0);
    sxfmif::test::RecordSpec label;
    label.code = 200;
    label.local = 3;
    label.flags2 = 4 | 8; // texts with the metric
    label.subobjects = 2;
    label.pointCount = 1;
    label.metric.f64(6100800.0).f64(7400100.0).u8(2).raw("Ch").u8(0);
    label.metric.u16(0).u16(1).f64(6100200.0).f64(7400600.0).u8(10).raw("ERNOE MORE").u8(0);
    label.metric.u16(0).u16(1).f64(6100900.0).f64(7400900.0).u8(0).u8(0);
    sxfmif::test::RecordSpec next = label;
    next.subobjects = 0;
    next.metric = Bytes();
    next.metric.f64(6100100.0).f64(7400900.0).u8(1).raw("X").u8(0);
    for (const auto* r : {&frame, &label, &next}) {
        const Bytes rec = sxfmif::test::RecordBytes(*r);
        file.data.insert(file.data.end(), rec.data.begin(), rec.data.end());
    }
    const std::string path = Dir.File("label.sxf");
    sxfmif::test::WriteBytes(path, file.data);
    return path;
}

// Pixels of a colour in a rectangle of an image.
int CountPixels(const QImage& Image, const QRect& Rect, const std::function<bool(QColor)>& Wanted) {
    int n = 0;
    for (int y = std::max(0, Rect.top()); y <= std::min(Image.height() - 1, Rect.bottom()); ++y)
        for (int x = std::max(0, Rect.left()); x <= std::min(Image.width() - 1, Rect.right()); ++x)
            n += Wanted(Image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// A MIF/MID pair made from the small sheet, in Folder.
std::string WriteSmallMif(const TempDir& Dir, int Count) {
    const std::string sxf = WriteSmallSxf(Dir, "pair.sxf", Count);
    TConvertOwner owner;
    return ConvertSxfToMif(sxf, Dir.Path().string() + "/", owner).MifPath;
}

std::int64_t CountLines(const std::string& Path) {
    const std::string text = sxfmif::test::ReadText(Path);
    return std::count(text.begin(), text.end(), '\n');
}

// What a test reads back from an SXF file: header facts and every record's
// kind, code, semantic codes and label text.
struct TSxfSummary {
    std::int32_t Scale = 0;
    std::vector<std::uint8_t> Header; // without its date and checksum
    bool NamesObject = false;
    std::vector<std::tuple<int, int, std::vector<int>>> Records; // local, code, semantic codes
    bool operator==(const TSxfSummary&) const = default;
};

TSxfSummary ReadSummary(const std::string& Path) {
    TSxfSummary s;
    TSxfReader reader;
    if (!reader.OpenSxf(Path)) return s;
    s.Scale = reader.ScaleDenominator();
    s.Header.assign(reader.Header.begin(), reader.Header.end());
    std::fill_n(s.Header.begin() + sxfoff::Checksum, 4, 0);
    std::fill_n(s.Header.begin() + sxfoff::CreationDate, 8, 0);
    s.NamesObject = reader.HasNamesObject();
    for (bool ok = reader.FirstObject(); ok; ok = reader.NextObject()) {
        std::vector<int> codes;
        for (const auto& sem : reader.Current.Semantics) codes.push_back(sem.Code);
        s.Records.emplace_back(reader.Current.Local, reader.Current.Code, codes);
    }
    return s;
}

// A pair with one object of each kind and two columns.
std::string WriteEveryKindMif(const TempDir& Dir) {
    using sxfmif::test::MifHeader;
    const std::string mif = MifHeader({"name Char(10)", "kind Char(5)"}) +
                            "Point 37.5 55.75\n"
                            "Pline 2\n37.5 55.75\n37.6 55.8\n"
                            "Region 1\n4\n37.5 55.75\n37.6 55.75\n37.6 55.8\n37.5 55.75\n"
                            "Text \"Moscow\"\n37.5 55.75 37.6 55.8\n";
    return sxfmif::test::WritePair(Dir, mif, "a,p\nb,l\nc,r\nd,t\n", "kinds");
}

// The conversion's own owner with the codes given, for the expected files.
struct TCodesOwner : TConvertOwner {
    TObjectCodeTexts Codes;
    TObjectCodeTexts CodeTexts() override { return Codes; }
};

void ShowAndActivate(QWidget& Form) {
    Form.show();
    Form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
}

} // namespace

namespace {

// The initial state of the window, check by check.

// The fields' texts, the scale list and the data type list.
void CheckInitialValues(TForm1& form) {
    const std::vector<std::pair<QLineEdit*, const char*>> edits = {
        {form._sxf, ""},   {form._out, ""},     {form._mif, ""},           {form._ssxf, ""},
        {form._semmin, "1000"}, {form._pntcode, "1000000003"}, {form._sqrcode, "1000000002"},
        {form._lncode, "1000000001"}, {form._mrkcode, "1000000004"}};
    for (const auto& [edit, text] : edits) QCOMPARE(edit->text(), Q(text));

    QStringList scales;
    for (int i = 0; i < form._cbscale->count(); ++i) scales << form._cbscale->itemText(i);
    QCOMPARE(scales, QStringList({"1:1", "1:1000", "1:2000", "1:5000", "1:10000", "1:25000", "1:50000",
                                  "1:100000", "1:200000", "1:500000", "1:1000000", "1:2500000", "1:4000000"}));
    QVERIFY(form._cbscale->isEditable());
    QCOMPARE(form._cbscale->currentIndex(), 7);
    QCOMPARE(form._cbscale->currentText(), Q("1:100000"));

    QStringList types;
    for (int i = 0; i < form._datatype->count(); ++i) types << form._datatype->itemText(i);
    QCOMPARE(types, QStringList({Q("из MIF"), Q("в Гауса-Крюгерра метры"), Q("произвольная МСК в метрах"),
                                 Q("в СК42 градусы"), Q("WGS84 градусы"), Q("в СК42 радианы"), Q("в WGS84 радианы"),
                                 Q("в СК63")}));
    QVERIFY(!form._datatype->isEditable());
    QCOMPARE(form._datatype->currentIndex(), 0);
}

// The check box, the group, the pickers' tags and the file dialogs.
void CheckInitialChecksAndDialogs(TForm1& form) {
    QCOMPARE(form._keysave->text(), Q("Запомнить названия полей"));
    QVERIFY(!form._keysave->isChecked());
    QCOMPARE(form.GroupBox1->title(), Q(" Коды объектов "));
    QCOMPARE(form.Button1->Tag, 1);
    QCOMPARE(form.Button3->Tag, 3);
    QCOMPARE(form.Button4->Tag, 4);
    QCOMPARE(form.OpenDLG->nameFilters(), QStringList({Q("SXF файлы (*.sxf)"), Q("TXF файлы (*.txf)")}));
    QCOMPARE(form.SD1->nameFilters(), form.OpenDLG->nameFilters());
    QCOMPARE(form.OpenDLG->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(form.SD1->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(form.FolderDLG->fileMode(), QFileDialog::Directory);
    QCOMPARE(form.Button2->Tag, 2);
}

void CheckDesignedGeometry(TForm1& form) {
    const int x = form.ExtraWidth();
    const int y = TForm1::AddedHeight;
    // Every control where the window's design puts it, relative to its
    // parent, the anchored ones following the extra width, the bottom ones
    // the added height; the added ones beside them.
    const std::vector<std::pair<QWidget*, QRect>> geometry = {
        {form.Panel1, {0, 209 + y, 312 + x, 38}}, {form._run, {120, 7, 75, 25}},   {form.PB1, {0, 247 + y, 312 + x, 16}},
        {form._pc1, {0, 0, 312 + x, 209 + y}},    {form.Label1, {0, 8, 91, 21}},   {form.Label3, {0, 32, 91, 21}},
        {form._sxf, {91, 8, 188 + x, 21}},    {form.Button1, {283 + x, 8, 21, 21}}, {form._out, {91, 32, 188 + x, 21}},
        {form.Label4, {0, 24, 90, 21}},       {form.Label5, {0, 0, 90, 21}},   {form.Label7, {0, 48, 90, 21}},
        {form.Label9, {171 + x, 48, 89, 21}}, {form.Label2, {0, 72, 90, 21}},  {form._mif, {91, 0, 188 + x, 21}},
        {form._ssxf, {91, 24, 188 + x, 21}},  {form.Button3, {283 + x, 0, 21, 21}}, {form.Button4, {283 + x, 24, 21, 21}},
        {form._cbscale, {91, 48, 74 + x, 21}}, {form._semmin, {259 + x, 48, 43, 21}}, {form._datatype, {91, 72, 212, 21}},
        {form.GroupBox1, {0, 111 + y, 304 + x, 67}}, {form.Label6, {5, 16, 67, 21}}, {form.Label8, {5, 40, 67, 21}},
        {form.Label10, {156, 16, 70, 21}},    {form.Label11, {156, 40, 70, 21}}, {form._pntcode, {73, 16, 73, 21}},
        {form._sqrcode, {225, 16, 73, 21}},   {form._lncode, {73, 40, 73, 21}}, {form._mrkcode, {225, 40, 73, 21}},
        {form._keysave, {88, 96, 217, 17}},   {form.Button2, {283 + x, 32, 21, 21}},
        {form._status, {0, 263 + y, 312 + x, TForm1::StatusHeight}},
        {form._onesheet, {0, 114, 90, 21}},   {form._map, {91, 114, 188 + x, 21}}, {form.Button6, {283 + x, 114, 21, 21}},
        {form._asksxf, {91, 118, 213, 17}},   {form._askmif, {91, 137, 213, 17}},
        {form._mrsc, {91, 156, 188 + x, 21}}, {form.Button7, {283 + x, 156, 21, 21}},
        {form._sheet, {91, 180, 74, 21}},     {form._sheetname, {230, 180, 74, 21}}, {form._template, {91, 204, 100, 23}}};
    for (const auto& [w, rect] : geometry) {
        if (w->geometry() != rect) qWarning() << w->objectName() << w->geometry() << rect;
        QCOMPARE(w->geometry(), rect);
    }
    QCOMPARE(form.TabSheet1->size(), QSize(304 + x, 178 + y));
    QCOMPARE(form.TabSheet2->size(), QSize(304 + x, 178 + y));
    // The added row lies between the designed controls above it and the group.
    QVERIFY(form._onesheet->geometry().top() >= form._keysave->geometry().bottom());
    QVERIFY(form._map->geometry().bottom() < form.GroupBox1->geometry().top());
    for (QLabel* l : {form.Label1, form.Label2, form.Label9, form.Label6})
        QCOMPARE(l->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

void CheckTabOrder(TForm1& form) {
    // Tab order: the bottom panel, the page control, then the pages' controls.
    const std::vector<QWidget*> expected = {
        form._run,      form._preview, form._pc1->Tab(0), form._pc1->Tab(1), form._sxf,    form.Button1,
        form._out,      form.Button2,  form._mif,         form._ssxf,         form.Button3, form.Button4,
        form._cbscale,  form._semmin,  form._datatype,    form._pntcode,      form._sqrcode, form._lncode,
        form._mrkcode,  form._keysave, form._onesheet,  form._map,         form.Button6};
    std::vector<QWidget*> chain;
    QWidget* w = form._run;
    do {
        if (std::find(expected.begin(), expected.end(), w) != expected.end()) chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != form._run && chain.size() <= expected.size());
    QVERIFY(chain == expected);
}

// Every setting of both pages away from its initial value, the MIF page showing.
void ChangeEverySetting(TForm1& form, const TempDir& dir) {
    form._sxf->setText(Q(dir.File("pair.sxf")));
    form._out->setText(Q(dir.File("out/")));
    form._rsc->setText(Q(sxfmif::test::TestData("default.rsc")));
    form._bylayer->setChecked(true);
    form._nocodes->setChecked(true);
    form._cbscale->setCurrentText(Q("1:25000"));
    form._semmin->setText(Q("2000"));
    form._datatype->setCurrentIndex(3);
    form._keysave->setChecked(true);
    form._codesfromtable->setChecked(false);
    form._pntcode->setText(Q("11"));
    form._sqrcode->setText(Q("12"));
    form._lncode->setText(Q("13"));
    form._mrkcode->setText(Q("14"));
    form.SD1->setDirectory(Q(dir.Path().string()));
    form._pc1->SetActivePageIndex(1);
}

// Changes one setting of the MIF/MID to SXF page through its widget and
// notes it in the settings the conversion is expected to be given (the data
// type from the MIF, which the window starts with, in the defaults it is
// compared with instead).
void ChangeMifSetting(TForm1& form, const QString& setting, TMifToSxfSettings& settings, TMifToSxfSettings& defaults,
                      TCodesOwner& owner) {
    const auto typeInto = [](QWidget* w, const char* text) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, QString::fromLatin1(text));
    };
    const auto code = [&](QLineEdit* e, std::string& field) {
        typeInto(e, "4242");
        field = "4242";
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"scale typed",
         [&] {
             typeInto(form._cbscale->lineEdit(), "1:25000");
             settings.ScaleText = "1:25000";
         }},
        {"scale chosen",
         [&] {
             form._cbscale->setFocus();
             for (int i = 0; i < 4; ++i) QTest::keyClick(form._cbscale, Qt::Key_Up); // 1:100000 -> 1:5000
             QCOMPARE(form._cbscale->currentText(), Q("1:5000"));
             settings.ScaleText = "1:5000";
         }},
        {"first semantic code",
         [&] {
             typeInto(form._semmin, "2000");
             settings.FirstSemCodeText = "2000";
         }},
        {"data type",
         [&] {
             form._datatype->setFocus();
             for (int i = 0; i < 4; ++i) QTest::keyClick(form._datatype, Qt::Key_Down);
             QCOMPARE(form._datatype->currentText(), Q("WGS84 градусы"));
             settings.DataTypeFromMif = false;
             settings.DataTypeIndex = 3;
         }},
        // left as it starts; compared with the plain default data type
        {"data type from MIF", [&] { defaults.DataTypeFromMif = false; }},
        {"field names",
         [&] {
             QTest::mouseClick(form._keysave, Qt::LeftButton);
             QVERIFY(form._keysave->isChecked());
             settings.KeepFieldNames = true;
         }},
        {"line code", [&] { code(form._lncode, owner.Codes.Line); }},
        {"area code", [&] { code(form._sqrcode, owner.Codes.Area); }},
        {"point code", [&] { code(form._pntcode, owner.Codes.Point); }},
        {"label code", [&] { code(form._mrkcode, owner.Codes.Label); }},
    };
    for (const auto& [name, change] : changes)
        if (setting == QLatin1String(name)) return change();
    QFAIL("no such setting");
}

// A few facts of the settings named outright, besides the comparison of
// whole files.
void CheckNamedFacts(const QString& setting, const TSxfSummary& got) {
    if (setting == QStringLiteral("scale typed")) QCOMPARE(got.Scale, 25000);
    if (setting == QStringLiteral("scale chosen")) QCOMPARE(got.Scale, 5000);
    if (setting == QStringLiteral("first semantic code")) QCOMPARE(std::get<2>(got.Records[0]), std::vector<int>({2001, 2002}));
    if (setting == QStringLiteral("field names")) QVERIFY(got.NamesObject);
    if (setting == QStringLiteral("point code")) QCOMPARE(std::get<1>(got.Records[0]), 4242);
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void initialState() {
        TForm1 form(nullptr, msg::TLanguage::Russian);
        // Wider than designed only by what the scale box needs; the status line below the bar.
        const int x = form.ExtraWidth();
        QVERIFY(x >= 0 && x <= 12);
        QCOMPARE(form.size(), QSize(312 + x, 263 + TForm1::AddedHeight + TForm1::StatusHeight));
        QCOMPARE(form.minimumSize(), form.size());
        QCOMPARE(form.windowTitle(), QString::fromUtf8("SXF \u21c4 MIF/MID"));
        QCOMPARE(form._pc1->ActivePageIndex(), 0);
        QCOMPARE(form._pc1->Tab(0)->text(), Q("SXF в MID/MIF"));
        QCOMPARE(form._pc1->Tab(1)->text(), Q("MID/MIF в SXF"));
        QCOMPARE(form._run->text(), Q("Начать"));
        QCOMPARE(form.PB1->minimum(), 0);
        QCOMPARE(form.PB1->maximum(), 100);
        QCOMPARE(form.PB1->value(), 0);
        QCOMPARE(form._status->text(), QString());
        {
            TForm1 english(nullptr, msg::TLanguage::English);
            QCOMPARE(english._pc1->Tab(0)->text(), Q("SXF to MID/MIF"));
            QCOMPARE(english._pc1->Tab(1)->text(), Q("MID/MIF to SXF"));
            QCOMPARE(english._run->text(), Q("Начать"));
        }
        CheckInitialValues(form);
        CheckInitialChecksAndDialogs(form);
        CheckDesignedGeometry(form);
        CheckTabOrder(form);
    }

    // Every caption fits its control and every label keeps a gap to its
    // field (the test runs again at 1.5x and 2x scaling); with
    // SXFMIF_SCREENSHOT_DIR set, both pages are saved as PNG there.
    void captionsFit() {
        TForm1 form(nullptr, msg::TLanguage::Russian);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString folder = qEnvironmentVariable("SXFMIF_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(form.grab().save(folder + QStringLiteral("/window-sxf2mif.png")));
            form._pc1->SetActivePageIndex(1);
            QVERIFY(form.grab().save(folder + QStringLiteral("/window-mif2sxf.png")));
            form._pc1->SetActivePageIndex(0);
        }
        constexpr int gap = 3;
        for (QLabel* l : {form.Label1, form.Label3, form.Label4, form.Label5, form.Label7, form.Label9, form.Label2,
                          form.Label6, form.Label8, form.Label10, form.Label11, form.LabelRsc}) {
            const int need = l->fontMetrics().horizontalAdvance(l->text()) + gap;
            if (need > l->width()) QFAIL(qPrintable(l->text() + QStringLiteral(" does not fit")));
        }
        QVERIFY(form._cbscale->geometry().right() + gap <= form.Label9->x());
        // Push buttons: the caption within the button's frame and margins.
        for (QPushButton* b : {form._run, form._preview, form._pc1->Tab(0), form._pc1->Tab(1),
                               static_cast<QPushButton*>(form.Button1), static_cast<QPushButton*>(form.Button2),
                               static_cast<QPushButton*>(form.Button5)}) {
            const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            if (b->fontMetrics().horizontalAdvance(b->text()) + 2 * frame + margin > b->width())
                QFAIL(qPrintable(b->text() + QStringLiteral(" does not fit")));
        }
        for (QCheckBox* c : {form._keysave, form._bylayer, form._codesfromtable, form._nocodes}) {
            const int box = c->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c) +
                            c->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, c);
            QVERIFY(box + c->fontMetrics().horizontalAdvance(c->text()) <= c->width());
            QVERIFY(c->fontMetrics().height() <= c->height());
        }
        QVERIFY(form.GroupBox1->fontMetrics().horizontalAdvance(form.GroupBox1->title()) < form.GroupBox1->width() - 16);
        // The texts of the edits and combo boxes fit their text areas.
        for (QLineEdit* e : {form._pntcode, form._sqrcode, form._lncode, form._mrkcode, form._semmin}) {
            const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
            const int area = e->width() - 2 * frame - 2 * 2; // the edit keeps 2 pixels each side
            QVERIFY(e->fontMetrics().horizontalAdvance(e->text()) <= area);
        }
        // Every item of both lists fits its closed field.
        const auto fits = [](QComboBox* c, const QString& text) {
            QStyleOptionComboBox option;
            option.initFrom(c);
            option.editable = c->isEditable();
            option.subControls = QStyle::SC_All;
            int room = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width();
            if (c->isEditable()) room -= 2 * 2; // the edit's own margins
            return c->fontMetrics().tightBoundingRect(text).width() <= room;
        };
        for (int i = 0; i < form._datatype->count(); ++i) QVERIFY(fits(form._datatype, form._datatype->itemText(i)));
        for (int i = 0; i < form._cbscale->count(); ++i)
            QVERIFY2(fits(form._cbscale, form._cbscale->itemText(i)), qPrintable(form._cbscale->itemText(i)));
        // Running, the start button's other caption fits as well.
        form._run->setText(Q("Отмена"));
        QVERIFY(form._run->fontMetrics().horizontalAdvance(form._run->text()) + 8 <= form._run->width());
    }

    void openDlgClick_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("chosen");      // relative to a temp folder; "" = cancelled
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("edit");        // the control that takes the path
        QTest::addColumn<QString>("editText");    // relative to the temp folder
        QTest::addColumn<QString>("derived");     // the control derived from it
        QTest::addColumn<QString>("derivedText"); // relative to the temp folder
        QTest::newRow("sxf chosen") << 1 << "maps/roads.sxf" << true << "_sxf" << "maps/roads.sxf" << "_out" << "maps/";
        QTest::newRow("sxf cancelled") << 1 << "" << false << "" << "" << "" << "";
        QTest::newRow("sxf missing") << 1 << "maps/none.sxf" << false << "" << "" << "" << "";
        QTest::newRow("folder chosen") << 2 << "maps" << true << "_out" << "maps/" << "" << "";
        QTest::newRow("folder cancelled") << 2 << "" << false << "" << "" << "" << "";
        QTest::newRow("mif chosen") << 3 << "data/roads.mif" << true << "_mif" << "data/roads.mif" << "_ssxf" << "data/roads.sxf";
        QTest::newRow("MIF upper case") << 3 << "X/ROADS.MIF" << true << "_mif" << "X/ROADS.MIF" << "_ssxf" << "X/ROADS.sxf";
        QTest::newRow("mif cancelled") << 3 << "" << false << "" << "" << "" << "";
        QTest::newRow("mif missing") << 3 << "data/none.mif" << false << "" << "" << "" << "";
        QTest::newRow("save typed without extension") << 4 << "out/new" << false << "_ssxf" << "out/new.sxf" << "" << "";
        QTest::newRow("save typed with a dot") << 4 << "out/new." << false << "_ssxf" << "out/new.sxf" << "" << "";
        QTest::newRow("save typed with extension") << 4 << "out/new.TXF" << false << "_ssxf" << "out/new.TXF" << "" << "";
        QTest::newRow("save cancelled") << 4 << "" << false << "" << "" << "" << "";
    }

    void openDlgClick() {
        QFETCH(int, tag);
        QFETCH(QString, chosen);
        QFETCH(bool, exists);
        QFETCH(QString, edit);
        QFETCH(QString, editText);
        QFETCH(QString, derived);
        QFETCH(QString, derivedText);
        TempDir dir;
        const QString root = Q(dir.Path().string()) + QLatin1Char('/');
        if (exists && tag == 2) {
            std::filesystem::create_directories(dir.File(chosen.toStdString()));
        } else if (exists) {
            std::filesystem::create_directories(std::filesystem::path(dir.File(chosen.toStdString())).parent_path());
            sxfmif::test::WriteText(dir.File(chosen.toStdString()), "x");
        }
        TScriptedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const std::vector<std::pair<const char*, QLineEdit*>> named = {
            {"_sxf", form._sxf}, {"_out", form._out}, {"_mif", form._mif}, {"_ssxf", form._ssxf}};
        for (const auto& [name, e] : named) e->setText(QStringLiteral("before"));

        TTagButton* button = tag == 1 ? form.Button1 : tag == 2 ? form.Button2 : tag == 3 ? form.Button3 : form.Button4;
        form._pc1->SetActivePageIndex(tag <= 2 ? 0 : 1);
        form.Answers << (chosen.isEmpty() ? QString() : root + chosen);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(form.ShownDialogs.size(), std::size_t{1});
        QCOMPARE(form.ShownDialogs[0], tag == 4 ? form.SD1 : tag == 2 ? form.FolderDLG : form.OpenDLG);

        for (const auto& [name, e] : named) {
            QString want = QStringLiteral("before");
            if (edit == Q(name)) want = root + editText;
            if (derived == Q(name)) want = root + derivedText;
            QCOMPARE(e->text(), want);
        }
    }

    // Every dialog opens at the folder of its field, or of the other
    // page's file while its own field is empty.
    void dialogsOpenAtTheFieldsFolder_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("sxf"); // the texts of the fields, relative to a temp folder
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("mif");
        QTest::addColumn<QString>("ssxf");
        QTest::addColumn<QString>("folder"); // where the dialog opens
        QTest::newRow("sxf from its field") << 1 << "a/x.sxf" << "" << "b/y.mif" << "" << "a";
        QTest::newRow("sxf from the mif") << 1 << "" << "" << "b/y.mif" << "" << "b";
        QTest::newRow("folder from its field") << 2 << "a/x.sxf" << "c" << "" << "" << "c";
        QTest::newRow("folder from the sxf") << 2 << "a/x.sxf" << "" << "" << "" << "a";
        QTest::newRow("mif from its field") << 3 << "a/x.sxf" << "" << "b/y.mif" << "" << "b";
        QTest::newRow("mif from the sxf") << 3 << "a/x.sxf" << "" << "" << "" << "a";
        QTest::newRow("save from its field") << 4 << "a/x.sxf" << "" << "b/y.mif" << "c/z.sxf" << "c";
        QTest::newRow("save from the mif") << 4 << "a/x.sxf" << "" << "b/y.mif" << "" << "b";
    }

    void dialogsOpenAtTheFieldsFolder() {
        QFETCH(int, tag);
        QFETCH(QString, sxf);
        QFETCH(QString, out);
        QFETCH(QString, mif);
        QFETCH(QString, ssxf);
        QFETCH(QString, folder);
        TempDir dir;
        for (const char* sub : {"a", "b", "c"}) std::filesystem::create_directories(dir.File(sub));
        const QString root = Q(dir.Path().string()) + QLatin1Char('/');
        TScriptedForm form;
        const auto set = [&root](QLineEdit* e, const QString& t) { e->setText(t.isEmpty() ? QString() : root + t); };
        set(form._sxf, sxf);
        set(form._out, out);
        set(form._mif, mif);
        set(form._ssxf, ssxf);
        form.Answers << QString();
        TTagButton* button = tag == 1 ? form.Button1 : tag == 2 ? form.Button2 : tag == 3 ? form.Button3 : form.Button4;
        form.OpenDlgClick(button);
        QCOMPARE(form.ShownFolders, QStringList({root + folder}));
    }

    // An empty output folder shows, greyed, where the pair will go.
    void emptyOutputFolderShowsTheInputsFolder() {
        TempDir dir;
        TScriptedForm form;
        QCOMPARE(form._out->placeholderText(), QString());
        form._sxf->setText(Q(dir.File("roads.sxf")));
        QVERIFY(form._out->placeholderText().startsWith(QDir::toNativeSeparators(Q(dir.Path().string()))));
        QVERIFY(form._out->placeholderText().contains(Q("каталог файла SXF")));
    }

    // The chosen path is trimmed of blanks and control characters; the
    // open dialog keeps the filter last set.
    void openDialogTrimsAndKeepsItsFilter() {
        TempDir dir;
        const std::string file = dir.File("a.sxf");
        sxfmif::test::WriteText(file, "x");
        TScriptedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Answers << Q(file) + QStringLiteral("   ");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // a name with trailing blanks names no file here: nothing changes
        QCOMPARE(form._sxf->text(), QString());
        form.Answers << Q(file);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form._sxf->text(), Q(file));

        form.Answers << QString() << QString() << QString();
        form._pc1->SetActivePageIndex(1);
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(form.OpenDLG->nameFilters(), QStringList({Q("Файлы MapInfo (*.mif)")}));
        QTest::mouseClick(form.Button4, Qt::LeftButton); // the save dialog keeps its own
        form._pc1->SetActivePageIndex(0);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.ShownFilters, QStringList({Q("SXF файлы (*.sxf);;TXF файлы (*.txf)"),
                                                 Q("SXF файлы (*.sxf);;TXF файлы (*.txf)"),
                                                 Q("Файлы MapInfo (*.mif)"),
                                                 Q("SXF файлы (*.sxf);;TXF файлы (*.txf)"),
                                                 Q("SXF файлы (*.sxf);;TXF файлы (*.txf)")}));
    }

    // Both directions from the window: the files picked with the browse
    // buttons, the start button pressed on each page.
    void runBothDirections() {
        TempDir dir;
        const std::string sxf = WriteSmallSxf(dir, "small.sxf", 3);
        std::filesystem::create_directory(dir.Path() / "out");
        TScriptedForm form;
        ShowAndActivate(form);
        form.Answers << Q(sxf);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        form._out->setText(Q(dir.File("out")) + QLatin1Char('/'));
        // Without CODE and LOCAL columns, so that the way back takes the
        // codes of the boxes.
        form._nocodes->setChecked(true);
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QCOMPARE(form.PB1->value(), 100);
        const std::string mif = dir.File("out/small.mif");
        QVERIFY(std::filesystem::exists(mif));
        QCOMPARE(CountLines(dir.File("out/small.mid")), std::int64_t{3});

        QTest::mouseClick(form._pc1->Tab(1), Qt::LeftButton);
        QCOMPARE(form._pc1->ActivePageIndex(), 1);
        form.Answers << Q(mif);
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(form._ssxf->text(), Q(dir.File("out/small.sxf")));
        form._pntcode->setText(QStringLiteral("5"));
        form._lncode->setText(QStringLiteral("$10"));
        form._sqrcode->setText(QStringLiteral("7 ")); // does not parse: the default code
        form.PB1->setValue(40);
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QCOMPARE(form.PB1->value(), 100);
        const std::vector<std::pair<int, int>> expected = {{2, 5}, {0, 16}, {1, 10000000}};
        QVERIFY(SxfRecords(dir.File("out/small.sxf")) == expected);
    }

    // The real sheet there and back, the bar moving on the way.
    void runRealSheet() {
        const std::string sheet = sxfmif::test::SharedSheet();
        TempDir dir;
        TScriptedForm form;
        ShowAndActivate(form);
        form._sxf->setText(Q(sheet));
        form._out->setText(Q(dir.Path().string()));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QCOMPARE(form.PB1->value(), 100);
        const std::vector<int> there = form.Progress;
        QVERIFY(std::count_if(there.begin(), there.end(), [](int p) { return p > 0 && p < 100; }) > 10);
        QVERIFY(std::is_sorted(there.begin(), there.end()));

        form.Progress.clear();
        form._pc1->SetActivePageIndex(1);
        form._mif->setText(Q(dir.File("K37007.mif")));
        form._ssxf->setText(Q(dir.File("back.sxf")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QCOMPARE(form.PB1->value(), 100);
        QVERIFY(std::count_if(form.Progress.begin(), form.Progress.end(), [](int p) { return p > 0 && p < 100; }) > 10);
        QCOMPARE(static_cast<std::int64_t>(SxfRecords(dir.File("back.sxf")).size()),
                 CountLines(dir.File("K37007.mid")));
    }

    // A sheet whose passport names another central meridian than its frames
    // fit: the run lists what was overruled, in Russian.
    void overruledMeridianIsListed() {
        TempDir dir;
        TScriptedForm form;
        ShowAndActivate(form);
        form._sxf->setText(Q(sxfmif::test::TestData("L37141w.SXF")));
        form._out->setText(Q(dir.Path().string()));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QCOMPARE(form.LastWarnings().size(), 1);
        QVERIFY2(form.LastWarnings()[0].contains(Q("осевой меридиан 40.1 не согласуется с рамками листа; согласуется зона 7 (39)")),
                 qPrintable(form.LastWarnings()[0]));
        QVERIFY(sxfmif::test::ReadText(dir.File("L37141w.mif")).find("\"m\", 39, 0, 1, 7500000, 0") != std::string::npos);
    }

    // Charsets in the window's warnings: an unknown one read as 1251, and the
    // charset an SXF with Latin letters beyond 1251 is written back in.
    void charsetWarningsAreListed() {
        TempDir dir;
        TScriptedForm form;
        ShowAndActivate(form);
        const auto listed = [&form](const QString& Part) {
            const QStringList& w = form.LastWarnings();
            return std::any_of(w.begin(), w.end(), [&Part](const QString& t) { return t.contains(Part); });
        };
        const std::string unknown = sxfmif::test::WritePair(
            dir, sxfmif::test::MifHeader({"n Char(5)"}, "Delimiter \",\"", "MacRoman") + "Point 37.5 55.75\n", "a\n", "mac");
        form._pc1->SetActivePageIndex(1);
        form._mif->setText(Q(unknown));
        form._ssxf->setText(Q(dir.File("mac.sxf")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QVERIFY2(listed(Q("кодировка «MacRoman» неизвестна")), qPrintable(form.LastWarnings().join(Q("\n"))));

        form._mif->setText(Q(sxfmif::test::TestData("kela_regions.MIF")));
        form._ssxf->setText(Q(dir.File("kela.sxf")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        form._pc1->SetActivePageIndex(0);
        form._sxf->setText(Q(dir.File("kela.sxf")));
        form._out->setText(Q(dir.Path().string()));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QVERIFY2(listed(Q("файлы MIF/MID записаны в кодировке «WindowsLatin1»")), qPrintable(form.LastWarnings().join(Q("\n"))));
        QVERIFY(sxfmif::test::ReadText(dir.File("kela.mif")).find("Charset \"WindowsLatin1\"") != std::string::npos);
    }

    // Default settings write what the command line writes by default, byte
    // for byte, in both directions (the real sheet's 118 codes and their
    // localizations survive the way there and back); "Без кодов" gives the
    // column set of --plain.
    void defaultsAreTheCommandLines() {
        TempDir dir;
        std::filesystem::create_directories(dir.Path() / "cli");
        std::filesystem::create_directories(dir.Path() / "plain");
        TScriptedForm form;
        ShowAndActivate(form);
        QVERIFY(!form._nocodes->isChecked());
        QVERIFY(form._codesfromtable->isChecked());
        const std::string sheet = sxfmif::test::TestData("K37007.SXF");
        form._sxf->setText(Q(sheet));
        form._out->setText(Q(dir.Path().string() + "/"));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QCOMPARE(sxfmif::test::Cli({"sxf2mif", "-q", sheet, "-o", dir.File("cli") + "/"}), 0);
        for (const char* name : {"K37007.mif", "K37007.mid"})
            QVERIFY2(sxfmif::test::ReadBytes(dir.File(name)) == sxfmif::test::ReadBytes(dir.File(std::string("cli/") + name)), name);

        form._pc1->SetActivePageIndex(1);
        form._mif->setText(Q(dir.File("K37007.mif")));
        form._ssxf->setText(Q(dir.File("back.sxf")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QCOMPARE(sxfmif::test::Cli({"mif2sxf", "-q", dir.File("K37007.mif"), "-o", dir.File("cli/back.sxf")}), 0);
        QVERIFY(sxfmif::test::ReadBytes(dir.File("back.sxf")) == sxfmif::test::ReadBytes(dir.File("cli/back.sxf")));
        const auto codes = [](const std::string& Path) {
            std::set<std::pair<int, int>> set;
            for (const auto& r : SxfRecords(Path)) set.insert(r);
            return set;
        };
        QCOMPARE(codes(dir.File("back.sxf")), codes(sheet));

        form._pc1->SetActivePageIndex(0);
        form._nocodes->setChecked(true);
        form._out->setText(Q(dir.File("plain") + "/"));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QCOMPARE(sxfmif::test::Cli({"sxf2mif", "-q", "--plain", sheet, "-o", dir.File("cli") + "/"}), 0);
        QVERIFY(sxfmif::test::ReadBytes(dir.File("plain/K37007.mif")) == sxfmif::test::ReadBytes(dir.File("cli/K37007.mif")));
    }

    // A MIF path typed over another renames "Сохранить в SXF" with it, and
    // Enter asks before it replaces a file the window did not write; a name
    // typed there stays through later MIF paths, gets ".sxf", and the
    // window replaces its own file without asking.
    void typedTargetsFollowAndReplacingAsks() {
        TempDir dir, other;
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(1);
        const std::string first = WriteSmallMif(dir, 3);
        const std::string second = WriteSmallMif(other, 5);
        form._mif->setText(Q(second));
        form._ssxf->setText(Q(other.File("pair.sxf")));
        form._mif->selectAll();
        QTest::keyClicks(form._mif, Q(first));
        QCOMPARE(form._ssxf->text(), Q(dir.File("pair.sxf")));
        const std::vector<std::uint8_t> before = sxfmif::test::ReadBytes(dir.File("pair.sxf"));
        QTest::keyClick(form._mif, Qt::Key_Return);
        QCOMPARE(form.ReplaceAsked, (std::vector<QStringList>{{Q(dir.File("pair.sxf"))}}));
        QVERIFY(sxfmif::test::ReadBytes(dir.File("pair.sxf")) == before);

        form._ssxf->selectAll();
        QTest::keyClicks(form._ssxf, Q(dir.File("mine")));
        QTest::keyClick(form._ssxf, Qt::Key_Return);
        QCOMPARE(form._ssxf->text(), Q(dir.File("mine.sxf")));
        QCOMPARE(SxfRecords(dir.File("mine.sxf")).size(), std::size_t(3));
        form._mif->selectAll();
        QTest::keyClicks(form._mif, Q(second));
        QCOMPARE(form._ssxf->text(), Q(dir.File("mine.sxf")));
        QTest::keyClick(form._mif, Qt::Key_Return);
        QCOMPARE(form.ReplaceAsked.size(), std::size_t(1));
        QCOMPARE(SxfRecords(dir.File("mine.sxf")).size(), std::size_t(5));
        QCOMPARE(form.Errors, QStringList());
    }

    // A long name is cut in its middle and the counts stay in sight; with
    // "По слоям" the line names the folder and the number of pairs; a folder
    // link that no file manager opens says where the folder is.
    // A status line of four rows (a sheet of a long name) shows them all:
    // the status line and the window grow, no name is shortened, and the
    // counts and the warnings link are in view.
    void statusLineShowsEveryLine() {
        TempDir dir;
        const std::string sxf = WriteSmallSxf(dir, std::string(25, 'a') + "_" + std::string(14, 'b') + ".sxf", 3);
        TScriptedForm form;
        ShowAndActivate(form);
        const int before = form.height();
        form._sxf->setText(Q(sxf));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        const QString text = form._status->text();
        QVERIFY2(!text.contains(QChar(0x2026)) && text.contains(Q("пропущено 0")), qPrintable(text));
        QVERIFY(form._status->height() > TForm1::StatusHeight);
        QVERIFY(form._status->heightForWidth(form._status->width()) <= form._status->height());
        QCOMPARE(form.height() - before, form._status->height() - TForm1::StatusHeight);
        QCOMPARE(form._status->geometry().bottom(), form.height() - 1);
    }

    void statusLineKeepsTheCounts() {
        TempDir dir;
        const std::string sxf = WriteSmallSxf(dir, std::string(120, 'a') + "_" + std::string(60, 'b') + ".sxf", 3);
        TScriptedForm form;
        ShowAndActivate(form);
        form._sxf->setText(Q(sxf));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QString text = form._status->text();
        QVERIFY2(text.contains(Q("объектов 3")) && text.contains(Q("пропущено 0")) && text.contains(QChar(0x2026)),
                 qPrintable(text));
        QVERIFY(form._status->heightForWidth(form._status->width()) <= form._status->height());

        const std::filesystem::path layers = dir.Path() / "layers";
        std::filesystem::create_directory(layers);
        std::filesystem::copy_file(sxfmif::test::TestData("K37007.SXF"), layers / "K37007.SXF");
        form._sxf->setText(Q((layers / "K37007.SXF").string()));
        form._out->clear();
        form._rsc->setText(Q(sxfmif::test::TestData("default.rsc")));
        form._bylayer->setChecked(true);
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        int pairs = 0;
        for (const std::string& name : FolderEntries(layers)) pairs += name.ends_with(".mif") ? 1 : 0;
        QVERIFY(pairs > 1);
        text = form._status->text();
        QVERIFY2(text.startsWith(Q("Записано пар MIF/MID: ") + QString::number(pairs) + Q(" в <a href=\"open:") +
                                 Q(layers.string()) + Q("\">")),
                 qPrintable(text));
        QVERIFY2(text.contains(Q("объектов 4067")), qPrintable(text));

        form.OpenSucceeds = false;
        emit form._status->linkActivated(Q("open:") + Q(layers.string()));
        QCOMPARE(form.OpenedFolders, QStringList({Q(layers.string())}));
        QCOMPARE(form._status->toolTip(), Q("Каталог: ") + Q(layers.string()));
    }

    // What the window holds when it closes (and after a run) is what the
    // next window starts with: the fields, the page, every setting of both
    // pages, the dialogs' folders and "Больше не спрашивать"; with nothing
    // saved it starts as designed.
    void settingsSurviveARestart() {
        TempDir dir;
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, Q(dir.File("config")));
        const std::string mif = WriteSmallMif(dir, 3);
        {
            TScriptedForm first;
            first.Remember();
            CheckInitialValues(first);
            QVERIFY(!first._bylayer->isChecked() && !first._nocodes->isChecked() && !first._keysave->isChecked());
            QVERIFY(first._codesfromtable->isChecked());
            QVERIFY(!first._onesheet->isChecked() && first._map->text().isEmpty());
            ShowAndActivate(first);
            ChangeEverySetting(first, dir);
            first._mif->setText(Q(mif));
            first._ssxf->setText(Q(dir.File("pair.sxf"))); // there already: asked, and never again
            first.ReplaceAnswers = {{form::TReplaceChoice::ReplaceAll, true}};
            QTest::mouseClick(first._run, Qt::LeftButton);
            QCOMPARE(first.ReplaceAsked.size(), std::size_t(1));
            QCOMPARE(first.Errors, QStringList());
            first._ssxf->setText(Q(dir.File("typed.sxf")));
            first._onesheet->setChecked(true);
            first._map->setText(Q(dir.File("map.json")));
            first.resize(430, 420);
            first.close();
        }
        TScriptedForm second;
        second.Remember();
        ShowAndActivate(second);
        QCOMPARE(second._pc1->ActivePageIndex(), 1);
        QCOMPARE(second.size(), QSize(430, 420));
        const std::vector<std::pair<QLineEdit*, std::string>> edits = {
            {second._sxf, dir.File("pair.sxf")}, {second._out, dir.File("out/")},
            {second._rsc, sxfmif::test::TestData("default.rsc")}, {second._mif, mif},
            {second._ssxf, dir.File("typed.sxf")}, {second._semmin, "2000"}, {second._pntcode, "11"},
            {second._sqrcode, "12"}, {second._lncode, "13"}, {second._mrkcode, "14"}, {second._map, dir.File("map.json")}};
        for (const auto& [edit, text] : edits) QCOMPARE(edit->text(), Q(text));
        QVERIFY(second._onesheet->isChecked());
        second._map->clear();
        QVERIFY(second._bylayer->isChecked() && second._nocodes->isChecked() && second._keysave->isChecked());
        QVERIFY(!second._codesfromtable->isChecked());
        QCOMPARE(second._cbscale->currentText(), Q("1:25000"));
        QCOMPARE(second._datatype->currentIndex(), 3);
        QCOMPARE(QDir(second.SD1->directory()).canonicalPath(), QDir(Q(dir.Path().string())).canonicalPath());
        // the typed name stays through a new MIF path; no question
        second._mif->selectAll();
        QTest::keyClicks(second._mif, Q(dir.File("pair.mif")));
        QCOMPARE(second._ssxf->text(), Q(dir.File("typed.sxf")));
        second._ssxf->setText(Q(dir.File("pair.sxf")));
        QTest::mouseClick(second._run, Qt::LeftButton);
        QVERIFY(second.ReplaceAsked.empty());
        QCOMPARE(second.Errors, QStringList());
        // the pages show that it does not ask, and either box brings the question back
        QVERIFY(!second._asksxf->isChecked() && !second._askmif->isChecked());
        second._asksxf->setChecked(true);
        QVERIFY(second._askmif->isChecked());
        second._ssxf->setText(Q(dir.File("typed.sxf")));
        sxfmif::test::WriteText(dir.File("typed.sxf"), "someone else's");
        QTest::mouseClick(second._run, Qt::LeftButton);
        QCOMPARE(second.ReplaceAsked.size(), std::size_t(1));
        QCOMPARE(sxfmif::test::ReadText(dir.File("typed.sxf")), std::string("someone else's"));
    }

    // "Заменить?" for 120 files: one box of bounded height (the names
    // scroll inside it), three answers, Escape and the default button
    // "Отмена"; "Больше не спрашивать" only with "Заменить все".
    void theReplaceQuestionIsBounded() {
        QStringList files;
        for (int i = 0; i < 120; ++i) files << Q("/maps/sheets/n-37-" + std::to_string(100 + i) + ".mif");
        TScriptedForm form;
        ShowAndActivate(form);
        const auto ask = [&](const std::function<void(TReplaceBox&)>& Answer) {
            TReplaceBox box(&form, files, msg::TLanguage::Russian);
            QTimer::singleShot(0, &box, [&box, &Answer] { Answer(box); });
            box.exec();
            return box.Answer();
        };
        form::TReplaceAnswer answer = ask([&](TReplaceBox& box) {
            QCOMPARE(box.List->count(), 120);
            QVERIFY(box.List->height() <= TReplaceBox::ReplaceRows * box.List->sizeHintForRow(0) + 8);
            QVERIFY(box.height() < 600);
            QVERIFY(box.Cancel->isDefault());
            QVERIFY(box.findChild<QLabel*>()->text().startsWith(Q("Уже существуют файлы: 120, в ")));
            box.Again->setChecked(true);
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        QVERIFY(answer.Choice == form::TReplaceChoice::Cancel && !answer.DontAskAgain);
        answer = ask([](TReplaceBox& box) {
            box.Again->setChecked(true);
            box.Skip->click();
        });
        QVERIFY(answer.Choice == form::TReplaceChoice::SkipExisting && !answer.DontAskAgain);
        answer = ask([](TReplaceBox& box) {
            box.Again->setChecked(true);
            box.ReplaceAll->click();
        });
        QVERIFY(answer.Choice == form::TReplaceChoice::ReplaceAll && answer.DontAskAgain);
    }

    // A file dropped as a file URL on any field, or as a path in text on
    // the window, goes to its page as if picked; a file of another kind
    // changes nothing. (A folder is a batch: see below.)
    void droppedFilesGoToTheirPage() {
        TempDir dir;
        const std::string sxf = WriteSmallSxf(dir, "drop.SXF", 3);
        const std::string mif = WriteSmallMif(dir, 3);
        TScriptedForm form;
        ShowAndActivate(form);
        const auto drop = [&form](QWidget* Target, QMimeData& Data) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Target, &enter);
            QDropEvent event(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Target, &event);
            return form.Fields();
        };
        form._pc1->SetActivePageIndex(1);
        QMimeData url;
        url.setUrls({QUrl::fromLocalFile(Q(sxf))});
        form::TFormFields f = drop(form._rsc, url);
        QCOMPARE(form._pc1->ActivePageIndex(), 0);
        QCOMPARE(f.SxfPage.Sxf, sxf);
        QCOMPARE(f.SxfPage.Out, dir.Path().string() + "/");
        QCOMPARE(f.SxfPage.Rsc, std::string());

        QMimeData text;
        text.setText(QUrl::fromLocalFile(Q(mif)).toString());
        f = drop(&form, text);
        QCOMPARE(form._pc1->ActivePageIndex(), 1);
        QCOMPARE(f.MifPage.Mif, mif);
        QCOMPARE(f.MifPage.Sxf, dir.File("pair.sxf"));

        QMimeData other;
        other.setText(Q(dir.File("pair.mid")));
        QCOMPARE(drop(form._sxf, other).SxfPage.Sxf, sxf);
        QCOMPARE(form._pc1->ActivePageIndex(), 1);
        QCOMPARE(form.Fields().MifPage.Mif, mif);
    }

    // A folder dropped as a file URL fills the page of the sheets it holds
    // (with its subfolders); the run converts every sheet, the pairs beside
    // them, and the status line's link shows one line per sheet.
    void droppedFolderRunsABatch() {
        TempDir dir;
        std::filesystem::create_directories(dir.Path() / "in" / "sub");
        const std::string a = WriteSmallSxf(dir, "in/a.sxf", 3);
        const std::string b = WriteSmallSxf(dir, "in/sub/b.sxf", 4);
        const std::string folder = dir.File("in");
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(1);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Q(folder))});
        QVERIFY(form.DropFiles(data));
        QCOMPARE(form._pc1->ActivePageIndex(), 0);
        QCOMPARE(form._sxf->text(), Q(folder));
        QCOMPARE(form._out->text(), Q(folder + "/"));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QVERIFY(std::filesystem::exists(dir.File("in/a.mif")));
        QVERIFY(std::filesystem::exists(dir.File("in/sub/b.mid")));
        const QString status = form._status->text();
        QVERIFY2(status.contains(Q("Файлов: 2, преобразовано 2, с ошибками 0, с потерями 0; объектов 7")), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("href=\"results:\"")), qPrintable(status));
        QCOMPARE(form.PB1->value(), 100);
        emit form._status->linkActivated(QStringLiteral("results:"));
        QCOMPARE(form.ShownResults.size(), std::size_t{1});
        const std::vector<form::TBatchLine>& lines = form.ShownResults[0];
        QCOMPARE(lines.size(), std::size_t{2});
        QCOMPARE(lines[0].Input, a);
        QCOMPARE(lines[1].Input, b);
        QVERIFY2(QString::fromStdString(lines[1].Text).contains(Q("объектов 4")), lines[1].Text.c_str());
        // "Сохранить отчёт…": the total and every file, a line each
        QVERIFY(form.SaveReport(Q(dir.File("report.txt"))));
        const std::string report = sxfmif::test::ReadText(dir.File("report.txt"));
        QVERIFY2(report.starts_with("Файлов: 2, преобразовано 2") && report.find(a + " \u2014 Записаны ") != std::string::npos &&
                     report.find(b + " \u2014 Записаны ") != std::string::npos,
                 report.c_str());
    }

    // The MIF page's rows for making sheets: the README's layers with their
    // table of short names, the classifier, nomenclature and name make the
    // classified sheet; "Шаблон…" writes the template and names it.
    void mifPageMakesAClassifiedSheet() {
        TempDir dir;
        const std::string layers = std::string(SXFMIF_TEST_DATA) + "/layers/";
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(1);
        form._onesheet->setChecked(true);
        form._mif->setText(Q(form::JoinInputs({layers + "roads.mif", layers + "lakes.mif", layers + "settlements.mif"})));
        form._ssxf->setText(Q(dir.File("sheet.sxf")));
        form._map->setText(Q(layers + "map.json"));
        form.Answers << Q(sxfmif::test::TestData("default.rsc"));
        QTest::mouseClick(form.Button7, Qt::LeftButton);
        QCOMPARE(form._mrsc->text(), Q(sxfmif::test::TestData("default.rsc")));
        form._sheet->setText(Q("M-37-141"));
        form._sheetname->setText(Q("Озёра"));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        std::string out;
        QCOMPARE(sxfmif::test::Cli({"info", dir.File("sheet.sxf")}, &out), 0);
        QVERIFY2(out.find("M-37-141") != std::string::npos && out.find("Озёра") != std::string::npos, out.c_str());

        form.Answers << Q(dir.File("template.json"));
        QTest::mouseClick(form._template, Qt::LeftButton);
        QCOMPARE(form._map->text(), Q(dir.File("template.json")));
        QVERIFY(sxfmif::test::ReadText(dir.File("template.json")).find("\"settlements\"") != std::string::npos);
    }

    // Files named on the command line ("Open with"): a MIF file opens its
    // page, a folder the page of what it holds; a relative name is taken
    // from where the window was started.
    void commandLineFilesOpenTheirPage() {
        TempDir dir;
        const std::string mif = WriteSmallMif(dir, 3);
        std::filesystem::create_directories(dir.Path() / "sheets");
        WriteSmallSxf(dir, "sheets/a.sxf", 3);
        TScriptedForm form;
        QVERIFY(form.OpenPaths({Q(mif)}));
        QCOMPARE(form._pc1->ActivePageIndex(), 1);
        QCOMPARE(form._mif->text(), Q(mif));
        const QString here = QDir::currentPath();
        QDir::setCurrent(Q(dir.Path().string()));
        QVERIFY(form.OpenPaths({QStringLiteral("sheets")}));
        QDir::setCurrent(here);
        QCOMPARE(form._pc1->ActivePageIndex(), 0);
        QCOMPARE(form._sxf->text(), Q(dir.File("sheets")));
        QVERIFY(!form.OpenPaths({Q(dir.File("notes.txt"))}));
    }

    // Several files dropped, or chosen together in the open dialog, fill
    // the field as a list and the output field with their folder; files of
    // another kind among them are left out.
    void severalFilesFillTheFieldAsAList() {
        TempDir dir;
        const std::string a = WriteSmallSxf(dir, "a.sxf", 3);
        const std::string b = WriteSmallSxf(dir, "b b.sxf", 3);
        const std::string mif = WriteSmallMif(dir, 3);
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(1);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Q(a)), QUrl::fromLocalFile(Q(mif)), QUrl::fromLocalFile(Q(b))});
        QVERIFY(form.DropFiles(data));
        QCOMPARE(form._pc1->ActivePageIndex(), 0);
        QCOMPARE(form._sxf->text(), Q("\"" + a + "\" \"" + b + "\""));
        QCOMPARE(form._out->text(), Q(dir.Path().string() + "/"));

        const std::string other = WriteSmallSxf(dir, "other.sxf", 3);
        form.Answers << Q(form::JoinInputs({other, a}));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.ShownDialogs.back()->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(form._sxf->text(), Q(form::JoinInputs({other, a})));
        form.Answers << Q(sxfmif::test::TestData("default.rsc"));
        QTest::mouseClick(form.Button5, Qt::LeftButton);
        QCOMPARE(form.ShownDialogs.back()->fileMode(), QFileDialog::ExistingFile);
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QCOMPARE(form.LastResults().size(), std::size_t{2});
        QVERIFY(std::filesystem::exists(dir.File("other.mif")));
    }

    // A classifier picked on the SXF page: the MIF gets its name and layer
    // columns (without one the columns stay as they were).
    void classifierAddsNameAndLayer() {
        TempDir dir;
        TScriptedForm form;
        ShowAndActivate(form);
        QVERIFY(!form._bylayer->isChecked());
        form._sxf->setText(Q(sxfmif::test::TestData("K37007.SXF")));
        form._out->setText(Q(dir.Path().string()) + QLatin1Char('/'));
        form.Answers << Q(sxfmif::test::TestData("default.rsc"));
        QTest::mouseClick(form.Button5, Qt::LeftButton);
        QCOMPARE(form.ShownFilters, QStringList({Q("Классификаторы (*.rsc)")}));
        QCOMPARE(form._rsc->text(), Q(sxfmif::test::TestData("default.rsc")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        const QString text = QString::fromLocal8Bit(sxfmif::test::ReadText(dir.File("K37007.mif")));
        const qsizetype columns = text.indexOf(QStringLiteral("Columns"), 0, Qt::CaseInsensitive);
        const qsizetype data = text.indexOf(QStringLiteral("\nData"), columns, Qt::CaseInsensitive);
        QVERIFY(columns >= 0 && data > columns);
        QStringList names;
        for (const QString& line : text.mid(columns, data - columns).split(QLatin1Char('\n')).mid(1))
            names << line.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        QVERIFY2(names.contains(QStringLiteral("NAME")), qPrintable(names.join(QLatin1Char(','))));
        QVERIFY2(names.contains(QStringLiteral("LAYER")), qPrintable(names.join(QLatin1Char(','))));
    }

    // "Коды из таблицы" checked takes the codes of the CODE column; unchecked,
    // every object gets the code of the boxes for its kind.
    void codesFromTableBox() {
        TempDir dir;
        const std::string mif = sxfmif::test::WritePair(
            dir, sxfmif::test::MifHeader({"CODE Integer"}) + "Point 37.5 55.75\nPline 2\n37.5 55.75\n37.6 55.8\n",
            "31410000\n31120000\n", "coded");
        TScriptedForm form;
        ShowAndActivate(form);
        QTest::mouseClick(form._pc1->Tab(1), Qt::LeftButton);
        QVERIFY(form._codesfromtable->isChecked());
        form._mif->setText(Q(mif));
        form._ssxf->setText(Q(dir.File("table.sxf")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        const std::vector<std::pair<int, int>> table = {{2, 31410000}, {0, 31120000}};
        QVERIFY(SxfRecords(dir.File("table.sxf")) == table);

        QTest::mouseClick(form._codesfromtable, Qt::LeftButton);
        QVERIFY(!form._codesfromtable->isChecked());
        form._ssxf->setText(Q(dir.File("boxes.sxf")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        const std::vector<std::pair<int, int>> boxes = {{2, 1000000003}, {0, 1000000001}};
        QVERIFY(SxfRecords(dir.File("boxes.sxf")) == boxes);
    }

    // "В один лист" with a folder of pairs in _mif: _ssxf names the sheet
    // after the folder (off: the folder again), the mapping table is picked
    // with its own filter, and the run writes that one sheet, every pair's
    // objects in turn, coded by the table rather than their CODE columns.
    void oneSheetBoxWritesOneSheet() {
        TempDir dir;
        std::filesystem::create_directories(dir.Path() / "maps");
        const std::string header = sxfmif::test::MifHeader({"CODE Integer"});
        sxfmif::test::WritePair(dir, header + "Point 37.5 55.75\nPoint 37.6 55.8\n", "11\n33\n", "maps/lakes");
        sxfmif::test::WritePair(dir, header + "Point 37.7 55.9\n", "22\n", "maps/roads");
        sxfmif::test::WriteText(dir.File("map.json"),
                                R"({"inputs": {"lakes": {"rules": [{"when": {"CODE": 33}, "code": 66}, {"code": 44}]},
                                               "roads": {"rules": [{"code": 55}]}}})");
        TScriptedForm form;
        ShowAndActivate(form);
        QTest::mouseClick(form._pc1->Tab(1), Qt::LeftButton);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Q(dir.File("maps")))});
        QVERIFY(form.DropFiles(data));
        QCOMPARE(form._ssxf->text(), Q(dir.File("maps") + "/"));
        QTest::mouseClick(form._onesheet, Qt::LeftButton);
        QCOMPARE(form._ssxf->text(), Q(dir.File("maps/maps.sxf")));
        QTest::mouseClick(form._onesheet, Qt::LeftButton);
        QCOMPARE(form._ssxf->text(), Q(dir.File("maps") + "/"));
        QTest::mouseClick(form._onesheet, Qt::LeftButton);
        form.Answers << Q(dir.File("map.json"));
        QTest::mouseClick(form.Button6, Qt::LeftButton);
        QCOMPARE(form.ShownDialogs.back()->nameFilters(), QStringList({Q("Таблица соответствия (*.json)")}));
        QCOMPARE(form._map->text(), Q(dir.File("map.json")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QCOMPARE(FolderEntries(dir.Path() / "maps"),
                 (std::vector<std::string>{"lakes.mid", "lakes.mif", "maps.sxf", "roads.mid", "roads.mif"}));
        const std::vector<std::pair<int, int>> codes = {{2, 44}, {2, 66}, {2, 55}};
        QVERIFY(SxfRecords(dir.File("maps/maps.sxf")) == codes);
        QVERIFY2(form._status->text().contains(Q("объектов 3")), qPrintable(form._status->text()));
        QVERIFY(form.LastResults().empty());
    }

    void errorsAreShown_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("input"); // relative to a temp folder
        QTest::newRow("sxf missing") << 0 << "none.sxf";
        QTest::newRow("sxf empty path") << 0 << "";
        QTest::newRow("not sxf") << 0 << "text.sxf";
        QTest::newRow("mif missing") << 1 << "none.mif";
        QTest::newRow("sxf into a folder below a file") << 0 << "small.sxf"; // (a missing folder is made)
    }

    // An error is shown with its message; the window stays usable.
    void errorsAreShown() {
        QFETCH(int, page);
        QFETCH(QString, input);
        TempDir dir;
        sxfmif::test::WriteText(dir.File("text.sxf"), "this is not an SXF file, though long enough to hold a header\n");
        WriteSmallSxf(dir, "small.sxf");
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(page);
        const QString path = input.isEmpty() ? QString() : Q(dir.File(input.toStdString()));
        (page == 0 ? form._sxf : form._mif)->setText(path);
        form._out->setText(Q(dir.File("text.sxf/folder")));
        form._ssxf->setText(Q(dir.File("out.sxf")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors.size(), 1);
        QVERIFY(!form.Errors[0].isEmpty());
        if (!input.isEmpty() && input != QStringLiteral("small.sxf")) QVERIFY(form.Errors[0].contains(input));
        QVERIFY(form.isVisible());
        QVERIFY(form._run->isEnabled());
        QVERIFY(!form.Converting());
        QVERIFY(!std::filesystem::exists(dir.File("out.sxf")));
    }

    // While a conversion runs the start button reads "Отмена" and every
    // other control is disabled; input that arrives meanwhile (other keys
    // on the button, Tab, a click on the other tab, keys in a field) is
    // dropped, not replayed after the run (Space and Enter on the button
    // cancel it: cancelStopsTheRun).
    void inputDuringRunIsDropped() {
        TempDir dir;
        const std::string sxf = WriteSmallSxf(dir, "small.sxf", 30);
        TScriptedForm form;
        ShowAndActivate(form);
        form._sxf->setText(Q(sxf));
        form._out->setText(Q(dir.Path().string()));
        form._run->setFocus();
        int calls = 0;
        form.OnProgress = [&calls](TScriptedForm& f, int) {
            if (++calls != 1) return;
            QVERIFY(f.Converting());
            QCOMPARE(f._run->text(), Q("Отмена"));
            QVERIFY(f._run->isEnabled());
            for (QWidget* w : std::initializer_list<QWidget*>{f._pc1->Tab(1), f._sxf, f.Button1, f._preview})
                QVERIFY(!w->isEnabled());
            QTest::keyClick(f.windowHandle(), Qt::Key_Tab);
            QTest::keyClick(f.windowHandle(), Qt::Key_A);
            QTest::keyClick(f._run, Qt::Key_1);
            QTest::mouseClick(f._pc1->Tab(1), Qt::LeftButton);
            QTest::keyClick(f._out, Qt::Key_7);
        };
        QTest::keyClick(form._run, Qt::Key_Space);
        QVERIFY(calls > 1);
        QCOMPARE(form.Errors, QStringList());
        QVERIFY(std::filesystem::exists(dir.File("small.mif")));
        QCOMPARE(form._run->text(), Q("Начать"));
        QVERIFY(form._pc1->isEnabled());
        // Nothing comes back later: no second run, no page switch, no typing.
        form.Progress.clear();
        QTest::qWait(200);
        QVERIFY(form.Progress.empty());
        QVERIFY(!form.Converting());
        QCOMPARE(form._pc1->ActivePageIndex(), 0);
        QCOMPARE(form._out->text(), Q(dir.Path().string()));
        QVERIFY(form._status->text().contains(Q("small.mif")));
    }

    // "Отмена" (clicked, Space or Enter on it, or Escape) stops the run
    // after the current object, leaves no output and says so; the bar goes
    // back to empty.
    void cancelStopsTheRun_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key"); // 0: a click
        QTest::newRow("sxf to mif, button") << 0 << 0;
        QTest::newRow("sxf to mif, Escape") << 0 << int(Qt::Key_Escape);
        QTest::newRow("sxf to mif, Space on the button") << 0 << int(Qt::Key_Space);
        QTest::newRow("mif to sxf, button") << 1 << 0;
        QTest::newRow("mif to sxf, Escape") << 1 << int(Qt::Key_Escape);
        QTest::newRow("mif to sxf, Enter on the button") << 1 << int(Qt::Key_Return);
        QTest::newRow("mif to sxf, keypad Enter on the button") << 1 << int(Qt::Key_Enter);
    }

    void cancelStopsTheRun() {
        QFETCH(int, page);
        QFETCH(int, key);
        TempDir in;
        TempDir out;
        const std::string sxf = WriteSmallSxf(in, "small.sxf", 30);
        const std::string mif = WriteSmallMif(in, 30);
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(page);
        form._sxf->setText(Q(sxf));
        form._out->setText(Q(out.Path().string()));
        form._mif->setText(Q(mif));
        form._ssxf->setText(Q(out.File("back.sxf")));
        int calls = 0;
        form.OnProgress = [&calls, key](TScriptedForm& f, int) {
            if (++calls != 2) return;
            if (key == Qt::Key_Escape) {
                QTest::keyClick(f.windowHandle(), Qt::Key_Escape);
            } else if (key != 0) {
                // to the window, as a keyboard sends it: the focused button takes it
                QVERIFY(f._run->hasFocus());
                QTest::keyClick(f.windowHandle(), Qt::Key(key));
            } else {
                QTest::mouseClick(f._run, Qt::LeftButton);
            }
        };
        QTest::mouseClick(form._run, Qt::LeftButton);
        QVERIFY(calls >= 2);
        QVERIFY(calls < 10);
        QCOMPARE(form.Errors, QStringList());
        QVERIFY(form.isVisible());
        QVERIFY(FolderEntries(out.Path()).empty());
        QCOMPARE(form._status->text(), Q("Отменено"));
        QCOMPARE(form.PB1->value(), 0);
        QCOMPARE(form._run->text(), Q("Начать"));
        // and the next run goes through
        form.OnProgress = nullptr;
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.PB1->value(), 100);
        QVERIFY(!FolderEntries(out.Path()).empty());
    }

    // Enter on the start button or in any field, and Space on the button, start.
    void enterStarts_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::newRow("Enter on the button") << "_run" << int(Qt::Key_Return);
        QTest::newRow("keypad Enter on the button") << "_run" << int(Qt::Key_Enter);
        QTest::newRow("Space on the button") << "_run" << int(Qt::Key_Space);
        QTest::newRow("Enter in the MIF field") << "_mif" << int(Qt::Key_Return);
        QTest::newRow("Enter in the scale") << "_cbscale" << int(Qt::Key_Return);
        QTest::newRow("Enter in the data type") << "_datatype" << int(Qt::Key_Return);
        QTest::newRow("Enter in a code") << "_mrkcode" << int(Qt::Key_Return);
    }

    void enterStarts() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        TempDir dir;
        const std::string mif = WriteSmallMif(dir, 3);
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(1);
        form._mif->setText(Q(mif));
        form._ssxf->setText(Q(dir.File("out.sxf")));
        QWidget* target = form.findChild<QWidget*>(focus);
        if (!target) target = focus == QStringLiteral("_run") ? static_cast<QWidget*>(form._run)
                              : focus == QStringLiteral("_mif") ? static_cast<QWidget*>(form._mif)
                              : focus == QStringLiteral("_cbscale") ? static_cast<QWidget*>(form._cbscale)
                              : focus == QStringLiteral("_datatype") ? static_cast<QWidget*>(form._datatype)
                                                                      : static_cast<QWidget*>(form._mrkcode);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        QCOMPARE(form.Errors, QStringList());
        QVERIFY(std::filesystem::exists(dir.File("out.sxf")));
        QCOMPARE(form._datatype->currentIndex(), 0); // the key did not also change the list
    }

    // Each setting of the MIF/MID to SXF page, changed through its widget,
    // reaches the SXF file: the file equals what the conversion makes with
    // that setting and differs from what it makes without it.
    void mifSettingsReachTheSxf_data() {
        QTest::addColumn<QString>("setting");
        for (const char* name : {"scale typed", "scale chosen", "first semantic code", "data type", "data type from MIF",
                                 "field names", "line code", "area code", "point code", "label code"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void mifSettingsReachTheSxf() {
        QFETCH(QString, setting);
        TempDir dir;
        const std::string mif = WriteEveryKindMif(dir);
        TScriptedForm form;
        ShowAndActivate(form);
        QTest::mouseClick(form._pc1->Tab(1), Qt::LeftButton);
        form._mif->setText(Q(mif));
        form._ssxf->setText(Q(dir.File("window.sxf")));

        // What the window starts with: the MIF's own coordinate system.
        TMifToSxfSettings settings;
        settings.MifPath = mif;
        settings.DataTypeFromMif = true;
        TMifToSxfSettings defaults = settings;
        TCodesOwner owner;
        ChangeMifSetting(form, setting, settings, defaults, owner);
        if (QTest::currentTestFailed()) return;
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());

        settings.SxfPath = dir.File("expected.sxf");
        ConvertMifToSxf(settings, owner);
        defaults.SxfPath = dir.File("default.sxf");
        TConvertOwner plain;
        ConvertMifToSxf(defaults, plain);

        const TSxfSummary got = ReadSummary(dir.File("window.sxf"));
        QCOMPARE(got.Records.size(), std::size_t(settings.KeepFieldNames ? 5 : 4));
        QVERIFY(got == ReadSummary(dir.File("expected.sxf")));
        QVERIFY(!(got == ReadSummary(dir.File("default.sxf"))));
        CheckNamedFacts(setting, got);
    }

    // A sheet cut short converts, but the run shows as a warning: the result
    // line in its warning form says how many records are missing, and the
    // warnings list why. A MIF object left out as coordinates that are not
    // numbers does the same; a whole sheet gives the plain result again.
    void lossShowsTheRunAsAWarning() {
        TempDir dir;
        std::vector<std::uint8_t> bytes = sxfmif::test::ReadBytes(sxfmif::test::SharedSheet());
        bytes.resize(600000);
        sxfmif::test::WriteBytes(dir.File("cut.sxf"), bytes);
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(0);
        form._sxf->setText(Q(dir.File("cut.sxf")));
        form._out->setText(Q(dir.Path().string()));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QVERIFY(form.ResultIsWarning());
        QString text = form._status->text();
        QVERIFY2(text.contains(Q("\u26a0 С потерями")) && text.contains(Q("объектов 983")) &&
                     text.contains(Q("недостаёт 3084 из 4067 записей")) && text.contains(Q("предупреждений: 1")),
                 qPrintable(text));
        QCOMPARE(form.LastWarnings(), QStringList({Q("недостаёт 3084 из 4067 записей: файл обрывается раньше")}));
        QCOMPARE(form.PB1->value(), 100);

        form._sxf->setText(Q(sxfmif::test::SharedSheet()));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QVERIFY(!form.ResultIsWarning());
        QVERIFY2(form._status->text().startsWith(Q("Записаны ")) && form._status->text().contains(Q("объектов 4067")),
                 qPrintable(form._status->text()));

        const std::string mif = sxfmif::test::WritePair(
            dir, sxfmif::test::MifHeader({"n Char(5)"}) + "Point 37.5 55.75\nLine 1.#QNAN 1.#QNAN 1.#QNAN 1.#QNAN\n",
            "a\nb\n", "nan");
        form._pc1->SetActivePageIndex(1);
        form._mif->setText(Q(mif));
        form._ssxf->setText(Q(dir.File("nan.sxf")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QVERIFY(form.ResultIsWarning());
        text = form._status->text();
        QVERIFY2(text.contains(Q("\u26a0 С потерями")) && text.contains(Q("пропущено 1")), qPrintable(text));
        QCOMPARE(form.LastWarnings().size(), 1);
        QVERIFY2(form.LastWarnings()[0].contains(Q("его координаты не числа")), qPrintable(form.LastWarnings()[0]));
    }

    // After a run the status line says what was written (the names open
    // their folder), how many objects, and links to the warnings; after a
    // failure, the error in one line, in Russian.
    void statusLineTellsWhatHappened() {
        TempDir dir;
        // one object without points is left out with a warning
        const std::string mif = sxfmif::test::WritePair(
            dir, sxfmif::test::MifHeader({"n Char(5)"}) + "Point 37.5 55.75\nPline 0\nPoint 37.6 55.8\n", "a\nb\nc\n", "w");
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(1);
        form._mif->setText(Q(mif));
        form._ssxf->setText(Q(dir.File("w.sxf")));
        form.PB1->setValue(40);
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        const QString text = form._status->text();
        QVERIFY2(text.contains(Q("w.sxf")) && text.contains(Q("объектов 2")) && text.contains(Q("пропущено 1")),
                 qPrintable(text));
        QCOMPARE(form.LastWarnings().size(), 1);
        QVERIFY2(form.LastWarnings()[0].contains(Q("пропущен")), qPrintable(form.LastWarnings()[0]));
        emit form._status->linkActivated(QStringLiteral("warnings:"));
        QCOMPARE(form.ShownWarnings, form.LastWarnings());
        QVERIFY(text.contains(QStringLiteral("href=\"open:") + Q(dir.Path().string()) + QStringLiteral("\"")));
        emit form._status->linkActivated(QStringLiteral("open:") + Q(dir.Path().string()));
        QCOMPARE(form.OpenedFolders, QStringList({Q(dir.Path().string())}));

        // SXF to MIF/MID names both files and its counts.
        const std::string sxf = WriteSmallSxf(dir, "s.sxf", 3);
        form._pc1->SetActivePageIndex(0);
        form._sxf->setText(Q(sxf));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QVERIFY2(form._status->text().contains(Q("s.mif")) && form._status->text().contains(Q("s.mid")) &&
                     form._status->text().contains(Q("объектов 3")),
                 qPrintable(form._status->text()));
        QCOMPARE(form.LastWarnings(), QStringList());

        // a failure: one line in the status, the whole message in the box, both in Russian
        form._sxf->setText(Q(dir.File("none.sxf")));
        QTest::mouseClick(form._run, Qt::LeftButton);
        QCOMPARE(form.Errors.size(), 1);
        QVERIFY2(form.Errors[0].contains(Q("файл не найден")), qPrintable(form.Errors[0]));
        QVERIFY(form._status->text().startsWith(Q("Ошибка: ")));
        QCOMPARE(form.PB1->value(), 0);
    }

    // The preview draws the shared sheet: every record with geometry, the
    // view fitted, the wheel zooming about the cursor, the cursor's
    // coordinates shown, a click giving the object's attributes.
    void previewShowsTheSheet() {
        TScriptedForm form;
        ShowAndActivate(form);
        form._sxf->setText(Q(sxfmif::test::SharedSheet()));
        QTest::mouseClick(form._preview, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        TPreviewForm* preview = form.Preview();
        QVERIFY(preview);
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QTRY_VERIFY(!preview->Loading());
        const TMapData& data = preview->Data();
        QVERIFY(data.Objects.size() > 100);
        QVERIFY(data.Extent.width() > 0 && data.Extent.height() > 0);
        QVERIFY(!data.Texts.empty()); // the sheet's labels
        TMapView* view = preview->View();
        // fitted: the whole extent inside the view
        const QPointF tl = view->ToScreen(data.Extent.topLeft());
        const QPointF br = view->ToScreen(data.Extent.bottomRight());
        QVERIFY(QRectF(view->rect()).contains(tl) && QRectF(view->rect()).contains(br));

        // a point object, clicked where it is drawn
        int point = -1;
        for (std::size_t i = 0; i < data.Objects.size() && point < 0; ++i)
            if (MifKindOf(data.Objects[i]) == TMifKind::Point) point = static_cast<int>(i);
        QVERIFY(point >= 0);
        const TDrawnObject& o = data.Objects[static_cast<std::size_t>(point)];
        const QPointF at = view->ToScreen(data.PointOf(o, data.Parts[o.FirstPart]));
        QVERIFY(view->ObjectAt(at) >= 0);
        QTest::mouseMove(view, at.toPoint());
        QTest::mouseClick(view, Qt::LeftButton, {}, at.toPoint());
        QTRY_VERIFY(preview->Attributes()->rowCount() > 0);
        bool hasCode = false;
        for (int r = 0; r < preview->Attributes()->rowCount(); ++r)
            hasCode |= preview->Attributes()->item(r, 0)->text() == Q("Код");
        QVERIFY(hasCode);
        QVERIFY(preview->Coordinates()->text().startsWith(QStringLiteral("X ")));

        // the wheel zooms in about the cursor: the map point under it stays
        const double before = view->Scale();
        const QPointF mapAt = view->ToMap(at);
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QVERIFY(view->Scale() > before);
        const QPointF back = view->ToScreen(mapAt);
        QVERIFY(std::abs(back.x() - at.x()) < 0.5 && std::abs(back.y() - at.y()) < 0.5);
        view->FitToWindow();
        QCOMPARE(view->ToScreen(data.Extent.center()), QPointF(view->width() / 2.0, view->height() / 2.0));
        const QString folder = qEnvironmentVariable("SXFMIF_SCREENSHOT_DIR");
        if (!folder.isEmpty()) QVERIFY(preview->grab().save(folder + QStringLiteral("/preview-K37007.png")));
    }

    // With a classifier in its field, the sheet is drawn in the classifier's
    // colours: many objects styled, in more than a handful of colours.
    void previewTakesTheClassifierColours() {
        TScriptedForm form;
        ShowAndActivate(form);
        form._sxf->setText(Q(sxfmif::test::SharedSheet()));
        form._rsc->setText(Q(sxfmif::test::DefaultRsc()));
        QTest::mouseClick(form._preview, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        TPreviewForm* preview = form.Preview();
        QVERIFY(preview);
        QTRY_VERIFY(!preview->Loading());
        const TMapData& data = preview->Data();
        std::size_t styled = 0;
        for (const TDrawnObject& o : data.Objects) styled += o.Style >= 0 ? 1 : 0;
        QVERIFY2(styled > 1000, qPrintable(QString::number(styled)));
        std::set<QRgb> colours;
        for (const TDrawnStyle& st : data.Styles) colours.insert(st.Line.rgb());
        QVERIFY(colours.size() > 5);
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        const QString folder = qEnvironmentVariable("SXFMIF_SCREENSHOT_DIR");
        if (!folder.isEmpty()) QVERIFY(preview->grab().save(folder + QStringLiteral("/preview-K37007-classifier.png")));

        // A damaged classifier is an error box, as for the conversion.
        TempDir dir;
        sxfmif::test::WriteText(dir.File("bad.rsc"), "not a classifier");
        form._rsc->setText(Q(dir.File("bad.rsc")));
        QTest::mouseClick(form._preview, Qt::LeftButton);
        QCOMPARE(form.Errors.size(), 1);
    }

    // A MIF/MID pair previews through the MIF reader; a double click on its
    // field opens it too; an unreadable file is an error, not a window.
    void previewOfAPair() {
        TempDir dir;
        const std::string mif = WriteEveryKindMif(dir);
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(1);
        form._mif->setText(Q(mif));
        QTest::mouseDClick(form._mif, Qt::LeftButton);
        QVERIFY(form.Preview());
        QTRY_VERIFY(!form.Preview()->Loading());
        const TMapData& data = form.Preview()->Data();
        QCOMPARE(data.Objects.size(), std::size_t{4});
        QCOMPARE(data.Texts, std::vector<QString>({QStringLiteral("Moscow")}));
        const auto rows = ReadAttributes(data, 3, msg::TLanguage::Russian);
        QVERIFY(std::find(rows.begin(), rows.end(), std::make_pair(QStringLiteral("kind"), QStringLiteral("r"))) != rows.end());

        form._mif->setText(Q(dir.File("none.mif")));
        QTest::mouseClick(form._preview, Qt::LeftButton);
        QCOMPARE(form.Errors.size(), 1);
    }

    // A label of several pieces shows every piece at its own place, and a
    // clicked object is drawn over the rest in the pick colour.
    void previewDrawsEveryPieceAndThePick() {
        TempDir dir;
        TScriptedForm form;
        ShowAndActivate(form);
        form._sxf->setText(Q(WriteTwoPieceLabel(dir)));
        QTest::mouseClick(form._preview, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        TPreviewForm* preview = form.Preview();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QTRY_VERIFY(!preview->Loading());
        const TMapData& data = preview->Data();
        QCOMPARE(data.Objects.size(), std::size_t{3});
        const TDrawnObject& label = data.Objects[1];
        QCOMPARE(MifKindOf(label), TMifKind::Label);
        QCOMPARE(label.PartCount, 3u);
        QCOMPARE(data.TextOf(label, 0), QStringLiteral("Ch"));
        QCOMPARE(data.TextOf(label, 1), QStringLiteral("ERNOE MORE"));
        QCOMPARE(data.TextOf(label, 2), QString());
        QCOMPARE(data.TextOf(data.Objects[2], 0), QStringLiteral("X"));
        TMapView* view = preview->View();
        const auto inked = [](QColor c) { return c.lightness() < 128; };
        const auto textRect = [view, &data, &label](std::uint32_t Point) {
            const QPointF at = view->ToScreen(data.PointOf(label, Point));
            return QRect(at.toPoint() + QPoint(0, -10), QSize(50, 12));
        };
        QImage image = view->grab().toImage();
        const std::uint32_t second = data.Parts[label.FirstPart + 1];
        QVERIFY(CountPixels(image, textRect(data.Parts[label.FirstPart]), inked) > 0);
        QVERIFY2(CountPixels(image, textRect(second), inked) > 10, "the second piece is not drawn");

        // the pick: nothing in its colour before, the label in it after
        const auto picked = [](QColor c) { return c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 80; };
        QCOMPARE(CountPixels(image, view->rect(), picked), 0);
        const QPoint at = view->ToScreen(data.PointOf(label, second)).toPoint();
        QCOMPARE(view->ObjectAt(at), 1);
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        QCOMPARE(view->Highlighted(), 1);
        image = view->grab().toImage();
        QVERIFY(CountPixels(image, textRect(second), picked) > 10);
        QCOMPARE(CountPixels(image, textRect(data.Parts[label.FirstPart]), picked) > 0, true);
        // a click on nothing takes the pick away
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(view->Highlighted(), -1);
        QCOMPARE(CountPixels(view->grab().toImage(), view->rect(), picked), 0);
    }

    void stopEndsThePreview_data() {
        QTest::addColumn<bool>("mif");
        QTest::addColumn<bool>("close");
        QTest::newRow("sxf, stop") << false << false;
        QTest::newRow("sxf, close") << false << true;
        QTest::newRow("mif, stop") << true << false;
        QTest::newRow("mif, close") << true << true;
    }

    // The preview reads in the background: while it reads, the main window
    // answers at once; the stop button or closing the preview ends the
    // reading (the worker is joined), and closing gives back what was read.
    void stopEndsThePreview() {
        QFETCH(bool, mif);
        QFETCH(bool, close);
        TempDir dir;
        const std::string path = mif ? WriteSmallMif(dir, 300) : WriteSmallSxf(dir, "many.sxf", 300);
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(mif ? 1 : 0);
        (mif ? form._mif : form._sxf)->setText(Q(path));
        // The first batch does not come back until the worker is told to stop.
        std::atomic<int> batches{0};
        QTest::mouseClick(form._preview, Qt::LeftButton); // made before the options: a first whole read
        TPreviewForm* preview = form.Preview();
        QVERIFY(preview);
        QTRY_VERIFY(!preview->Loading());
        const std::size_t whole = preview->Data().Objects.size();
        QVERIFY(whole >= 300);
        preview->SetReadOptions({10, [&batches](const TPreviewSink& Sink) {
                                     ++batches;
                                     while (!Sink.Stopped()) std::this_thread::yield();
                                 }});
        QTest::mouseClick(form._preview, Qt::LeftButton);
        QCOMPARE(form.Errors, QStringList());
        QVERIFY(preview->Loading());
        QVERIFY(preview->Progress()->isVisible());
        QVERIFY(preview->StopAction()->isEnabled());
        // the main window answers while the preview reads
        form._pc1->SetActivePageIndex(mif ? 0 : 1);
        QCOMPARE(form._pc1->ActivePageIndex(), mif ? 0 : 1);
        QTRY_COMPARE(preview->Data().Objects.size(), std::size_t{10});
        if (close) preview->close();
        else preview->StopAction()->trigger();
        QCOMPARE(batches.load(), 1);
        QTRY_VERIFY(!preview->Loading());
        QVERIFY(!preview->StopAction()->isEnabled());
        const TMapData& data = preview->Data();
        if (close) {
            QCOMPARE(data.Objects.size(), std::size_t{0});
            QCOMPARE(data.Bytes(), std::size_t{0});
        } else {
            QVERIFY(data.Objects.size() < whole);
            QVERIFY(preview->statusBar()->currentMessage().contains(QStringLiteral("10")));
        }
        // and the main window goes on as before
        form._pc1->SetActivePageIndex(mif ? 1 : 0);
        preview->SetReadOptions({});
        QTest::mouseClick(form._preview, Qt::LeftButton);
        QTRY_VERIFY(!preview->Loading());
        QCOMPARE(preview->Data().Objects.size(), whole);
    }

    void closingStopsTheConversion_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("sxf to mif") << 0;
        QTest::newRow("mif to sxf") << 1;
    }

    // A close request during a conversion stops it after the current
    // object, leaves no output behind, and then closes the window.
    void closingStopsTheConversion() {
        QFETCH(int, page);
        TempDir in;
        TempDir out;
        const std::string sxf = WriteSmallSxf(in, "small.sxf", 30);
        const std::string mif = WriteSmallMif(in, 30);
        TScriptedForm form;
        ShowAndActivate(form);
        form._pc1->SetActivePageIndex(page);
        form._sxf->setText(Q(sxf));
        form._out->setText(Q(out.Path().string()));
        form._mif->setText(Q(mif));
        form._ssxf->setText(Q(out.File("back.sxf")));
        int calls = 0;
        // Each step takes longer than a display frame, as on a real sheet,
        // so that the window looks at its events at the next step.
        form.OnProgress = [&calls](TScriptedForm& f, int) {
            if (++calls == 2) QCoreApplication::postEvent(f.windowHandle(), new QCloseEvent);
            QTest::qSleep(TForm1::FrameMs + 2);
        };
        form._runClick();
        QVERIFY(calls >= 2);
        QVERIFY(calls < 10);
        QCOMPARE(form.Errors, QStringList());
        QVERIFY(!form.isVisible());
        QVERIFY(FolderEntries(out.Path()).empty());
    }

    void anchorsWhenWidened() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const int x = form.ExtraWidth();
        const int status = TForm1::StatusHeight;
        const int h = 313 + TForm1::AddedHeight; // the window's client height above the status line
        form.resize(412, h + status);           // 100 wider than at the start, 50 taller
        QCOMPARE(form._status->geometry(), QRect(0, h, 412, status));
        QCOMPARE(form.PB1->geometry(), QRect(0, h - 16, 412, 16));
        QCOMPARE(form.Panel1->geometry(), QRect(0, h - 54, 412, 38));
        QCOMPARE(form._run->geometry(), QRect(120, 7, 75, 25));
        QCOMPARE(form._preview->geometry().right(), 412 - 8 - 1);
        QCOMPARE(form._pc1->geometry(), QRect(0, 0, 412, h - 54));
        for (QWidget* page : {form.TabSheet1, form.TabSheet2}) QCOMPARE(page->size(), QSize(404, h - 85));
        const std::vector<std::pair<QWidget*, QRect>> moved = {
            {form._sxf, {91, 8, 288, 21}},       {form._out, {91, 32, 288, 21}},     {form.Button1, {383, 8, 21, 21}},
            {form._mif, {91, 0, 288, 21}},       {form._ssxf, {91, 24, 288, 21}},    {form.Button3, {383, 0, 21, 21}},
            {form.Button4, {383, 24, 21, 21}},   {form.Button2, {383, 32, 21, 21}},
            {form._semmin, {259 + x, 48, 143 - x, 21}}, {form._cbscale, {91, 48, 74 + x, 21}},
            {form._datatype, {91, 72, 212, 21}}, {form._keysave, {88, 96, 217, 17}}, {form.GroupBox1, {0, h - 152, 404, 67}},
            {form._mrsc, {91, 156, 288, 21}},    {form.Button7, {383, 156, 21, 21}}, {form._sheet, {91, 180, 74, 21}},
            {form.Label9, {171 + x, 48, 89, 21}}, {form._sqrcode, {225, 16, 73, 21}},
            {form._map, {91, 114, 288, 21}},     {form.Button6, {383, 114, 21, 21}}};
        for (const auto& [w, rect] : moved) QCOMPARE(w->geometry(), rect);
        form.resize(100, 100);
        QCOMPARE(form.size(), QSize(312 + x, 263 + TForm1::AddedHeight + status)); // never smaller than designed
    }
};

QTEST_MAIN(TestForm1)
#include "Unit1_test.moc"
