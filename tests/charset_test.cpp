// Texts in other charsets than code page 1251: the MIF charsets read, texts
// that 1251 cannot hold stored in UTF-16 in the SXF file (semantic kind 127,
// labels of records with the Unicode flag) and read back exactly, and the
// charset SXF to MIF/MID writes them in.
#include "CliSupport.h"
#include "MifFixtures.h"
#include "OgrInfo.h"
#include "SxfFixture.h"

#include "WarningsOwner.h"
#include "convert/Convert.h"
#include "util/Charsets.h"
#include "util/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define SXFMIF_TEST_ICONV 1
#endif

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

// A UTF-8 text in an 8-bit charset (every character must be in it).
std::string Encoded(const TCharset& cs, const std::string& utf8) {
    if (cs.Form == TCharset::TForm::Utf8) return utf8;
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextUtf8(utf8, i);
        const auto b = CharsetByte(cs, cp);
        EXPECT_TRUE(b.has_value()) << cs.Name << " has no byte for U+" << std::hex << static_cast<std::uint32_t>(cp);
        out.push_back(static_cast<char>(b.value_or('?')));
    }
    return out;
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const auto& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

} // namespace

#ifdef SXFMIF_TEST_ICONV
// Each hand-written table against the C library's converter, byte by byte.
TEST(Charsets, TablesAgreeWithTheSystemConverter) {
    const std::pair<const char*, const char*> names[] = {
        {"WindowsCyrillic", "CP1251"}, {"WindowsLatin1", "CP1252"}, {"WindowsLatin2", "CP1250"},
        {"WindowsBalticRim", "CP1257"}, {"WindowsTurkish", "CP1254"}, {"WindowsGreek", "CP1253"},
        {"WindowsHebrew", "CP1255"}, {"WindowsArabic", "CP1256"}, {"ISO8859_1", "ISO-8859-1"},
        {"ISO8859_2", "ISO-8859-2"}, {"ISO8859_3", "ISO-8859-3"}, {"ISO8859_4", "ISO-8859-4"},
        {"ISO8859_5", "ISO-8859-5"}, {"ISO8859_6", "ISO-8859-6"}, {"ISO8859_7", "ISO-8859-7"},
        {"ISO8859_8", "ISO-8859-8"}, {"ISO8859_9", "ISO-8859-9"}, {"CodePage437", "CP437"},
        {"CodePage850", "CP850"}, {"CodePage852", "CP852"}, {"CodePage855", "CP855"},
        {"CodePage857", "CP857"}, {"CodePage860", "CP860"}, {"CodePage861", "CP861"},
        {"CodePage863", "CP863"}, {"CodePage864", "CP864"}, {"CodePage865", "CP865"},
        {"CodePage866", "CP866"}, {"CodePage869", "CP869"},
    };
    std::size_t tables = 0;
    for (const auto& cs : KnownCharsets()) tables += cs.Form == TCharset::TForm::Bytes ? 1 : 0;
    EXPECT_EQ(tables, std::size(names));
    for (const auto& [mifName, systemName] : names) {
        const TCharset* cs = FindCharset(mifName);
        ASSERT_NE(cs, nullptr) << mifName;
        iconv_t cd = iconv_open("UTF-32LE", systemName);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            ADD_FAILURE() << "the C library has no " << systemName;
            continue;
        }
        for (int b = 0x80; b <= 0xFF; ++b) {
            char in = static_cast<char>(b);
            char out[8] = {};
            char* inp = &in;
            char* outp = out;
            std::size_t inLeft = 1, outLeft = sizeof(out);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // A converter that waits for combining marks (CP1255) gives the
            // letter when flushed.
            const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) &&
                            iconv(cd, nullptr, nullptr, &outp, &outLeft) != static_cast<std::size_t>(-1);
            char32_t expected = 0xFFFD;
            if (ok && outLeft == 4) std::memcpy(&expected, out, 4);
            EXPECT_EQ(CharsetChar(*cs, static_cast<unsigned char>(b)), expected) << mifName << " byte " << b;
        }
        iconv_close(cd);
    }
    // WindowsCyrillic is the code page the rest of the program converts with.
    for (int b = 0; b <= 0xFF; ++b)
        EXPECT_EQ(CharsetChar(Cp1251Charset(), static_cast<unsigned char>(b)), Cp1251ToUnicode(static_cast<unsigned char>(b)));
}
#endif

TEST(Charsets, NamesTextFormsAndChoices) {
    EXPECT_EQ(FindCharset("windowslatin1"), FindCharset("WindowsLatin1"));
    EXPECT_EQ(FindCharset("utf8"), &Utf8Charset());
    EXPECT_EQ(FindCharset("MacRoman"), nullptr);
    EXPECT_EQ(FindCharset("Neutral")->Form, TCharset::TForm::Neutral);

    // This system's form: 1251 where every character fits, else UTF-8.
    bool utf8 = true;
    EXPECT_EQ(TextFromUtf8("Мир «x»", utf8), "\xCC\xE8\xF0 \xAB" "x\xBB");
    EXPECT_FALSE(utf8);
    EXPECT_EQ(TextFromUtf8("Forlì", utf8), "Forlì");
    EXPECT_TRUE(utf8);
    EXPECT_EQ(TextFromUtf8("\xFFok", utf8), "\xFFok"); // not UTF-8: kept, never 1251 by guess
    EXPECT_TRUE(utf8);

    // UTF-16 both ways, a character beyond the first plane as a surrogate pair.
    std::string units;
    AppendUtf16Le(units, "a\xCC" "\xF0\x9D\x84\x9E", false); // 1251 text: "a", "М", then 4 bytes as 1251
    EXPECT_EQ(units.size(), 12u);
    units.clear();
    AppendUtf16Le(units, "a\xF0\x9D\x84\x9E\xC3\xA5", true);
    EXPECT_EQ(units, std::string("a\0\x34\xD8\x1E\xDD\xE5\0", 8));
    EXPECT_EQ(Utf16Units("a\xF0\x9D\x84\x9E\xC3\xA5", true), 4u);
    const std::vector<std::uint8_t> bytes(units.begin(), units.end());
    EXPECT_EQ(Utf16LeToUtf8(bytes), "a\xF0\x9D\x84\x9E\xC3\xA5");
    const std::vector<std::uint8_t> lone = {0x34, 0xD8, 0x41, 0x00, 0x00, 0x00, 0x42, 0x00};
    EXPECT_EQ(Utf16LeToUtf8(lone), "\xEF\xBF\xBD" "A"); // a high surrogate alone; stops at the zero unit
    EXPECT_EQ(Utf8Prefix("ab\xC3\xA5", 3), "ab");      // never inside a character
    EXPECT_EQ(TextLength("\xC3\xA5x", true), 2u);
    EXPECT_EQ(Utf8Length("\xCC\x88", false), 5u);      // "М" 2 bytes, "€" 3

    // The charset that holds a census of texts.
    struct Choice {
        std::vector<std::pair<std::string, bool>> texts; // (text, held in UTF-8)
        const char* chosen;
    };
    const Choice choices[] = {
        {{{"\xCC\xE8\xF0", false}, {"plain", false}}, "WindowsCyrillic"},
        {{{"Ule\xC3\xA5" "borg", true}, {"\xAB" "x\xBB", false}}, "WindowsLatin1"},
        {{{"\xC5\x81\xC3\xB3" "d\xC5\xBA", true}}, "WindowsLatin2"},
        {{{"\xC4\xA6" "amrun", true}}, "ISO8859_3"},
        {{{"Ule\xC3\xA5" "borg", true}, {"\xCC\xE8\xF0", false}}, "UTF-8"},
    };
    for (const auto& c : choices) {
        TTextCensus census;
        for (const auto& [text, isUtf8] : c.texts) census.Add(text, isUtf8);
        EXPECT_STREQ(ChooseCharset(census).Name, c.chosen);
    }

    // Writing: a character the charset lacks becomes '?' and is counted.
    TCharsetWriter latin1(*FindCharset("WindowsLatin1"));
    EXPECT_EQ(latin1.Convert("\xCC\xE8\xF0 x", false), "??? x");
    EXPECT_EQ(latin1.Convert("Ule\xC3\xA5" "borg", true), "Ule\xE5" "borg");
    EXPECT_EQ(latin1.Unwritable, 3);
    EXPECT_EQ(latin1.FirstUnwritable, U'\x41C');
    TCharsetWriter cyrillic(Cp1251Charset());
    const std::string same = "\xCC\xE8\xF0";
    EXPECT_EQ(cyrillic.Convert(same, false).data(), same.data()); // as it is, not copied
}

// A MIF in each charset family with a character that 1251 lacks, in a MID
// cell, a label and a column name: the SXF holds them in UTF-16 (kind 127, a
// record with the Unicode flag), and the MIF made back from it, in a charset
// that holds them, gives the same texts.
TEST(CharsetRoundTrip, EachFamilyComesBackAsItWas) {
    struct Family {
        const char* charset; // of the MIF written
        std::string word;    // UTF-8
        std::string column;  // UTF-8
        const char* back;    // the charset the way back chooses
    };
    const Family families[] = {
        {"WindowsLatin1", "Uleåborg", "Område", "WindowsLatin1"},
        {"WindowsLatin2", "Łódź", "Miasto_ł", "WindowsLatin2"},
        {"WindowsBalticRim", "Šiaulių", "Miestas_ų", "WindowsBalticRim"},
        {"WindowsTurkish", "İstanbul ğ", "Şehir", "WindowsTurkish"},
        {"WindowsGreek", "Αθήνα", "Πόλη", "WindowsGreek"},
        {"WindowsHebrew", "שלום", "עיר", "WindowsHebrew"},
        {"WindowsArabic", "سلام", "مدينة", "WindowsArabic"},
        {"ISO8859_3", "Ħamrun", "Ħal", "ISO8859_3"},
        {"ISO8859_7", "Ωμέγα", "Όνομα", "WindowsGreek"},
        {"CodePage850", "Forlì", "Città", "WindowsLatin1"},
        {"CodePage437", "Ñandú", "Año", "WindowsLatin1"},
        {"UTF-8", "Москва ☃ Forlì", "Город", "UTF-8"},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.charset);
        const TCharset& cs = *FindCharset(f.charset);
        TempDir dir;
        const std::string mif = MifHeader({Encoded(cs, f.column) + " Char(40)", "b Char(10)"}, "Delimiter \",\"", f.charset) +
                                "Point 1 2\nText \"" + Encoded(cs, f.word) + "\"\n 3 3 4 4\n";
        const std::string mid = "\"" + Encoded(cs, f.word) + "\",\"plain\"\n\"" + Encoded(cs, f.word) + "\",\"plain\"\n";
        TMifToSxfSettings s;
        s.MifPath = WritePair(dir, mif, mid, "orig");
        s.SxfPath = dir.File("t.sxf");
        s.KeepFieldNames = true;
        test::TWarningsOwner owner;
        ConvertMifToSxf(s, owner);
        EXPECT_TRUE(owner.Warnings.empty()) << owner.Warnings.front();

        const auto objs = ReadObjects(s.SxfPath);
        ASSERT_EQ(objs.size(), 3u);
        bool columnUtf8 = false;
        const std::string columnText = TextFromUtf8(f.column, columnUtf8);
        EXPECT_EQ(SemKindOf(objs[0].Semantics.at(0).Kind), columnUtf8 ? TSemKind::Unicode : TSemKind::String1251);
        EXPECT_EQ(SemanticValueUtf8(objs[0].Semantics.at(0)), f.column);
        for (std::size_t i = 1; i < 3; ++i) {
            ASSERT_EQ(objs[i].Semantics.size(), 2u);
            EXPECT_EQ(SemKindOf(objs[i].Semantics[0].Kind), TSemKind::Unicode);
            EXPECT_EQ(SemanticValueUtf8(objs[i].Semantics[0]), f.word);
            EXPECT_EQ(SemKindOf(objs[i].Semantics[1].Kind), TSemKind::String1251); // a text that 1251 holds stays 8-bit
        }
        EXPECT_TRUE(HasFlag(objs[2].Flags1, TRecordFlag1::UnicodeText));
        EXPECT_TRUE(objs[2].Metric.at(0).TextUtf8);
        EXPECT_EQ(objs[2].Metric.at(0).Text, f.word);

        std::filesystem::create_directory(dir.File("back"));
        test::TWarningsOwner back;
        const TSxfToMifStats stats = ConvertSxfToMif(s.SxfPath, dir.File("back"), back);
        EXPECT_EQ(stats.Charset, f.back);
        EXPECT_EQ(stats.UnwritableChars, 0);
        ASSERT_EQ(back.Warnings.size(), 1u);
        EXPECT_NE(back.Warnings[0].find("written with Charset \"" + std::string(f.back) + "\""), std::string::npos)
            << back.Warnings[0];
        EXPECT_NE(ReadText(stats.MifPath).find("Charset \"" + std::string(f.back) + "\"\r\n"), std::string::npos);

        std::vector<TSiteSem> columns;
        auto rec = ReadPair(ReadText(stats.MifPath), ReadText(stats.MidPath), false, &columns);
        EXPECT_TRUE(rec.warnings.empty());
        ASSERT_EQ(rec.objects.size(), 2u);
        ASSERT_GE(columns.size(), 5u); // ID, CODE, LOCAL, the two columns
        EXPECT_EQ(TextToUtf8(columns[3].Name, columns[3].Utf8), f.column);
        for (const auto& o : rec.objects) {
            EXPECT_EQ(TextToUtf8(o.Values.at(3).Value, o.Values.at(3).Utf8), f.word);
            EXPECT_EQ(o.Values.at(4).Value, "plain");
        }
        EXPECT_EQ(TextToUtf8(rec.objects[1].Text, rec.objects[1].TextUtf8), f.word);
    }
}

// The real pair's Finnish and Swedish names read back unchanged from the SXF
// made from it, and come back to the same bytes in a WindowsLatin1 pair.
TEST(CharsetRoundTrip, RealWindowsLatin1PairKeepsItsNames) {
    TempDir dir;
    const std::string sxf = dir.File("kela.sxf");
    std::string out, err;
    ASSERT_EQ(Cli({"mif2sxf", TestData("kela_regions.MIF"), "-o", sxf, "-q"}, &out, &err), 0) << err;
    ASSERT_EQ(Cli({"dump", sxf}, &out, &err), 0) << err;

    // The names as the MID holds them (columns 4 and 5: nimi, nimi_se).
    const TCharset& latin1 = *FindCharset("WindowsLatin1");
    std::vector<std::string> names, rawNames;
    const std::string mid = ReadText(TestData("kela_regions.MID"));
    for (std::size_t line = 0; line < mid.size();) {
        const std::size_t end = mid.find('\n', line);
        const std::string row = mid.substr(line, end - line);
        line = end == std::string::npos ? mid.size() : end + 1;
        std::vector<std::string> cells;
        for (std::size_t at = 0; at <= row.size();) {
            const std::size_t comma = row.find(',', at);
            cells.push_back(row.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            at = comma == std::string::npos ? row.size() + 1 : comma + 1;
        }
        for (std::size_t c : {3u, 4u}) {
            const std::string raw = cells.at(c).substr(1, cells.at(c).size() - 2);
            rawNames.push_back(raw);
            std::string utf8;
            for (char ch : raw) AppendUtf8(utf8, CharsetChar(latin1, static_cast<unsigned char>(ch)));
            names.push_back(utf8);
        }
    }
    ASSERT_EQ(names.size(), 50u);
    EXPECT_EQ(names[3], "Uleåborg");

    std::vector<std::string> dumped;
    std::size_t records = 0;
    for (std::size_t line = 0; line < out.size();) {
        const std::size_t end = out.find('\n', line);
        const auto j = nlohmann::json::parse(out.substr(line, end - line));
        line = end + 1;
        ++records;
        for (const auto& s : j["semantics"])
            if (s["code"] == 1004 || s["code"] == 1005) dumped.push_back(s["value"].get<std::string>());
    }
    EXPECT_EQ(records, 25u);
    EXPECT_EQ(dumped, names);

    // Back to MIF/MID: WindowsLatin1, the same bytes in the MID.
    std::filesystem::create_directory(dir.File("back"));
    ASSERT_EQ(Cli({"sxf2mif", sxf, "-o", dir.File("back")}, &out, &err), 0) << err;
    EXPECT_NE(err.find("written with Charset \"WindowsLatin1\""), std::string::npos) << err;
    EXPECT_NE(ReadText(dir.File("back/kela.mif")).find("Charset \"WindowsLatin1\""), std::string::npos);
    const std::string backMid = ReadText(dir.File("back/kela.mid"));
    std::size_t at = 0;
    for (const auto& raw : rawNames) {
        at = backMid.find("\"" + raw + "\"", at);
        ASSERT_NE(at, std::string::npos) << raw;
    }
}

// The bytes of UTF-16 texts in a record: a kind 127 entry whose Size counts
// its code units (as GDAL reads it), the units and a zero unit; a label
// whose length byte counts its units and a zero unit, then a closing zero.
// Texts too long are cut at a character.
TEST(CharsetSxf, Utf16TextsInTheRecordAndTheirLimits) {
    TempDir dir;
    const std::string path = dir.File("u.sxf");
    TSxfWriter w;
    ASSERT_TRUE(w.CreateSxf(path, DataTypeHeader(1), {}, {}));

    TSxfObj label;
    InitSxfObj(label, 3, false, false, false);
    AddSxfPoint(label, 0, 1, 2, kNoHeight);
    AddSxfPoint(label, 0, 3, 4, kNoHeight);
    label.Metric[0].Text = "F\xC3\xA5";
    label.Metric[0].TextUtf8 = true;
    AddSxfTextSemantic(label, 5, "\xC3\xA5\xF0\x9D\x84\x9E", true);
    AddSxfTextSemantic(label, 6, "ok");

    // 150 "å": 300 bytes of UTF-8, kept as 127 of them (254 bytes); a label
    // of 125 units and a surrogate pair is cut before the pair.
    TSxfObj longOnes;
    InitSxfObj(longOnes, 3, true, false, false);
    AddSxfPoint(longOnes, 0, 1, 2, kNoHeight);
    std::string many;
    for (int i = 0; i < 150; ++i) many += "\xC3\xA5";
    AddSxfTextSemantic(longOnes, 7, many, true);
    longOnes.Metric[0].Text = std::string(125, 'x') + "\xF0\x9D\x84\x9E" + "yz";
    longOnes.Metric[0].TextUtf8 = true;

    ASSERT_TRUE(w.WriteObject(label));
    ASSERT_TRUE(w.WriteObject(longOnes));
    w.WriteFrame();
    const auto b = ReadBytes(path);
    const std::size_t r = 452;
    EXPECT_EQ(b[r + 21] & 0x10, 0x10); // the record's texts are UTF-16
    const std::size_t text = r + 32 + 2 * 16;
    const std::vector<std::uint8_t> labelBytes = {6, 'F', 0, 0xE5, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(text), b.begin() + static_cast<std::ptrdiff_t>(text + 8)),
              labelBytes);
    const std::size_t sem = text + 8;
    const std::vector<std::uint8_t> semBytes = {5, 0, 127, 3, 0xE5, 0, 0x34, 0xD8, 0x1E, 0xDD, 0, 0,
                                                6, 0, 126, 2, 'o', 'k', 0};
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(sem), b.begin() + static_cast<std::ptrdiff_t>(sem + semBytes.size())),
              semBytes);

    const auto objs = ReadObjects(path);
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(objs[0].Metric[0].Text, "F\xC3\xA5");
    EXPECT_TRUE(objs[0].Metric[0].TextUtf8);
    EXPECT_EQ(SemanticValueUtf8(objs[0].Semantics.at(0)), "\xC3\xA5\xF0\x9D\x84\x9E");
    EXPECT_EQ(SemanticValueUtf8(objs[0].Semantics.at(1)), "ok");
    EXPECT_EQ(SemanticValueUtf8(objs[1].Semantics.at(0)), many.substr(0, 254));
    EXPECT_EQ(objs[1].Metric[0].Text, std::string(125, 'x'));
    EXPECT_FALSE(objs[1].Metric[0].TextUtf8); // what is left fits 1251
}

// An unknown charset: one warning naming it, the bytes taken as 1251.
TEST(CharsetMifToSxf, UnknownCharsetIsOneWarningAndReadsAs1251) {
    TempDir dir;
    TMifToSxfSettings s;
    s.MifPath = WritePair(dir, MifHeader({"a Char(9)"}, "Delimiter \",\"", "Klingon") + "Point 1 2\nPoint 3 4\n",
                          "\"\xCC\xE8\xF0\"\n\"\xE5\"\n");
    s.SxfPath = dir.File("t.sxf");
    test::TWarningsOwner owner;
    ConvertMifToSxf(s, owner);
    ASSERT_EQ(owner.Warnings.size(), 1u);
    EXPECT_NE(owner.Warnings[0].find("the charset \"Klingon\" is unknown"), std::string::npos);
    const auto objs = ReadObjects(s.SxfPath);
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(SemKindOf(objs[0].Semantics.at(0).Kind), TSemKind::String1251);
    EXPECT_EQ(SemanticText(objs[0].Semantics.at(0)), "\xCC\xE8\xF0");
    EXPECT_EQ(SemanticText(objs[1].Semantics.at(0)), "\xE5");
}

// A charset chosen with the settings (--charset) stands; what it cannot hold
// is written as '?', counted in one warning.
TEST(CharsetSxfToMif, ChosenCharsetCountsWhatItCannotWrite) {
    TempDir dir;
    TMifToSxfSettings s;
    s.MifPath = WritePair(dir, MifHeader({"a Char(20)"}, "Delimiter \",\"", "UTF-8") + "Point 1 2\nPoint 3 4\n",
                          "\"Мир å\"\n\"ё\"\n");
    s.SxfPath = dir.File("t.sxf");
    test::TWarningsOwner owner;
    ConvertMifToSxf(s, owner);

    struct Case {
        const char* charset; // empty: chosen
        const char* written;
        std::int64_t unwritable;
        std::string row1;
    };
    const Case cases[] = {
        {"", "UTF-8", 0, "\"Мир å\""},
        {"WindowsLatin1", "WindowsLatin1", 4, "\"??? \xE5\""},
        {"WindowsCyrillic", "WindowsCyrillic", 1, "\"\xCC\xE8\xF0 ?\""},
        {"utf-8", "UTF-8", 0, "\"Мир å\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        const std::string folder = dir.File(std::string("out") + c.charset);
        std::filesystem::create_directory(folder);
        TSxfToMifSettings settings;
        settings.Plain = true;
        settings.Charset = c.charset;
        test::TWarningsOwner back;
        const auto stats = ConvertSxfToMif(s.SxfPath, folder, back, settings);
        EXPECT_EQ(stats.Charset, c.written);
        EXPECT_EQ(stats.UnwritableChars, c.unwritable);
        const std::string mid = ReadText(stats.MidPath);
        EXPECT_EQ(mid.substr(0, mid.find("\r\n")), "2," + c.row1);
        EXPECT_EQ(AnyContains(back.Warnings, "written as \"?\""), c.unwritable > 0);
        if (c.unwritable > 0) {
            EXPECT_TRUE(AnyContains(back.Warnings, std::to_string(c.unwritable) +
                                                                (c.unwritable == 1 ? " character" : " characters") +
                                                                " that Charset \"" + c.written + "\" lacks"));
        }
        EXPECT_EQ(AnyContains(back.Warnings, "are written with Charset"), c.charset[0] == 0);
    }
    // A charset that cannot be written is refused before anything is made.
    TSxfToMifSettings neutral;
    neutral.Charset = "Neutral";
    TConvertOwner refused;
    EXPECT_THROW(ConvertSxfToMif(s.SxfPath, dir.File("outWindowsLatin1"), refused, neutral), Error);

    std::string out, err;
    EXPECT_EQ(Cli({"sxf2mif", s.SxfPath, "--charset", "Klingon"}, &out, &err), 2);
    EXPECT_NE(err.find("Unknown charset Klingon"), std::string::npos) << err;
    std::filesystem::create_directory(dir.File("cli"));
    EXPECT_EQ(Cli({"sxf2mif", s.SxfPath, "--plain", "--charset", "windowslatin1", "-o", dir.File("cli")}, &out, &err), 0)
        << err;
    EXPECT_NE(ReadText(dir.File("cli/t.mif")).find("Charset \"WindowsLatin1\""), std::string::npos);
    EXPECT_NE(err.find("4 characters that Charset \"WindowsLatin1\" lacks are written as \"?\""), std::string::npos) << err;
}

// GDAL 3.6 opens an SXF file with kind 127 texts and UTF-16 labels, with its
// own classifier and without: the kind 127 values read right, the entries
// after them too; a UTF-16 label shows its first character only.
TEST(CharsetGdal, Utf16TextsOpenInGdal) {
    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    TempDir dir;
    TMifToSxfSettings s;
    s.MifPath = WritePair(dir,
                          MifHeader({"a Char(20)", "b Char(20)"}, "Delimiter \",\"", "WindowsLatin1") +
                              "Point 10 20\nText \"Forl\xEC\"\n 50 50 60 55\n",
                          "\"Ule\xE5" "borg\",\"after\"\n\"\xC1GUA RASA\",\"z\"\n");
    s.SxfPath = dir.File("t.sxf");
    s.DataTypeIndex = 1;
    test::TWarningsOwner owner;
    ConvertMifToSxf(s, owner);
    for (const std::string& options : std::vector<std::string>{"", " -oo SXF_RSC_FILENAME='" + DefaultRsc() + "'"}) {
        SCOPED_TRACE(options);
        std::string out, err;
        ASSERT_EQ(RunCommand("ogrinfo -ro -al" + options + " '" + s.SxfPath + "'", &out, &err), 0) << err;
        const auto features = ParseOgrinfo(out);
        ASSERT_EQ(features.size(), 2u) << out;
        EXPECT_EQ(features[0].Fields.at("SC_1001"), "Uleåborg");
        EXPECT_EQ(features[0].Fields.at("SC_1002"), "after");
        EXPECT_EQ(features[1].Fields.at("SC_1001"), "ÁGUA RASA");
        EXPECT_EQ(features[1].Fields.at("SC_1002"), "z");
        EXPECT_EQ(features[1].Fields.at("TEXT"), "F");
    }
}
