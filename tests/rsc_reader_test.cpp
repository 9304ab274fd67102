// The classifier reader on GDAL's default classifier and on damaged copies of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <span>

#include "TestSupport.h"
#include "rsc/uRscClassifier.h"
#include "util/CodePage.h"
#include "util/Error.h"

namespace sxfmif {
namespace {

using test::DefaultRsc;

const TRscClassifier& Rsc() {
    static const TRscClassifier rsc = TRscClassifier::Load(DefaultRsc());
    return rsc;
}

std::string Utf8(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

TEST(RscReader, HeaderTablesAndPalette) {
    const auto& r = Rsc();
    EXPECT_EQ(r.Name(), "OpenStreetMap");
    EXPECT_EQ(r.ClassifierCode(), "OSM");
    EXPECT_EQ(r.Scale(), 2000000u);
    EXPECT_EQ(r.Version(), 0x0702u);
    EXPECT_EQ(r.Encoding(), 126u);
    EXPECT_EQ(r.Date(), "20111004");
    EXPECT_EQ(Utf8(r.MapKind()), "Обзорная");
    EXPECT_EQ(r.Objects().size(), 535u);
    EXPECT_EQ(r.Semantics().size(), 137u);
    EXPECT_EQ(r.Layers().size(), 19u);
    ASSERT_EQ(r.Palette().size(), 256u);
    EXPECT_EQ(r.Palette()[1], (TRscColor{111, 153, 196}));
    EXPECT_EQ(r.Palette()[1].Rgb(), 0x6F99C4u);
}

TEST(RscReader, ObjectsByCodeAndLocalization) {
    struct Case {
        std::uint32_t code;
        std::uint8_t local;
        bool exact;
        const char* name;
        std::uint8_t layer;
    };
    const Case cases[] = {
        {1000000001, 0, true, "ВЫДЕЛЕНИЕ ЛИНЕЙНЫХ", 0},
        {1000000004, 3, true, "ВЫДЕЛЕНИЕ ПОДПИСЕЙ", 0},
        // held once per localization: the record's own one wins
        {53612000, 1, true, "СОЦИАЛЬНО-КУЛЬТУРНЫЕ ОБЪЕКТЫ", 4},
        {53612000, 2, true, "СОЦ.-КУЛЬТ. ОБЪЕКТЫ (Т., ОБЩ.)", 4},
        // a series of one code and localization, without semantics to
        // tell its variants apart: the series' default
        {41100000, 2, true, "НАСЕЛЕННЫЕ ПУНКТЫ (hamlet)", 3},
        {41100000, 1, true, "ДЕРЕВНИ", 3},
        {31410000, 0, true, "РЕКИ (river)", 2},
        // a default the classifier lacks: the series' first object
        {81110000, 0, true, "ГРАНИЦЫ ГОСУДАРСТВ", 1},
        {31410000, 1, true, "Река", 2},
        // another localization only: falls back to the code's last object
        {41100000, 0, false, "НЕБОЛЬШОЙ ПОСЕЛОК", 3},
        {61230000, 4, false, "ДОРОГИ (улицы, площади)", 5},
        // a vector takes its code's point, a template its code's label
        {62131000, 4, false, "СТАНЦИЯ (ОБЩЕЕ ОБОЗНАЧЕНИЕ)", 6},
        {91100000, 5, false, "ПОДПИСЬ ГОРОДА (1-2 000 000)", 18},
        {1000000001, 5, false, "ВЫДЕЛЕНИЕ ЛИНЕЙНЫХ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.local));
        const TRscObject* o = Rsc().FindObject(c.code, c.local);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(Utf8(o->Name), c.name);
        EXPECT_EQ(o->Layer, c.layer);
        EXPECT_EQ(Rsc().FindObjectExact(c.code, c.local) != nullptr, c.exact);
    }
    EXPECT_EQ(Rsc().FindObject(12345, 0), nullptr);
    ASSERT_NE(Rsc().FindLayer(2), nullptr);
    EXPECT_EQ(Rsc().FindLayer(2)->ShortName, "water");
    EXPECT_EQ(Utf8(Rsc().FindLayer(2)->Name), "ВОДНЫЕ ОБЪЕКТЫ");
    EXPECT_EQ(Rsc().FindLayer(2)->Semantics.size(), 3u);
    EXPECT_EQ(Rsc().FindLayer(200), nullptr);
}

// A series' variant is chosen by the values of its key semantics: the last
// range bound a value reaches (the first range below them all), a grid of
// two keys, the default without the keys or for a range that names none.
TEST(RscReader, SeriesChooseTheVariantByKeySemantics) {
    EXPECT_EQ(Rsc().Series().size(), 29u);
    using TValues = std::map<std::uint32_t, double>;
    struct Case {
        std::uint32_t code;
        std::uint8_t local;
        TValues values;
        const char* name;
    };
    const Case cases[] = {
        // one key, PLACE: 1 hamlet ... 5 locality
        {41100000, 2, {{20007, 3}}, "НАСЕЛЕННЫЕ ПУНКТЫ (town)"},
        {41100000, 2, {{20007, 3.5}}, "НАСЕЛЕННЫЕ ПУНКТЫ (town)"},
        {41100000, 2, {{20007, 99}}, "НАСЕЛЕННЫЕ ПУНКТЫ (locality)"},
        {41100000, 2, {{20008, 3}}, "НАСЕЛЕННЫЕ ПУНКТЫ (hamlet)"},
        {41100000, 2, {}, "НАСЕЛЕННЫЕ ПУНКТЫ (hamlet)"},
        // WATERWAY 1 selects the fifth variant; below the first bound, the first range
        {31410000, 0, {{20004, 1}}, "РЕКИ (UNKNOW)"},
        {31410000, 0, {{20004, 2}}, "РЕКИ (river)"},
        {31410000, 0, {{20004, -7}}, "РЕКИ (UNKNOW)"},
        // two keys: columns by 57 (4, 5, 6, 12), rows by 35 (1, 4, 7)
        {32130000, 0, {{57, 5}, {35, 4}}, "ДАМБЫ ПОДВОД.(2 стор. 2 линии)"},
        {32130000, 0, {{57, 6}, {35, 1}}, "ДАМБЫ (двусторонние в 1 линию)"},
        {32130000, 0, {{57, 4}, {35, 4}}, "ДАМБЫ ПОДВОДНЫЕ(односторонние)"},
        {32130000, 0, {{57, 100}, {35, 8}}, "ДАМБЫ (односторонние)"},
        {32130000, 0, {{57, 5}}, "ДАМБЫ (односторонние)"}, // the second key missing
        // a default the classifier lacks, and a range it names
        {81110000, 0, {}, "ГРАНИЦЫ ГОСУДАРСТВ"},
        {81110000, 0, {{20006, 5}}, "ГРАНИЦЫ ОКРУГОВ, РЕГИОНОВ"},
        // no series: the object of the code and localization, whatever the values
        {53612000, 1, {{20007, 3}}, "СОЦИАЛЬНО-КУЛЬТУРНЫЕ ОБЪЕКТЫ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.local));
        const TRscObject* o = Rsc().FindVariant(c.code, c.local, [&](std::uint32_t key) -> std::optional<double> {
            auto it = c.values.find(key);
            return it == c.values.end() ? std::nullopt : std::optional<double>(it->second);
        });
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(Utf8(o->Name), c.name);
    }
}

TEST(RscReader, SemanticsWithCodedValues) {
    const TRscSemantic* s = Rsc().FindSemantic(20001);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ShortName, "HIGHWAY");
    EXPECT_TRUE(s->IsNumeric());
    ASSERT_EQ(s->Values.size(), 43u);
    ASSERT_NE(s->ValueName(1), nullptr);
    EXPECT_EQ(*s->ValueName(1), "unclassified");
    EXPECT_EQ(s->ValueOf("unclassified"), 1u);
    EXPECT_EQ(s->ValueOf("UNCLASSIFIED"), 1u);
    EXPECT_EQ(s->ValueOf("no such value"), std::nullopt);
    EXPECT_EQ(s->ValueName(100000), nullptr);
    EXPECT_EQ(Rsc().FindSemanticByShortName("highway"), s);
    EXPECT_EQ(Rsc().FindSemanticByShortName("NOSUCHNAME"), nullptr);
    const TRscSemantic* system = Rsc().FindSemantic(32800);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->ShortName, "OBJCODE");
    EXPECT_TRUE(system->Values.empty());
}

TEST(RscReader, DrawingParameters) {
    const auto& pal = Rsc().Palette();
    // a plain line: palette colour 13, 0.25 mm
    const TRscStyle& line = Rsc().FindObject(1000000001, 0)->Style;
    EXPECT_EQ(line.Kind, TRscStyle::kLine);
    EXPECT_EQ(line.LineColor, pal[13]);
    EXPECT_EQ(line.LineWidth, 250u);
    EXPECT_FALSE(line.FillColor);
    // a set whose only part is an area fill
    const TRscStyle& area = Rsc().FindObject(1000000002, 1)->Style;
    EXPECT_EQ(area.Kind, TRscStyle::kSet);
    EXPECT_EQ(area.FillColor, pal[13]);
    EXPECT_FALSE(area.LineColor);
    // a text: 2.4 mm, normal weight, font 1 of the font table
    const TRscStyle& text = Rsc().FindObject(1000000004, 3)->Style;
    EXPECT_EQ(text.Kind, TRscStyle::kText);
    ASSERT_TRUE(text.Text);
    EXPECT_EQ(text.Text->Height, 2400u);
    EXPECT_EQ(text.Text->Weight, 400u);
    EXPECT_EQ(text.Text->Color, pal[13]);
    EXPECT_EQ(text.Text->FontName, "Arial");
    EXPECT_FALSE(text.Text->Italic);
    // every object has its parameters, and a kind the table holds
    for (const auto& o : Rsc().Objects()) EXPECT_NE(o.Style.Kind, 0) << o.Code;
    // colours: palette entries, plain RGB, and neither
    EXPECT_EQ(Rsc().DecodeColor(0xF0000001), pal[1]);
    EXPECT_EQ(Rsc().DecodeColor(0x00332211), (TRscColor{0x11, 0x22, 0x33}));
    EXPECT_EQ(Rsc().DecodeColor(0xF0000100), std::nullopt);
    EXPECT_EQ(Rsc().DecodeColor(0x12000000), std::nullopt);
}

// Loads bytes; true when they gave a classifier, false on a format error.
// Anything else (another exception, a crash) fails the test.
bool Loads(std::span<const std::uint8_t> bytes) {
    try {
        auto r = TRscClassifier::FromBytes(bytes, "damaged.rsc");
        // touch everything a user of the classifier would
        for (const auto& o : r.Objects()) (void)r.FindObject(o.Code, o.Local);
        return true;
    } catch (const RscFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("damaged.rsc: byte "), std::string::npos) << e.what();
        return false;
    }
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(RscReader, EveryTruncatedPrefixIsAnErrorOrUsable) {
    const auto whole = test::ReadBytes(DefaultRsc());
    // Past the end of the last table a prefix holds the whole classifier and
    // reads the same; there a sample of the prefixes is enough.
    std::size_t tablesEnd = 0;
    for (std::size_t entry = 120; entry < 120 + 14 * 12; entry += 12)
        tablesEnd = std::max<std::size_t>(tablesEnd, Get32(whole, entry) + Get32(whole, entry + 4));
    ASSERT_LT(tablesEnd, whole.size());
    std::size_t usable = 0;
    for (std::size_t n = 0; n < whole.size(); n += n < tablesEnd + 64 ? 1 : 997) {
        // Every prefix through a view of the whole (the reader must stop at
        // the size it is given); some through a copy of exactly that size,
        // so that the sanitizers see a read past it.
        const bool copy = n < 1024 || n % 4099 == 0 || n + 1024 > whole.size();
        const std::vector<std::uint8_t> exact = copy ? std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(n))
                                                     : std::vector<std::uint8_t>();
        if (Loads(copy ? std::span<const std::uint8_t>(exact) : std::span<const std::uint8_t>(whole.data(), n))) ++usable;
    }
    // the tables end before the file does: prefixes holding all of them load
    EXPECT_EQ(usable, (whole.size() - tablesEnd - 64 + 996) / 997 + 64);
    try {
        TRscClassifier::FromBytes(std::span<const std::uint8_t>(whole.data(), 400000), "cut.rsc");
        ADD_FAILURE() << "a classifier cut inside its tables loaded";
    } catch (const RscFormatError& e) {
        EXPECT_EQ(e.File, "cut.rsc");
        EXPECT_EQ(e.Offset, 120 + 12 * 8); // the entry of the first table that no longer fits
    }
}

TEST(RscReader, CountsAndOffsetsPastTheEnd) {
    const auto whole = test::ReadBytes(DefaultRsc());
    const std::size_t obj = Get32(whole, 120), sem = Get32(whole, 132), seg = Get32(whole, 120 + 12 * 5),
                      par = Get32(whole, 120 + 12 * 7);
    std::size_t set = par; // the parameters of object 2 are a set
    set += Get32(whole, par);
    std::size_t coded = sem; // semantic 20001 has coded values
    while (Get32(whole, coded) != 20001) coded += 84;
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        bool loads;
    };
    const Case cases[] = {
        {"signature", [](auto& b) { b[0] = 'X'; }, false},
        {"table offset past the end", [](auto& b) { Put32(b, 120, 0xFFFFFF00u); }, false},
        {"table length past the end", [](auto& b) { Put32(b, 124, 0xFFFFFFF0u); }, false},
        {"object count huge", [](auto& b) { Put32(b, 128, 0xFFFFFFFFu); }, true},
        {"semantic count huge", [](auto& b) { Put32(b, 140, 0xFFFFFFFFu); }, true},
        {"layer count huge", [](auto& b) { Put32(b, 120 + 12 * 5 + 8, 0xFFFFFFFFu); }, true},
        {"object length zero", [&](auto& b) { Put32(b, obj, 0); }, false},
        {"object length past the table", [&](auto& b) { Put32(b, obj, 0x7FFFFFFFu); }, false},
        {"label links huge", [&](auto& b) { Put16(b, obj + 90, 0xFFFF); }, true},
        {"coded values past the end", [&](auto& b) { Put32(b, coded + 68, 0xFFFFFF00u); }, false},
        {"coded value count huge", [&](auto& b) { Put32(b, coded + 72, 0x7FFFFFFFu); }, false},
        {"layer semantics huge", [&](auto& b) { Put16(b, seg + 54, 0xFFFF); }, true},
        {"parameters length past the table", [&](auto& b) { Put32(b, par, 0xFFFFFFF0u); }, false},
        {"set part count huge", [&](auto& b) { Put32(b, set + 16, 0xFFFFFFFFu); }, true},
        {"set part length zero", [&](auto& b) { Put16(b, set + 20, 0); }, true},
        {"set part length past the record", [&](auto& b) { Put16(b, set + 20, 0xFFFF); }, true},
        {"palette index past the palette", [&](auto& b) { Put32(b, par + 8, 0xF0FFFFFFu); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = whole;
        c.damage(bytes);
        EXPECT_EQ(Loads(bytes), c.loads);
    }
}

TEST(RscReader, MissingFileIsAFileError) {
    test::TempDir dir;
    EXPECT_THROW(TRscClassifier::Load(dir.File("none.rsc")), FileError);
}

} // namespace
} // namespace sxfmif

// The semantics each code and localization requires (the POS table), read
// from the real classifier: the semantic that tells its variants apart.
TEST(RscReader, RequiredSemanticsOfObjects) {
    const sxfmif::TRscClassifier rsc = sxfmif::TRscClassifier::Load(sxfmif::test::DefaultRsc());
    struct Case {
        std::uint32_t code;
        std::uint8_t local;
        std::vector<std::uint32_t> required;
    } cases[] = {
        {61230000, 0, {20001}},  // roads: HIGHWAY
        {41100000, 2, {20007}},  // settlements: PLACE
        {31120000, 1, {}},       // water: none
        {1000000001, 0, {}},
    };
    for (const Case& c : cases) {
        const sxfmif::TRscObject* o = rsc.FindObjectExact(c.code, c.local);
        ASSERT_NE(o, nullptr) << c.code;
        EXPECT_EQ(o->Required, c.required) << c.code;
    }
}
