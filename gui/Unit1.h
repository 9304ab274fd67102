#pragma once
// The main window: one page per conversion direction, the start button and
// the progress bar. The window is a view over the form's presenter: it hands
// over what its controls hold and draws what the presenter decides (the run,
// its progress and status line, the boxes, the dialogs' choices).
#include "FormPresenter.h"
#include "util/Messages.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QEvent;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QDragEnterEvent;
class QDropEvent;
class QProgressBar;
class QWindow;

namespace sxfmif {
class TPreviewForm;
}

namespace sxfmif {

// "Заменить?" for a run: how many files and where, their names in a list
// of at most ReplaceRows lines (scrolled inside the box, however many they
// are), "Больше не спрашивать" and three answers; Escape and closing the
// box are "Отмена", which is also the default button.
class TReplaceBox : public QDialog {
public:
    static constexpr int ReplaceRows = 15;
    TReplaceBox(QWidget* Parent, const QStringList& Files, msg::TLanguage Language);
    form::TReplaceAnswer Answer() const;
    QListWidget* List = nullptr;
    QCheckBox* Again = nullptr;
    QPushButton* ReplaceAll = nullptr;
    QPushButton* Skip = nullptr;
    QPushButton* Cancel = nullptr;

private:
    form::TReplaceChoice FChoice = form::TReplaceChoice::Cancel;
};

// A push button with an integer tag that tells the click handler which
// button was pressed.
class TTagButton : public QPushButton {
public:
    TTagButton(const QString& Caption, int ATag, QWidget* Parent) : QPushButton(Caption, Parent), Tag(ATag) {}
    int Tag;
};

// A page control whose tabs are drawn as push buttons of a fixed width; the
// pages fill the rest of it and one page shows at a time.
class TPageControl : public QWidget {
public:
    static constexpr int TabWidth = 150;
    static constexpr int TabHeight = 23;
    explicit TPageControl(QWidget* Parent);

    QWidget* AddPage(const QString& Caption);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    QWidget* Page(int Index) const { return FPages.at(static_cast<std::size_t>(Index)); }
    QPushButton* Tab(int Index) const { return FTabs.at(static_cast<std::size_t>(Index)); }
    int ActivePageIndex() const { return FActive; }
    void SetActivePageIndex(int Index);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    std::vector<QWidget*> FPages;
    std::vector<QPushButton*> FTabs;
    int FActive = -1;
};

// The language of the window: Russian, the language of its controls, unless
// the environment names another language (LC_ALL, LC_MESSAGES, LANG).
msg::TLanguage WindowLanguage();

class TForm1 : public QWidget, public form::IFormView {
public:
    // Client size at the start and the smallest one allowed: the designed
    // window (312 x 263) with the status line below the bar.
    static constexpr int DesignWidth = 312; // plus ExtraWidth() where the scale box needs it
    static constexpr int DesignHeight = 263;
    // Taller than designed by the rows the MIF page adds under its designed
    // controls ("В один лист" and the mapping table, "Спрашивать перед
    // заменой", the classifier, the passport's nomenclature and name, and
    // "Шаблон…"); the codes group, at the bottom of the page, stays below them.
    static constexpr int AddedHeight = 118;
    static constexpr int StatusHeight = 30;
    // The status line grows (and the window with it) to show every line of
    // its text, up to this many; beyond them the file names are shortened.
    static constexpr int StatusMaxRows = 5;
    // Events are processed at least this often during a conversion (and
    // whenever the percentage moves), not after every object.
    static constexpr int EventIntervalMs = 30;
    static constexpr int FrameMs = 15;

    explicit TForm1(QWidget* Parent = nullptr, msg::TLanguage Language = WindowLanguage());
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The file-dialog filters in Qt's syntax.
    static QString SxfFilter();
    static QString MifFilter();
    static QString RscFilter();
    static QString MapFilter();

    // ---- controls, under their form names ----
    QFrame* Panel1;
    QPushButton* _run;
    QProgressBar* PB1;
    TPageControl* _pc1;
    QWidget* TabSheet1;
    QLabel* Label1;
    QLabel* Label3;
    QLineEdit* _sxf;
    TTagButton* Button1;
    QLineEdit* _out;
    QWidget* TabSheet2;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label7;
    QLabel* Label9;
    QLabel* Label2;
    QLineEdit* _mif;
    QLineEdit* _ssxf;
    TTagButton* Button3;
    TTagButton* Button4;
    QComboBox* _cbscale;
    QLineEdit* _semmin;
    QComboBox* _datatype;
    QGroupBox* GroupBox1;
    QLabel* Label6;
    QLabel* Label8;
    QLabel* Label10;
    QLabel* Label11;
    QLineEdit* _pntcode;
    QLineEdit* _sqrcode;
    QLineEdit* _lncode;
    QLineEdit* _mrkcode;
    QCheckBox* _keysave;
    QFileDialog* OpenDLG;
    QFileDialog* SD1;
    // Added around the designed controls: the folder picker of _out (Tag 2),
    // the preview button beside the start button, the status line under the
    // bar and the folder dialog.
    TTagButton* Button2;
    QPushButton* _preview;
    QLabel* _status;
    QFileDialog* FolderDLG;
    // Added on the SXF page: the classifier (empty: the columns as before)
    // with its picker (Tag 5) and one pair per classifier layer; on the MIF
    // page, in the header of the codes group: codes from the table's columns
    // (unchecked: every object gets the code of the boxes for its kind).
    QLabel* LabelRsc;
    QLineEdit* _rsc;
    TTagButton* Button5;
    QCheckBox* _bylayer;
    QCheckBox* _codesfromtable;
    // Under "По слоям": only the ID and semantic columns (no CODE, LOCAL,
    // NAME, LAYER); off, the pair has the command line's columns.
    QCheckBox* _nocodes;
    // On the MIF page, in the row added under "Запомнить названия полей":
    // several pairs into one sheet (_ssxf) and the mapping table with its
    // picker (Tag 6).
    QCheckBox* _onesheet;
    // "Спрашивать перед заменой", one on each page, both showing the one
    // setting ("Больше не спрашивать" with "Заменить все" clears them).
    QCheckBox* _asksxf;
    QCheckBox* _askmif;
    // The MIF page's rows for making sheets: the classifier (Tag 7), the
    // passport's nomenclature and name, "Шаблон…".
    QLabel* LabelMifRsc;
    QLineEdit* _mrsc;
    TTagButton* Button7;
    QLabel* LabelSheet;
    QLineEdit* _sheet;
    QLabel* LabelSheetName;
    QLineEdit* _sheetname;
    QPushButton* _template;
    QLineEdit* _map;
    TTagButton* Button6;

    // ---- what the tests replace ----
    // Shows a file dialog modally; returns the chosen path, empty when the
    // user cancelled; several files chosen at once in an input field's list
    // form (form::JoinInputs: quoted, blank-separated).
    std::function<QString(QFileDialog& Dialog)> DialogHook;
    // Shows an error message in the standard error box.
    std::function<void(const QString& Message)> ErrorBoxHook;
    // Opens a folder in the desktop's file manager; false when none opened it.
    std::function<bool(const QString& Folder)> OpenFolderHook;
    // Shows the warnings of the last conversion.
    std::function<void(const QStringList& Warnings)> WarningsBoxHook;
    // Shows the lines of the last batch, one per file.
    std::function<void(const std::vector<form::TBatchLine>& Lines)> ResultsBoxHook;
    // Asks "Заменить?" for files a run would replace.
    std::function<form::TReplaceAnswer(const QStringList& Files)> ReplaceBoxHook;

    // ---- handlers ----
    void OpenDlgClick(const TTagButton* Sender);
    // Starts the conversion of the page showing; during a conversion the
    // same button cancels it.
    void _runClick();
    void PreviewClick();
    // Shows a file in the preview window (MIF/MID when Mif).
    void PreviewFile(const QString& Path, bool Mif);
    bool Converting() const { return FConverting; }
    int ExtraWidth() const { return FExtraWidth; }
    msg::TLanguage Language() const { return FLanguage; }
    // What the last conversion left: its warnings.
    QStringList LastWarnings() const;
    // The lines of the last batch (empty after a run of one file).
    const std::vector<form::TBatchLine>& LastResults() const { return FPresenter.LastResults(); }
    // The last run converted but lost something of its input (records
    // missing or damaged, objects left out): its result line is in the
    // warning form.
    bool ResultIsWarning() const { return FPresenter.ResultIsWarning(); }
    // What the controls hold, as the presenter reads them.
    form::TFormFields Fields() const;
    TPreviewForm* Preview() const;
    // Restores the fields, the page, every setting of both pages, the
    // dialogs' folders and "Больше не спрашивать" from the last session
    // (QSettings "sxfmif"/"sxfmif"; none saved: the designed values stay),
    // and from then on saves them after every run and when the window
    // closes. A window that is never told so remembers nothing.
    void Remember();
    void SaveSettings() const;
    // Files dropped on the window or a field (file URLs or paths as text):
    // one .sxf/.txf or .mif file fills its page; several files, or a
    // folder, fill a page as a batch (form::TFormPresenter::Drop); true
    // when a page was filled.
    bool DropFiles(const QMimeData& Data);
    // Files or folders named on the command line (or otherwise handed to
    // the window): as a drop of them, the page of their kind showing.
    bool OpenPaths(const QStringList& Paths);
    // Runs one conversion of the page showing as _runClick does and returns
    // whether it succeeded (for the benchmark switch of the program).
    bool RunOnce();

    // ---- the view side of the presenter ----
    void SetRunning(bool Running) override;
    void ShowProgress(int Percent) override;
    void ShowStatus(const form::TStatusLine& Line) override;
    void ShowError(const std::string& Message) override;
    void ShowWarnings(const std::vector<std::string>& Warnings) override;
    void ShowResults(const std::vector<form::TBatchLine>& Lines) override;
    void OpenFolder(const std::string& Folder) override;
    form::TReplaceAnswer AskReplace(const std::vector<std::string>& Files) override;
    // The pages' "Спрашивать перед заменой" as the presenter has it.
    void ShowAskBeforeReplace();
    // "Шаблон…": a mapping template of the chosen pairs, then in _map.
    void TemplateClick();
    void FitStatus(const form::TStatusLine& Line);
    std::pair<int, int> StatusRows() const;
    void ShowSaveName(const std::string& Sxf) override;
    void ShowCurrentFile(const std::string& Text) override;
    // "Сохранить отчёт…" of the list of files: the last run's report into
    // Path (the error box when it cannot be written).
    bool SaveReport(const QString& Path);
    void ProcessPendingEvents() override;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void CreateBottomStrips();
    void CreateSxfPage();
    void CreateMifPage();
    void CreateCodesGroup();
    void CreateDialogs();
    void FitScaleBox();
    void SetTabOrder();
    int ScaleBoxShortfall() const;
    void Arrange();
    // The file fields set from the presenter's fields where they differ.
    void SetFileFields(const form::TFormFields& Fields);
    // The line as rich text, the names of its file links cut in the middle
    // where the whole line would not fit the status line's two rows.
    QString StatusHtml(const form::TStatusLine& Line, bool Whole = false) const;
    QString StatusHtml(const form::TStatusLine& Line, int Room) const;
    void UpdateOutPlaceholder();
    void FieldEdited(form::TFileField Field);
    QString T(msg::TText Id, std::initializer_list<std::string_view> Args = {}) const;

    // Client-area geometry of the controls that follow the window's size,
    // as designed; Arrange moves them by the difference in size.
    struct TAnchored {
        QWidget* Control;
        QRect Design;
        bool Stretch; // left, top, right: grows; top, right: moves
    };
    std::vector<TAnchored> FAnchored;

    msg::TLanguage FLanguage;
    form::TFormPresenter FPresenter;
    // How much wider than designed the window is, for the scale box.
    int FExtraWidth = 0;
    bool FConverting = false;
    bool FClosing = false;
    // The start button had the focus when the run began: it gets it back.
    bool FRunHadFocus = false;
    int FPercent = 0;
    int FPercentAtEvents = -1;
    QElapsedTimer FEventClock;
    QPointer<TPreviewForm> FPreview;
    void RestoreSettings();
    bool FRemember = false;
    // The status line shown, drawn again when the width changes.
    form::TStatusLine FStatusLine;
    int FStatusHeight = StatusHeight; // the status line's height now (it only grows)
};

} // namespace sxfmif
