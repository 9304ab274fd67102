// A run of the main window: the settings from the fields, the conversion of
// the page, and what the status line and the boxes say afterwards.
#include "FormPresenter.h"

#include "convert/MadeFolders.h"
#include "convert/MapTable.h"
#include "convert/MapTemplate.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/NumText.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

namespace sxfmif::form {

namespace {

constexpr std::string_view kWarningSign = "\u26a0 ";
constexpr std::string_view kOpenLink = "open:";
constexpr std::string_view kWarningsLink = "warnings:";
constexpr std::string_view kResultsLink = "results:";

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

// The pair a sheet's conversion writes: the sheet's name with .mif and .mid
// in the folder; with a pair per layer, the pairs STEM_*.mif/.mid found there.
std::vector<std::filesystem::path> PairTargets(const std::filesystem::path& Input, const std::filesystem::path& Folder,
                                               bool ByLayer) {
    namespace fs = std::filesystem;
    const std::string stem = Utf8FromPath(Input.stem());
    if (!ByLayer) return {Folder / PathFromUtf8(stem + ".mif"), Folder / PathFromUtf8(stem + ".mid")};
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string prefix = AsciiLowered(stem + "_");
    for (fs::directory_iterator it(Folder.empty() ? fs::path(".") : Folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = AsciiLowered(Utf8FromPath(it->path().filename()));
        if (name.starts_with(prefix) && (name.ends_with(".mif") || name.ends_with(".mid"))) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool PairPerLayer(const TSxfPageFields& Page) { return Page.ByLayer && !TrimBlanks(Page.Rsc).empty(); }

// The pair the SXF page writes, in the output folder (the sheet's folder
// when none is given).
std::vector<std::filesystem::path> SxfPageTargets(const TSxfPageFields& Page) {
    const std::filesystem::path input = PathFromUtf8(Page.Sxf);
    const std::filesystem::path folder = Page.Out.empty() ? input.parent_path() : PathFromUtf8(Page.Out);
    return PairTargets(input, folder, PairPerLayer(Page));
}

// The jobs of a batch page: its inputs listed as the command line lists
// them with -r, each with its output (mirroring the input tree under the
// output folder, or beside each input), the jobs that share one refused.
std::vector<TBatchJob> BatchJobs(const TFormFields& Fields) {
    const bool sxf = Fields.Page == TPage::SxfToMif;
    const std::vector<std::string> inputs = InputList(sxf ? Fields.SxfPage.Sxf : Fields.MifPage.Mif);
    const std::string root = TrimBlanks(sxf ? Fields.SxfPage.Out : Fields.MifPage.Sxf);
    std::vector<TBatchJob> jobs = ListInputs(inputs, sxf ? ".sxf" : ".mif", true);
    for (TBatchJob& job : jobs) job.Output = sxf ? BatchMifOutput(job, root) : BatchSxfOutput(job, root, true);
    RefuseSharedOutputs(jobs);
    return jobs;
}

// The files a batch writes.
// The files one job of a batch writes.
std::vector<std::filesystem::path> JobTargets(const TFormFields& Fields, const TBatchJob& Job) {
    if (!Job.Refusal.empty()) return {};
    const std::filesystem::path output = PathFromUtf8(Job.Output);
    if (Fields.Page == TPage::MifToSxf) return {output};
    return PairTargets(PathFromUtf8(Job.Input), output.parent_path(), PairPerLayer(Fields.SxfPage));
}

std::vector<std::filesystem::path> BatchTargets(const TFormFields& Fields) {
    std::vector<std::filesystem::path> targets;
    for (const TBatchJob& job : BatchJobs(Fields)) {
        const auto files = JobTargets(Fields, job);
        targets.insert(targets.end(), files.begin(), files.end());
    }
    return targets;
}

// The kind of file a path names by its extension: the page it goes to.
std::optional<TPage> PageOfFile(const std::string& Path) {
    const std::string name = AsciiLowered(Path);
    if (name.ends_with(".sxf") || name.ends_with(".txf")) return TPage::SxfToMif;
    if (name.ends_with(".mif")) return TPage::MifToSxf;
    return std::nullopt;
}

bool IsFolder(const std::string& Path) {
    std::error_code ec;
    return std::filesystem::is_directory(PathFromUtf8(Path), ec);
}

// The page of the files the folders hold (with their subfolders, as a
// batch lists them), when they hold only one kind.
std::optional<TPage> PageOfFolders(const std::vector<std::string>& Folders) {
    namespace fs = std::filesystem;
    bool sxf = false, mif = false;
    for (const std::string& folder : Folders) {
        std::error_code ec;
        const auto options = fs::directory_options::skip_permission_denied;
        for (fs::recursive_directory_iterator it(PathFromUtf8(folder), options, ec), end; !ec && it != end && !(sxf && mif);
             it.increment(ec)) {
            const std::string ext = AsciiLowered(Utf8FromPath(it->path().extension()));
            sxf |= ext == ".sxf";
            mif |= ext == ".mif";
        }
    }
    if (sxf == mif) return std::nullopt;
    return sxf ? TPage::SxfToMif : TPage::MifToSxf;
}

// What an output field following its input holds: the folder of the SXF
// file (_out), the SXF name of the MIF file (_ssxf); for a batch the
// inputs' common folder.
std::string FollowingOut(const std::string& Sxf) {
    const std::string sxf = TrimBlanks(Sxf);
    return NamesBatch(sxf) ? CommonFolder(InputList(sxf)) : FolderPart(sxf);
}
std::string FollowingSave(const TMifPageFields& Page) {
    const std::string mif = TrimBlanks(Page.Mif);
    if (mif.empty()) return {};
    if (!NamesBatch(mif)) return SxfNameForMif(mif);
    return Page.OneSheet ? OneSheetName(InputList(mif)) : CommonFolder(InputList(mif));
}

// The pairs one sheet is made of, in the order a batch lists them.
std::vector<std::string> OneSheetInputs(const TMifPageFields& Page) {
    std::vector<std::string> paths;
    for (const TBatchJob& job : ListInputs(InputList(Page.Mif), ".mif", true)) paths.push_back(job.Input);
    return paths;
}

// A line that lost something: in the warning form.
void MarkWarning(TStatusLine& Line) {
    Line.Warning = true;
    Line.Pieces.insert(Line.Pieces.begin(), TStatusPiece{std::string(kWarningSign), {}});
    Line.Plain.insert(0, kWarningSign);
}

// The folders a run made and wrote nothing into go when it ends, however
// it ends.
struct TEmptyFoldersGo {
    TMadeFolders& Made;
    ~TEmptyFoldersGo() { Made.RemoveEmpty(); }
};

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
    for (std::string* text : {&FFields.SxfPage.Sxf, &FFields.SxfPage.Out, &FFields.SxfPage.Rsc, &FFields.MifPage.Mif,
                              &FFields.MifPage.Sxf, &FFields.MifPage.Map})
        *text = Unquoted(*text);
    if (FollowAgainIfKindChanged()) return false;
    FBatch = {};
    const bool sxf = FFields.Page == TPage::SxfToMif;
    FBatch.Active = NamesBatch(sxf ? FFields.SxfPage.Sxf : FFields.MifPage.Mif) && !WritesOneSheet(FFields);
    if (FBatch.Active) {
        FBatch.Jobs = BatchJobs(FFields);
        FBatch.Root = TrimBlanks(sxf ? FFields.SxfPage.Out : FFields.MifPage.Sxf);
        for (const TBatchJob& job : FBatch.Jobs)
            if (job.Refusal.empty()) FBatch.Bytes += job.Size;
    }
    // A batch writes into a folder: a name that is a file is not one.
    if (FBatch.Active && !FBatch.Root.empty() && IsFile(PathFromUtf8(FBatch.Root))) {
        ReportError(Text(msg::TText::BatchIntoFile, {FBatch.Root}));
        return false;
    }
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
    Status(PlainLine(Text(msg::TText::Running), {}));
    return true;
}

void TFormPresenter::Execute() noexcept {
    if (!FRunning.load()) return;
    try {
        try {
            Convert();
            FOutcome = TOutcome::Done;
            // A batch of which nothing converted fails with its first failure.
            if (FBatch.Active && FBatch.Converted == 0 && !FBatch.FirstFailure.empty()) {
                FOutcome = TOutcome::Failed;
                FMessage = FBatch.FirstFailure;
            }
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
    if (FBatch.Active) return ConvertBatch();
    // A missing output folder is made, as a batch makes its own (and removed
    // again when the run wrote nothing into it).
    TMadeFolders made;
    const TEmptyFoldersGo removeEmpty{made};
    if (FFields.Page == TPage::SxfToMif) {
        if (!TrimBlanks(FFields.SxfPage.Out).empty()) made.Make(TrimBlanks(FFields.SxfPage.Out));
        FSxfStats = ConvertSxfToMif(FFields.SxfPage.Sxf, FFields.SxfPage.Out, *this, SxfSettings());
        return;
    }
    if (const std::filesystem::path folder = PathFromUtf8(TrimBlanks(FFields.MifPage.Sxf)).parent_path(); !folder.empty())
        made.Make(Utf8FromPath(folder));
    TMifToSxfSettings settings = MifSettings();
    settings.SxfPath = FFields.MifPage.Sxf;
    if (WritesOneSheet(FFields)) {
        settings.MifPaths = OneSheetInputs(FFields.MifPage);
        if (settings.MifPaths.empty()) throw Error("no MIF files found");
    } else {
        settings.MifPath = FFields.MifPage.Mif;
    }
    FMifStats = ConvertMifToSxf(settings, *this);
}

// The columns the command line writes by default (CODE, LOCAL, and with a
// classifier its names and layers), or only the ID and the semantics; one
// pair per layer when asked. The classifier is the one the field names:
// none is looked for beside the sheet.
TSxfToMifSettings TFormPresenter::SxfSettings() const {
    const TSxfPageFields& s = FFields.SxfPage;
    TSxfToMifSettings settings;
    settings.FindRscBeside = false;
    settings.Plain = s.NoCodes;
    settings.RscPath = TrimBlanks(s.Rsc);
    settings.ByLayer = s.ByLayer && !settings.RscPath.empty();
    return settings;
}

TMifToSxfSettings TFormPresenter::MifSettings() const {
    const TMifPageFields& m = FFields.MifPage;
    TMifToSxfSettings settings;
    settings.ScaleText = m.Scale;
    settings.FirstSemCodeText = m.SemMin;
    settings.DataTypeFromMif = m.DataType == 0;
    if (!settings.DataTypeFromMif) settings.DataTypeIndex = m.DataType - 1;
    settings.KeepFieldNames = m.KeepFieldNames;
    settings.CodesFromTable = m.CodesFromTable;
    settings.MapPath = TrimBlanks(m.Map);
    settings.RscPath = TrimBlanks(m.Rsc);
    settings.SheetNomenclature = TrimBlanks(m.Sheet);
    settings.SheetName = TrimBlanks(m.SheetName);
    return settings;
}

// The files of a batch one after another; a cancel stops it between two
// files (the current one is finished), a failure ends only its file.
void TFormPresenter::ConvertBatch() {
    if (FBatch.Jobs.empty())
        throw Error(FFields.Page == TPage::SxfToMif ? "no SXF files found" : "no MIF files found");
    // The output folders the run makes; those no output reached are removed
    // at its end, a cancelled one's too.
    TMadeFolders made;
    const TEmptyFoldersGo removeEmpty{made};
    if (!FBatch.Root.empty()) made.Make(FBatch.Root);
    for (std::size_t i = 0; i < FBatch.Jobs.size(); ++i) {
        const TBatchJob& job = FBatch.Jobs[i];
        if (FCancel.load()) throw TCancelled();
        if (i < FBatch.Skip.size() && FBatch.Skip[i]) {
            FBatch.Lines.push_back({job.Input, Text(msg::TText::BatchSkipped), false, false});
            ++FBatch.Skipped;
            continue;
        }
        if (!job.Refusal.empty()) {
            const std::string why = msg::Translate(job.Refusal, FLanguage);
            FBatch.Lines.push_back({job.Input, why, true, false});
            ++FBatch.Failed;
            if (FBatch.FirstFailure.empty()) FBatch.FirstFailure = job.Input + ": " + why;
            continue;
        }
        FBatch.CurrentSize = job.Size;
        FView.ShowCurrentFile(Text(msg::TText::BatchCurrent, {Utf8FromPath(PathFromUtf8(job.Input).filename()),
                                                              FormatInt(static_cast<std::int64_t>(i + 1)),
                                                              FormatInt(static_cast<std::int64_t>(FBatch.Jobs.size()))}));
        ConvertJob(job, made);
        FBatch.BytesDone += job.Size;
        FBatch.CurrentSize = 0;
        ++FBatch.Ended;
    }
}

// One file of a batch, its line and its counts.
void TFormPresenter::ConvertJob(const TBatchJob& Job, TMadeFolders& Made) {
    TBatchLine line{Job.Input, {}, false, false};
    try {
        if (FFields.Page == TPage::SxfToMif) {
            FSxfStats = ConvertSxfToMif(Job.Input, Made.Mirror(FBatch.Root, Job.RelativeFolder), *this, SxfSettings());
            FResultIsWarning = line.Lost = !FSxfStats.Loss.empty();
            line.Text = SxfDoneLine().Plain;
            for (const auto& [mif, mid] : FSxfStats.Pairs) FBatch.Written.insert(FBatch.Written.end(), {mif, mid});
            if (FSxfStats.Pairs.empty()) FBatch.Written.insert(FBatch.Written.end(), {FSxfStats.MifPath, FSxfStats.MidPath});
            FBatch.Objects += FSxfStats.Objects;
        } else {
            TMifToSxfSettings settings = MifSettings();
            settings.MifPath = Job.Input;
            settings.SxfPath = Job.Output;
            Made.Make(Utf8FromPath(PathFromUtf8(Job.Output).parent_path()));
            FMifStats = ConvertMifToSxf(settings, *this);
            FResultIsWarning = line.Lost = FMifStats.WithLoss();
            line.Text = MifDoneLine(Job.Output).Plain;
            FBatch.Written.push_back(Job.Output);
            FBatch.Objects += FMifStats.Objects;
        }
        ++FBatch.Converted;
        if (line.Lost) ++FBatch.Lost;
    } catch (const TCancelled&) {
        throw;
    } catch (const std::exception& e) {
        line.Failed = true;
        line.Text = msg::Translate(e.what(), FLanguage);
        ++FBatch.Failed;
        if (FBatch.FirstFailure.empty()) FBatch.FirstFailure = line.Text;
    }
    FBatch.Lines.push_back(std::move(line));
}

bool TFormPresenter::Finish() {
    if (!FRunning.load()) return false;
    FRunning.store(false);
    FView.SetRunning(false);
    FLastWarnings.clear();
    for (const std::string& w : FWarnings) FLastWarnings.push_back(msg::Translate(w, FLanguage));
    if (FBatch.Active && FOutcome == TOutcome::Cancelled)
        // the files the cancel left unconverted are lines too
        for (std::size_t i = FBatch.Lines.size(); i < FBatch.Jobs.size(); ++i)
            FBatch.Lines.push_back({FBatch.Jobs[i].Input, Text(msg::TText::BatchNotReached), false, false});
    FLastResults = FBatch.Lines;
    if (FBatch.Active && FOutcome != TOutcome::Failed) return FinishBatch();
    switch (FOutcome) {
    case TOutcome::Cancelled:
        FView.ShowProgress(0);
        Status(PlainLine(Text(msg::TText::Cancelled), Text(msg::TText::Cancelled)));
        return false;
    case TOutcome::Failed: {
        // The status line holds the first line of the message; the box all of it.
        const std::string message = FMessage.empty() ? Text(msg::TText::UnexpectedError) : FMessage;
        const std::string line = Text(msg::TText::Failed, {FirstLine(message)});
        TStatusLine status = PlainLine(line, line);
        if (!FLastResults.empty()) {
            status.Pieces.push_back({"; ", {}});
            status.Pieces.push_back({Text(msg::TText::BatchResults), std::string(kResultsLink)});
        }
        AddWarningsLink(status);
        Status(status);
        FView.ShowError(message);
        return false;
    }
    case TOutcome::Done:
        break;
    }
    NoteWritten();
    FView.ShowProgress(100); // finished, whatever the last percentage reported
    Status(DoneLine());
    return true;
}

// What a finished run wrote, with links to the files, and the warnings'
// link; in the warning form when it lost something of its input.
TStatusLine TFormPresenter::DoneLine() {
    // A sheet that lost records, or a pair with objects whose geometry could
    // not be kept, is no plain result: the warning form says what is
    // missing, the warnings list why.
    FResultIsWarning = FFields.Page == TPage::SxfToMif ? !FSxfStats.Loss.empty() : FMifStats.WithLoss();
    TStatusLine line = FFields.Page == TPage::SxfToMif ? SxfDoneLine() : MifDoneLine(FFields.MifPage.Sxf);
    AddWarningsLink(line);
    if (FResultIsWarning) MarkWarning(line);
    return line;
}

// A batch done or cancelled: what it wrote stays this window's to replace;
// the total, the link to its lines, in the warning form when a file failed
// or lost something.
bool TFormPresenter::FinishBatch() {
    for (const std::string& w : FBatch.Written)
        if (!w.empty()) FWritten.push_back(Utf8FromPath(CleanPath(w)));
    const bool cancelled = FOutcome == TOutcome::Cancelled;
    FResultIsWarning = FBatch.Failed > 0 || FBatch.Lost > 0;
    FView.ShowProgress(cancelled ? 0 : 100);
    Status(BatchLine());
    return !cancelled;
}

TStatusLine TFormPresenter::BatchLine() const {
    const auto count = [](std::size_t N) { return FormatInt(static_cast<std::int64_t>(N)); };
    const std::string files = count(FBatch.Jobs.size());
    const std::string text =
        FOutcome == TOutcome::Cancelled
            ? Text(msg::TText::BatchCancelled, {count(FBatch.Converted), files})
            : Text(msg::TText::BatchDone, {files, count(FBatch.Converted), count(FBatch.Failed), count(FBatch.Lost),
                                           FormatInt(FBatch.Objects)});
    TStatusLine line = PlainLine(text, text);
    if (FBatch.Skipped > 0) {
        const std::string skipped = Text(msg::TText::BatchSkippedCount, {count(FBatch.Skipped)});
        line.Pieces.push_back({", " + skipped, {}});
        line.Plain += ", " + skipped;
    }
    line.Pieces.push_back({"; ", {}});
    line.Pieces.push_back({Text(msg::TText::BatchResults), std::string(kResultsLink)});
    AddWarningsLink(line);
    if (FResultIsWarning) MarkWarning(line);
    return line;
}

// The bar over all the bytes of a batch: the files done and the current
// file's share (over the files when they are all empty).
int TFormPresenter::BatchPercent(int FilePercent) const {
    if (FBatch.Bytes == 0)
        return FBatch.Jobs.empty() ? 0 : static_cast<int>((FBatch.Ended * 100 + static_cast<std::size_t>(FilePercent)) / FBatch.Jobs.size());
    const double done = static_cast<double>(FBatch.BytesDone) + static_cast<double>(FBatch.CurrentSize) * FilePercent / 100.0;
    return static_cast<int>(done * 100.0 / static_cast<double>(FBatch.Bytes));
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

TStatusLine TFormPresenter::MifDoneLine(const std::string& Sxf) const {
    const std::string& sxf = Sxf;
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
    // a path pasted with quotes around it is taken without them
    for (std::string* text : {&s.Sxf, &s.Out, &m.Mif, &m.Sxf}) *text = Unquoted(*text);
    switch (Field) {
    case TFileField::Sxf:
        if (FOutFollows && !s.Out.empty()) s.Out = FollowingOut(s.Sxf);
        break;
    case TFileField::Out: FOutFollows = s.Out.empty(); break;
    case TFileField::Mif:
        if (FSaveFollows) m.Sxf = FollowingSave(m);
        break;
    case TFileField::SaveSxf:
        FSaveFollows = m.Sxf.empty();
        FSaveTypedFor = TrimBlanks(m.Mif).empty() ? std::nullopt : std::optional<bool>(NamesBatch(m.Mif));
        break;
    }
}

// A typed _ssxf was typed for one pair or for several (a list or a
// folder): a run with an input of the other kind makes it follow the input
// again instead of running, and the status line says so. (Checked when the
// run starts: a path typed letter by letter names folders on its way.)
bool TFormPresenter::FollowAgainIfKindChanged() {
    TMifPageFields& m = FFields.MifPage;
    if (FFields.Page != TPage::MifToSxf || FSaveFollows || !FSaveTypedFor || TrimBlanks(m.Mif).empty()) return false;
    if (NamesBatch(m.Mif) == *FSaveTypedFor) return false;
    FSaveFollows = true;
    FSaveTypedFor.reset();
    m.Sxf = FollowingSave(m);
    FView.ShowSaveName(m.Sxf);
    Status(PlainLine(Text(msg::TText::SaveFollowsAgain, {m.Sxf}), {}));
    return true;
}

bool TFormPresenter::Drop(TFormFields& Fields, const std::string& Path) {
    const std::string name = AsciiLowered(Path);
    const bool sxf = name.ends_with(".sxf") || name.ends_with(".txf");
    if (!sxf && !name.ends_with(".mif")) return false;
    if (!ApplyPick(Fields, sxf ? TPick::Sxf : TPick::Mif, Path)) return false;
    Fields.Page = sxf ? TPage::SxfToMif : TPage::MifToSxf;
    return true;
}

void TFormPresenter::OneSheetToggled(TFormFields& Fields) {
    TMifPageFields& m = Fields.MifPage;
    if (FSaveFollows && NamesBatch(m.Mif)) m.Sxf = FollowingSave(m);
}

void TFormPresenter::FieldsRestored(const TFormFields& Fields) {
    const TSxfPageFields& s = Fields.SxfPage;
    const TMifPageFields& m = Fields.MifPage;
    FOutFollows = s.Out.empty() || s.Out == FollowingOut(s.Sxf);
    FSaveFollows = m.Sxf.empty() || m.Sxf == FollowingSave(m);
    FSaveTypedFor = FSaveFollows || TrimBlanks(m.Mif).empty() ? std::nullopt : std::optional<bool>(NamesBatch(m.Mif));
}

bool TFormPresenter::Drop(TFormFields& Fields, const std::vector<std::string>& Paths) {
    if (Paths.empty()) return false;
    if (Paths.size() == 1 && !IsFolder(Paths.front())) return Drop(Fields, Paths.front());
    std::optional<TPage> page;
    for (const std::string& path : Paths)
        if (!page && !IsFolder(path)) page = PageOfFile(path);
    if (!page) page = PageOfFolders(Paths);
    if (!page) page = Fields.Page;
    std::vector<std::string> kept;
    for (const std::string& path : Paths)
        if (IsFolder(path) || PageOfFile(path) == page) kept.push_back(path);
    if (kept.empty()) return false;
    const bool sxf = *page == TPage::SxfToMif;
    (sxf ? Fields.SxfPage.Sxf : Fields.MifPage.Mif) = JoinInputs(kept);
    if (sxf) Fields.SxfPage.Out = CommonFolder(kept);
    else Fields.MifPage.Sxf = FollowingSave(Fields.MifPage);
    (sxf ? FOutFollows : FSaveFollows) = true;
    Fields.Page = *page;
    return true;
}

bool TFormPresenter::ApplyPick(TFormFields& Fields, TPick Pick, const std::vector<std::string>& Chosen) {
    if (!form::ApplyPick(Fields, Pick, Chosen)) return false;
    Follow(Pick);
    if (Pick == TPick::Mif) {
        Fields.MifPage.Sxf = FollowingSave(Fields.MifPage);
        DropForeignMap(Fields);
    }
    return true;
}

bool TFormPresenter::ApplyPick(TFormFields& Fields, TPick Pick, const std::string& Chosen) {
    if (!form::ApplyPick(Fields, Pick, Chosen)) return false;
    Follow(Pick);
    if (Pick == TPick::Mif) DropForeignMap(Fields);
    return true;
}

// A picked input makes its output field follow it again, a picked output
// keeps what was picked.
void TFormPresenter::Follow(TPick Pick) {
    switch (Pick) {
    case TPick::Sxf: FOutFollows = true; break;
    case TPick::OutFolder: FOutFollows = false; break;
    case TPick::Mif: FSaveFollows = true; break;
    case TPick::SaveSxf: FSaveFollows = false; break;
    case TPick::Rsc:
    case TPick::Map:
    case TPick::MifRsc: break;
    }
}

// A mapping table left in _map that names none of the pairs now chosen is
// not theirs: the field is emptied and the status line says so. (A table
// with a "*" entry takes every pair.)
void TFormPresenter::DropForeignMap(TFormFields& Fields) {
    TMifPageFields& m = Fields.MifPage;
    const std::string map = TrimBlanks(m.Map);
    if (map.empty() || TrimBlanks(m.Mif).empty()) return;
    try {
        const TMapTable table = TMapTable::Load(map);
        for (const TBatchJob& job : ListInputs(InputList(m.Mif), ".mif", true)) {
            try {
                table.ForPair(job.Input);
                return; // it names one of them
            } catch (const Error&) {
            }
        }
    } catch (const Error&) {
        return; // a table that cannot be read is reported by the run
    }
    m.Map.clear();
    Status(PlainLine(Text(msg::TText::MapCleared, {map}), {}));
}

bool TFormPresenter::MakeMapTemplate(TFormFields& Fields, const std::string& Path) {
    try {
        std::vector<std::string> inputs;
        for (const TBatchJob& job : ListInputs(InputList(Fields.MifPage.Mif), ".mif", true)) {
            if (!job.Refusal.empty()) throw FileError(job.Input, job.Refusal);
            inputs.push_back(job.Input);
        }
        if (inputs.empty()) throw Error("no MIF files found");
        WriteMapTemplate(inputs, TrimBlanks(Fields.MifPage.Rsc), Path);
    } catch (const std::exception& e) {
        ReportError(msg::Translate(e.what(), FLanguage));
        return false;
    }
    Fields.MifPage.Map = Path;
    return true;
}

std::vector<std::string> TFormPresenter::FilesToReplace(const TFormFields& Fields) const {
    std::vector<std::filesystem::path> targets;
    // One sheet of several pairs: the one file _ssxf names, as for one pair.
    const bool batch = NamesBatch(Fields.Page == TPage::SxfToMif ? Fields.SxfPage.Sxf : Fields.MifPage.Mif) &&
                       !WritesOneSheet(Fields);
    if (batch) targets = BatchTargets(Fields);
    else if (Fields.Page == TPage::SxfToMif) targets = SxfPageTargets(Fields.SxfPage);
    else if (!Fields.MifPage.Sxf.empty()) targets.push_back(PathFromUtf8(WithSxfExtension(Fields.MifPage.Sxf)));
    std::vector<std::string> files;
    for (const std::filesystem::path& target : targets)
        if (IsForeignFile(target)) files.push_back(Utf8FromPath(target));
    return files;
}

// A file there that this window did not write.
bool TFormPresenter::IsForeignFile(const std::filesystem::path& Target) const {
    if (!IsFile(Target)) return false;
    const std::string target = Utf8FromPath(Target);
    return std::none_of(FWritten.begin(), FWritten.end(), [&target](const std::string& w) { return SameExistingFile(w, target); });
}

// Before a run: the typed SXF name gets its extension (and the field shows
// it); files this window did not write are replaced only when the user says so.
bool TFormPresenter::ConfirmTargets() {
    if (FFields.Page == TPage::MifToSxf && !FBatch.Active) {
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
    switch (answer.Choice) {
    case TReplaceChoice::ReplaceAll:
        if (answer.DontAskAgain) FAskBeforeReplace = false;
        return true;
    case TReplaceChoice::SkipExisting:
        if (!FBatch.Active) {
            // one output, and it stays: nothing to do
            Status(PlainLine(Text(msg::TText::SkippedExisting), {}));
            return false;
        }
        // the jobs any of whose files would replace one of those
        FBatch.Skip.assign(FBatch.Jobs.size(), false);
        for (std::size_t i = 0; i < FBatch.Jobs.size(); ++i) {
            const auto targets = JobTargets(FFields, FBatch.Jobs[i]);
            if (std::any_of(targets.begin(), targets.end(), [this](const auto& t) { return IsForeignFile(t); })) {
                FBatch.Skip[i] = true;
                FBatch.Bytes -= FBatch.Jobs[i].Size;
            }
        }
        return true;
    case TReplaceChoice::Cancel: break;
    }
    return false;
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

// The status line shown, and kept as text for the report.
void TFormPresenter::Status(const TStatusLine& Line) {
    FLastStatus.clear();
    for (const TStatusPiece& p : Line.Pieces) FLastStatus += p.Text;
    FView.ShowStatus(Line);
}

std::string TFormPresenter::ReportText() const {
    std::string text;
    const auto line = [&text](const std::string& Line) {
        text += Line;
        text += "\r\n";
    };
    line(FLastStatus);
    if (!FLastResults.empty()) {
        line("");
        line(Text(msg::TText::BatchResultsTitle) + ":");
        for (const TBatchLine& l : FLastResults)
            line((l.Failed ? "[!] " : l.Lost ? "[~] " : "") + l.Input + " \u2014 " + l.Text);
    }
    if (!FLastWarnings.empty()) {
        line("");
        line(Text(msg::TText::WarningsTitle) + ":");
        for (const std::string& w : FLastWarnings) line(w);
    }
    return text;
}

void TFormPresenter::LinkClicked(const std::string& Link) {
    if (Link.starts_with(kOpenLink)) FView.OpenFolder(Link.substr(kOpenLink.size()));
    else if (Link == kWarningsLink) FView.ShowWarnings(FLastWarnings);
    else if (Link == kResultsLink) FView.ShowResults(FLastResults);
}

void TFormPresenter::ReportError(const std::string& Message) {
    Status(PlainLine(Text(msg::TText::Failed, {FirstLine(Message)}), Message));
    FView.ShowError(Message);
}

// ---- the owner side of the running conversion ----

void TFormPresenter::SetProgress(int Percent) {
    Percent = std::clamp(Percent, 0, 100);
    if (FBatch.Active) Percent = std::clamp(BatchPercent(Percent), 0, 100);
    if (Percent == FPercent) return;
    FPercent = Percent;
    FView.ShowProgress(Percent);
}

bool TFormPresenter::ProcessPendingEvents() {
    if (FBatch.Active) { // a batch stops between its files
        FView.ProcessPendingEvents();
        return true;
    }
    if (FCancel.load()) return false;
    FView.ProcessPendingEvents();
    return !FCancel.load();
}

} // namespace sxfmif::form
