#pragma once
// Every text a user reads, in English and Russian, in one place.
//
// The core reports errors and warnings in English (exceptions and warning
// lists carry those texts); the window and the command line pass them
// through Translate before showing them, which rewrites the known phrases
// into the user's language. A phrase the catalogue does not know stays in
// English, so a new message is never lost, only untranslated.
#include <initializer_list>
#include <string>
#include <string_view>

namespace sxfmif::msg {

enum class TLanguage { English, Russian };

// The language of messages from the environment, as POSIX orders it: the
// first non-empty of LC_ALL, LC_MESSAGES and LANG; Russian when it names
// Russian ("ru", "ru_RU.UTF-8", ...), English otherwise (also when unset).
TLanguage LanguageFromEnvironment();
// The same rule on given values (empty or null = unset).
TLanguage LanguageFromValues(const char* LcAll, const char* LcMessages, const char* Lang);

// The texts of the user interfaces.
enum class TText {
    WindowTitle,
    PageSxfToMif,
    PageMifToSxf,
    Start,
    Cancel,
    Cancelled,
    Running,
    SxfDone,      // %1 MIF path, %2 MID path, %3 objects, %4 of them None, %5 damaged, %6 left out
    MifDone,      // %1 SXF path, %2 objects, %3 left out
    // The same when something of the input was lost (the warning form):
    SxfDoneWithLoss, // %1 MIF path, %2 MID path, %3 objects, %4 what was lost (the Loss texts below, joined)
    LossMissing,     // %1 records missing, %2 records the header states
    LossSkipped,     // %1 unreadable places passed over
    LossDamaged,     // %1 records read in part
    MifDoneWithLoss, // %1 SXF path, %2 objects, %3 left out
    Warnings,     // %1 count
    WarningsTitle,
    ErrorTitle,
    Failed,       // %1 message
    FolderPicker,
    SavePicker,
    OutPlaceholder, // %1 folder
    Preview,
    PreviewTitle,   // %1 file
    PreviewFit,
    PreviewObjects, // %1 count
    PreviewAttributes,
    PreviewNoObject,
    PreviewPick,
    PreviewStop,
    PreviewStopped, // %1 objects drawn
    AttrRecord,   // the attribute names the preview shows
    AttrCode,
    AttrLocal,
    AttrNumber,
    AttrText,
    AttrSemantic, // %1 code
    AttrMidRow,
    AttrMifClause, // %1 clause, %2 line
    UnexpectedError,
    ReplaceTitle,
    ReplaceQuestion, // %1 the files, one a line
    DontAskAgain,
    ReplaceCount,     // %1 files, %2 the folder they are in (or "several folders")
    ReplaceFolders,   // the folder of files in several folders
    ReplaceMore,      // %1 the names not listed
    ReplaceAll,
    ReplaceSkip,
    AskBeforeReplace, // the pages' check box
    SkippedExisting,  // a single file's run answered with "Пропустить существующие"
    BatchSkipped,     // a batch line: its outputs were there and stayed
    BatchSkippedCount, // %1 files
    SaveFollowsAgain, // %1 the name it follows with now
    BatchCurrent,     // %1 the file's name, %2 its number, %3 the files
    BatchNotReached,  // a batch line: cancelled before this file
    SaveReport,       // the button
    ReportPicker,     // the save dialog's title
    CopyList,         // the button
    MapCleared,       // %1 the table left out
    MifRscLabel,      // the MIF page's added fields and button
    SheetLabel,
    SheetNameLabel,
    TemplateButton,
    TemplatePicker,
    BatchIntoFile,    // %1 the output field's file
    // A pair per layer: %1 pairs, %2 folder, then as SxfDone's %3.. (or SxfDoneWithLoss's).
    SxfLayersDone,
    SxfLayersDoneWithLoss,
    FolderIs, // %1 folder (no file manager opened it)
    // A batch: %1 files, %2 converted, %3 failed, %4 with losses, %5 objects.
    BatchDone,
    BatchCancelled, // %1 converted, %2 files
    BatchResults,   // the link to the lines of the files
    BatchResultsTitle,
    OutPlaceholderBatch, // an empty _out in a batch
};

// The text in the language; %1, %2 ... replaced by Args in order.
std::string Text(TText Id, TLanguage Language, std::initializer_list<std::string_view> Args = {});

// A message of the core (error or warning) in the language.
std::string Translate(const std::string& CoreMessage, TLanguage Language);

} // namespace sxfmif::msg
