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
        // Without a classifier the columns are as they always were; with one,
        // its names and layers, one pair per layer when asked.
        const TSxfPageFields& s = FFields.SxfPage;
        TSxfToMifSettings settings;
        settings.FindRscBeside = false;
        const std::string rsc = TrimBlanks(s.Rsc);
        settings.Plain = rsc.empty();
        if (!settings.Plain) {
            settings.RscPath = rsc;
            settings.ByLayer = s.ByLayer;
        }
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
    const auto text = [&](std::string_view Mif, std::string_view Mid) {
        return FResultIsWarning ? Text(msg::TText::SxfDoneWithLoss, {Mif, Mid, objects, loss})
                                : Text(msg::TText::SxfDone, {Mif, Mid, objects, none, damaged, skipped});
    };
    TStatusLine line;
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
