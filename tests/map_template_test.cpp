// sxfmif map-template: the mapping table written from MIF/MID pairs, read
// back as JSON the way mif2sxf --map reads it.
#include "CliSupport.h"
#include "MifFixtures.h"
#include "TestSupport.h"

#include "convert/NameWords.h"
#include "util/CodePage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <cstring>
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

// The rule of an input whose "when" holds the value in the column; the
// default rule for an empty column.
const Json& RuleFor(const Json& input, const std::string& column, const std::string& value) {
    for (const Json& rule : input["rules"])
        if (column.empty() ? !rule.contains("when") : rule.contains("when") && rule["when"].value(column, "") == value)
            return rule;
    static const Json none;
    ADD_FAILURE() << "no rule for " << column << " = " << value;
    return none;
}

// A pair of line objects with one row per row given.
void WriteLines(const TempDir& dir, const std::string& name, const std::vector<std::string>& columns,
                const std::vector<std::string>& rows) {
    std::string objects, mid;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        objects += "Line " + std::to_string(i) + " 0 " + std::to_string(i + 1) + " 1\n";
        mid += rows[i] + "\n";
    }
    WritePair(dir, Utf8ToCp1251(MifHeader(columns) + objects), Utf8ToCp1251(mid), name);
}

} // namespace

// Words of names: letters and digits in lower case, Cyrillic too; two words
// match when equal, or, the shorter of 4 letters at least, when one begins
// the other or both have one stem; a name's share counts the words of both
// that have a match in the other.
TEST(MapTemplate, NameWordsAndTheirShare) {
    EXPECT_EQ(NameWords("РЕКИ ПОСТОЯННЫЕ (менее 10м)"), (std::vector<std::string>{"реки", "постоянные", "менее", "10м"}));
    EXPECT_EQ(NameWords("veget_type, Ёлки-2"), (std::vector<std::string>{"veget", "type", "ёлки", "2"}));
    EXPECT_TRUE(NameWords(" ,() ").empty());
    struct Case {
        const char* A;
        const char* B;
        double Share; // of the two names' words
    };
    const Case cases[] = {
        {"река", "РЕКИ ПОСТОЯННЫЕ (менее 10м)", 2.0 / 5}, // one stem
        {"primary", "ДОРОГИ (primary)", 2.0 / 3},
        {"дорог", "ДОРОГИ", 1},                              // one begins the other
        {"roads", "road", 1},
        {"Постоянная река", "РЕКИ ПОСТОЯННЫЕ", 1},            // in any order
        {"рек", "реки", 0},                                  // three letters: equal or nothing
        {"лес", "лесная", 0},
        {"река", "рекорд", 0},                               // begins alike, other stems
        {"Тверская", "ДОРОГИ (primary)", 0},
        {"", "ДОРОГИ", 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(WordShare(NameWords(c.A), NameWords(c.B)), c.Share, 1e-12) << c.A << " / " << c.B;
}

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
        {"roads", "", 61230000, "ДОРОГИ (road)", "line"}, // its short name "road" begins "roads"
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

// Without a name equal to a value, the object whose name shares the most
// words with it is suggested (stems of Russian words, in any order), with
// the share of words as its confidence; an exact name says "exact". A
// column is suggested the semantic that shares the most words with its
// name, left at 0 in "semantics" unless the name is the semantic's own; so
// too on a classifier whose semantics have no short names.
TEST(MapTemplate, SuggestsByWordsWithConfidence) {
    TempDir dir;
    WriteLines(dir, "hydro", {"TYPE Char(30)", "Ширина_дороги Decimal(5,1)", "СобственноеНазвание Char(20)"},
               {"\"primary\",1,\"\"", "\"Каменная река\",2,\"\"", "\"Лесная дорога\",3,\"\"", "\"реки\",4,\"\"",
                "\"Тверская\",5,\"\""});
    struct Case {
        const char* Value;
        std::uint32_t Code; // 0: none suggested
        const char* Name;
        const char* Confidence; // "exact" or the share
        const char* Local = ""; // the suggestion's own, when not the layer's
    };
    const Case cases[] = {
        {"primary", 61230000, "ДОРОГИ (primary)", "exact"},
        {"Каменная река", 72130000, "КАМЕННЫЕ РЕКИ", "1.00"}, // all words, by their stems: not "exact"
        {"Лесная дорога", 61230000, "ДОРОГИ (unclassified)", "0.50"},
        {"реки", 31410000, "Река", "1.00", "area"},
        {"Тверская", 0, "", ""},
    };
    // Prints a suggestion's confidence as the template writes it.
    const auto confidence = [](const Json& c) { return c.is_string() ? c.get<std::string>() : c.dump(); };
    const Json t = Template({dir.File("hydro.mif"), "--rsc", DefaultRsc()});
    const Json& hydro = t["inputs"]["hydro"];
    for (const Case& c : cases) {
        const Json& rule = RuleFor(hydro, "TYPE", c.Value);
        EXPECT_EQ(rule["code"], 0) << c.Value;
        if (!c.Code) {
            EXPECT_FALSE(rule.contains("_suggestion")) << c.Value << " " << rule.dump();
            continue;
        }
        ASSERT_TRUE(rule.contains("_suggestion")) << c.Value;
        const Json& s = rule["_suggestion"];
        EXPECT_EQ(s["code"], c.Code) << c.Value;
        EXPECT_EQ(s["name"], c.Name) << c.Value;
        EXPECT_EQ(s.value("local", ""), c.Local) << c.Value;
        ASSERT_TRUE(s.contains("confidence")) << c.Value;
        if (std::strcmp(c.Confidence, "exact") == 0) EXPECT_EQ(s["confidence"], "exact") << c.Value;
        else EXPECT_NEAR(s["confidence"].get<double>(), std::stod(c.Confidence), 1e-9) << c.Value;
    }
    EXPECT_EQ(hydro["semantics"].dump(), R"({"TYPE":0,"Ширина_дороги":0,"СобственноеНазвание":9})");
    EXPECT_EQ(confidence(hydro["_semantic_suggestions"]["Ширина_дороги"]["confidence"]), "0.67");
    EXPECT_EQ(hydro["_semantic_suggestions"]["Ширина_дороги"]["code"], 11);
    EXPECT_EQ(hydro["_semantic_suggestions"]["СобственноеНазвание"]["confidence"], "exact");

    // The same classifier with every semantic's short name blank: the
    // names alone, whole or by words, still find them.
    std::vector<std::uint8_t> rsc = ReadBytes(DefaultRsc());
    std::uint32_t sem = 0, count = 0;
    std::memcpy(&sem, rsc.data() + 132, 4);
    std::memcpy(&count, rsc.data() + 140, 4);
    ASSERT_EQ(count, 137u);
    for (std::uint32_t i = 0; i < count; ++i) std::fill_n(rsc.begin() + sem + i * 84 + 40, 16, std::uint8_t{0});
    WriteBytes(dir.File("blank.rsc"), rsc);
    std::string out, err;
    ASSERT_EQ(Cli({"rsc", dir.File("blank.rsc"), "--find", "WIDTH"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("Semantics (0 of 137"), std::string::npos) << out; // the short names are gone
    const Json blank = Template({dir.File("hydro.mif"), "--rsc", dir.File("blank.rsc")})["inputs"]["hydro"];
    EXPECT_EQ(blank["semantics"].dump(), R"({"TYPE":0,"Ширина_дороги":0,"СобственноеНазвание":9})");
    const Json& width = blank["_semantic_suggestions"]["Ширина_дороги"];
    EXPECT_EQ(width["code"], 11);
    EXPECT_EQ(width["name"], "ШИРИНА");
    EXPECT_FALSE(width.contains("short_name"));
    EXPECT_EQ(confidence(width["confidence"]), "0.67");
}

// A suggestion whose code and localization is a series names the variant a
// record of the rule becomes: the one the rule's value selects where its
// column is written as the series' key semantic (HIGHWAY: "primary" is
// coded value 10 and selects "ДОРОГИ (primary)"), else the series' default
// however well the name matched; objects of no series name no variant.
TEST(MapTemplate, SuggestsTheVariantOfASeries) {
    TempDir dir;
    WriteLines(dir, "highways", {"HIGHWAY Char(20)", "TYPE Char(20)"},
               {"\"primary\",\"primary\"", "\"track\",\"Каменная река\"", "\"steps\",\"\""});
    const Json hw = Template({dir.File("highways.mif"), "--rsc", DefaultRsc()})["inputs"]["highways"];
    EXPECT_EQ(hw["semantics"].dump(), R"({"HIGHWAY":20001,"TYPE":0})");
    struct Case {
        const char* Column;
        const char* Value;
        int Series;
        const char* Name;
        const char* By;
    };
    const Case cases[] = {
        {"HIGHWAY", "primary", 10, "ДОРОГИ (primary)", "value"},
        {"HIGHWAY", "track", 7, "ДОРОГИ (track)", "value"},
        {"HIGHWAY", "steps", 20, "ДОРОГИ (steps)", "value"},
        {"TYPE", "primary", 1, "ДОРОГИ (unclassified)", "default"}, // TYPE is not written as HIGHWAY
    };
    for (const Case& c : cases) {
        const Json& s = RuleFor(hw, c.Column, c.Value)["_suggestion"];
        ASSERT_TRUE(s.contains("variant")) << c.Column << " " << c.Value << " " << s.dump();
        EXPECT_EQ(s["code"], 61230000) << c.Value;
        EXPECT_EQ(s["variant"]["series"], c.Series) << c.Column << " " << c.Value;
        EXPECT_EQ(s["variant"]["name"], c.Name) << c.Column << " " << c.Value;
        EXPECT_EQ(s["variant"]["by"], c.By) << c.Column << " " << c.Value;
        EXPECT_EQ(s["variant"]["keys"].dump(), "[20001]") << c.Value;
    }
    const Json& river = RuleFor(hw, "TYPE", "Каменная река")["_suggestion"];
    EXPECT_EQ(river["code"], 72130000);
    EXPECT_FALSE(river.contains("variant"));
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
