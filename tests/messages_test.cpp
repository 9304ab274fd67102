// The message catalogue: the language from the environment, the texts with
// their arguments, and the core's English messages rewritten in Russian,
// also by the command line when the environment is Russian.
#include "CliSupport.h"
#include "MifFixtures.h"

#include "util/Messages.h"

#include <gtest/gtest.h>

#include <regex>

using namespace sxfmif;
using namespace sxfmif::test;
using msg::TLanguage;

TEST(Messages, LanguageFromTheEnvironmentInPosixOrder) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        TLanguage want;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, TLanguage::English},
        {nullptr, nullptr, "ru_RU.UTF-8", TLanguage::Russian},
        {nullptr, nullptr, "ru", TLanguage::Russian},
        {"", "", "ru_UA.KOI8-U", TLanguage::Russian},
        {"C.UTF-8", nullptr, "ru_RU.UTF-8", TLanguage::English}, // LC_ALL wins
        {nullptr, "en_US.UTF-8", "ru_RU.UTF-8", TLanguage::English},
        {nullptr, "ru_RU", "en_GB", TLanguage::Russian},
        {nullptr, nullptr, "rus", TLanguage::English},
        {nullptr, nullptr, "fr_FR", TLanguage::English},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msg::LanguageFromValues(c.all, c.messages, c.lang), c.want)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(Messages, TextsTakeTheirArguments) {
    EXPECT_EQ(msg::Text(msg::TText::MifDone, TLanguage::Russian, {"a.sxf", "12", "0"}),
              "Записан a.sxf: объектов 12, пропущено 0");
    EXPECT_EQ(msg::Text(msg::TText::MifDone, TLanguage::English, {"a.sxf", "12", "0"}), "Written a.sxf: objects 12, left out 0");
    EXPECT_EQ(msg::Text(msg::TText::Cancelled, TLanguage::Russian), "Отменено");
    // An argument that looks like a placeholder is taken as it stands.
    EXPECT_EQ(msg::Text(msg::TText::Failed, TLanguage::English, {"%2 %1"}), "Error: %2 %1");
}

TEST(Messages, CoreMessagesInRussian) {
    const std::pair<const char*, const char*> cases[] = {
        {"/d/a.sxf: file not found", "/d/a.sxf: файл не найден"},
        {"no SXF file given", "не указан файл SXF"},
        {"/d/a.sxf: 3 label templates without text of their own or a text semantic are written as points",
         "/d/a.sxf: шаблонов подписей без своего текста и без текстовой семантики, записанных точками: 3"},
        {"/d/a.sxf: byte 400: record 3: the file shrank while it was read",
         "/d/a.sxf: байт 400: запись 3: файл стал короче, пока его читали"},
        {"/d/a.mif: cannot open: No such file or directory", "/d/a.mif: не удаётся открыть: нет такого файла или каталога"},
        {"/d/a.mif:8: expected a coordinate, found \"q\"", "/d/a.mif:8: ожидалась координата, найдено \"q\""},
        {"/d/a.sxf: SXF version 0x00050000 is not supported (only SXF versions 3 and 4 are read)",
         "/d/a.sxf: версия SXF 0x00050000 не поддерживается (читаются только версии 3 и 4)"},
        {"MIF object 7 (PLINE at line 40) is left out: it has no points",
         "объект MIF 7 (PLINE, строка 40) пропущен: в нём нет точек"},
        {"MIF object 2 (TEXT at line 9): the label text is cut to 255 bytes",
         "объект MIF 2 (TEXT, строка 9): текст подписи обрезан до 255 байт"},
        {"the conversion was cancelled", "Отменено"},
        {"/d/a.mif:2: the charset \"MacRoman\" is unknown; its texts are read as code page 1251",
         "/d/a.mif:2: кодировка «MacRoman» неизвестна; её тексты читаются как кодовая страница 1251"},
        {"/d/a.sxf: some texts have characters that code page 1251 lacks (the first: U+00E5 \"å\"); the MIF/MID "
         "files are written with Charset \"WindowsLatin1\"",
         "/d/a.sxf: в некоторых текстах есть символы, которых нет в кодовой странице 1251 (первый: U+00E5 \"å\"); "
         "файлы MIF/MID записаны в кодировке «WindowsLatin1»"},
        {"/d/a.sxf: 4 characters that Charset \"WindowsLatin1\" lacks are written as \"?\" (the first: U+041C \"М\")",
         "/d/a.sxf: символов, которых нет в кодировке «WindowsLatin1», записано как «?»: 4 (первый: U+041C \"М\")"},
    };
    for (const auto& [english, russian] : cases) {
        EXPECT_EQ(msg::Translate(english, TLanguage::Russian), russian);
        EXPECT_EQ(msg::Translate(english, TLanguage::English), english);
    }
}

// Every failure of a conversion that the command line reports comes out in
// Russian under a Russian environment: no English words are left besides
// the file names and format names.
TEST(Messages, CommandLineSpeaksRussianUnderARussianLocale) {
    TempDir dir;
    const std::string bad = WritePair(dir, MifHeader({}) + "Point 1 q\n", "", "bad");
    WriteText(dir.File("text.sxf"), "this is not an SXF file, though long enough to hold a header\n");
    const std::vector<std::string> commands[] = {
        {"mif2sxf", bad},
        {"mif2sxf", dir.File("missing.mif")},
        {"sxf2mif", dir.File("text.sxf")},
        {"sxf2mif", dir.File("missing.sxf")},
    };
    const std::regex english("[A-Za-z]{4,}");
    for (const auto& command : commands) {
        std::string err;
        EXPECT_EQ(Cli(command, nullptr, &err, {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ru_RU.UTF-8"}}), 1)
            << command.back();
        // Paths, the program's name and the format names may stay.
        const std::string rest = std::regex_replace(err, std::regex(R"(/[^\s:]+|sxfmif|SXF|MIF|MID)"), "");
        EXPECT_FALSE(std::regex_search(rest, english)) << err;
        std::string englishErr;
        Cli(command, nullptr, &englishErr, {{"LC_ALL", "C.UTF-8"}});
        EXPECT_TRUE(std::regex_search(englishErr, std::regex("cannot|not|expected"))) << englishErr;
    }
}
