#pragma once
// The main window's logic without a window toolkit: what each page runs and
// with which settings, the running state, what the status line and the boxes
// say, the lists of the controls and the rules by which a file dialog's
// choice fills the fields. A window (Qt, Win32) is a view over it: it copies
// its controls into TFormFields, draws what it is told through IFormView and
// passes its clicks on. All strings are UTF-8, paths too.
#include "convert/BatchList.h"
#include "convert/Convert.h"
#include "util/Messages.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sxfmif {
class TMadeFolders;
}

namespace sxfmif::form {

enum class TPage : int { SxfToMif = 0, MifToSxf = 1 };

// What the controls hold, read when a run starts (a snapshot: the code boxes
// are read then too).
struct TSxfPageFields {
    std::string Sxf, Out, Rsc; // _sxf, _out, _rsc
    bool ByLayer = false;      // _bylayer
    // _nocodes: only the ID and semantic columns, as the window wrote before
    // it wrote what the command line writes (CODE, LOCAL, NAME, LAYER).
    bool NoCodes = false;
};
struct TMifPageFields {
    std::string Mif, Sxf;           // _mif, _ssxf
    std::string Scale = "1:100000"; // _cbscale's text
    std::string SemMin = "1000";    // _semmin
    int DataType = 0;               // _datatype's index: 0 "из MIF", then the data types in order
    bool KeepFieldNames = false;    // _keysave
    bool CodesFromTable = true;     // _codesfromtable
    // _onesheet: several pairs (a list or a folder in _mif) go into one
    // sheet, the file _ssxf names, instead of a sheet each.
    bool OneSheet = false;
    std::string Map; // _map: the mapping table (empty: none)
    // Added for making sheets: _mrsc the classifier (coding, the mapping
    // table's short names and its checks), _sheet and _sheetname the
    // passport's nomenclature and name (empty: as without them).
    std::string Rsc, Sheet, SheetName;
    std::string PointCode = "1000000003", AreaCode = "1000000002", LineCode = "1000000001",
                LabelCode = "1000000004";
};
struct TFormFields {
    TPage Page = TPage::SxfToMif;
    TSxfPageFields SxfPage;
    TMifPageFields MifPage;
};

// ---- the lists and fixed texts of the controls ----

// The scale list, "1:1" ... "1:4000000"; the window starts at item 7.
const std::vector<std::string>& ScaleItems();
inline constexpr int kInitialScaleIndex = 7;
// The data-type list: "из MIF" (the MIF's CoordSys), then the captions of
// the data types in their order.
std::vector<std::string> DataTypeItems();
// One line of a file dialog's filter: {"SXF файлы (*.sxf)", "*.sxf"}.
struct TFilter {
    std::string Description, Pattern;
};
std::vector<TFilter> SxfFilter();
std::vector<TFilter> MifFilter();
std::vector<TFilter> RscFilter();
std::vector<TFilter> MapFilter();

// ---- name rules ----
// '/' and '\\' both separate folders, and so does ':' after a drive letter.

// Bytes up to 32 (blanks and control characters) off both ends.
std::string TrimBlanks(std::string_view Text);
// A path up to and including its last separator: its folder with the
// closing separator ("C:\maps\roads.sxf" -> "C:\maps\"); empty without one.
std::string FolderPart(std::string_view Path);
// The SXF name the MIF page proposes for a MIF file: its path less its last
// three characters, followed by "sxf" ("D:\X\ROADS.MIF" -> "D:\X\ROADS.sxf").
std::string SxfNameForMif(std::string_view MifPath);
// A name typed into the save dialog without an extension gets ".sxf" (one
// ending in a dot gets "sxf"); a folder's name (closing separator) and a
// name with an extension stay as they are.
std::string WithSxfExtension(std::string_view Path);

// An input field may name several inputs: one path (a file or a folder),
// or a list of quoted paths, blank-separated, as file dialogs show several
// picks ("C:\m\a.sxf" "C:\m\b.sxf"; a quote inside a quoted path is
// doubled). InputList gives the field's paths (one path: itself, trimmed,
// without quotes around it); JoinInputs writes them (one path: as it is,
// unless it begins with a quote; several: quoted, blank-separated).
std::vector<std::string> InputList(std::string_view Field);
std::string JoinInputs(const std::vector<std::string>& Paths);
// Whether an input field names a batch: several paths, or a folder.
bool NamesBatch(std::string_view Field);
// A field holding one path in quotes ("Копировать как путь" gives them):
// the path without them; any other field as it is.
std::string Unquoted(std::string_view Field);
// The folder all the inputs lie in (a folder input counts as itself), with
// a closing separator; empty when they share none.
std::string CommonFolder(const std::vector<std::string>& Paths);

// The sheet that several inputs make together: in their common folder,
// named after that folder ("/d/roads.mif" "/d/lakes.mif" -> "/d/d.sxf");
// empty when they share no named folder.
std::string OneSheetName(const std::vector<std::string>& Paths);
// Whether a run of these fields writes the MIF page's several pairs into
// one sheet: "В один лист" is on and _mif names a batch.
bool WritesOneSheet(const TFormFields& Fields);

// The buttons that open dialogs, by their Tags.
enum class TPick { Sxf = 1, OutFolder = 2, Mif = 3, SaveSxf = 4, Rsc = 5, Map = 6, MifRsc = 7 };
// What a dialog's choice does to the fields: Sxf sets _sxf (trimmed) and
// _out to its folder (FolderPart); OutFolder sets _out to the folder with a
// closing separator; Mif sets _mif (trimmed) and _ssxf (SxfNameForMif);
// SaveSxf sets _ssxf (WithSxfExtension, not trimmed); Rsc sets _rsc
// (trimmed), Map _map (trimmed). An open pick counts only when the chosen file exists, the
// folder pick only when it is a folder; an empty choice is a cancelled
// dialog. Returns whether the choice was taken (the fields were set).
bool ApplyPick(TFormFields& Fields, TPick Pick, const std::string& Chosen);
// Several files chosen at once (the open dialogs of Sxf and Mif): the input
// field lists them (JoinInputs) and its output field names their common
// folder; one file is a pick as above. Every file must exist. Other picks
// take the first.
bool ApplyPick(TFormFields& Fields, TPick Pick, const std::vector<std::string>& Chosen);
// The folder a pick's dialog opens at: the folder of the first of its
// fields that names something in an existing folder (absolute, without a
// closing separator); empty when none does.
std::string DialogFolder(const TFormFields& Fields, TPick Pick);
// The hint shown in an empty _out: where the pair goes then, the SXF file's
// folder, in words (for a batch: beside each SXF file); empty while _sxf is.
std::string OutPlaceholder(const TFormFields& Fields, msg::TLanguage Language);

// ---- the status line ----

// A piece of the status line; Link "" is plain text, "open:FOLDER" opens a
// folder, "warnings:" the warnings list.
struct TStatusPiece {
    std::string Text;
    std::string Link;
    bool operator==(const TStatusPiece&) const = default;
};
// The line, piece by piece; Warning: drawn in the warning form (the pieces
// already begin with the warning sign); Plain: the whole line as text, for a
// tooltip.
struct TStatusLine {
    std::vector<TStatusPiece> Pieces;
    bool Warning = false;
    std::string Plain;
};

// The file fields a user types into.
enum class TFileField { Sxf, Out, Mif, SaveSxf };

// The answers to "Заменить?": replace them all, convert only the inputs
// whose outputs are not there yet, or do nothing.
enum class TReplaceChoice { ReplaceAll, SkipExisting, Cancel };
// The answer, and whether to ask again: "Больше не спрашивать" counts only
// with "Заменить все" (an answer that replaces nothing changes nothing).
struct TReplaceAnswer {
    TReplaceChoice Choice = TReplaceChoice::Cancel;
    bool DontAskAgain = false;
};

// One file of a batch, in the order of the inputs: what was written (or why
// not), whether the file failed, whether it lost something of its input.
struct TBatchLine {
    std::string Input;
    std::string Text;
    bool Failed = false;
    bool Lost = false;
    bool operator==(const TBatchLine&) const = default;
};

// What the presenter asks of a window.
class IFormView {
public:
    virtual ~IFormView() = default;
    // Files a run is about to replace exist and this window did not write
    // them: one "Заменить?" for the run, saying how many and where, the
    // names in a list of bounded height, the three answers and "Больше не
    // спрашивать"; Escape is "Отмена".
    virtual TReplaceAnswer AskReplace(const std::vector<std::string>& Files) = 0;
    // A run changed the name in _ssxf (the ".sxf" a typed name lacked): the
    // field shows it.
    virtual void ShowSaveName(const std::string& Sxf) { (void)Sxf; }
    // Running: the start button says "Отмена" and the other controls are
    // off; not running: "Начать" and the controls on again.
    virtual void SetRunning(bool Running) = 0;
    // A batch begins a file: "Идёт преобразование: NAME (3 из 40)". From the
    // thread that runs Execute, as ShowProgress.
    virtual void ShowCurrentFile(const std::string& Text) { (void)Text; }
    // The bar, 0..100: from the thread that runs Execute while converting
    // (only when the percentage changes); from Begin (0) and Finish (100
    // when done, 0 when cancelled) on the thread of the window.
    virtual void ShowProgress(int Percent) = 0;
    virtual void ShowStatus(const TStatusLine& Line) = 0;
    // The error box.
    virtual void ShowError(const std::string& Message) = 0;
    // The warnings of the last run (its link in the status line was clicked).
    virtual void ShowWarnings(const std::vector<std::string>& Warnings) = 0;
    // The lines of the last batch (its link in the status line was clicked).
    virtual void ShowResults(const std::vector<TBatchLine>& Lines) { (void)Lines; }
    virtual void OpenFolder(const std::string& Folder) = 0;
    // Between objects, on the thread that runs Execute: a one-thread view
    // processes its input here (and may call Cancel).
    virtual void ProcessPendingEvents() {}
};

class TFormPresenter : private TConvertOwner {
public:
    TFormPresenter(IFormView& View, msg::TLanguage Language);
    TFormPresenter(const TFormPresenter&) = delete;
    TFormPresenter& operator=(const TFormPresenter&) = delete;

    // Begin, Execute and Finish on one thread; true when it converted.
    bool Run(const TFormFields& Fields);
    // The same run split for a view that converts on a worker thread:
    // Begin on the window's thread (false while a run is going on), Execute
    // on the worker (never throws), Finish on the window's thread once the
    // worker is done (the status line, the error box; true when it converted).
    bool Begin(const TFormFields& Fields);
    void Execute() noexcept;
    bool Finish();
    // From any thread: the run stops after the current object and its output
    // is discarded.
    void Cancel();
    bool Running() const;

    // Typed into a file field (a pick goes through ApplyPick): an output
    // field derived from its input (_out from _sxf, _ssxf from _mif) follows
    // the input while the user has not typed into the output field; typing
    // there keeps what is typed (until the field is emptied). An empty _out
    // stays empty: it means the SXF file's folder anyway. With "В один лист"
    // on, _ssxf of several pairs follows as their one sheet (OneSheetName).
    void FieldEdited(TFormFields& Fields, TFileField Field);
    // "В один лист" turned on or off: a following _ssxf follows again.
    void OneSheetToggled(TFormFields& Fields);
    // A dialog's choice (form::ApplyPick); a picked input makes its output
    // field follow it again, a picked output keeps what was picked.
    bool ApplyPick(TFormFields& Fields, TPick Pick, const std::string& Chosen);
    // Several files chosen at once (form::ApplyPick's list form).
    bool ApplyPick(TFormFields& Fields, TPick Pick, const std::vector<std::string>& Chosen);
    // "Шаблон…": a mapping template for the pairs of _mif (with the
    // classifier of _mrsc) written to Path, which _map then names; false
    // with the error box when it cannot be made.
    bool MakeMapTemplate(TFormFields& Fields, const std::string& Path);
    // A file dropped on the window (a path): a .sxf or .txf file goes to
    // the SXF page, a .mif file to the MIF page, as if picked with "...",
    // and that page shows; anything else is refused (false).
    bool Drop(TFormFields& Fields, const std::string& Path);
    // Several paths dropped at once: the files of the kind of the first
    // file that has one (.sxf/.txf or .mif) fill that page as a list, the
    // others are left out; folders go with them. A folder alone goes to the
    // page of the kind it holds (with its subfolders) when it holds only
    // one kind, else to the page showing. The output field names the
    // inputs' common folder. One file is a drop as above.
    bool Drop(TFormFields& Fields, const std::vector<std::string>& Paths);
    // Fields restored from the last session: an output field follows its
    // input when it holds what it would follow with (or nothing).
    void FieldsRestored(const TFormFields& Fields);
    // Whether a run asks before it replaces a file this window did not
    // write ("Больше не спрашивать" with "Заменить все" turns it off; the
    // pages' "Спрашивать перед заменой" shows and sets it).
    bool AskBeforeReplace() const { return FAskBeforeReplace; }
    void SetAskBeforeReplace(bool Ask) { FAskBeforeReplace = Ask; }
    // The files a run of these fields writes that exist already and were
    // not written by this window (for a pair per layer: the layer pairs of
    // the sheet's name found in the folder).
    std::vector<std::string> FilesToReplace(const TFormFields& Fields) const;

    // A link of the status line was clicked.
    void LinkClicked(const std::string& Link);
    // An error outside a run (the preview's, say): its first line in the
    // status line, all of it in the tooltip and the error box.
    void ReportError(const std::string& Message);

    // The warnings of the last run, translated; whether it converted but
    // lost something of its input (its line is in the warning form).
    const std::vector<std::string>& LastWarnings() const { return FLastWarnings; }
    bool ResultIsWarning() const { return FResultIsWarning; }
    // The lines of the last batch, in the order of its inputs (empty after
    // a run of one file).
    const std::vector<TBatchLine>& LastResults() const { return FLastResults; }
    // "Сохранить отчёт…": the last run's status line, every file of its
    // batch with what became of it, and its warnings (CR LF lines).
    std::string ReportText() const;
    msg::TLanguage Language() const { return FLanguage; }
    std::string Text(msg::TText Id, std::initializer_list<std::string_view> Args = {}) const;

private:
    enum class TOutcome { Done, Failed, Cancelled };

    // A batch under way: its jobs, the bytes converted, its lines.
    struct TBatchRun {
        bool Active = false;
        std::vector<TBatchJob> Jobs;
        std::string Root; // the output folder given ("" beside each input)
        std::uint64_t Bytes = 0, BytesDone = 0, CurrentSize = 0;
        std::size_t Converted = 0, Failed = 0, Lost = 0, Ended = 0, Skipped = 0;
        std::vector<bool> Skip; // by job: its outputs are there and stay ("Пропустить существующие")
        std::int64_t Objects = 0;
        std::string FirstFailure;
        std::vector<std::string> Written;
        std::vector<TBatchLine> Lines;
    };

    void Convert();
    TSxfToMifSettings SxfSettings() const;
    TMifToSxfSettings MifSettings() const;
    void ConvertBatch();
    void ConvertJob(const TBatchJob& Job, TMadeFolders& Made);
    bool FinishBatch();
    TStatusLine BatchLine() const;
    int BatchPercent(int FilePercent) const;
    TStatusLine DoneLine();
    TStatusLine SxfDoneLine() const;
    TStatusLine MifDoneLine(const std::string& Sxf) const;
    void AddWarningsLink(TStatusLine& Line) const;
    void Follow(TPick Pick);
    bool FollowAgainIfKindChanged();
    void DropForeignMap(TFormFields& Fields);
    void Status(const TStatusLine& Line);
    bool ConfirmTargets();
    bool IsForeignFile(const std::filesystem::path& Target) const;
    void NoteWritten();

    // The owner side of the running conversion.
    void SetProgress(int Percent) override;
    bool ProcessPendingEvents() override;
    TObjectCodeTexts CodeTexts() override { return FCodes; }
    void Warning(const std::string& Text) override { FWarnings.push_back(Text); }

    IFormView& FView;
    msg::TLanguage FLanguage;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FCancel{false};
    // Of the running (or last) run: written by Execute, read by Finish.
    TFormFields FFields;
    TObjectCodeTexts FCodes;
    int FPercent = 0;
    TOutcome FOutcome = TOutcome::Done;
    std::string FMessage;
    TSxfToMifStats FSxfStats;
    TMifToSxfStats FMifStats;
    std::vector<std::string> FWarnings;
    // What the last finished run left.
    std::vector<std::string> FLastWarnings;
    bool FResultIsWarning = false;
    TBatchRun FBatch;
    std::vector<TBatchLine> FLastResults;
    std::string FLastStatus; // the last status line, as text
    // The output fields that follow their inputs, and the files this
    // window wrote (absolute, clean).
    bool FOutFollows = true;
    bool FSaveFollows = true;
    bool FAskBeforeReplace = true;
    // Whether the typed _ssxf was typed for several pairs or for one (none:
    // typed with no input): a run of the other kind makes it follow again.
    std::optional<bool> FSaveTypedFor;
    std::vector<std::string> FWritten;
};

} // namespace sxfmif::form
