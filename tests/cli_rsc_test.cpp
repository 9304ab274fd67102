// sxfmif rsc: a classifier listed for a person to read, as text and as JSON,
// whole or only the objects and semantics of a name.
#include "CliSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sxfmif::test {
namespace {

using Json = nlohmann::json;

// The lines of a text that begin with `start` (after the indent).
std::vector<std::string> LinesStarting(const std::string& text, const std::string& start) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, start.size(), start) == 0) lines.push_back(line);
    }
    return lines;
}

// The column a text starts at in a line, counted in characters.
std::size_t ColumnOf(const std::string& line, const std::string& text) {
    const std::size_t byte = line.find(text);
    if (byte == std::string::npos) return std::string::npos;
    return static_cast<std::size_t>(std::count_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(byte),
                                                  [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// --find дорог (UTF-8, lower case) finds the road objects named in capitals
// and in any other case ("Железные дороги"), each with its code, its
// localization as a word and a number, its series number, layer and key
// semantic; semantics by their names too; the columns line up whatever the
// Cyrillic in them; the header counts the whole classifier, series too.
TEST(CliRsc, FindListsTheRoadObjectsAsTextAndJson) {
    std::string out, err;
    ASSERT_EQ(Cli({"rsc", DefaultRsc(), "--find", "дорог"}, &out, &err), 0) << err;
    EXPECT_TRUE(err.empty()) << err;
    EXPECT_NE(out.find("535 objects, 137 semantics, 19 layers, 29 series"), std::string::npos) << out;
    EXPECT_NE(out.find("Objects (53 of 535 named with \"дорог\"):"), std::string::npos) << out;
    EXPECT_NE(out.find("Semantics (2 of 137 named with \"дорог\"):"), std::string::npos) << out;
    EXPECT_EQ(LinesStarting(out, "5       АВТОМОБИЛЬНЫЕ ДОРОГИ И УЛИЦЫ  highways").size(), 1u) << out; // every layer stays

    const std::vector<std::string> primary = LinesStarting(out, "61230000  line (0)      10      ДОРОГИ (primary)");
    ASSERT_EQ(primary.size(), 1u) << out;
    for (const char* part : {"primary", "5 АВТОМОБИЛЬНЫЕ ДОРОГИ И УЛИЦЫ", "20001 ТИП АВТОДОРОЖНОГО ОБЪЕКТА"})
        EXPECT_NE(primary[0].find(part), std::string::npos) << part << "\n" << primary[0];
    EXPECT_EQ(LinesStarting(out, "61111000  line (0)      1       Железные дороги (rail)").size(), 1u) << out;
    EXPECT_EQ(LinesStarting(out, "61230000  area (1)      -       ДОРОГИ (улицы, площади)").size(), 1u) << out;
    EXPECT_EQ(LinesStarting(out, "63300000  vector (4)    -       НОМЕР АВТОМОБИЛЬНОЙ ДОРОГИ").size(), 1u) << out;
    EXPECT_EQ(LinesStarting(out, "20008  string (0)  НОМЕР ДОРОГИ  REF").size(), 1u) << out;
    EXPECT_TRUE(LinesStarting(out, "41100000").empty()) << out; // no road in its name
    // the layer column starts at one place on every object line
    const std::vector<std::string> roads = LinesStarting(out, "61230000");
    ASSERT_GT(roads.size(), 2u);
    for (const std::string& line : roads) EXPECT_EQ(ColumnOf(line, " 5 АВТО"), ColumnOf(roads[0], " 5 АВТО")) << line;

    std::string json;
    ASSERT_EQ(Cli({"rsc", DefaultRsc(), "--find", "ДОРОГ", "--json"}, &json, &err), 0) << err;
    const Json doc = Json::parse(json);
    EXPECT_EQ(doc["counts"].dump(), R"({"layers":19,"objects":535,"semantics":137,"series":29})");
    EXPECT_EQ(doc["layers"].size(), 19u);
    ASSERT_EQ(doc["objects"].size(), 53u);
    ASSERT_EQ(doc["semantics"].size(), 2u);
    std::set<std::pair<std::uint32_t, std::string>> codes;
    for (const Json& obj : doc["objects"]) codes.emplace(obj["code"], obj["local"]);
    EXPECT_EQ(codes, (std::set<std::pair<std::uint32_t, std::string>>{
                         {60000000, "line"}, {61111000, "line"}, {61230000, "line"}, {61230000, "area"},
                         {63300000, "vector"}, {63300001, "label"}, {63300002, "label"}, {63300003, "label"},
                         {63300004, "label"}, {63300005, "label"}}));
    const auto it = std::find_if(doc["objects"].begin(), doc["objects"].end(),
                                 [](const Json& o) { return o["name"] == "ДОРОГИ (primary)"; });
    ASSERT_NE(it, doc["objects"].end());
    EXPECT_EQ((*it)["code"], 61230000);
    EXPECT_EQ((*it)["local_number"], 0);
    EXPECT_EQ((*it)["series"], 10);
    EXPECT_EQ((*it)["layer"].dump(), R"({"name":"АВТОМОБИЛЬНЫЕ ДОРОГИ И УЛИЦЫ","number":5})");
    EXPECT_EQ((*it)["key_semantics"][0]["code"], 20001);
    EXPECT_EQ((*it)["key_semantics"][0]["short_name"], "HIGHWAY");
    EXPECT_TRUE(doc["objects"].back()["series"].is_null()); // "ДОРОГИ (улицы, площади)": one object, no series
}

// Without --find: everything, the semantics with their coded values below
// them, "value name"; the JSON holds the same. Letter case is folded for
// ASCII and for Cyrillic Ё.
TEST(CliRsc, WholeClassifierAndCodedValues) {
    std::string out, err;
    ASSERT_EQ(Cli({"rsc", DefaultRsc()}, &out, &err), 0) << err;
    EXPECT_NE(out.find("Objects (535):"), std::string::npos);
    EXPECT_NE(out.find("Semantics (137):"), std::string::npos);
    const std::size_t highway = out.find("20001  number (1)");
    ASSERT_NE(highway, std::string::npos) << out;
    EXPECT_NE(out.find("\n      1   unclassified\n      2   tertiary\n", highway), std::string::npos) << out;

    std::string json;
    ASSERT_EQ(Cli({"rsc", DefaultRsc(), "--json"}, &json, &err), 0) << err;
    const Json doc = Json::parse(json);
    EXPECT_EQ(doc["objects"].size(), 535u);
    ASSERT_EQ(doc["semantics"].size(), 137u);
    for (const Json& sem : doc["semantics"])
        if (sem["code"] == 20001) {
            EXPECT_EQ(sem["values"].size(), 43u);
            EXPECT_EQ(sem["values"][0].dump(), R"({"name":"unclassified","value":1})");
        }

    struct Case {
        const char* Find;
        std::size_t Objects, Semantics;
    };
    for (const Case& c : {Case{"HIGHWAY", 1, 1}, Case{"highway", 1, 1}, Case{"подчинённый", 0, 1},
                          Case{"ПОДЧИНЁННЫЙ", 0, 1}, Case{"no such name", 0, 0}}) {
        ASSERT_EQ(Cli({"rsc", DefaultRsc(), "--find", c.Find, "--json"}, &json, &err), 0) << err;
        const Json found = Json::parse(json);
        EXPECT_EQ(found["objects"].size(), c.Objects) << c.Find;
        EXPECT_EQ(found["semantics"].size(), c.Semantics) << c.Find;
    }
}

// A missing file and a file that is no classifier: one line naming the
// file, exit 1, nothing on standard output; info --rsc counts the series.
TEST(CliRsc, ErrorsNameTheFile) {
    TempDir dir;
    WriteText(dir.File("not.rsc"), "SXF, not a classifier");
    for (const std::string& path : {dir.File("missing.rsc"), dir.File("not.rsc")}) {
        std::string out, err;
        EXPECT_EQ(Cli({"rsc", path}, &out, &err), 1) << path;
        EXPECT_TRUE(out.empty()) << out;
        EXPECT_EQ(err.rfind("sxfmif: " + path + ": ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    std::string out;
    ASSERT_EQ(Cli({"info", "--rsc", DefaultRsc()}, &out), 0);
    EXPECT_NE(out.find("535 objects, 137 semantics, 19 layers, 29 series"), std::string::npos) << out;
}

} // namespace
} // namespace sxfmif::test
