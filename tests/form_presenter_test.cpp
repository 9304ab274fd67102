// The main window's logic through a fake window: both pages' runs on real
// files (status line, links, counts), cancel, failure, warnings and the
// warning form, the name rules of the file dialogs, the lists.
#include "FormPresenter.h"

#include "FakeFormView.h"
#include "MifFixtures.h"
#include "TestSupport.h"

#include "sxf/uSxfParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace sxfmif;
using namespace sxfmif::form;
using sxfmif::test::CopySheet;
using sxfmif::test::FolderEntries;
using sxfmif::test::MifPage;
using sxfmif::test::SxfPage;
using sxfmif::test::SxfRecords;
using sxfmif::test::TempDir;
using sxfmif::test::TFakeFormView;

namespace {

constexpr auto kRussian = msg::TLanguage::Russian;

// The progress a run showed: from 0, rising, every value a change, to 100.
void ExpectRisingProgress(const std::vector<int>& Progress) {
    ASSERT_GE(Progress.size(), 3u);
    EXPECT_EQ(Progress.front(), 0);
    EXPECT_EQ(Progress.back(), 100);
    for (std::size_t i = 1; i + 1 < Progress.size(); ++i) EXPECT_LT(Progress[i - 1], Progress[i]) << i;
}

} // namespace

// The real sheet to a pair: both files named and linked to their folder, the
// counts, the bar from 0 to 100 only on changes, the running state around it.
TEST(FormPresenter, SxfPageWritesThePairAndNamesIt) {
    TempDir dir;
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    ASSERT_TRUE(presenter.Run(SxfPage(test::SharedSheet(), dir.Path().string() + "/")));
    EXPECT_EQ(view.RunningStates, (std::vector<bool>{true, false}));
    EXPECT_TRUE(view.Errors.empty());
    ASSERT_EQ(view.Statuses.size(), 2u);
    EXPECT_EQ(view.Statuses[0].Pieces, (std::vector<TStatusPiece>{{"Идёт преобразование\u2026", ""}}));
    const TStatusLine& done = view.Statuses[1];
    const std::string open = "open:" + dir.Path().string();
    const std::vector<TStatusPiece> pieces = {{"Записаны ", ""},
                                              {"K37007.mif", open},
                                              {" и ", ""},
                                              {"K37007.mid", open},
                                              {": объектов 4067 (без геометрии 0), повреждено 0, пропущено 0", ""}};
    EXPECT_EQ(done.Pieces, pieces);
    EXPECT_FALSE(done.Warning);
    EXPECT_EQ(done.Plain, "Записаны " + dir.File("K37007.mif") + " и " + dir.File("K37007.mid") +
                              ": объектов 4067 (без геометрии 0), повреждено 0, пропущено 0");
    ExpectRisingProgress(view.Progress);
    EXPECT_GT(view.Progress.size(), 10u);
    EXPECT_TRUE(std::filesystem::exists(dir.File("K37007.mif")));
    EXPECT_FALSE(presenter.Running());
    EXPECT_FALSE(presenter.ResultIsWarning());
}

// A pair to SXF with every setting of the page: the codes of the boxes (read
// when the run starts) where the table gives none, the file linked.
TEST(FormPresenter, MifPageWritesTheSxfWithTheFieldsSettings) {
    TempDir dir;
    const std::string mif = test::WritePair(
        dir, test::MifHeader({"n Char(5)"}) + "Point 37.5 55.75\nPline 2\n37.5 55.75\n37.6 55.8\n"
                                             "Region 1\n4\n37.5 55.75\n37.6 55.75\n37.6 55.8\n37.5 55.75\n",
        "a\nb\nc\n", "kinds");
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    TFormFields fields = MifPage(mif, dir.File("kinds.sxf"));
    fields.MifPage.PointCode = "5";
    fields.MifPage.LineCode = "$10";
    fields.MifPage.AreaCode = "7 "; // does not parse: the code of no object
    fields.MifPage.Scale = "1:25000";
    fields.MifPage.DataType = 4;    // WGS84 degrees
    ASSERT_TRUE(presenter.Run(fields));
    EXPECT_TRUE(view.Errors.empty());
    EXPECT_EQ(SxfRecords(dir.File("kinds.sxf")), (std::vector<std::pair<int, int>>{{2, 5}, {0, 16}, {1, 10000000}}));
    TSxfReader reader;
    ASSERT_TRUE(reader.OpenSxf(dir.File("kinds.sxf")));
    EXPECT_EQ(reader.ScaleDenominator(), 25000);
    const std::vector<TStatusPiece> pieces = {
        {"Записан ", ""}, {"kinds.sxf", "open:" + dir.Path().string()}, {": объектов 3, пропущено 0", ""}};
    EXPECT_EQ(view.Statuses.back().Pieces, pieces);
    EXPECT_EQ(view.Statuses.back().Plain, "Записан " + dir.File("kinds.sxf") + ": объектов 3, пропущено 0");
    ExpectRisingProgress(view.Progress);
}

// Cancelled from between two objects, on either page: nothing written, no
// temporary file left, "Отменено", the bar back to 0; a second run meanwhile
// is refused, and the next run afterwards goes through.
TEST(FormPresenter, CancelStopsTheRunAndLeavesNothing) {
    for (const TPage page : {TPage::SxfToMif, TPage::MifToSxf}) {
        SCOPED_TRACE(static_cast<int>(page));
        TempDir out;
        TFormFields fields = SxfPage(test::SharedSheet(), out.Path().string());
        fields.Page = page;
        fields.MifPage.Mif = test::TestData("kela_regions.MIF");
        fields.MifPage.Sxf = out.File("kela.sxf");
        TFakeFormView view;
        TFormPresenter presenter(view, kRussian);
        bool refused = false;
        view.OnEvents = [&](int Call) {
            if (Call != 2) return;
            refused = !presenter.Begin(fields) && presenter.Running();
            presenter.Cancel();
        };
        EXPECT_FALSE(presenter.Run(fields));
        EXPECT_TRUE(refused);
        EXPECT_EQ(view.EventCalls, 2);
        EXPECT_TRUE(FolderEntries(out.Path()).empty());
        EXPECT_TRUE(view.Errors.empty());
        EXPECT_EQ(view.Statuses.back().Pieces, (std::vector<TStatusPiece>{{"Отменено", ""}}));
        EXPECT_EQ(view.Progress.back(), 0);
        EXPECT_EQ(view.RunningStates, (std::vector<bool>{true, false}));

        view.OnEvents = nullptr;
        EXPECT_TRUE(presenter.Run(fields));
        EXPECT_FALSE(FolderEntries(out.Path()).empty());
    }
}

// A run that fails: the whole message in the error box, its first line in
// the status line, in the window's language; the run is over.
TEST(FormPresenter, FailureShowsTheErrorBoxAndOneLine) {
    struct TCase {
        TPage Page;
        const char* Input;
        const char* Language;
        const char* Says;
    };
    const TCase cases[] = {{TPage::SxfToMif, "none.sxf", "ru", "файл не найден"},
                           {TPage::MifToSxf, "none.mif", "ru", "не удаётся открыть"},
                           {TPage::SxfToMif, "none.sxf", "en", "not found"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Input);
        TempDir dir;
        TFormFields fields = SxfPage(dir.File(c.Input), dir.Path().string());
        fields.Page = c.Page;
        fields.MifPage.Mif = dir.File(c.Input);
        fields.MifPage.Sxf = dir.File("out.sxf");
        TFakeFormView view;
        const bool english = std::string(c.Language) == "en";
        TFormPresenter presenter(view, english ? msg::TLanguage::English : kRussian);
        EXPECT_FALSE(presenter.Run(fields));
        ASSERT_EQ(view.Errors.size(), 1u);
        const std::string& message = view.Errors[0];
        EXPECT_NE(message.find(c.Says), std::string::npos) << message;
        EXPECT_NE(message.find(c.Input), std::string::npos) << message;
        const std::string line = (english ? "Error: " : "Ошибка: ") + message.substr(0, message.find('\n'));
        EXPECT_EQ(view.Statuses.back().Pieces, (std::vector<TStatusPiece>{{line, ""}}));
        EXPECT_EQ(view.Statuses.back().Plain, line);
        EXPECT_EQ(view.RunningStates, (std::vector<bool>{true, false}));
        EXPECT_FALSE(presenter.Running());
        EXPECT_TRUE(FolderEntries(dir.Path()).empty());
    }
}

// A run that warns: the link with the count after the result, the list in
// Russian when it is clicked, the file links opening their folder.
TEST(FormPresenter, WarningsAreLinkedAndListed) {
    TempDir dir;
    const std::string mif = test::WritePair(
        dir, test::MifHeader({"n Char(5)"}) + "Point 37.5 55.75\nPline 0\nPoint 37.6 55.8\n", "a\nb\nc\n", "w");
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    ASSERT_TRUE(presenter.Run(MifPage(mif, dir.File("w.sxf"))));
    ASSERT_EQ(presenter.LastWarnings().size(), 1u);
    EXPECT_NE(presenter.LastWarnings()[0].find("пропущен"), std::string::npos) << presenter.LastWarnings()[0];
    EXPECT_FALSE(presenter.ResultIsWarning()); // an object without points lost nothing of the map
    const std::vector<TStatusPiece> pieces = {{"Записан ", ""},
                                              {"w.sxf", "open:" + dir.Path().string()},
                                              {": объектов 2, пропущено 1", ""},
                                              {"; ", ""},
                                              {"предупреждений: 1", "warnings:"}};
    EXPECT_EQ(view.Statuses.back().Pieces, pieces);
    EXPECT_EQ(view.Statuses.back().Plain, "Записан " + dir.File("w.sxf") + ": объектов 2, пропущено 1");

    for (const TStatusPiece& p : pieces)
        if (!p.Link.empty()) presenter.LinkClicked(p.Link);
    EXPECT_EQ(view.OpenedFolders, (std::vector<std::string>{dir.Path().string()}));
    ASSERT_EQ(view.ShownWarnings.size(), 1u);
    EXPECT_EQ(view.ShownWarnings[0], presenter.LastWarnings());
    presenter.LinkClicked("elsewhere:");
    EXPECT_EQ(view.OpenedFolders.size() + view.ShownWarnings.size(), 2u);
}

// A sheet cut short converts, but in the warning form: the sign, how many
// records are missing, the list saying why; so does a pair whose object
// has coordinates that are not numbers. The whole sheet is plain again.
TEST(FormPresenter, LossShowsTheRunInTheWarningForm) {
    TempDir dir;
    std::vector<std::uint8_t> bytes = test::ReadBytes(test::SharedSheet());
    bytes.resize(600000);
    test::WriteBytes(dir.File("cut.sxf"), bytes);
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    ASSERT_TRUE(presenter.Run(SxfPage(dir.File("cut.sxf"), dir.Path().string())));
    EXPECT_TRUE(presenter.ResultIsWarning());
    TStatusLine line = view.Statuses.back();
    EXPECT_TRUE(line.Warning);
    ASSERT_GE(line.Pieces.size(), 7u);
    EXPECT_EQ(line.Pieces[0], (TStatusPiece{"\u26a0 ", ""}));
    EXPECT_EQ(line.Pieces[1], (TStatusPiece{"С потерями ", ""}));
    EXPECT_EQ(line.Pieces[5], (TStatusPiece{": объектов 983, недостаёт 3084 из 4067 записей", ""}));
    EXPECT_EQ(line.Pieces.back(), (TStatusPiece{"предупреждений: 1", "warnings:"}));
    EXPECT_EQ(line.Plain.rfind("\u26a0 С потерями " + dir.File("cut.mif"), 0), 0u) << line.Plain;
    EXPECT_EQ(presenter.LastWarnings(), (std::vector<std::string>{"недостаёт 3084 из 4067 записей: файл обрывается раньше"}));
    EXPECT_EQ(view.Progress.back(), 100);

    ASSERT_TRUE(presenter.Run(SxfPage(test::SharedSheet(), dir.Path().string())));
    EXPECT_FALSE(presenter.ResultIsWarning());
    EXPECT_FALSE(view.Statuses.back().Warning);
    EXPECT_EQ(view.Statuses.back().Pieces[0], (TStatusPiece{"Записаны ", ""}));

    ASSERT_TRUE(presenter.Run(MifPage(test::TestData("nan_line.mif"), dir.File("nan.sxf"))));
    EXPECT_TRUE(presenter.ResultIsWarning());
    line = view.Statuses.back();
    EXPECT_TRUE(line.Warning);
    ASSERT_GE(line.Pieces.size(), 3u);
    EXPECT_EQ(line.Pieces[1], (TStatusPiece{"С потерями ", ""}));
    EXPECT_NE(line.Pieces[3].Text.find("пропущено 1"), std::string::npos) << line.Pieces[3].Text;
    const std::vector<std::string>& warnings = presenter.LastWarnings();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.find("его координаты не числа") != std::string::npos; }))
        << testing::PrintToString(warnings);
}

// The rules on names alone, Windows names among them.
TEST(FormNames, FolderMifAndSaveNames) {
    const std::pair<const char*, const char*> folders[] = {
        {"C:\\maps\\roads.sxf", "C:\\maps\\"}, {"/home/a/roads.sxf", "/home/a/"}, {"C:roads.sxf", "C:"},
        {"C:\\maps/x\\roads.sxf", "C:\\maps/x\\"}, {"roads.sxf", ""}, {"", ""}, {"1:roads", ""}};
    for (const auto& [path, folder] : folders) EXPECT_EQ(FolderPart(path), folder) << path;

    const std::pair<const char*, const char*> mifs[] = {{"C:\\data\\roads.mif", "C:\\data\\roads.sxf"},
                                                        {"D:\\X\\ROADS.MIF", "D:\\X\\ROADS.sxf"},
                                                        {"/d/карта.миф", "/d/карта.sxf"},
                                                        {"ab", "sxf"}};
    for (const auto& [mif, sxf] : mifs) EXPECT_EQ(SxfNameForMif(mif), sxf) << mif;

    const std::pair<const char*, const char*> saves[] = {
        {"D:\\out\\new", "D:\\out\\new.sxf"}, {"/out/new.", "/out/new.sxf"}, {"/out/new.TXF", "/out/new.TXF"},
        {"/out.d/new", "/out.d/new.sxf"},     {"D:\\out.d\\new", "D:\\out.d\\new.sxf"}, {"/out/", "/out/"},
        {"/out/.hidden", "/out/.hidden"}};
    for (const auto& [typed, name] : saves) EXPECT_EQ(WithSxfExtension(typed), name) << typed;

    EXPECT_EQ(TrimBlanks(" \t\x01 a b \r\n"), "a b");
    EXPECT_EQ(TrimBlanks("\xd0\xb0 "), "\xd0\xb0");
}

// What each dialog's choice does to the fields; cancelled dialogs and
// choices that name nothing change nothing.
TEST(FormNames, PicksFillTheFields) {
    struct TCase {
        TPick Pick;
        const char* Chosen; // under a temp folder; "" = cancelled
        const char* Make;   // made there first: "f:NAME" a file, "d:NAME" a folder; "" nothing
        const char* Field;  // the field taken, and the one derived
        const char* Text;
        const char* Derived;
        const char* DerivedText;
    };
    const TCase cases[] = {
        {TPick::Sxf, "maps/roads.sxf", "f:maps/roads.sxf", "sxf", "maps/roads.sxf", "out", "maps/"},
        {TPick::Sxf, "C:\\maps\\roads.sxf", "f:C:\\maps\\roads.sxf", "sxf", "C:\\maps\\roads.sxf", "out", "C:\\maps\\"},
        {TPick::Sxf, "maps/roads.sxf  ", "f:maps/roads.sxf", "", "", "", ""}, // names no file with the blanks
        {TPick::Sxf, "maps/none.sxf", "", "", "", "", ""},
        {TPick::Sxf, "maps", "d:maps", "", "", "", ""},
        {TPick::Sxf, "", "", "", "", "", ""},
        {TPick::OutFolder, "maps", "d:maps", "out", "maps/", "", ""},
        {TPick::OutFolder, "maps/", "d:maps", "out", "maps/", "", ""},
        {TPick::OutFolder, "maps/roads.sxf", "f:maps/roads.sxf", "", "", "", ""},
        {TPick::OutFolder, "", "", "", "", "", ""},
        {TPick::Mif, "data/roads.mif", "f:data/roads.mif", "mif", "data/roads.mif", "ssxf", "data/roads.sxf"},
        {TPick::Mif, "X/ROADS.MIF", "f:X/ROADS.MIF", "mif", "X/ROADS.MIF", "ssxf", "X/ROADS.sxf"},
        {TPick::Mif, "data/none.mif", "", "", "", "", ""},
        {TPick::Mif, "", "", "", "", "", ""},
        {TPick::SaveSxf, "out/new", "", "ssxf", "out/new.sxf", "", ""},
        {TPick::SaveSxf, "out/new.", "", "ssxf", "out/new.sxf", "", ""},
        {TPick::SaveSxf, "out/new.TXF", "", "ssxf", "out/new.TXF", "", ""},
        {TPick::SaveSxf, "", "", "", "", "", ""},
        {TPick::Rsc, "a/x.rsc", "f:a/x.rsc", "rsc", "a/x.rsc", "", ""},
        {TPick::Rsc, "a/none.rsc", "", "", "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Chosen) + " " + std::to_string(static_cast<int>(c.Pick)));
        TempDir dir;
        const std::string root = dir.Path().string() + "/";
        const std::string make = c.Make;
        const std::string made = make.empty() ? std::string() : root + make.substr(2);
        if (make.starts_with("d:")) std::filesystem::create_directories(made);
        if (make.starts_with("f:")) {
            std::filesystem::create_directories(std::filesystem::path(made).parent_path());
            test::WriteText(made, "x");
        }
        TFormFields fields;
        for (std::string* f : {&fields.SxfPage.Sxf, &fields.SxfPage.Out, &fields.SxfPage.Rsc, &fields.MifPage.Mif,
                               &fields.MifPage.Sxf})
            *f = "before";
        const bool taken = ApplyPick(fields, c.Pick, *c.Chosen ? root + c.Chosen : std::string());
        EXPECT_EQ(taken, *c.Field != 0);
        const std::pair<const char*, const std::string*> named[] = {
            {"sxf", &fields.SxfPage.Sxf}, {"out", &fields.SxfPage.Out}, {"rsc", &fields.SxfPage.Rsc},
            {"mif", &fields.MifPage.Mif}, {"ssxf", &fields.MifPage.Sxf}};
        for (const auto& [name, text] : named) {
            std::string want = "before";
            if (std::string(c.Field) == name) want = root + c.Text;
            if (std::string(c.Derived) == name) want = root + c.DerivedText;
            EXPECT_EQ(*text, want) << name;
        }
    }
}

// Each dialog opens at the folder of its own field, else of the fields
// after it; fields that name nothing in an existing folder are passed over.
TEST(FormNames, DialogsOpenAtTheFieldsFolder) {
    struct TCase {
        TPick Pick;
        const char *Sxf, *Out, *Mif, *Ssxf, *Rsc, *Folder;
    };
    const TCase cases[] = {
        {TPick::Sxf, "a/x.sxf", "", "b/y.mif", "", "", "a"},      {TPick::Sxf, "", "", "b/y.mif", "", "", "b"},
        {TPick::Sxf, "none/x.sxf", "", "b/y.mif", "", "", "b"},   {TPick::OutFolder, "a/x.sxf", "c", "", "", "", "c"},
        {TPick::OutFolder, "a/x.sxf", "c/", "", "", "", "c"},     {TPick::OutFolder, "a/x.sxf", "", "", "", "", "a"},
        {TPick::Mif, "a/x.sxf", "", "b/y.mif", "", "", "b"},      {TPick::Mif, "a/x.sxf", "", "", "", "", "a"},
        {TPick::SaveSxf, "a/x.sxf", "", "b/y.mif", "c/z.sxf", "", "c"},
        {TPick::SaveSxf, "a/x.sxf", "", "b/y.mif", "", "", "b"},  {TPick::Rsc, "a/x.sxf", "", "", "", "c/k.rsc", "c"},
        {TPick::Rsc, "a/x.sxf", "", "", "", "", "a"},             {TPick::Mif, "", "", "", "", "", ""},
    };
    TempDir dir;
    for (const char* sub : {"a", "b", "c"}) std::filesystem::create_directories(dir.File(sub));
    const std::string root = dir.Path().string() + "/";
    for (const TCase& c : cases) {
        const auto at = [&root](const char* t) { return *t ? root + t : std::string(); };
        TFormFields f;
        f.SxfPage.Sxf = at(c.Sxf);
        f.SxfPage.Out = at(c.Out);
        f.SxfPage.Rsc = at(c.Rsc);
        f.MifPage.Mif = at(c.Mif);
        f.MifPage.Sxf = at(c.Ssxf);
        EXPECT_EQ(DialogFolder(f, c.Pick), *c.Folder ? root + c.Folder : std::string())
            << static_cast<int>(c.Pick) << " " << c.Sxf << " " << c.Mif;
    }
}

// The lists of the controls, the filters, and the hint of an empty _out.
TEST(FormNames, ListsFiltersAndPlaceholder) {
    EXPECT_EQ(ScaleItems().size(), 13u);
    EXPECT_EQ(ScaleItems()[kInitialScaleIndex], "1:100000");
    EXPECT_EQ(ScaleItems().front(), "1:1");
    EXPECT_EQ(ScaleItems().back(), "1:4000000");
    const std::vector<std::string> types = DataTypeItems();
    ASSERT_EQ(types.size(), 8u);
    EXPECT_EQ(types[0], "из MIF");
    EXPECT_EQ(types[4], "WGS84 градусы");
    ASSERT_EQ(SxfFilter().size(), 2u);
    EXPECT_EQ(SxfFilter()[1].Description, "TXF файлы (*.txf)");
    EXPECT_EQ(SxfFilter()[1].Pattern, "*.txf");
    EXPECT_EQ(MifFilter()[0].Description, "Файлы MapInfo (*.mif)");
    EXPECT_EQ(RscFilter()[0].Pattern, "*.rsc");

    TempDir dir;
    TFormFields f;
    EXPECT_EQ(OutPlaceholder(f, kRussian), "");
    f.SxfPage.Sxf = dir.File("roads.sxf");
    EXPECT_EQ(OutPlaceholder(f, kRussian), dir.Path().string() + " (каталог файла SXF)");
    f.SxfPage.Sxf = dir.Path().string() + "/sub/../roads.sxf ";
    EXPECT_EQ(OutPlaceholder(f, msg::TLanguage::English), dir.Path().string() + " (the SXF file's folder)");
}

// The output fields follow their inputs while they are not typed into: a
// typed MIF path renames the SXF target, a typed SXF target stays through
// later MIF paths until it is emptied; _out follows _sxf unless it is empty
// (the sheet's folder then anyway) or typed; a pick makes it follow again.
TEST(FormPresenter, OutputFieldsFollowTheirInputsUntilTyped) {
    TempDir dir;
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    TFormFields f;
    const auto type = [&](std::string& Field, const std::string& Text, TFileField Which) {
        Field = Text;
        presenter.FieldEdited(f, Which);
    };
    type(f.MifPage.Mif, "/maps/a.mif", TFileField::Mif);
    EXPECT_EQ(f.MifPage.Sxf, "/maps/a.sxf");
    type(f.MifPage.Mif, " /maps/roads.MIF ", TFileField::Mif);
    EXPECT_EQ(f.MifPage.Sxf, "/maps/roads.sxf");
    type(f.MifPage.Sxf, "/out/mine.sxf", TFileField::SaveSxf);
    type(f.MifPage.Mif, "/maps/b.mif", TFileField::Mif);
    EXPECT_EQ(f.MifPage.Sxf, "/out/mine.sxf");
    type(f.MifPage.Sxf, "", TFileField::SaveSxf);
    type(f.MifPage.Mif, "/maps/c.mif", TFileField::Mif);
    EXPECT_EQ(f.MifPage.Sxf, "/maps/c.sxf");

    type(f.SxfPage.Sxf, "/maps/k.sxf", TFileField::Sxf);
    EXPECT_EQ(f.SxfPage.Out, "");
    const std::string sheet = CopySheet(dir, "k.sxf");
    ASSERT_TRUE(presenter.ApplyPick(f, TPick::Sxf, sheet));
    EXPECT_EQ(f.SxfPage.Out, dir.Path().string() + "/");
    type(f.SxfPage.Sxf, "/other/k.sxf", TFileField::Sxf);
    EXPECT_EQ(f.SxfPage.Out, "/other/");
    type(f.SxfPage.Out, "/mine/", TFileField::Out);
    type(f.SxfPage.Sxf, "/third/k.sxf", TFileField::Sxf);
    EXPECT_EQ(f.SxfPage.Out, "/mine/");
    ASSERT_TRUE(presenter.ApplyPick(f, TPick::Sxf, sheet));
    type(f.SxfPage.Sxf, "/fourth/k.sxf", TFileField::Sxf);
    EXPECT_EQ(f.SxfPage.Out, "/fourth/");
}

// A file a run would replace that this window did not write is replaced
// only after "yes"; what the window wrote itself is replaced without a
// question; "Больше не спрашивать" stops the questions. A typed SXF name
// without an extension is written with ".sxf", and the field is told so.
TEST(FormPresenter, ReplacingAFileItDidNotWriteAsks) {
    TempDir dir;
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    const std::string mif = test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\n", "1\n", "p");
    const std::string earlier = dir.File("earlier.sxf");
    test::WriteText(earlier, "someone else's");

    view.ReplaceAnswer = {TReplaceChoice::Cancel, false};
    EXPECT_FALSE(presenter.Run(MifPage(mif, earlier)));
    EXPECT_EQ(view.ReplaceAsked, (std::vector<std::vector<std::string>>{{earlier}}));
    EXPECT_EQ(test::ReadText(earlier), "someone else's");
    EXPECT_TRUE(view.RunningStates.empty());

    view.ReplaceAnswer = {TReplaceChoice::SkipExisting, true}; // one output, and it stays
    EXPECT_FALSE(presenter.Run(MifPage(mif, earlier)));
    EXPECT_EQ(view.Statuses.back().Pieces.front().Text, "Ничего не преобразовано: результат уже есть");
    EXPECT_EQ(test::ReadText(earlier), "someone else's");
    EXPECT_TRUE(presenter.AskBeforeReplace());
    view.ReplaceAsked.pop_back();

    view.ReplaceAnswer = {TReplaceChoice::ReplaceAll, false};
    EXPECT_TRUE(presenter.Run(MifPage(mif, earlier)));
    EXPECT_EQ(SxfRecords(earlier).size(), 1u);
    EXPECT_TRUE(presenter.Run(MifPage(mif, earlier))); // its own file: no question
    EXPECT_EQ(view.ReplaceAsked.size(), 2u);

    // The pair of the SXF page: the files of it that exist are named.
    const std::string sheet = CopySheet(dir, "k.sxf");
    test::WriteText(dir.File("k.mid"), "");
    view.ReplaceAnswer = {TReplaceChoice::Cancel, false};
    EXPECT_FALSE(presenter.Run(SxfPage(sheet, "")));
    EXPECT_EQ(view.ReplaceAsked.back(), (std::vector<std::string>{dir.File("k.mid")}));
    EXPECT_EQ(test::ReadText(dir.File("k.mid")), "");

    view.ReplaceAnswer = {TReplaceChoice::ReplaceAll, true};
    EXPECT_TRUE(presenter.Run(SxfPage(sheet, "")));
    EXPECT_FALSE(presenter.AskBeforeReplace());
    test::WriteText(dir.File("typed.sxf"), "someone else's");
    EXPECT_TRUE(presenter.Run(MifPage(mif, dir.File("typed"))));
    EXPECT_EQ(view.ReplaceAsked.size(), 4u);
    EXPECT_EQ(view.SaveNames, (std::vector<std::string>{dir.File("typed.sxf")}));
    EXPECT_EQ(SxfRecords(dir.File("typed.sxf")).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("typed")));
}
