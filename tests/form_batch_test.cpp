// Batches in the main window's logic: a folder or several files in an input
// field, listed as the command line lists them, converted one after another
// with one line per file, one total, one replace question, and a cancel that
// stops between files. The lists of a field and the drops that fill it.
#include "FormPresenter.h"

#include "FakeFormView.h"
#include "MifFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace sxfmif;
using namespace sxfmif::form;
using sxfmif::test::CopySheet;
using sxfmif::test::FolderEntries;
using sxfmif::test::MifPage;
using sxfmif::test::SxfPage;
using sxfmif::test::TempDir;
using sxfmif::test::TFakeFormView;

namespace fs = std::filesystem;

namespace {

constexpr auto kRussian = msg::TLanguage::Russian;
constexpr std::int64_t kSheetObjects = 4067; // of the shared sheet

std::vector<std::string> Inputs(const std::vector<TBatchLine>& Lines) {
    std::vector<std::string> inputs;
    for (const TBatchLine& line : Lines) inputs.push_back(line.Input);
    return inputs;
}

std::string BatchTotal(int Files, int Done, int Failed, int Lost, std::int64_t Objects) {
    return "Файлов: " + std::to_string(Files) + ", преобразовано " + std::to_string(Done) + ", с ошибками " +
           std::to_string(Failed) + ", с потерями " + std::to_string(Lost) + "; объектов " + std::to_string(Objects);
}

} // namespace

// A folder with a subfolder: every SXF file in it (other files left alone),
// the pairs mirroring the tree under the output folder, or beside each sheet
// when no output folder is given; one line per file in the order of the
// inputs, the total with its link to the lines, the bar over all the bytes.
TEST(FormBatch, FolderConvertsItsTreeWithOneLineEach) {
    for (const bool toFolder : {true, false}) {
        SCOPED_TRACE(toFolder);
        TempDir dir;
        const std::string a = CopySheet(dir, "in/a.sxf");
        const std::string b = CopySheet(dir, "in/sub/b.SXF");
        test::WriteText(dir.File("in/notes.txt"), "not a sheet");
        const fs::path out = toFolder ? dir.Path() / "out" : dir.Path() / "in";
        TFakeFormView view;
        TFormPresenter presenter(view, kRussian);
        ASSERT_TRUE(presenter.Run(SxfPage(dir.File("in"), toFolder ? dir.File("out") + "/" : "")));
        EXPECT_TRUE(view.Errors.empty());
        EXPECT_EQ(FolderEntries(out), (toFolder ? std::vector<std::string>{"a.mid", "a.mif", "sub"}
                                                : std::vector<std::string>{"a.mid", "a.mif", "a.sxf", "notes.txt", "sub"}))
            << "listing";
        EXPECT_TRUE(fs::exists(out / "sub" / "b.mif"));
        EXPECT_TRUE(fs::exists(out / "sub" / "b.mid"));
        const std::vector<TBatchLine>& lines = presenter.LastResults();
        EXPECT_EQ(Inputs(lines), (std::vector<std::string>{a, b}));
        for (const TBatchLine& line : lines) {
            EXPECT_FALSE(line.Failed || line.Lost) << line.Text;
            EXPECT_NE(line.Text.find("объектов 4067"), std::string::npos) << line.Text;
        }
        EXPECT_NE(lines.at(1).Text.find((out / "sub" / "b.mif").string()), std::string::npos) << lines.at(1).Text;
        const TStatusLine& total = view.Statuses.back();
        EXPECT_EQ(total.Plain, BatchTotal(2, 2, 0, 0, 2 * kSheetObjects));
        EXPECT_FALSE(total.Warning);
        EXPECT_EQ(total.Pieces.at(2), (TStatusPiece{"по файлам", "results:"}));
        presenter.LinkClicked("results:");
        EXPECT_EQ(view.ShownResults, (std::vector<std::vector<TBatchLine>>{lines}));
        // Over all the bytes: the first sheet is half of them.
        ASSERT_GE(view.Progress.size(), 3u);
        EXPECT_EQ(view.Progress.back(), 100);
        for (std::size_t i = 1; i + 1 < view.Progress.size(); ++i) EXPECT_LT(view.Progress[i - 1], view.Progress[i]) << i;
        EXPECT_NE(std::find(view.Progress.begin(), view.Progress.end(), 50), view.Progress.end());
    }
}

// Several MIF files in the field: each to its SXF file in the output folder,
// in the order given. A file that fails gets its line and no error box; the
// total counts it, in the warning form.
TEST(FormBatch, MifFilesConvertOneAfterAnotherAndAFailureIsALine) {
    TempDir dir;
    const std::string kela = dir.File("kela.mif");
    fs::copy_file(test::TestData("kela_regions.MIF"), kela);
    fs::copy_file(test::TestData("kela_regions.MID"), dir.File("kela.mid"));
    const std::string broken = test::WritePair(dir, "not a MIF header\n", "", "broken");
    const std::string small = test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\nPoint 37.6 55.8\n",
                                              "1\n2\n", "small");
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    ASSERT_TRUE(presenter.Run(MifPage(JoinInputs({small, broken, kela}), dir.File("out") + "/")));
    EXPECT_TRUE(view.Errors.empty());
    EXPECT_EQ(FolderEntries(dir.Path() / "out"), (std::vector<std::string>{"kela.sxf", "small.sxf"}));
    const std::vector<TBatchLine>& lines = presenter.LastResults();
    EXPECT_EQ(Inputs(lines), (std::vector<std::string>{small, broken, kela}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (TBatchLine{small, "Записан " + dir.File("out/small.sxf") + ": объектов 2, пропущено 0", false, false}));
    EXPECT_TRUE(lines[1].Failed);
    EXPECT_NE(lines[1].Text.find("broken.mif"), std::string::npos) << lines[1].Text;
    EXPECT_FALSE(lines[2].Failed);
    const TStatusLine& total = view.Statuses.back();
    EXPECT_TRUE(total.Warning);
    EXPECT_TRUE(total.Plain.starts_with("\u26a0 Файлов: 3, преобразовано 2, с ошибками 1, с потерями 0; объектов "))
        << total.Plain;
}

// Two inputs that would write the same pair are both refused, with the
// command line's reason, and the others convert; a batch of which nothing
// converts is an error box with the first reason.
TEST(FormBatch, InputsSharingAnOutputAreRefused) {
    for (const bool withOther : {true, false}) {
        SCOPED_TRACE(withOther);
        TempDir dir;
        std::vector<std::string> inputs = {CopySheet(dir, "x/k.sxf"), CopySheet(dir, "y/k.sxf")};
        if (withOther) inputs.push_back(CopySheet(dir, "x/other.sxf"));
        inputs.push_back(inputs.front()); // named twice: taken once
        TFakeFormView view;
        TFormPresenter presenter(view, kRussian);
        EXPECT_EQ(presenter.Run(SxfPage(JoinInputs(inputs), dir.File("out") + "/")), withOther);
        const std::vector<TBatchLine>& lines = presenter.LastResults();
        ASSERT_EQ(lines.size(), withOther ? 3u : 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(lines[i].Failed);
            EXPECT_NE(lines[i].Text.find("не преобразован: " + inputs[1 - i] + " записал бы тот же выходной файл"),
                      std::string::npos)
                << lines[i].Text;
        }
        // Nothing written: the output folder the run made is gone.
        if (withOther) EXPECT_EQ(FolderEntries(dir.Path() / "out"), (std::vector<std::string>{"other.mid", "other.mif"}));
        else EXPECT_FALSE(fs::exists(dir.Path() / "out"));
        ASSERT_EQ(view.Errors.size(), withOther ? 0u : 1u);
        if (!withOther) {
            EXPECT_NE(view.Errors[0].find(inputs[0]), std::string::npos) << view.Errors[0];
        }
    }
}

// What the listing passes over (a second name of a sheet, a FIFO) is a
// failed line with its reason, among the others in the order of the inputs.
TEST(FormBatch, PassedOverInputsAreFailedLines) {
    TempDir dir;
    const std::string sheet = CopySheet(dir, "in/a.sxf");
    fs::create_symlink("a.sxf", dir.Path() / "in/b.sxf");
    ASSERT_EQ(::mkfifo(dir.File("in/pipe.sxf").c_str(), 0644), 0);
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    EXPECT_TRUE(presenter.Run(SxfPage(dir.File("in"), dir.File("out") + "/")));
    const std::vector<TBatchLine>& lines = presenter.LastResults();
    ASSERT_EQ(Inputs(lines), (std::vector<std::string>{sheet, dir.File("in/b.sxf"), dir.File("in/pipe.sxf")}));
    EXPECT_FALSE(lines[0].Failed);
    EXPECT_TRUE(lines[1].Failed);
    EXPECT_EQ(lines[1].Text, "пропущен: тот же файл, что и " + sheet);
    EXPECT_TRUE(lines[2].Failed);
    EXPECT_EQ(lines[2].Text, "пропущен: это не обычный файл");
    EXPECT_EQ(FolderEntries(dir.Path() / "out"), (std::vector<std::string>{"a.mid", "a.mif"}));
}

// The output folders a batch makes and no output reached (every file for
// them failed) are gone when it ends; a run that wrote nothing leaves not
// even its output folder.
TEST(FormBatch, LeavesNoEmptyFoldersOfItsOwn) {
    for (const bool good : {true, false}) {
        TempDir dir;
        fs::create_directories(dir.Path() / "in/sub");
        test::WriteText(dir.File("in/sub/bad.sxf"), "not a sheet");
        if (good) CopySheet(dir, "in/a.sxf");
        TFakeFormView view;
        TFormPresenter presenter(view, kRussian);
        presenter.Run(SxfPage(dir.File("in"), dir.File("out") + "/"));
        ASSERT_EQ(presenter.LastResults().size(), good ? 2u : 1u);
        if (good) EXPECT_EQ(FolderEntries(dir.Path() / "out"), (std::vector<std::string>{"a.mid", "a.mif"}));
        else EXPECT_FALSE(fs::exists(dir.Path() / "out"));
    }
}

// "Отмена" during the second of three files: that file is finished, the
// third never starts, the finished ones stay, and the status says how far
// the batch came.
TEST(FormBatch, CancelStopsBetweenFiles) {
    TempDir dir;
    for (const char* name : {"a.sxf", "b.sxf", "c.sxf"}) CopySheet(dir, std::string("in/") + name);
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    view.OnEvents = [&](int) {
        if (!view.Progress.empty() && view.Progress.back() >= 40) presenter.Cancel();
    };
    EXPECT_FALSE(presenter.Run(SxfPage(dir.File("in"), dir.File("out") + "/")));
    EXPECT_EQ(FolderEntries(dir.Path() / "out"), (std::vector<std::string>{"a.mid", "a.mif", "b.mid", "b.mif"}));
    // the file the cancel left is a line of its own
    ASSERT_EQ(presenter.LastResults().size(), 3u);
    EXPECT_EQ(presenter.LastResults()[2], (TBatchLine{dir.File("in/c.sxf"), "отменён: не преобразован", false, false}));
    EXPECT_EQ(view.Statuses.back().Plain, "Отменено: готово 2 из 3");
    EXPECT_TRUE(view.Errors.empty());
    EXPECT_EQ(view.RunningStates, (std::vector<bool>{true, false}));
    // the window said which file the batch was at
    EXPECT_EQ(view.CurrentFiles, (std::vector<std::string>{"Идёт преобразование: a.sxf (1 из 3)",
                                                           "Идёт преобразование: b.sxf (2 из 3)"}));
    // the report: the status line, each file and what became of it
    const std::string report = presenter.ReportText();
    EXPECT_TRUE(report.starts_with("Отменено: готово 2 из 3")) << report;
    for (const char* name : {"a.sxf", "b.sxf"})
        EXPECT_NE(report.find(dir.File(std::string("in/") + name) + " \u2014 Записаны "), std::string::npos) << report;
    EXPECT_NE(report.find(dir.File("in/c.sxf") + " \u2014 отменён: не преобразован\r\n"), std::string::npos) << report;
}

// One file whose output folder is missing: the folder is made, as a batch
// makes its own; a run that fails leaves no folder of its own behind.
TEST(FormBatch, AMissingOutputFolderIsMadeForOneFileToo) {
    TempDir dir;
    const std::string sheet = CopySheet(dir, "k.sxf");
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    EXPECT_TRUE(presenter.Run(SxfPage(sheet, dir.File("new/deeper") + "/")));
    EXPECT_EQ(FolderEntries(dir.Path() / "new" / "deeper"), (std::vector<std::string>{"k.mid", "k.mif"}));
    const std::string mif = test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\n", "1\n", "p");
    EXPECT_TRUE(presenter.Run(MifPage(mif, dir.File("made/p.sxf"))));
    EXPECT_TRUE(fs::exists(dir.File("made/p.sxf")));
    const std::string broken = test::WritePair(dir, "not a MIF header\n", "", "broken");
    EXPECT_FALSE(presenter.Run(MifPage(broken, dir.File("never/broken.sxf"))));
    EXPECT_FALSE(fs::exists(dir.File("never")));
}

// The files of a batch that exist and this window did not write are named
// in one question; "no" converts nothing, "yes" all; what the batch wrote
// is replaced without a question next time.
TEST(FormBatch, OneReplaceQuestionForTheWholeBatch) {
    TempDir dir;
    CopySheet(dir, "in/a.sxf");
    CopySheet(dir, "in/sub/b.sxf");
    const std::string theirs1 = dir.File("out/a.mif"), theirs2 = dir.File("out/sub/b.mid");
    fs::create_directories(dir.Path() / "out" / "sub");
    test::WriteText(theirs1, "someone else's");
    test::WriteText(theirs2, "someone else's");
    const TFormFields fields = SxfPage(dir.File("in"), dir.File("out") + "/");
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    view.ReplaceAnswer = {TReplaceChoice::Cancel, false};
    EXPECT_FALSE(presenter.Run(fields));
    EXPECT_EQ(view.ReplaceAsked, (std::vector<std::vector<std::string>>{{theirs1, theirs2}}));
    EXPECT_EQ(test::ReadText(theirs1), "someone else's");
    EXPECT_TRUE(view.RunningStates.empty());

    view.ReplaceAnswer = {TReplaceChoice::ReplaceAll, false};
    EXPECT_TRUE(presenter.Run(fields));
    EXPECT_NE(test::ReadText(theirs1), "someone else's");
    EXPECT_TRUE(presenter.Run(fields));
    EXPECT_EQ(view.ReplaceAsked.size(), 2u);
}

// The one question of a run has three answers: "Пропустить существующие"
// converts only the inputs whose outputs are not there (the others listed
// as skipped, their files untouched), "Отмена" nothing; "Больше не
// спрашивать" counts only with "Заменить все", and setting asking on again
// brings the question back.
TEST(FormBatch, TheReplaceQuestionsThreeAnswers) {
    TempDir dir;
    const std::string small = test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\n", "1\n", "a");
    const std::string b = test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\n", "1\n", "b");
    const std::string c = test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\n", "1\n", "c");
    fs::create_directories(dir.Path() / "out");
    const std::string theirsA = dir.File("out/a.sxf"), theirsC = dir.File("out/c.sxf");
    test::WriteText(theirsA, "someone else's");
    test::WriteText(theirsC, "someone else's");
    const TFormFields fields = MifPage(JoinInputs({small, b, c}), dir.File("out") + "/");
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);

    for (const TReplaceChoice nothing : {TReplaceChoice::Cancel}) {
        view.ReplaceAnswer = {nothing, true};
        EXPECT_FALSE(presenter.Run(fields));
        EXPECT_TRUE(presenter.AskBeforeReplace());
        EXPECT_FALSE(fs::exists(dir.File("out/b.sxf")));
    }
    view.ReplaceAnswer = {TReplaceChoice::SkipExisting, true};
    ASSERT_TRUE(presenter.Run(fields));
    EXPECT_TRUE(presenter.AskBeforeReplace());
    EXPECT_EQ(test::ReadText(theirsA), "someone else's");
    EXPECT_EQ(test::ReadText(theirsC), "someone else's");
    EXPECT_TRUE(fs::exists(dir.File("out/b.sxf")));
    const std::vector<TBatchLine>& lines = presenter.LastResults();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (TBatchLine{small, "пропущен: результат уже есть", false, false}));
    EXPECT_FALSE(lines[1].Failed);
    EXPECT_EQ(lines[2].Text, "пропущен: результат уже есть");
    EXPECT_NE(view.Statuses.back().Plain.find("преобразовано 1, с ошибками 0, с потерями 0; объектов 1, пропущено 2"),
              std::string::npos)
        << view.Statuses.back().Plain;
    EXPECT_EQ(view.ReplaceAsked.size(), 2u);
    EXPECT_EQ(view.ReplaceAsked.back(), (std::vector<std::string>{theirsA, theirsC}));

    view.ReplaceAnswer = {TReplaceChoice::ReplaceAll, true};
    ASSERT_TRUE(presenter.Run(fields));
    EXPECT_FALSE(presenter.AskBeforeReplace());
    EXPECT_NE(test::ReadText(theirsA), "someone else's");
    const std::string d = test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\n", "1\n", "d");
    test::WriteText(dir.File("out/d.sxf"), "someone else's");
    const TFormFields more = MifPage(JoinInputs({small, b, c, d}), dir.File("out") + "/");
    EXPECT_TRUE(presenter.Run(more)); // not asked
    EXPECT_NE(test::ReadText(dir.File("out/d.sxf")), "someone else's");
    EXPECT_EQ(view.ReplaceAsked.size(), 3u);
    test::WriteText(dir.File("out/e.sxf"), "someone else's");
    const std::string e = test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\n", "1\n", "e");
    presenter.SetAskBeforeReplace(true); // the page's "Спрашивать перед заменой"
    view.ReplaceAnswer = {TReplaceChoice::Cancel, false};
    EXPECT_FALSE(presenter.Run(MifPage(JoinInputs({small, e}), dir.File("out") + "/")));
    EXPECT_EQ(view.ReplaceAsked.size(), 4u);
    EXPECT_EQ(view.ReplaceAsked.back(), (std::vector<std::string>{dir.File("out/e.sxf")}));
}

// An output typed for one sheet (a file) follows the input again when the
// input becomes a folder, and the status line says so; a batch is never
// written into a name that is a file. A path pasted in quotes is a path.
TEST(FormBatch, OutputsFollowTheKindOfJob) {
    TempDir dir;
    fs::create_directories(dir.Path() / "pairs");
    const std::string one = test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\n", "1\n", "pairs/x");
    test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\n", "1\n", "pairs/y");
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    TFormFields f;
    f.Page = TPage::MifToSxf;
    const auto type = [&](std::string& Field, const std::string& Text, TFileField Which) {
        Field = Text;
        presenter.FieldEdited(f, Which);
    };
    type(f.MifPage.Mif, one, TFileField::Mif);
    const std::string typed = dir.File("typed.sxf");
    test::WriteText(typed, "a sheet of its own");
    type(f.MifPage.Sxf, typed, TFileField::SaveSxf);
    type(f.MifPage.Mif, dir.File("pairs"), TFileField::Mif); // letter by letter it names folders on its way
    EXPECT_EQ(f.MifPage.Sxf, typed);
    view.ReplaceAnswer = {TReplaceChoice::ReplaceAll, false};
    EXPECT_FALSE(presenter.Run(f)); // the run does not start; the field follows
    EXPECT_EQ(view.SaveNames.back(), dir.File("pairs") + "/");
    EXPECT_EQ(view.Statuses.back().Pieces.front().Text, "Результат снова следует за входом: " + dir.File("pairs") + "/");
    EXPECT_TRUE(view.ReplaceAsked.empty());
    EXPECT_EQ(test::ReadText(typed), "a sheet of its own");
    f.MifPage.Sxf = view.SaveNames.back();
    EXPECT_TRUE(presenter.Run(f));
    EXPECT_TRUE(fs::exists(dir.File("pairs/x.sxf")) && fs::exists(dir.File("pairs/y.sxf")));
    // typed for a batch, then one file again
    type(f.MifPage.Sxf, dir.File("out"), TFileField::SaveSxf);
    type(f.MifPage.Mif, one, TFileField::Mif);
    EXPECT_FALSE(presenter.Run(f));
    EXPECT_EQ(view.SaveNames.back(), dir.File("pairs/x.sxf"));

    EXPECT_FALSE(presenter.Run(MifPage(dir.File("pairs"), typed)));
    EXPECT_EQ(test::ReadText(typed), "a sheet of its own");
    ASSERT_FALSE(view.Errors.empty());
    EXPECT_NE(view.Errors.back().find("— файл: несколько входов записываются в каталог"), std::string::npos)
        << view.Errors.back();

    f.MifPage.Sxf = "";
    type(f.MifPage.Sxf, "", TFileField::SaveSxf);
    type(f.MifPage.Mif, "  \"" + one + "\" ", TFileField::Mif);
    EXPECT_EQ(f.MifPage.Mif, one);
    EXPECT_EQ(f.MifPage.Sxf, dir.File("pairs/x.sxf"));
    type(f.SxfPage.Sxf, "\"" + dir.File("maps/k.sxf") + "\"", TFileField::Sxf);
    EXPECT_EQ(f.SxfPage.Sxf, dir.File("maps/k.sxf"));
    EXPECT_TRUE(presenter.Run(MifPage("\"" + one + "\"", "\"" + dir.File("q.sxf") + "\"")));
    EXPECT_TRUE(fs::exists(dir.File("q.sxf")));
}

// A field's list and its text: one path as it is, several quoted; blanks
// and quotes in names survive the round trip.
TEST(FormBatch, InputListAndJoinInputsRoundTrip) {
    const std::vector<std::vector<std::string>> lists = {
        {"C:\\m\\a.sxf"},
        {"/maps/with blank.sxf"},
        {"\"begins with a quote.sxf"},
        {"C:\\m\\a.sxf", "C:\\m\\b c.sxf"},
        {"/m/say \"hi\".mif", "/m/x.mif", "/m/\"\".mif"},
    };
    for (const auto& list : lists) {
        const std::string field = JoinInputs(list);
        EXPECT_EQ(InputList(field), list) << field;
    }
    EXPECT_EQ(JoinInputs({"/maps/with blank.sxf"}), "/maps/with blank.sxf");
    EXPECT_EQ(JoinInputs({"C:\\m\\a.sxf", "C:\\m\\b c.sxf"}), "\"C:\\m\\a.sxf\" \"C:\\m\\b c.sxf\"");
    // As typed or pasted: blanks around, a lone quoted path, a bare one among quoted ones.
    EXPECT_EQ(InputList("  \"C:\\a b.sxf\"  "), (std::vector<std::string>{"C:\\a b.sxf"}));
    EXPECT_EQ(InputList(" \"a.sxf\"   b.sxf \"c d.sxf\""), (std::vector<std::string>{"a.sxf", "b.sxf", "c d.sxf"}));
    EXPECT_EQ(InputList("  /m/a.sxf "), (std::vector<std::string>{"/m/a.sxf"}));
    EXPECT_TRUE(InputList("   ").empty());
}

// Drops of several paths and multiple picks: the page of the first file
// with a kind, the others left out; a folder alone goes to the page of the
// one kind it holds, else stays on the page showing; the output field names
// the inputs' common folder.
TEST(FormBatch, DropsAndPicksOfSeveralFillAPageAsAList) {
    TempDir dir;
    const std::string root = fs::weakly_canonical(dir.Path()).string();
    for (const char* name : {"s/a.sxf", "s/deep/b.txf", "m/a.mif", "m/b.mif", "both/a.sxf", "both/x/a.mif"})
    {
        fs::create_directories(fs::path(root + "/" + name).parent_path());
        test::WriteText(root + "/" + name, "");
    }
    const auto at = [&](const char* Name) { return root + "/" + Name; };
    struct TCase {
        std::vector<std::string> Paths;
        TPage Showing, Page;
        std::string Input, Output;
    };
    const std::vector<TCase> cases = {
        {{at("s/a.sxf"), at("s/deep/b.txf")}, TPage::MifToSxf, TPage::SxfToMif,
         JoinInputs({at("s/a.sxf"), at("s/deep/b.txf")}), at("s/")},
        {{at("m/a.mif"), at("s/a.sxf"), at("m/b.mif")}, TPage::SxfToMif, TPage::MifToSxf,
         JoinInputs({at("m/a.mif"), at("m/b.mif")}), at("m/")},
        {{at("m"), at("s/a.sxf")}, TPage::SxfToMif, TPage::SxfToMif, JoinInputs({at("m"), at("s/a.sxf")}), root + "/"},
        {{at("m")}, TPage::SxfToMif, TPage::MifToSxf, at("m"), at("m/")},
        {{at("s")}, TPage::MifToSxf, TPage::SxfToMif, at("s"), at("s/")},
        {{at("both")}, TPage::MifToSxf, TPage::MifToSxf, at("both"), at("both/")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Input);
        TFakeFormView view;
        TFormPresenter presenter(view, kRussian);
        TFormFields fields;
        fields.Page = c.Showing;
        ASSERT_TRUE(presenter.Drop(fields, c.Paths));
        EXPECT_EQ(fields.Page, c.Page);
        const bool sxf = c.Page == TPage::SxfToMif;
        EXPECT_EQ(sxf ? fields.SxfPage.Sxf : fields.MifPage.Mif, c.Input);
        EXPECT_EQ(sxf ? fields.SxfPage.Out : fields.MifPage.Sxf, c.Output);
        // The output field follows the list as it is edited.
        (sxf ? fields.SxfPage.Sxf : fields.MifPage.Mif) = JoinInputs({at("s/deep/b.txf"), at("m/a.mif")});
        presenter.FieldEdited(fields, sxf ? TFileField::Sxf : TFileField::Mif);
        EXPECT_EQ(sxf ? fields.SxfPage.Out : fields.MifPage.Sxf, root + "/");
        // An empty _out in a batch: the pairs go beside each sheet.
        if (sxf) {
            EXPECT_EQ(OutPlaceholder(fields, kRussian), "рядом с каждым файлом SXF");
        }
    }
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    TFormFields fields;
    EXPECT_FALSE(presenter.Drop(fields, std::vector<std::string>{at("none.txt"), at("other.doc")}));
    ASSERT_TRUE(presenter.ApplyPick(fields, TPick::Mif, std::vector<std::string>{at("m/a.mif"), at("m/b.mif")}));
    EXPECT_EQ(fields.MifPage.Mif, JoinInputs({at("m/a.mif"), at("m/b.mif")}));
    EXPECT_EQ(fields.MifPage.Sxf, at("m/"));
    EXPECT_FALSE(presenter.ApplyPick(fields, TPick::Sxf, std::vector<std::string>{at("s/a.sxf"), at("s/gone.sxf")}));
    ASSERT_TRUE(presenter.ApplyPick(fields, TPick::Sxf, std::vector<std::string>{at("s/a.sxf")}));
    EXPECT_EQ(fields.SxfPage.Sxf, at("s/a.sxf"));
    EXPECT_EQ(fields.SxfPage.Out, at("s/"));
}
