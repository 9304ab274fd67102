// sxfmif map-template: the mapping table written from MIF/MID pairs, read
// back as JSON the way mif2sxf --map reads it.
#include "CliSupport.h"
#include "MifFixtures.h"
#include "TestSupport.h"

#include "util/CodePage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sxfmif::test {
namespace {

using Json = nlohmann::ordered_json;

// Three small layers: roads (lines and a label, so "auto"), places
// (points), forest (areas), with Russian texts in code page 1251.
void WriteLayers(const TempDir& dir) {
    const auto pair = [&](const std::string& name, const std::vector<std::string>& columns, const std::string& objects,
                          const std::string& rows) {
        WritePair(dir, Utf8ToCp1251(MifHeader(columns) + objects), Utf8ToCp1251(rows), name);
    };
    pair("roads", {"TYPE Char(20)", "Name Char(40)", "width Decimal(5,1)"},
         "Line 0 0 1 1\nPline 3\n0 0\n1 1\n2 0\nText \"Тверская\"\n  0 0 1 1\nLine 1 1 2 2\nLine 2 2 3 3\n",
         "\"primary\",\"Тверская\",7.5\n\" Track \",\"Лесная\",3\n\"primary\",\"Тверская\",7.5\n"
         "\"foot way\",\"\",1\n\"\",\"Полевая\",2\n");
    pair("places", {"TYPE Char(20)", "POPULATION Integer"}, "Point 1 1\nPoint 2 2\nPoint 3 3\nPoint 4 4\n",
         "\"office\",10\n\"Школа\",20\n\"парк\",30\n\"City\",40\n");
    pair("forest", {"TYPE Char(20)", "СобственноеНазвание Char(30)"},
         "Region 1\n 4\n0 0\n1 0\n1 1\n0 0\nRegion 1\n 4\n0 0\n2 0\n2 2\n0 0\nRegion 1\n 4\n0 0\n3 0\n3 3\n0 0\n",
         "\"office\",\"Бор\"\n\"Школа\",\"Роща\"\n\"парк\",\"Бор\"\n");
}

Json Template(const std::vector<std::string>& args) {
    std::string out, err;
    std::vector<std::string> all = {"map-template"};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(Cli(all, &out, &err), 0) << err;
    return Json::parse(out, nullptr, /*allow_exceptions*/ true, /*ignore_comments*/ true);
}

// The "when" values of an input's rules on one column, in order.
std::vector<std::string> RuleValues(const Json& input, const std::string& column) {
    std::vector<std::string> values;
    for (const Json& rule : input["rules"])
        if (rule.contains("when") && rule["when"].contains(column)) values.push_back(rule["when"][column]);
    return values;
}

} // namespace

// Each input under its stem, in the order given: its kinds and columns, a
// rule per distinct trimmed value of each text column in the order of first
// appearance (empty cells make none), the layer's one kind or "auto", a
// default rule last, every column under "semantics" at 0 without a
// classifier, and every code 0.
TEST(MapTemplate, DescribesEachInputWithRulesPerValue) {
    TempDir dir;
    WriteLayers(dir);
    const Json t = Template({dir.File("roads.mif"), dir.File("places.mif"), dir.File("forest.mif")});
    const Json& inputs = t["inputs"];
    std::vector<std::string> stems;
    for (const auto& [stem, input] : inputs.items()) stems.push_back(stem);
    EXPECT_EQ(stems, (std::vector<std::string>{"roads", "places", "forest"}));

    const Json& roads = inputs["roads"];
    EXPECT_EQ(roads["_geometry"].dump(), R"({"line":4,"label":1})");
    EXPECT_EQ(roads["_columns"].dump(), R"j({"TYPE":"Char(20)","Name":"Char(40)","width":"Decimal(5,1)"})j");
    EXPECT_EQ(RuleValues(roads, "TYPE"), (std::vector<std::string>{"primary", "Track", "foot way"}));
    EXPECT_EQ(RuleValues(roads, "Name"), (std::vector<std::string>{"Тверская", "Лесная", "Полевая"}));
    EXPECT_TRUE(RuleValues(roads, "width").empty()); // not a text column
    ASSERT_EQ(roads["rules"].size(), 7u);
    EXPECT_EQ(roads["rules"].back().dump(), R"({"code":0,"local":"auto"})");
    EXPECT_EQ(roads["semantics"].dump(), R"({"TYPE":0,"Name":0,"width":0})");

    struct Case {
        const char* Stem;
        const char* Geometry;
        const char* Local;
    };
    for (const Case& c : {Case{"places", R"({"point":4})", "point"}, Case{"forest", R"({"area":3})", "area"}}) {
        const Json& input = inputs[c.Stem];
        EXPECT_EQ(input["_geometry"].dump(), c.Geometry) << c.Stem;
        for (const Json& rule : input["rules"]) {
            EXPECT_EQ(rule["code"], 0) << c.Stem;
            EXPECT_EQ(rule["local"], c.Local) << c.Stem;
            EXPECT_FALSE(rule.contains("_suggestion")) << c.Stem;
        }
    }
    EXPECT_EQ(RuleValues(inputs["forest"], "СобственноеНазвание"), (std::vector<std::string>{"Бор", "Роща"}));
}

// With a classifier: a column named as a semantic (short name or name,
// letter case and blanks ignored) gets its code, and a value or a layer's
// name equal to an object's name or short name gets that object as a
// suggestion beside "code": 0, of the layer's localization where objects
// of several share the name; an object of another localization (any, in a
// layer of several kinds) says which localization it has.
TEST(MapTemplate, SuggestsTheClassifiersCodesByName) {
    TempDir dir;
    WriteLayers(dir);
    const Json t = Template({dir.File("roads.mif"), dir.File("places.mif"), dir.File("forest.mif"), "--rsc", DefaultRsc()});
    const Json& inputs = t["inputs"];
    EXPECT_EQ(inputs["roads"]["semantics"].dump(), R"({"TYPE":0,"Name":9,"width":11})");
    EXPECT_EQ(inputs["places"]["semantics"].dump(), R"({"TYPE":0,"POPULATION":20046})");
    EXPECT_EQ(inputs["forest"]["semantics"].dump(), R"({"TYPE":0,"СобственноеНазвание":9})");

    struct Case {
        const char* Stem;
        const char* Value; // "" the default rule
        std::uint32_t Code; // 0 none suggested
        const char* Name;
        const char* Local = nullptr; // the suggestion's own, when not the layer's
    };
    const Case cases[] = {
        {"roads", "primary", 61230000, "ДОРОГИ (primary)", "line"}, // an "auto" layer: every suggestion says,
        {"roads", "Track", 61230000, "ДОРОГИ (track)", "line"},
        {"roads", "foot way", 61230000, "ДОРОГИ (footway)", "line"},
        {"roads", "Тверская", 0, ""},
        {"roads", "", 0, ""},
        {"places", "office", 53630000, "OFFICE"}, // the point object of the name, not the area
        {"places", "Школа", 53612201, "ШКОЛА"},
        {"places", "парк", 53890000, "ПАРК"},
        {"places", "City", 41100000, "КРУПНЫЕ ГОРОДА", "area"},
        {"forest", "office", 44100000, "Офисное здание"},
        {"forest", "Школа", 44100000, "Школа"},
        {"forest", "парк", 53891000, "Парк"},
        {"forest", "", 71111111, "Леса"}, // the layer's name
    };
    for (const Case& c : cases) {
        const Json* found = nullptr;
        for (const Json& rule : inputs[c.Stem]["rules"]) {
            const bool isDefault = !rule.contains("when");
            if (*c.Value ? !isDefault && rule["when"].contains("TYPE") && rule["when"]["TYPE"] == c.Value : isDefault)
                found = &rule;
            if (!isDefault && rule["when"].contains("Name") && rule["when"]["Name"] == c.Value) found = &rule;
        }
        ASSERT_NE(found, nullptr) << c.Stem << " " << c.Value;
        EXPECT_EQ((*found)["code"], 0) << c.Stem << " " << c.Value;
        if (c.Code == 0) {
            EXPECT_FALSE(found->contains("_suggestion")) << c.Stem << " " << c.Value;
            continue;
        }
        ASSERT_TRUE(found->contains("_suggestion")) << c.Stem << " " << c.Value;
        EXPECT_EQ((*found)["_suggestion"]["code"], c.Code) << c.Stem << " " << c.Value;
        EXPECT_EQ((*found)["_suggestion"]["name"], c.Name) << c.Stem << " " << c.Value;
        EXPECT_EQ((*found)["_suggestion"].value("local", ""), c.Local ? c.Local : "") << c.Stem << " " << c.Value;
    }
}

// A text column gets rules while it has at most 50 distinct values; one
// with more (unique names in 60 rows, 51 codes) gets none, whatever the
// other columns have.
TEST(MapTemplate, NoRulesForAColumnOfMoreThanFiftyValues) {
    TempDir dir;
    std::string objects, rows;
    const char* types[] = {"a", "b", "c"};
    for (int i = 0; i < 60; ++i) {
        objects += "Point " + std::to_string(i) + " 0\n";
        rows += "\"" + std::string(types[i % 3]) + "\",\"name " + std::to_string(i) + "\",\"k" + std::to_string(i % 50) +
                "\",\"k" + std::to_string(i % 51) + "\"\n";
    }
    WritePair(dir, MifHeader({"TYPE Char(5)", "NAME Char(20)", "K50 Char(5)", "K51 Char(5)"}) + objects, rows, "many");
    const Json many = Template({dir.File("many.mif")})["inputs"]["many"];
    struct Case {
        const char* Column;
        std::size_t Rules;
    };
    for (const Case& c : {Case{"TYPE", 3}, Case{"NAME", 0}, Case{"K50", 50}, Case{"K51", 0}})
        EXPECT_EQ(RuleValues(many, c.Column).size(), c.Rules) << c.Column;
    EXPECT_EQ(RuleValues(many, "K50").back(), "k49");
    EXPECT_EQ(many["rules"].size(), 3u + 50u + 1u);
    EXPECT_EQ(many["semantics"].size(), 4u);
}

// -o writes the same text as standard output, and a second run the same
// bytes; a folder gives its MIF files; two inputs of one stem (letter case
// aside) cannot both be named in a table: refused, nothing written.
TEST(MapTemplate, WritesTheFileAndRefusesTwoInputsOfOneName) {
    TempDir dir;
    WriteLayers(dir);
    std::string out, again, err;
    ASSERT_EQ(Cli({"map-template", dir.File("roads.mif"), dir.File("forest.mif")}, &out, &err), 0) << err;
    ASSERT_EQ(Cli({"map-template", dir.File("roads.mif"), dir.File("forest.mif"), "-o", dir.File("t.json")},
                  &again, &err), 0) << err;
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(ReadText(dir.File("t.json")), out);
    ASSERT_EQ(Cli({"map-template", dir.Path().string()}, &out, &err), 0) << err;
    EXPECT_EQ(Json::parse(out, nullptr, true, true)["inputs"].size(), 3u);

    std::filesystem::create_directory(dir.Path() / "b");
    WritePair(dir, MifHeader({"A Char(5)"}) + "Point 1 1\n", "\"x\"\n", "b/ROADS");
    EXPECT_EQ(Cli({"map-template", dir.File("roads.mif"), dir.File("b/ROADS.mif"), "-o", dir.File("u.json")},
                  &out, &err), 1);
    EXPECT_NE(err.find("two inputs share the name \"ROADS\""), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("u.json")));
}

// The template of the three layers of tests/data/layers, with only its
// codes filled in, converts into the same sheet as the hand-written
// map.json there does: per-value rules where that table has one rule for
// the layer, a rule with the settings' line code where it lets a row fall
// back. The semantics are the template's in both (the hand-written table's
// own are its business), so that the rules alone are compared.
TEST(MapTemplate, FilledInItGivesTheSheetTheHandWrittenTableGives) {
    const std::string layers = TestData("layers");
    const std::vector<std::string> inputs = {layers + "/roads.mif", layers + "/lakes.mif", layers + "/settlements.mif"};
    std::vector<std::string> args = inputs;
    args.insert(args.end(), {"--rsc", DefaultRsc()});
    Json filled = Template(args);
    struct Fill {
        const char* Input;
        const char* Value; // of TYPE; "" every other rule of the input
        std::uint32_t Code;
    };
    const Fill fills[] = {{"roads", "primary", 61230000}, {"roads", "track", 61230000}, {"roads", "ferry", 1000000001},
                          {"roads", "", 61230000},       {"lakes", "", 31120000},      {"settlements", "", 41100000}};
    for (auto& [stem, input] : filled["inputs"].items())
        for (Json& rule : input["rules"]) {
            const Json when = rule.value("when", Json::object());
            for (const Fill& f : fills)
                if (stem == f.Input && (*f.Value == 0 || (when.contains("TYPE") && when["TYPE"] == f.Value))) {
                    rule["code"] = f.Code;
                    if (*f.Value) break;
                }
            EXPECT_NE(rule["code"], 0) << stem << " " << rule.dump();
        }
    Json written = Json::parse(ReadText(layers + "/map.json"), nullptr, true, true);
    for (auto& [stem, input] : written["inputs"].items()) {
        std::string key = stem;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        input["semantics"] = filled["inputs"][key]["semantics"];
        input.erase("others");
    }
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "a");
    std::filesystem::create_directories(dir.Path() / "b");
    WriteText(dir.File("filled.json"), filled.dump(2));
    WriteText(dir.File("written.json"), written.dump(2));
    for (const char* which : {"filled", "written"}) {
        std::vector<std::string> run = {"mif2sxf", "--merge"};
        run.insert(run.end(), inputs.begin(), inputs.end());
        run.insert(run.end(), {"--map", dir.File(std::string(which) + ".json"), "--rsc", DefaultRsc(), "-q", "-o",
                               dir.File(std::string(*which == 'f' ? "a" : "b") + "/sheet.sxf")});
        std::string out, err;
        ASSERT_EQ(Cli(run, &out, &err), 0) << which << ": " << err;
    }
    const std::vector<std::uint8_t> sheet = ReadBytes(dir.File("a/sheet.sxf"));
    EXPECT_GT(sheet.size(), 452u);
    EXPECT_TRUE(sheet == ReadBytes(dir.File("b/sheet.sxf")));
    const std::vector<std::pair<int, int>> records = {{0, 61230000}, {0, 61230000}, {0, 1000000001}, {1, 31120000},
                                                      {1, 31120000}, {2, 41100000}, {2, 41100000}, {2, 41100000}};
    EXPECT_EQ(SxfRecords(dir.File("a/sheet.sxf")), records);
}

} // namespace sxfmif::test
