// "В один лист" in the main window's logic: several pairs of the MIF page
// into one sheet named after their folder.
#include "FormPresenter.h"

#include "FakeFormView.h"
#include "CliSupport.h"
#include "MifFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace sxfmif;
using namespace sxfmif::form;
using sxfmif::test::FolderEntries;
using sxfmif::test::MifPage;
using sxfmif::test::TempDir;
using sxfmif::test::TFakeFormView;

namespace fs = std::filesystem;

namespace {

constexpr auto kRussian = msg::TLanguage::Russian;

// Two point layers in dir/maps, each coded by its CODE column: roads.mif
// (2 points, 11), lakes.mif (1 point, 22).
std::pair<std::string, std::string> WriteLayers(const TempDir& dir) {
    fs::create_directories(dir.Path() / "maps");
    const std::string header = test::MifHeader({"CODE Integer"});
    const std::string roads = test::WritePair(dir, header + "Point 37.5 55.75\nPoint 37.6 55.8\n", "11\n11\n", "maps/roads");
    const std::string lakes = test::WritePair(dir, header + "Point 37.7 55.9\n", "22\n", "maps/lakes");
    return {roads, lakes};
}

} // namespace

// With the box on, _ssxf follows several pairs as the sheet named after
// their folder (off: the folder, as a batch has it); a name typed there
// stays whatever the box says. One pair is not affected.
TEST(FormOneSheet, TheSheetFollowsTheInputsFolder) {
    TempDir dir;
    const std::string root = fs::weakly_canonical(dir.Path()).string();
    const auto [roads, lakes] = WriteLayers(dir);
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    TFormFields fields;
    fields.Page = TPage::MifToSxf;
    fields.MifPage.OneSheet = true;
    ASSERT_TRUE(presenter.Drop(fields, std::vector<std::string>{root + "/maps"}));
    EXPECT_EQ(fields.MifPage.Sxf, root + "/maps/maps.sxf");
    fields.MifPage.OneSheet = false;
    presenter.OneSheetToggled(fields);
    EXPECT_EQ(fields.MifPage.Sxf, root + "/maps/");
    ASSERT_TRUE(presenter.ApplyPick(fields, TPick::Mif, std::vector<std::string>{root + "/maps/roads.mif", root + "/maps/lakes.mif"}));
    fields.MifPage.OneSheet = true;
    presenter.OneSheetToggled(fields);
    EXPECT_EQ(fields.MifPage.Sxf, root + "/maps/maps.sxf");
    fields.MifPage.Mif = root + "/maps/roads.mif";
    presenter.FieldEdited(fields, TFileField::Mif);
    EXPECT_EQ(fields.MifPage.Sxf, root + "/maps/roads.sxf");
    fields.MifPage.Mif = JoinInputs({roads, lakes});
    presenter.FieldEdited(fields, TFileField::Mif);
    EXPECT_EQ(fields.MifPage.Sxf, fs::path(roads).parent_path().string() + "/maps.sxf");
    fields.MifPage.Sxf = root + "/all";
    presenter.FieldEdited(fields, TFileField::SaveSxf);
    fields.MifPage.OneSheet = false;
    presenter.OneSheetToggled(fields);
    EXPECT_EQ(fields.MifPage.Sxf, root + "/all");
    EXPECT_EQ(OneSheetName({"/"}), "");
}

// A run with the box on writes one sheet of every pair in the order listed,
// coded by the mapping table (the CODE columns aside), with the one-file
// status line; the next run asks once before it replaces
// that sheet (written by another window). With the box off the same fields
// convert as a batch, a sheet each.
TEST(FormOneSheet, SeveralPairsMakeOneSheet) {
    TempDir dir;
    const auto [roads, lakes] = WriteLayers(dir);
    test::WriteText(dir.File("map.json"), R"({"inputs": {"roads": {"rules": [{"code": 44, "local": "point"}]},
                                                        "lakes": {"rules": [{"code": 55}]}}})");
    TFormFields fields = MifPage(JoinInputs({roads, lakes}), dir.File("maps/all.sxf"));
    fields.MifPage.OneSheet = true;
    fields.MifPage.Map = " " + dir.File("map.json") + " ";
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    ASSERT_TRUE(presenter.Run(fields)) << (view.Errors.empty() ? "" : view.Errors.front());
    EXPECT_EQ(FolderEntries(dir.Path() / "maps"),
              (std::vector<std::string>{"all.sxf", "lakes.mid", "lakes.mif", "roads.mid", "roads.mif"}));
    const auto records = test::SxfRecords(dir.File("maps/all.sxf"));
    EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{2, 44}, {2, 44}, {2, 55}}));
    EXPECT_EQ(view.Statuses.back().Plain, "Записан " + dir.File("maps/all.sxf") + ": объектов 3, пропущено 0");
    EXPECT_TRUE(presenter.LastResults().empty());

    TFakeFormView other;
    TFormPresenter again(other, kRussian);
    other.ReplaceAnswer = {TReplaceChoice::Cancel, false};
    EXPECT_FALSE(again.Run(fields));
    EXPECT_EQ(other.ReplaceAsked, (std::vector<std::vector<std::string>>{{dir.File("maps/all.sxf")}}));

    fields.MifPage.OneSheet = false;
    fields.MifPage.Map.clear();
    fields.MifPage.Sxf = dir.File("out") + "/";
    ASSERT_TRUE(again.Run(fields));
    EXPECT_EQ(FolderEntries(dir.Path() / "out"), (std::vector<std::string>{"lakes.sxf", "roads.sxf"}));
    EXPECT_EQ(again.LastResults().size(), 2u);
}

// The MIF page makes a classified sheet as the command line does: the
// README's layers with their mapping table of short names, the classifier
// and the passport's nomenclature and name from the page; "Шаблон…" writes
// a template of the chosen pairs into the table field; a table left there
// that names none of the pairs next picked is let go, with a note.
TEST(FormOneSheet, TheMifPageMakesAClassifiedSheet) {
    TempDir dir;
    const std::string layers = std::string(SXFMIF_TEST_DATA) + "/layers/";
    TFakeFormView view;
    TFormPresenter presenter(view, kRussian);
    TFormFields f;
    f.Page = TPage::MifToSxf;
    f.MifPage.OneSheet = true;
    ASSERT_TRUE(presenter.ApplyPick(f, TPick::Mif, std::vector<std::string>{layers + "roads.mif", layers + "lakes.mif",
                                                                            layers + "settlements.mif"}));
    f.MifPage.Map = layers + "map.json";
    f.MifPage.Sxf = dir.File("sheet.sxf");
    presenter.FieldEdited(f, TFileField::SaveSxf);
    ASSERT_FALSE(presenter.Run(f)); // short names need the classifier
    EXPECT_NE(view.Errors.back().find("нужен классификатор"), std::string::npos) << view.Errors.back();
    ASSERT_TRUE(presenter.ApplyPick(f, TPick::MifRsc, std::string(SXFMIF_TEST_DATA) + "/default.rsc"));
    f.MifPage.Sheet = "M-37-141";
    f.MifPage.SheetName = "Озёра";
    ASSERT_TRUE(presenter.Run(f)) << (view.Errors.empty() ? "" : view.Errors.back());
    std::string out;
    ASSERT_EQ(test::Cli({"info", dir.File("sheet.sxf")}, &out), 0);
    EXPECT_NE(out.find("M-37-141"), std::string::npos) << out;
    EXPECT_NE(out.find("Озёра"), std::string::npos) << out;

    // a template of the chosen pairs, named in the table field
    ASSERT_TRUE(presenter.MakeMapTemplate(f, dir.File("template.json")));
    EXPECT_EQ(f.MifPage.Map, dir.File("template.json"));
    const std::string made = test::ReadText(dir.File("template.json"));
    for (const char* key : {"\"roads\"", "\"lakes\"", "\"settlements\""})
        EXPECT_NE(made.find(key), std::string::npos) << made;

    // pairs the table does not name: the field lets it go
    const std::string other = test::WritePair(dir, test::MifHeader({"n Integer"}) + "Point 37.5 55.75\n", "1\n", "rivers");
    f.MifPage.Map = layers + "map.json";
    ASSERT_TRUE(presenter.ApplyPick(f, TPick::Mif, other));
    EXPECT_EQ(f.MifPage.Map, "");
    EXPECT_EQ(view.Statuses.back().Pieces.front().Text,
              "Таблица соответствия " + layers + "map.json не называет этих пар: поле очищено");
    f.MifPage.Map = layers + "map.json";
    ASSERT_TRUE(presenter.ApplyPick(f, TPick::Mif, layers + "lakes.mif")); // one it names: kept
    EXPECT_EQ(f.MifPage.Map, layers + "map.json");
}
