// Each record named and drawn as the variant of its classifier's series that
// its key semantics select, on the real sheets: with GDAL's classifier and
// with a small classifier of our own whose river lines are told apart by
// two keys, width and kind of watercourse, as a topographic classifier's are.
// And the styles a reader sees: no line in white, no area white on white,
// unless the classifier draws the object so.
#include "TestSupport.h"

#include "convert/Convert.h"
#include "rsc/uRscClassifier.h"
#include "util/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

constexpr std::uint32_t kRivers = 31410000;

// A text field of the classifier: code page 1251, zero padded.
Bytes& Text(Bytes& b, const std::string& utf8, std::size_t width) {
    std::string s = Utf8ToCp1251(utf8);
    s.resize(width, '\0');
    return b.raw(s);
}

// 0x00BBGGRR, as drawing parameters store a colour outside the palette.
std::uint32_t Stored(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}

struct TRiver {
    std::uint16_t Series;
    const char* Name;
    std::uint32_t Color;
};
const TRiver kRiverSeries[] = {
    {1, "РЕКИ ПОСТОЯННЫЕ (менее 10м)", Stored(0, 96, 255)},
    {2, "РЕКИ ПЕРЕСЫХАЮЩИЕ (менее 10м)", Stored(0, 160, 255)},
    {3, "РЕКИ ПОДЗЕМНЫЕ (менее 10м)", Stored(90, 90, 200)},
    {4, "РЕКИ ПОСТОЯННЫЕ (от 10 до 60м)", Stored(0, 64, 200)},
    {5, "РЕКИ ПЕРЕСЫХАЮЩИЕ (от 10 до 60м)", Stored(0, 128, 200)},
    {6, "РЕКИ ПОДЗЕМНЫЕ (от 10 до 60м)", Stored(60, 60, 160)},
    {7, "РЕКИ ПО НАЛЕДИ", Stored(255, 255, 255)}, // drawn white by the classifier itself
};

// A classifier of river lines only: one series of seven variants chosen by
// semantic 15 (width on the scale: 5, 9, 13, 58) and semantic 5 (kind of
// watercourse: 1, 2, 3, 4, 6), in a grid of rows by kind. Each permanent or
// drying river is drawn as a blue line over a white casing.
std::vector<std::uint8_t> RiverClassifier() {
    Bytes obj, seg, lim, par;
    for (const TRiver& r : kRiverSeries) {
        obj.u32(96).u32(kRivers).u32(r.Series).u32(100 + r.Series);
        Text(obj, "river" + std::to_string(r.Series), 32);
        Text(obj, r.Name, 32);
        obj.u8(0).u8(1).zeros(6).u16(r.Series).u16(0).zeros(4);
        if (r.Series <= 6) {
            // a set of a white casing and the blue line over it
            par.u32(8 + 12 + 2 * 12).u16(r.Series).u16(147).u32(0x7FFF7FFE).u32(12 + 2 * 12).u32(2);
            par.u16(12).u16(128).u32(Stored(255, 255, 255)).u32(600);
            par.u16(12).u16(128).u32(r.Color).u32(250);
        } else {
            par.u32(16).u16(r.Series).u16(128).u32(r.Color).u32(250);
        }
    }
    seg.u32(56);
    Text(seg, "ГИДРОГРАФИЯ", 32);
    Text(seg, "hydro", 16);
    seg.u8(1).u8(1).u16(0);
    const double widths[] = {5, 9, 13, 58};
    const double kinds[] = {1, 2, 3, 4, 6};
    const std::uint8_t grid[5][4] = {{1, 4, 4, 4}, {2, 5, 5, 5}, {3, 6, 6, 6}, {7, 7, 7, 7}, {1, 4, 4, 4}};
    lim.u32(32 + 8 * 9 + 20).u32(kRivers).u32(0).u32(0).u32(15).u16(4).u16(1).u32(5).u16(5).u16(0);
    for (double w : widths) lim.f64(w);
    for (double k : kinds) lim.f64(k);
    for (const auto& row : grid)
        for (std::uint8_t n : row) lim.u8(n);

    // OBJ, SEM, CLS, DEF, POS, SEG, LIM, PAR, then the rest empty
    const Bytes* tables[14] = {&obj, nullptr, nullptr, nullptr, nullptr, &seg, &lim, &par};
    const std::uint32_t counts[14] = {7, 0, 0, 0, 0, 1, 1, 7};
    const char* tags[14] = {"OBJ", "SEM", "CLS", "DEF", "POS", "SEG", "LIM", "PAR", "PRN", "PAL", "TXT", "IML", "GRS", "TAB"};
    Bytes body, entries;
    std::uint32_t at = 328;
    for (int i = 0; i < 14; ++i) {
        body.raw(tags[i]).u8(0);
        at += 4;
        const std::uint32_t length = tables[i] ? static_cast<std::uint32_t>(tables[i]->size()) : 0;
        entries.u32(at).u32(length).u32(counts[i]);
        if (tables[i]) body.add(*tables[i]);
        at += length;
    }
    Bytes head;
    head.raw("RSC").u8(0).u32(at).u32(0x0702).zeros(12).u32(2).zeros(4).raw("20261216");
    Text(head, "Топографическая", 32);
    Text(head, "Реки", 32);
    Text(head, "RIVERS", 8);
    head.u32(100000).zeros(4).add(entries);
    head.zeros(320 - head.size()).u32(126).u32(0);
    return head.add(body).data;
}

struct TWritten {
    std::string Name;
    std::uint32_t Code = 0;
    std::string Pen;   // the object's Pen clause, empty when none
    std::string Brush; // its Brush clause
    std::string Kind;  // the MIF clause: point, pline, region ...
};

// The cells of one MID row (quoted cells unquoted).
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (char c : row) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) cells.emplace_back();
        else cells.back() += c;
    }
    return cells;
}

// The lines of a text the writer ends with CR LF (a MID cell may hold a
// lone LF).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The objects of a pair written with a classifier, by their ID (the record's
// number plus one): name, code and the style clauses after each.
std::map<std::int64_t, TWritten> ReadPair(const TSxfToMifStats& stats) {
    const std::vector<std::string> mif = Lines(ReadText(stats.MifPath));
    const std::vector<std::string> mid = Lines(Cp1251ToUtf8(ReadText(stats.MidPath)));
    std::vector<TWritten> objects;
    bool data = false;
    for (const std::string& raw : mif) {
        const std::string line = raw.substr(raw.find_first_not_of(' ') == std::string::npos ? 0 : raw.find_first_not_of(' '));
        if (!data) {
            data = line == "Data";
            continue;
        }
        const std::string word = line.substr(0, line.find(' '));
        if (word == "Point" || word == "Line" || word == "Pline" || word == "Region" || word == "Text" || word == "None")
            objects.push_back({"", 0, "", "", word});
        else if (word == "Pen" && !objects.empty()) objects.back().Pen = line;
        else if (word == "Brush" && !objects.empty()) objects.back().Brush = line;
    }
    EXPECT_EQ(objects.size(), mid.size());
    std::map<std::int64_t, TWritten> byId;
    for (std::size_t i = 0; i < objects.size() && i < mid.size(); ++i) {
        const std::vector<std::string> cells = Cells(mid[i]); // ID, CODE, LOCAL, NAME, LAYER ...
        TWritten w = objects[i];
        w.Code = static_cast<std::uint32_t>(std::stoul(cells.at(1)));
        w.Name = cells.at(3);
        byId[std::stoll(cells.at(0))] = w;
    }
    return byId;
}

TSxfToMifStats Convert(const std::string& sheet, const std::string& rsc, const TempDir& dir) {
    TSxfToMifSettings s;
    s.RscPath = rsc;
    s.FindRscBeside = false;
    TConvertOwner owner;
    return ConvertSxfToMif(sheet, dir.Path().string(), owner, s);
}

std::string PenOf(std::uint32_t stored) {
    const std::uint32_t rgb = ((stored & 0xFF) << 16) | (stored & 0xFF00) | ((stored >> 16) & 0xFF);
    return "Pen (17,2," + std::to_string(rgb) + ")";
}

} // namespace

TEST(Series, RecordsNamedAndDrawnAsTheVariantTheirKeysSelect) {
    TempDir dir;
    WriteBytes(dir.File("rivers.rsc"), RiverClassifier());
    struct Case {
        const char* sheet;
        const char* rsc;
        std::int64_t record;  // its number in the sheet (from 1)
        std::uint32_t code;
        const char* name;
        const char* why;
    };
    const std::string rivers = dir.File("rivers.rsc");
    const Case cases[] = {
        {"L37141w.SXF", "rivers", 4176, kRivers, "РЕКИ ПОСТОЯННЫЕ (менее 10м)", "two keys: kind 1, width 5"},
        {"L37141w.SXF", "rivers", 4177, kRivers, "РЕКИ ПОСТОЯННЫЕ (от 10 до 60м)", "two keys: kind 1, width 9"},
        {"L37141w.SXF", "rivers", 4183, kRivers, "РЕКИ ПЕРЕСЫХАЮЩИЕ (менее 10м)", "two keys: kind 2, width 5"},
        {"K37007.SXF", "rivers", 1241, kRivers, "РЕКИ ПОСТОЯННЫЕ (менее 10м)", "two keys: kind 1, width 5"},
        {"K37007.SXF", "default", 1421, 32130000, "ДАМБЫ (двусторонние в 2 линии)", "two keys: 57 is 5, 35 is 1"},
        {"K37007.SXF", "default", 747, 21100000, "ГОРИЗОНТАЛИ УТОЛЩЕННЫЕ", "one key: 84 is 0"},
        {"K37007.SXF", "default", 820, 21100000, "ГОРИЗОНТАЛИ УТОЛ.(на ск.осыпях)", "one key: 84 is 31"},
        {"L37141w.SXF", "default", 1452, 21100000, "ГОРИЗОНТАЛИ УТОЛ.(на ск.осыпях)", "one key: 84 is 31"},
        {"K37007.SXF", "default", 25, 41100000, "ДЕРЕВНИ", "no key semantic: the default"},
        {"K37007.SXF", "default", 1482, 61230000, "ДОРОГИ (unclassified)", "no key semantic: the default"},
    };
    std::map<std::string, std::map<std::int64_t, TWritten>> written;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sheet) + " record " + std::to_string(c.record) + ": " + c.why);
        const std::string key = std::string(c.sheet) + "/" + c.rsc;
        if (!written.count(key)) {
            TempDir out;
            written[key] = ReadPair(Convert(TestData(c.sheet), c.rsc == std::string("rivers") ? rivers : DefaultRsc(), out));
        }
        const auto& objects = written[key];
        const auto it = objects.find(c.record + 1);
        ASSERT_NE(it, objects.end());
        EXPECT_EQ(it->second.Code, c.code);
        EXPECT_EQ(it->second.Name, c.name);
    }

    // Every river line of the sheet with our classifier: drawn in its
    // variant's blue, never in the white of the casing under it.
    const auto& rivers37 = written["L37141w.SXF/rivers"];
    std::map<std::string, std::int64_t> byName;
    for (const auto& [id, w] : rivers37) {
        if (w.Code != kRivers || w.Kind != "Pline") continue;
        ++byName[w.Name];
        for (const TRiver& r : kRiverSeries)
            if (w.Name == r.Name) {
                EXPECT_EQ(w.Pen, PenOf(r.Color)) << "record " << id - 1;
            }
    }
    EXPECT_GT(byName["РЕКИ ПОСТОЯННЫЕ (менее 10м)"], 1000);
    EXPECT_EQ(byName.count("РЕКИ ПО НАЛЕДИ"), 0u);
}

// No line comes out in a white pen, and no area with a white brush and a
// white pen, unless every colour the classifier draws its object in is white.
TEST(Series, NothingDrawnWhiteThatTheClassifierDrawsInColour) {
    const TRscClassifier rsc = TRscClassifier::Load(DefaultRsc());
    auto drawnWhite = [&](std::uint32_t code, const std::string& name) {
        for (const TRscObject& o : rsc.Objects()) {
            if (o.Code != code || Cp1251ToUtf8(o.Name) != name) continue;
            const TRscStyle& s = o.Style;
            for (const auto& c : {s.LineColor, s.FillColor, s.HatchColor, s.SymbolColor})
                if (c && !IsWhite(*c)) return false;
            return true;
        }
        return false;
    };
    const std::string white = std::to_string(0xFFFFFF) + ")";
    for (const char* sheet : {"L37141w.SXF", "K37007.SXF", "L3710.SXF"}) {
        SCOPED_TRACE(sheet);
        TempDir out;
        const auto objects = ReadPair(Convert(TestData(sheet), DefaultRsc(), out));
        std::int64_t lines = 0, areas = 0;
        for (const auto& [id, w] : objects) {
            const bool whitePen = w.Pen.ends_with("," + white);
            const bool whiteBrush = w.Brush.ends_with("," + white) || w.Brush == "Brush (2," + white;
            if (w.Kind == "Pline" || w.Kind == "Line") {
                ++lines;
                EXPECT_TRUE(!whitePen || drawnWhite(w.Code, w.Name)) << "record " << id - 1 << ": " << w.Name << " " << w.Pen;
            } else if (w.Kind == "Region") {
                ++areas;
                EXPECT_TRUE(!(whitePen && whiteBrush) || drawnWhite(w.Code, w.Name))
                    << "record " << id - 1 << ": " << w.Name << " " << w.Pen << " " << w.Brush;
                // an area the classifier fills in a light colour is never black
                if (w.Brush.starts_with("Brush (2,")) {
                    EXPECT_NE(w.Brush, "Brush (2,0)") << "record " << id - 1;
                }
            }
        }
        EXPECT_GT(lines, 100);
        EXPECT_GT(areas, 10);
    }
}
