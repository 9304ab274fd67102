// A run of the main window: the settings from the fields, the conversion of
// the page, and what the status line and the boxes say afterwards.
#include "FormPresenter.h"

#include "util/FileSystem.h"
#include "util/NumText.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

namespace sxfmif::form {

namespace {

constexpr std::string_view kWarningSign = "\u26a0 ";
constexpr std::string_view kOpenLink = "open:";
constexpr std::string_view kWarningsLink = "warnings:";

// The text up to its first line break.
std::string FirstLine(const std::string& Text) { return Text.substr(0, Text.find('\n')); }

// The link to a file's folder, named by the file's name.
TStatusPiece FileLink(const std::string& Path) {
    namespace fs = std::filesystem;
    const fs::path path = PathFromUtf8(Path);
    std::error_code ec;
    fs::path folder = fs::absolute(path, ec);
    if (ec) folder = path;
    folder = folder.lexically_normal().parent_path();
    return {Utf8FromPath(path.filename()), std::string(kOpenLink) + Utf8FromPath(folder)};
}

// A text whose characters 1 and 2 stand for links, cut into pieces.
std::vector<TStatusPiece> WithLinks(const std::string& Text, std::initializer_list<TStatusPiece> Links) {
    std::vector<TStatusPiece> pieces;
    std::string plain;
    for (const char c : Text) {
        const auto index = static_cast<std::size_t>(c) - 1;
        if (index >= Links.size()) {
            plain += c;
            continue;
        }
        if (!plain.empty()) pieces.push_back({std::move(plain), {}});
        plain.clear();
        pieces.push_back(Links.begin()[index]);
    }
    if (!plain.empty()) pieces.push_back({std::move(plain), {}});
    return pieces;
}

// A path made absolute and clean, for comparing the names of files.
std::filesystem::path CleanPath(const std::string& Path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(Path), ec);
    if (ec) absolute = PathFromUtf8(Path);
    return absolute.lexically_normal();
}

bool IsFile(const std::filesystem::path& Path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Path, ec);
}

std::string AsciiLowered(std::string Text) {
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return Text;
}

// The pair the SXF page writes: the sheet's name with .mif and .mid in the
// output folder (the sheet's folder when none is given); with a pair per
// layer, the pairs STEM_*.mif/.mid found there.
std::vector<std::filesystem::path> SxfPageTargets(const TSxfPageFields& Page) {
    namespace fs = std::filesystem;
    const fs::path input = PathFromUtf8(Page.Sxf);
    const fs::path folder = Page.Out.empty() ? input.parent_path() : PathFromUtf8(Page.Out);
    const std::string stem = Utf8FromPath(input.stem());
    if (!(Page.ByLayer && !TrimBlanks(Page.Rsc).empty()))
        return {folder / PathFromUtf8(stem + ".mif"), folder / PathFromUtf8(stem + ".mid")};
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string prefix = AsciiLowered(stem + "_");
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = AsciiLowered(Utf8FromPath(it->path().filename()));
        if (name.starts_with(prefix) && (name.ends_with(".mif") || name.ends_with(".mid"))) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TStatusLine PlainLine(std::string Text, std::string Plain) {
    TStatusLine line;
    line.Pieces.push_back({std::move(Text), {}});
    line.Plain = std::move(Plain);
    return line;
}

} // namespace

TFormPresenter::TFormPresenter(IFormView& View, msg::TLanguage Language) : FView(View), FLanguage(Language) {}

std::string TFormPresenter::Text(msg::TText Id, std::initializer_list<std::string_view> Args) const {
    return msg::Text(Id, FLanguage, Args);
}

bool TFormPresenter::Running() const { return FRunning.load(); }

void TFormPresenter::Cancel() { FCancel.store(true); }

bool TFormPresenter::Run(const TFormFields& Fields) {
    if (!Begin(Fields)) return false;
    Execute();
    return Finish();
}

bool TFormPresenter::Begin(const TFormFields& Fields) {
    if (FRunning.load()) return false;
    FFields = Fields;
    if (!ConfirmTargets()) return false;
    const TMifPageFields& m = FFields.MifPage;
    FCodes.Line = m.LineCode;
    FCodes.Area = m.AreaCode;
    FCodes.Point = m.PointCode;
    FCodes.Label = m.LabelCode;
    FCancel.store(false);
    FPercent = 0;
    FOutcome = TOutcome::Failed;
    FMessage.clear();
    FSxfStats = {};
    FMifStats = {};
    FWarnings.clear();
    FResultIsWarning = false;
    FRunning.store(true);
    FView.SetRunning(true);
    FView.ShowProgress(0);
    FView.ShowStatus(PlainLine(Text(msg::TText::Running), {}));
    return true;
}

void TFormPresenter::Execute() noexcept {
    if (!FRunning.load()) return;
    try {
        try {
            Convert();
            FOutcome = TOutcome::Done;
        } catch (const TCancelled&) {
            FOutcome = TOutcome::Cancelled;
        } catch (const std::exception& e) {
            FOutcome = TOutcome::Failed;
            FMessage = msg::Translate(e.what(), FLanguage);
        }
    } catch (...) {
        FOutcome = TOutcome::Failed;
        FMessage.clear(); // Finish says "unexpected error"
    }
}

// The conversion of the page, with the settings its fields give.
void TFormPresenter::Convert() {
    if (FFields.Page == TPage::SxfToMif) {
        // The columns the command line writes by default (CODE, LOCAL, and
        // with a classifier its names and layers), or only the ID and the
        // semantics; one pair per layer when asked. The classifier is the
        // one the field names: none is looked for beside the sheet.
        const TSxfPageFields& s = FFields.SxfPage;
        TSxfToMifSettings settings;
        settings.FindRscBeside = false;
        settings.Plain = s.NoCodes;
        settings.RscPath = TrimBlanks(s.Rsc);
        settings.ByLayer = s.ByLayer && !settings.RscPath.empty();
        FSxfStats = ConvertSxfToMif(s.Sxf, s.Out, *this, settings);
        return;
    }
    const TMifPageFields& m = FFields.MifPage;
    TMifToSxfSettings settings;
    settings.MifPath = m.Mif;
    settings.SxfPath = m.Sxf;
    settings.ScaleText = m.Scale;
    settings.FirstSemCodeText = m.SemMin;
    settings.DataTypeFromMif = m.DataType == 0;
    if (!settings.DataTypeFromMif) settings.DataTypeIndex = m.DataType - 1;
    settings.KeepFieldNames = m.KeepFieldNames;
    settings.CodesFromTable = m.CodesFromTable;
    FMifStats = ConvertMifToSxf(settings, *this);
}

bool TFormPresenter::Finish() {
    if (!FRunning.load()) return false;
    FRunning.store(false);
    FView.SetRunning(false);
    FLastWarnings.clear();
    for (const std::string& w : FWarnings) FLastWarnings.push_back(msg::Translate(w, FLanguage));
    switch (FOutcome) {
    case TOutcome::Cancelled:
        FView.ShowProgress(0);
        FView.ShowStatus(PlainLine(Text(msg::TText::Cancelled), Text(msg::TText::Cancelled)));
        return false;
    case TOutcome::Failed: {
        // The status line holds the first line of the message; the box all of it.
        const std::string message = FMessage.empty() ? Text(msg::TText::UnexpectedError) : FMessage;
        const std::string line = Text(msg::TText::Failed, {FirstLine(message)});
        TStatusLine status = PlainLine(line, line);
        AddWarningsLink(status);
        FView.ShowStatus(status);
        FView.ShowError(message);
        return false;
    }
    case TOutcome::Done:
        break;
    }
    NoteWritten();
    FView.ShowProgress(100); // finished, whatever the last percentage reported
    FView.ShowStatus(DoneLine());
    return true;
}

// What a finished run wrote, with links to the files, and the warnings'
// link; in the warning form when it lost something of its input.
TStatusLine TFormPresenter::DoneLine() {
    // A sheet that lost records, or a pair with objects whose geometry could
    // not be kept, is no plain result: the warning form says what is
    // missing, the warnings list why.
    FResultIsWarning = FFields.Page == TPage::SxfToMif ? !FSxfStats.Loss.empty() : FMifStats.Lost > 0;
    TStatusLine line = FFields.Page == TPage::SxfToMif ? SxfDoneLine() : MifDoneLine();
    AddWarningsLink(line);
    if (FResultIsWarning) {
        line.Warning = true;
        line.Pieces.insert(line.Pieces.begin(), TStatusPiece{std::string(kWarningSign), {}});
        line.Plain.insert(0, kWarningSign);
    }
    return line;
}

TStatusLine TFormPresenter::SxfDoneLine() const {
    const TSxfToMifStats& st = FSxfStats;
    const std::string objects = FormatInt(st.Objects);
    const std::string none = FormatInt(st.NoneObjects);
    const std::string damaged = FormatInt(st.Damaged);
    const std::string skipped = FormatInt(st.Skipped);
    std::vector<std::string> lost;
    if (st.MissingRecords > 0)
        lost.push_back(Text(msg::TText::LossMissing, {FormatInt(st.MissingRecords), FormatInt(st.StatedRecords)}));
    else if (st.Skipped > 0)
        lost.push_back(Text(msg::TText::LossSkipped, {skipped}));
    if (st.Damaged > 0) lost.push_back(Text(msg::TText::LossDamaged, {damaged}));
    std::string loss;
    for (const std::string& l : lost) loss += (loss.empty() ? "" : ", ") + l;
    TStatusLine line;
    if (FFields.SxfPage.ByLayer && !TrimBlanks(FFields.SxfPage.Rsc).empty()) {
        // A pair per layer: their folder and how many.
        const std::string pairs = FormatInt(static_cast<std::int64_t>(st.Pairs.size()));
        const auto text = [&](std::string_view Folder) {
            return FResultIsWarning ? Text(msg::TText::SxfLayersDoneWithLoss, {pairs, Folder, objects, loss})
                                    : Text(msg::TText::SxfLayersDone, {pairs, Folder, objects, none, damaged, skipped});
        };
        TStatusPiece folder = FileLink(st.MifPath);
        folder.Text = folder.Link.substr(kOpenLink.size());
        line.Pieces = WithLinks(text("\x01"), {folder});
        line.Plain = text(folder.Text);
        return line;
    }
    const auto text = [&](std::string_view Mif, std::string_view Mid) {
        return FResultIsWarning ? Text(msg::TText::SxfDoneWithLoss, {Mif, Mid, objects, loss})
                                : Text(msg::TText::SxfDone, {Mif, Mid, objects, none, damaged, skipped});
    };
    line.Pieces = WithLinks(text("\x01", "\x02"), {FileLink(st.MifPath), FileLink(st.MidPath)});
    line.Plain = text(st.MifPath, st.MidPath);
    return line;
}

TStatusLine TFormPresenter::MifDoneLine() const {
    const std::string& sxf = FFields.MifPage.Sxf;
    const std::string objects = FormatInt(FMifStats.Objects);
    const std::string left = FormatInt(FMifStats.LeftOut);
    const msg::TText done = FResultIsWarning ? msg::TText::MifDoneWithLoss : msg::TText::MifDone;
    TStatusLine line;
    line.Pieces = WithLinks(Text(done, {"\x01", objects, left}), {FileLink(sxf)});
    line.Plain = Text(done, {sxf, objects, left});
    return line;
}

void TFormPresenter::AddWarningsLink(TStatusLine& Line) const {
    if (FLastWarnings.empty()) return;
    Line.Pieces.push_back({"; ", {}});
    Line.Pieces.push_back({Text(msg::TText::Warnings, {FormatInt(static_cast<std::int64_t>(FLastWarnings.size()))}),
                           std::string(kWarningsLink)});
}

// ---- the fields and the files a run replaces ----

void TFormPresenter::FieldEdited(TFormFields& Fields, TFileField Field) {
    TSxfPageFields& s = Fields.SxfPage;
    TMifPageFields& m = Fields.MifPage;
    switch (Field) {
    case TFileField::Sxf:
        if (FOutFollows && !s.Out.empty()) s.Out = FolderPart(TrimBlanks(s.Sxf));
        break;
    case TFileField::Out: FOutFollows = s.Out.empty(); break;
    case TFileField::Mif: {
        const std::string mif = TrimBlanks(m.Mif);
        if (FSaveFollows) m.Sxf = mif.empty() ? std::string() : SxfNameForMif(mif);
        break;
    }
    case TFileField::SaveSxf: FSaveFollows = m.Sxf.empty(); break;
    }
}

bool TFormPresenter::Drop(TFormFields& Fields, const std::string& Path) {
    const std::string name = AsciiLowered(Path);
    const bool sxf = name.ends_with(".sxf") || name.ends_with(".txf");
    if (!sxf && !name.ends_with(".mif")) return false;
    if (!ApplyPick(Fields, sxf ? TPick::Sxf : TPick::Mif, Path)) return false;
    Fields.Page = sxf ? TPage::SxfToMif : TPage::MifToSxf;
    return true;
}

void TFormPresenter::FieldsRestored(const TFormFields& Fields) {
    const TSxfPageFields& s = Fields.SxfPage;
    const TMifPageFields& m = Fields.MifPage;
    FOutFollows = s.Out.empty() || s.Out == FolderPart(TrimBlanks(s.Sxf));
    FSaveFollows = m.Sxf.empty() || m.Sxf == SxfNameForMif(TrimBlanks(m.Mif));
}

bool TFormPresenter::ApplyPick(TFormFields& Fields, TPick Pick, const std::string& Chosen) {
    if (!form::ApplyPick(Fields, Pick, Chosen)) return false;
    switch (Pick) {
    case TPick::Sxf: FOutFollows = true; break;
    case TPick::OutFolder: FOutFollows = false; break;
    case TPick::Mif: FSaveFollows = true; break;
    case TPick::SaveSxf: FSaveFollows = false; break;
    case TPick::Rsc: break;
    }
    return true;
}

std::vector<std::string> TFormPresenter::FilesToReplace(const TFormFields& Fields) const {
    std::vector<std::filesystem::path> targets;
    if (Fields.Page == TPage::SxfToMif) targets = SxfPageTargets(Fields.SxfPage);
    else if (!Fields.MifPage.Sxf.empty()) targets.push_back(PathFromUtf8(WithSxfExtension(Fields.MifPage.Sxf)));
    std::vector<std::string> files;
    for (const std::filesystem::path& target : targets) {
        if (!IsFile(target)) continue;
        const bool written = std::any_of(FWritten.begin(), FWritten.end(), [&target](const std::string& w) {
            std::error_code ec;
            return std::filesystem::equivalent(PathFromUtf8(w), target, ec) && !ec;
        });
        if (!written) files.push_back(Utf8FromPath(target));
    }
    return files;
}

// Before a run: the typed SXF name gets its extension (and the field shows
// it); files this window did not write are replaced only when the user says so.
bool TFormPresenter::ConfirmTargets() {
    if (FFields.Page == TPage::MifToSxf) {
        std::string& sxf = FFields.MifPage.Sxf;
        const std::string named = WithSxfExtension(sxf);
        if (named != sxf) {
            sxf = named;
            FView.ShowSaveName(sxf);
        }
    }
    if (!FAskBeforeReplace) return true;
    const std::vector<std::string> files = FilesToReplace(FFields);
    if (files.empty()) return true;
    const TReplaceAnswer answer = FView.AskReplace(files);
    if (answer.DontAskAgain) FAskBeforeReplace = false;
    return answer.Replace;
}

// After a finished run: what it wrote is this window's to replace.
void TFormPresenter::NoteWritten() {
    std::vector<std::string> written;
    if (FFields.Page == TPage::SxfToMif) {
        for (const auto& [mif, mid] : FSxfStats.Pairs) written.insert(written.end(), {mif, mid});
        if (FSxfStats.Pairs.empty()) written.insert(written.end(), {FSxfStats.MifPath, FSxfStats.MidPath});
    } else {
        written.push_back(FFields.MifPage.Sxf);
    }
    for (const std::string& w : written)
        if (!w.empty()) FWritten.push_back(Utf8FromPath(CleanPath(w)));
}

void TFormPresenter::LinkClicked(const std::string& Link) {
    if (Link.starts_with(kOpenLink)) FView.OpenFolder(Link.substr(kOpenLink.size()));
    else if (Link == kWarningsLink) FView.ShowWarnings(FLastWarnings);
}

void TFormPresenter::ReportError(const std::string& Message) {
    FView.ShowStatus(PlainLine(Text(msg::TText::Failed, {FirstLine(Message)}), Message));
    FView.ShowError(Message);
}

// ---- the owner side of the running conversion ----

void TFormPresenter::SetProgress(int Percent) {
    Percent = std::clamp(Percent, 0, 100);
    if (Percent == FPercent) return;
    FPercent = Percent;
    FView.ShowProgress(Percent);
}

bool TFormPresenter::ProcessPendingEvents() {
    if (FCancel.load()) return false;
    FView.ProcessPendingEvents();
    return !FCancel.load();
}

} // namespace sxfmif::form
