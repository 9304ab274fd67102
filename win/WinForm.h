#pragma once
// The main window on Windows: the designed two-page form in plain Win32 and
// the common controls, a view over the form logic. A conversion runs on a
// worker thread; its progress and its end come back as posted messages, and
// the form logic's start and finish run on the window's thread.
#include "FormPresenter.h"
#include "WinSettings.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sxfmif::win {

// The language of the window's messages: Russian, the language of its
// controls, unless the environment names another language (LC_ALL,
// LC_MESSAGES, LANG) or, without one, the user's interface language is
// neither Russian nor a language of the region.
msg::TLanguage WindowLanguage();

class TWinForm final : public form::IFormView {
public:
    // Client size at the start and the smallest one allowed, at 96 DPI: the
    // designed window (312 x 263) with the status line below the bar.
    static constexpr int DesignWidth = 312;
    static constexpr int DesignHeight = 263;
    // The MIF page's added rows (as in the Linux window).
    static constexpr int AddedHeight = 118;
    static constexpr int StatusHeight = 30;
    static constexpr int DesignLeft = 255;
    static constexpr int DesignTop = 117;

    TWinForm(HINSTANCE Instance, msg::TLanguage Language);
    ~TWinForm() override;
    TWinForm(const TWinForm&) = delete;
    TWinForm& operator=(const TWinForm&) = delete;

    // Creates the window with its controls and shows it; false when Windows
    // refused to create it.
    bool Create(int Show);
    HWND Handle() const { return FWindow; }
    // Keyboard handling before a message is dispatched (tab order, Enter,
    // Escape, input dropped during a run); true when the message was used.
    bool TranslateInput(MSG& Message);
    // A file named on the command line fills the page it belongs to (.sxf or
    // .txf: the SXF page, .mif: the MIF page) as if it had been picked.
    void OpenFile(const std::string& Path);
    // Several files or folders named on the command line: as a drop of them.
    void OpenPaths(const std::vector<std::string>& Paths);
    // Posts the window a drop of these files (as Explorer would), for the
    // checks that drive the window: the drop takes the way of a real one.
    void PostDrop(const std::vector<std::string>& Paths);

    // ---- the view ----
    void SetRunning(bool Running) override;
    void ShowProgress(int Percent) override;
    void ShowStatus(const form::TStatusLine& Line) override;
    void ShowError(const std::string& Message) override;
    void ShowWarnings(const std::vector<std::string>& Warnings) override;
    void ShowResults(const std::vector<form::TBatchLine>& Lines) override;
    void OpenFolder(const std::string& Folder) override;
    form::TReplaceAnswer AskReplace(const std::vector<std::string>& Files) override;
    void ShowSaveName(const std::string& Sxf) override;
    void ShowCurrentFile(const std::string& Text) override;

    // ---- controls, under their form names ----
    HWND Panel1{}, _run{}, PB1{}, _pc1{}, TabSheet1{}, TabSheet2{};
    HWND Label1{}, Label3{}, _sxf{}, Button1{}, _out{};
    HWND Label4{}, Label5{}, Label7{}, Label9{}, Label2{};
    HWND _mif{}, _ssxf{}, Button3{}, Button4{}, _cbscale{}, _semmin{}, _datatype{};
    HWND GroupBox1{}, Label6{}, Label8{}, Label10{}, Label11{};
    HWND _pntcode{}, _sqrcode{}, _lncode{}, _mrkcode{}, _keysave{};
    // Added around the designed controls as in the Linux window: the folder
    // picker of _out (Tag 2), the classifier row (Tag 5) with "По слоям"
    // and "Без кодов", "Коды из таблицы" in the codes group's header and the status line
    // under the bar (with its tooltip: the whole of the line).
    HWND Button2{}, LabelRsc{}, _rsc{}, Button5{}, _bylayer{}, _nocodes{}, _codesfromtable{};
    // "Спрашивать перед заменой" on each page ("Больше не спрашивать" clears them).
    HWND _asksxf{}, _askmif{};
    // The MIF page's added rows, as in the Linux window: "В один лист" with
    // the mapping table (Tag 6), the classifier (Tag 7), the passport's
    // nomenclature and name, "Шаблон…".
    HWND _onesheet{}, _map{}, Button6{}, LabelMifRsc{}, _mrsc{}, Button7{}, LabelSheet{}, _sheet{};
    HWND LabelSheetName{}, _sheetname{}, _template{};
    HWND _status{}, FStatusTip{};

private:
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    static LRESULT CALLBACK PaneProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    static void RegisterClasses(HINSTANCE Instance);
    LRESULT Handle(UINT Message, WPARAM WParam, LPARAM LParam);
    void OnCommand(int Id, int Code);
    void FieldEdited(form::TFileField Field);
    LRESULT OnNotify(LPARAM Data);
    void OnRunEnded();
    void OnClose();
    void OnDropFiles(HDROP Drop);
    void DropPaths(const std::vector<std::string>& Paths);
    void RestoreSettings();
    void SaveSettings() const;
    bool StatusTab(const MSG& Message);

    void CreateFrame();
    void CreateControls();
    void FillLists();
    void SetFonts();
    bool CaptionsFit(HFONT Font) const;
    int ScaleShortfall() const;
    SIZE OuterSize() const;
    void Arrange();
    void ArrangeStatus();
    void ShowPage(int Index);
    int Scaled(int Pixels) const;

    form::TFormFields ReadFields() const;
    void WriteFields(const form::TFormFields& Fields);
    void UpdateOutPlaceholder();
    void Pick(form::TPick Pick);
    void StartOrCancel();

    HINSTANCE FInstance;
    msg::TLanguage FLanguage;
    form::TFormPresenter FPresenter;
    HWND FWindow{};
    HWND FWarnings{};
    HWND FResults{}; // the lines of the last batch
    HWND FLastFocus{}; // the control with the keyboard when the window was last active
    HFONT FFont{};
    int FDpi = 96;
    int FExtraWidth = 0; // pixels the scale box is wider than designed
    DWORD FUiThread = 0;
    // The file a batch is at, from the worker for the window's thread.
    std::mutex FCurrentMutex;
    std::string FCurrentFile;
    std::thread FWorker;
    bool FClosing = false;
    // The fields are being set by the window, not typed.
    bool FWritingFields = false;
    // The folders the file dialogs were last in, remembered between starts.
    TDialogFolders FDialogs;
    std::vector<std::string> FLinks; // the status line's links, in their order
    std::string FStatusText;         // the status line without its links' markup
    // The status strip's height when it has grown for a longer text (0: as
    // designed); StatusStrip() the height now.
    int FStatusStrip = 0;
    static constexpr int StatusMaxRows = 5;
    int StatusStrip() const { return std::max(Scaled(StatusHeight), FStatusStrip); }
};

} // namespace sxfmif::win
