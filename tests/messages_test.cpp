// The message catalogue: the language from the environment, the texts with
// their arguments, and the core's English messages rewritten in Russian,
// also by the command line when the environment is Russian.
#include "CliSupport.h"
#include "MifFixtures.h"

#include "util/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string_view>
#include <vector>

using namespace sxfmif;
using namespace sxfmif::test;
using msg::TLanguage;

// The three values come in as arguments, so the test leaves the environment of its own process
// alone. In the order LC_ALL, LC_MESSAGES, LANG the first that is neither null nor empty decides,
// and the later ones have no say: with "C.UTF-8" in front, a Russian LANG still gives English.
TEST(Messages, LanguageFromTheEnvironmentInPosixOrder) {
    // A null pointer stands for a variable that is not set, an empty string for one set to
    // nothing. The cases expect both to be skipped alike.
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        TLanguage want;
    };
    // Territory and charset play no part: ru, ru_RU.UTF-8 and ru_UA.KOI8-U are all Russian. The
    // language part has to be ru as a whole, so "rus" ends up as English, and so does fr_FR. With
    // nothing set the answer is English too.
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
    // The failure text shows "-" for null, so that an unset variable can be told from an empty
    // one, which prints as nothing.
    for (const Case& c : cases)
        EXPECT_EQ(msg::LanguageFromValues(c.all, c.messages, c.lang), c.want)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
}

// Whole strings are compared, so a word, blank or comma changed in one of these catalogue texts
// has to be changed here as well.
TEST(Messages, TextsTakeTheirArguments) {
    // Counts are handed over as ready strings, and the same list in the same order serves both
    // languages: the file, the objects written, the objects left out. With 12 and 0 as the counts,
    // a translation that swapped the two places would show.
    EXPECT_EQ(msg::Text(msg::TText::MifDone, TLanguage::Russian, {"a.sxf", "12", "0"}),
              "Записан a.sxf: объектов 12, пропущено 0");
    EXPECT_EQ(msg::Text(msg::TText::MifDone, TLanguage::English, {"a.sxf", "12", "0"}), "Written a.sxf: objects 12, left out 0");
    // A text that takes no arguments can be asked for without a list.
    EXPECT_EQ(msg::Text(msg::TText::Cancelled, TLanguage::Russian), "Отменено");
    // An argument that looks like a placeholder is taken as it stands.
    EXPECT_EQ(msg::Text(msg::TText::Failed, TLanguage::English, {"%2 %1"}), "Error: %2 %1");
}

// Compares the exact Russian wording, which EveryMessageHasItsRussianForm does not: that test
// looks for English words left over. A translation that is Russian but wrong, or has a number in
// the wrong place, is caught here, and for these messages alone.
TEST(Messages, CoreMessagesInRussian) {
    const std::pair<const char*, const char*> cases[] = {
        {"/d/a.sxf: file not found", "/d/a.sxf: файл не найден"},
        {"no SXF file given", "не указан файл SXF"},
        {"/d/a.sxf: 3 label templates without text of their own or a text semantic are written as points",
         "/d/a.sxf: шаблонов подписей без своего текста и без текстовой семантики, записанных точками: 3"},
        {"/d/a.sxf: byte 400: record 3: the file shrank while it was read",
         "/d/a.sxf: байт 400: запись 3: файл стал короче, пока его читали"},
        {"/d/a.sxf: cannot open the SXF file: No such file or directory",
         "/d/a.sxf: Ошибка открытия файла (нет такого файла или каталога)"},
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
    // Each pair is tried in both languages. Asked for English, Translate has to give the message
    // back unchanged, so a caller can pass its messages through without first asking which
    // language is set.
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
    // The header has no columns and the MID text is empty, so what breaks this pair is the q
    // standing where a coordinate belongs.
    const std::string bad = WritePair(dir, MifHeader({}) + "Point 1 q\n", "", "bad");
    // The text does not begin with "SXF", which is enough for it to be refused.
    WriteText(dir.File("text.sxf"), "this is not an SXF file, though long enough to hold a header\n");
    // Two ways to fail for each direction: an input that exists but cannot be read as its format,
    // and one that is missing.
    const std::vector<std::string> commands[] = {
        {"mif2sxf", bad},
        {"mif2sxf", dir.File("missing.mif")},
        {"sxf2mif", dir.File("text.sxf")},
        {"sxf2mif", dir.File("missing.sxf")},
    };
    // Four or more Latin letters in a row count as an English word here. Shorter runs, like the q
    // quoted from the broken pair, do not, which makes this a coarser sieve than LeavesEnglish
    // with its limit of two letters.
    const std::regex english("[A-Za-z]{4,}");
    for (const auto& command : commands) {
        std::string err;
        // LC_ALL and LC_MESSAGES are given as empty because both come before LANG; empty values
        // are skipped, so ru_RU.UTF-8 decides. The exit code must be 1, a failed conversion. A
        // wrong command line gives 2, so a mistake in the commands above would not pass for a file
        // that failed.
        EXPECT_EQ(Cli(command, nullptr, &err, {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ru_RU.UTF-8"}}), 1)
            << command.back();
        // Paths, the program's name and the format names may stay.
        const std::string rest = std::regex_replace(err, std::regex(R"(/[^\s:]+|sxfmif|SXF|MIF|MID)"), "");
        // In "/d/bad.mif:8: ..." the path is cut up to the colon and ":8:" stays, so letters of
        // the file name are not taken for English words. On failure the uncut err is printed,
        // since the shortened text no longer tells which file was meant.
        EXPECT_FALSE(std::regex_search(rest, english)) << err;
        std::string englishErr;
        // LC_ALL alone is enough for the English run, as it is looked at first.
        Cli(command, nullptr, &englishErr, {{"LC_ALL", "C.UTF-8"}});
        // An empty err would pass the check above, having no English words in it. Finding one of
        // these words in the English run shows that the command does print a reason for its
        // failure.
        EXPECT_TRUE(std::regex_search(englishErr, std::regex("cannot|not|expected"))) << englishErr;
    }
}

namespace {

// One English message of each kind the core and the command line give, with
// made-up names and numbers where the program puts its own.
const char* const kEnglishMessages[] = {
    "/d/a.sxf: file not found",
    "no SXF file given",
    "no MIF file given",
    "(empty name): no output file name given",
    "/d/a.sxf: cannot open the SXF file: not a regular file",
    "/d/a.mif: cannot open: No such file or directory",
    "/d/a.mif: cannot read: Is a directory",
    "/d/a.sxf: cannot seek: Is a directory",
    "/d/a.mif: the file shrank while it was read",
    "/d/a.sxf: byte 400: record 3: the file shrank while it was read",
    "/d/a.sxf: the SXF file holds no records",
    "/d/a.sxf: the SXF file holds no records: it ends inside its passport (100 of 400 bytes)",
    "/d/a.sxf: not an SXF file (12 bytes, no room for a header and a record)",
    "/d/a.sxf: not an SXF file (it does not begin with \"SXF\")",
    "/d/a.sxf: SXF version 0x00050000 is not supported (only SXF versions 3 and 4 are read)",
    "/d/a.sxf: byte 400: record 3: too many records for the ID column",
    "/d/a.mif: the output would replace the SXF file being converted",
    "/d/a.sxf: the SXF file would replace the MIF file it is made from",
    "/d/a.sxf: the SXF file would replace the MID file it is made from",
    "/d/a.mif: the MIF and MID files would have the same name",
    "/d/a.mif: the MIF header was already written",
    "an object was written before the MIF header",
    "the MIF/MID pair cannot be saved: no MIF header was written",
    "plane unit 7 of the SXF passport is not supported (only metres, radians or degrees)",
    "/d/a.mif: cannot keep the previous file while saving: no free name",
    "/d/a.mif: cannot keep the previous file while saving: Permission denied",
    "/d/a.mif: cannot create: File exists",
    "/d/a.mif: cannot write: No space left on device",
    "/d/a.mif: cannot replace: Permission denied (write-protected)",
    "/d/a.mif: cannot replace: not a regular file (a device, a FIFO or a folder)",
    "/d/a.mid: cannot open: not a regular file",
    "/d/a.mif:5: the header announces 2000000000 columns and lists 1; the listed ones are read",
    "/d/a.mif:4: the CoordSys Bounds \"Bounds (10, 10) (0, 0)\" are no rectangle; left aside",
    "/d/a.mid:1: the MID file is UTF-16 (it begins with a UTF-16 byte order mark); save it as UTF-8 or in the "
    "charset of its MIF",
    "the metric kind of the passport (byte 96) says real coordinates, its copy (byte 444) device units: read as device "
    "units, as the device frame says",
    "the metric kind of the passport (byte 96) is damaged: read as its copy (byte 444) says",
    "/d/a.sxf: the metric kind of the passport (byte 96) and its copy (byte 444) are both damaged",
    "/d/a.sxf: the rectangular frame (byte 104) is not a number: the sheet's device units cannot be placed",
    "/d/a.sxf: scale 0 (byte 60) and resolution 20000 (byte 312) give no size of a device unit, nor do the frames: "
    "the sheet's device units cannot be placed",
    "scale -5 (byte 60) and resolution 0 (byte 312) give no size of a device unit: the frames give 5 m",
    "/d/a.json: the table would replace the MIF or MID file it is made from",
    "/d/a.mif: cannot lock for saving: Read-only file system",
    "/d/a.mif: write after close",
    "/d/a.mif: read after close",
    "/d/a.mif: commit after close",
    "/d/a.rsc: cannot open the classifier: No such file or directory",
    "/d/a.rsc: cannot read the classifier",
    "/d/a.rsc: too large for a classifier",
    "the charset \"X\" cannot be written; use one of WindowsCyrillic, WindowsLatin1, ..., ISO8859_1, ..., "
    "CodePage437, ..., UTF-8",
    "/d/a.sxf: one pair per layer needs a classifier, and none was given or found beside the file",
    "/d/a.sxf: some texts have characters that code page 1251 lacks (the first: U+00E5 \"å\"); the MIF/MID files "
    "are written with Charset \"WindowsLatin1\"",
    "/d/a.sxf: 1 character that Charset \"WindowsLatin1\" lacks is written as \"?\" (the first: U+041C \"М\")",
    "/d/a.sxf: 3 label templates without text of their own or a text semantic are written as points",
    "/d/a.sxf: 4 of 9 records missing: the file ends early, and unreadable records were passed over",
    "/d/a.sxf: unreadable bytes passed over at 2 places; records may be missing",
    "/d/a.sxf: 2 records damaged: read in part",
    "/d/a.sxf: central meridian 39 does not fit the sheet's frames; zone 7 (39) does",
    "/d/a.sxf: central meridian 45 is not a zone's meridian; zone 8 (45) is taken",
    "/d/a.sxf: false easting 500000 does not fit the sheet's eastings; zone 7 (false easting 7500000) is taken",
    "/d/a.mif:8: expected a coordinate, found \"q\"",
    "/d/a.mif:8: a collection part cannot be \"Text\"",
    "/d/a.mif:8: expected a section count, found \"q\"",
    "/d/a.mif:8: expected a point count, found \"q\"",
    "/d/a.mif:8: expected a polygon count, found \"q\"",
    "/d/a.mif:8: expected a part count, found \"q\"",
    "/d/a.mif:8: expected a corner diameter, found \"q\"",
    "/d/a.mif:8: expected a start angle, found \"q\"",
    "/d/a.mif:8: expected an end angle, found \"q\"",
    "/d/a.mif:8: unknown clause \"Blob\"",
    "/d/a.mif:8: a token longer than 65536 bytes: \"xx\"",
    "/d/a.mif:9: a CoordSys clause longer than 65536 bytes: \"Earth Projection 1, 104 Bounds...\"",
    "/d/a.mif:8: a line longer than 65536 bytes: \"xx\"",
    "/d/a.mif:8: a text longer than 65536 bytes: \"xx\"",
    "/d/a.mif:3: the MIF header ends without a Data line",
    "/d/a.mif:3: the MIF header ends inside its column list",
    "/d/a.mif:3: cannot read the delimiter \"xx\"",
    "/d/a.mif:3: the Columns count \"x\" is not a number",
    "/d/a.mif:3: a column line is empty",
    "/d/a.rsc: byte 12: the file ends inside a field",
    "/d/a.rsc: byte 12: the file ends inside a name",
    "/d/a.rsc: byte 12: too short for a classifier header (328 bytes)",
    "/d/a.rsc: byte 0: not a classifier: no \"RSC\" signature",
    "/d/a.rsc: byte 12: table OBJ lies past the end of the file",
    "/d/a.rsc: byte 12: record 3 of table SEM has a bad length 9",
    "/d/a.rsc: byte 12: the coded values of semantic 5 lie past the end of the file",
    "/d/a.mif:8: a zero byte in the text",
    "/d/a.mif:2: the charset \"MacRoman\" is unknown; its texts are read as code page 1251",
    "/d/a.mif:5: column КОД2 has the unknown type \"Blob\" (and 2 more columns); the values are read as text",
    "/d/a.mif:5: column КОД2 would take the semantic code 70000, beyond 65535 (and 1 more columns): the values "
    "are left out",
    "/d/a.mid: the MID file is missing; every object is read with empty values",
    "/d/a.mid:4: the text ends inside a quoted cell of this row",
    "/d/a.mid:4: 2 rows have fewer cells than the 3 columns (the first here); the missing cells are empty",
    "/d/a.mid:4: 1 row has more cells than the 1 column (the first here); the extra cells are left out",
    "/d/a.mid:4: 1 row has a cell longer than 65536 bytes (the first here); it is cut",
    "/d/a.mid:4: 2 rows have cells padded with zero bytes at their end (the first here); the zero bytes are dropped",
    "/d/a.mid:4: 3 texts are not UTF-8 although the charset says so (the first here); taken as code page 1251",
    "/d/a.mid:9: 1 row beyond the last MIF object, from here, left out",
    "/d/a.mif:9: the text ends inside this Pline object; it keeps what was read",
    "/d/a.mid: no row for object 4 (MIF line 20)",
    "line 3: the CoordSys \"Earth Projection 99\" is not a system this converter knows; the passport is filled "
    "from the data type",
    "column КОД2 would take the semantic code 70000, beyond 65535: its values are left out",
    "MIF object 2 (TEXT at line 9): the code cell \"x\" is not a classification code; the code of the settings for "
    "its kind is used",
    "MIF object 2 (TEXT at line 9): its row has no code cell; the code of the settings for its kind is used",
    "MIF object 2 (TEXT at line 9): the value of semantic 5 is cut to 254 bytes",
    "MIF object 2 (TEXT at line 9): the label text is cut to 255 bytes",
    "MIF object 2 (TEXT at line 9): the label text is cut to 8 UTF-16 code units",
    "MIF object 7 (PLINE at line 40) is left out: it has no points",
    "MIF object 7 (PLINE at line 40) is left out: it has no geometry",
    "MIF object 7 (PLINE at line 40) is left out: it has more than 65536 parts",
    "MIF object 7 (PLINE at line 40) is left out: its part 2 has 70000 points, more than an SXF subobject can "
    "hold (65535)",
    "MIF object 7 (PLINE at line 40) is left out: its coordinates are not numbers",
    "MIF object 7 (PLINE at line 40) is left out: it does not fit an SXF record",
    "MIF object 8 (PLINE at line 41) is left out: it does not fit an SXF record (at most 4 MB and 500000 points, as SXF readers take them)",
    "MIF object 9 (PLINE at line 90) is left out: it has 4000000 points, more than an SXF record holds (500000)",
    "the conversion was cancelled",
    "cannot write the output",
    "no MIF files found",
    "no SXF files found",
    "/d/out: is a folder; give /d/out/ to write the SXF file into it under the MIF file's name",
    "not converted: /d/b.mif would write the same output /d/a.sxf",
    "/d/link.sxf: passed over: the same file as /d/a.sxf",
    "/d/loop.sxf: passed over: a loop of symbolic links",
    "/d/pipe.sxf: passed over: not a regular file",
    "/d/gone.sxf: passed over: a link to a missing file",
    "/d/locked: cannot list the folder: Permission denied",
    "/d/loop.sxf: cannot open the SXF file: Too many levels of symbolic links",
    "cannot list the folder: Permission denied",
    "two inputs share the name \"roads\": /d/a/roads.mif and /d/b/ROADS.mif; rename one",
    "/d/b.mif: its coordinate system \"WGS 84 (EPSG:4326)\" differs from that of /d/a.mif \"no CoordSys\"; the pairs "
    "of one sheet must share one",
    "/d/out: is a folder; a merged sheet is one SXF file: give its name",
    "/d/map.json: line 3, column 7: the mapping table is not JSON as expected here",
    "/d/map.json: cannot open the mapping table: No such file or directory",
    "/d/map.json: cannot read the mapping table",
    "/d/map.json: too large for a mapping table",
    "/d/map.json: line 3, column 7: a zero byte in the mapping table",
    "/d/map.json: line 3, column 7: the number is out of range",
    "/d/map.json: inputs.roads.rules[0].when.TYPE[1999990]: more than 2000000 values in the mapping table",
    "/d/map.json: inputs.roads.rules[200000]: more than 200000 rules in the mapping table",
    "/d/map.json: inputs.roads.rules[0]: the key \"code\" is given twice",
    "/d/map.json: the table: the key \"inputs\" is given twice",
    "/d/map.json: inputs.roads: \"Roads\" and \"roads\" name the same pairs (letter case is ignored)",
    "/d/map.json: inputs.roads.semantics: expected an object",
    "/d/map.json: inputs.roads.rules: expected a list",
    "/d/map.json: inputs.roads.rules[2]: unknown key \"cod\"",
    "/d/map.json: inputs.roads.rules[2].code: expected a whole number from 0 to 4294967295",
    "/d/map.json: inputs.roads.rules[2].when.TYPE: expected a text or a number",
    "/d/map.json: inputs.roads.rules[2]: the rule has no code",
    "/d/map.json: inputs.roads.semantics.SURFACE: the semantic has no code",
    "/d/map.json: inputs.roads.rules[3]: code 0: fill it in or remove the rule",
    "/d/map.json: inputs.roads.rules[3].local: expected \"line\", \"area\", \"point\", \"label\", \"vector\", "
    "\"template\" or \"auto\"",
    "/d/map.json: inputs.roads.others: expected \"none\" or \"number\"",
    "/d/map.json: inputs.roads.rules: more than one rule without \"when\"",
    "/d/map.json: no entry of \"inputs\" takes /d/roads.mif (by its stem, or \"*\")",
    "/d/map.json: inputs.roads.rules[0].when.TYPE: /d/roads.mif has no column КОД",
    "/d/map.json: inputs.roads.rules[0]: the object 61230000 \"area\" is not in the classifier /d/a.rsc",
    "/d/map.json: inputs.roads.semantics.WIDTH: the short name \"WIDTH\" needs a classifier",
    "/d/map.json: inputs.roads.semantics.WIDTH: the semantic \"WIDTH\" is not in the classifier /d/a.rsc",
    "/d/map.json: inputs.roads.semantics.SURFACE.values.asphalt: 99 is not a coded value of semantic 7 in the "
    "classifier /d/a.rsc",
    "/d/roads.mif: column ТИП: 2 values do not fit semantic 20001 (the first: \"ferry\"); left out",
    "/d/a.mif: 12 objects of code 99999999 line: not in the classifier",
    "1 object of code 5 area: not in the classifier",
    "7 objects of code 5 point: not in the classifier",
    "7 objects of code 5 label: not in the classifier",
    "7 objects of code 5 vector: not in the classifier",
    "7 objects of code 5 template: not in the classifier",
    "/d/a.sxf: the classifier fits 3 % of the sheet's records: is it the sheet's?",
};

// Paths, quoted names, character codes and the names of formats and
// charsets may stay as they are in a Russian message.
bool LeavesEnglish(const std::string& Russian) {
    // The parts that may stay are cut out before the search. A path runs to the next blank or
    // colon, a key path such as inputs.roads.rules[2].code likewise, and quoted matter goes whole,
    // so English between quotes is not noticed. Format names match as whole words: ID goes, the
    // same letters inside a longer word do not. A new name that stands unquoted in a Russian
    // message has to be added to this list. The pattern is static because building a std::regex is
    // costly and the function runs once for each message.
    static const std::regex kept(
        R"((/[^\s:]+)|\binputs\.[^\s:]+|"[^"]*"|«[^»]*»|U\+[0-9A-F]+|\b(SXF|MIF|MID|JSON|UTF|ID|OBJ|SEM|Data|Windows\w+|ISO\w+|CodePage\w+|Pline|PLINE|TEXT|CoordSys|FIFO)\b)");
    // Two Latin letters in a row are already too many; single letters may stay. From "/d/a.mif:8:
    // ожидалась координата, найдено "q"" the cuts leave ":8: ожидалась координата, найдено ",
    // which passes.
    return std::regex_search(std::regex_replace(Russian, kept, ""), std::regex("[A-Za-z]{2,}"));
}

// One string literal found by the scan below. File is relative to the project's root and serves
// the failure text; Text has its backslashes taken out, so that it can be looked up in
// kEnglishMessages.
struct TSourcePhrase {
    std::string File;
    std::string Text;
};

// Brings a literal as written in a source file to the form the messages have in memory, as far as
// quotes and backslashes go: found \"q\" becomes found "q".
std::string Unescape(const std::string& Literal) {
    std::string out;
    for (std::size_t i = 0; i < Literal.size(); ++i) {
        // The backslash is stepped over and the next character copied without a second look, so a
        // doubled backslash leaves one and does not start another escape. A backslash at the very
        // end has nothing after it and is kept; the length check also keeps the step inside the
        // string.
        if (Literal[i] == '\\' && i + 1 < Literal.size()) ++i;
        out += Literal[i];
    }
    return out;
}

// The string literals of the statements in src/ and cli/ that throw, warn or
// say why something was refused or left out: the phrases users read. The
// errors of the option parser are its own and stay out.
std::vector<TSourcePhrase> MessagePhrasesOfTheSources() {
    namespace fs = std::filesystem;
    // Two steps up from the test data folder: /r/tests/data gives /r. This relies on the macro
    // having no trailing slash, as parent_path would spend its first step on removing that slash
    // and the scan would start one folder too low.
    const fs::path root = fs::path(SXFMIF_TEST_DATA).parent_path().parent_path();
    // Besides // comments this takes out preprocessor lines, whose quoted file names would
    // otherwise look like string literals.
    const std::regex comment(R"(//[^\n]*|\n\s*#[^\n]*)");
    // The pattern [\s\S] is used because a dot does not match a line break and raw strings may
    // span lines. The lazy *? ends the match at the first closing bracket that is followed by a
    // quote, with or without a delimiter word between them.
    const std::regex raw(R"re(R"\w*\([\s\S]*?\)\w*")re");
    // One of these words anywhere in a statement makes its literals count as phrases; \w*Error
    // covers each identifier that ends in Error. Calls of Count or Number count too when c is
    // their first argument. The two pieces are joined into one pattern, and the bar that ends the
    // first piece is what separates firstBeyond_ from firstUnknown_. A new way of reporting a
    // message goes unchecked until its name is added here.
    const std::regex sayer(R"(\b(throw|Warn|Warning|Warnings|warning_|FailReason|LeftOutWhy|Refusal|Fail|firstBeyond_|)"
                           R"(firstUnknown_|\w*Error)\b|\b(Count|Number)\(c, )");
    // Group 1 is the text between the quotes. An escaped character is consumed as a pair, so \"
    // does not end the literal, and a line break is not allowed inside, so a stray quote cannot
    // pair with one on a later line.
    const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    // Three small letters in a row make a phrase worth checking. Joining pieces such as ": " or ",
    // " have none and are dropped.
    const std::regex word("[a-z]{3,}");
    // What the command line and the summaries put around a message.
    const std::set<std::string> frames = {"sxfmif: ", ": warning: ", "sxfmif: warning: ", "warning: ", " warning",
                                          " more warnings"};
    std::vector<TSourcePhrase> phrases;
    // Subfolders are walked as well. A folder that does not exist makes the iterator throw, so a
    // wrong root ends in a failed test and not in an empty list.
    for (const char* folder : {"src", "cli"})
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& p = entry.path();
            if (p.extension() != ".cpp" && p.extension() != ".h") continue;
            // The name alone is compared, so a Messages.cpp in a subfolder is passed over too,
            // while Messages.h is scanned like the other headers.
            if (p.filename() == "Messages.cpp") continue;
            // Raw strings have to go before comments. If one held //, cutting comments first would
            // remove the rest of that line, perhaps with the closing quote, and the raw pattern
            // would then run on to a later one. Each raw string leaves an empty literal behind,
            // which has no word in it and so yields no phrase.
            std::string text = std::regex_replace(std::regex_replace(ReadText(p.string()), raw, "\"\""), comment, "");
            std::size_t begin = 0;
            // Cuts the text into statements at semicolons and braces. For if (x) { throw
            // TError("bad name"); } the pieces are the condition, the throw with its literal, and
            // blanks. The index runs up to size() inclusive, so that what follows the last
            // separator is looked at as well.
            for (std::size_t i = 0; i <= text.size(); ++i) {
                // At i == size() the first test fails before text[i] is read, and the loop falls
                // through to handle the last piece.
                if (i < text.size() && text[i] != ';' && text[i] != '{' && text[i] != '}') continue;
                const std::string statement = text.substr(begin, i - begin);
                // Moved on before the checks below, so that a statement they skip is not taken
                // again as the start of the next one.
                begin = i + 1;
                // ValidationError would match \w*Error in the pattern, so the option parser's
                // errors have to be left out by name.
                if (!std::regex_search(statement, sayer) || statement.find("ValidationError") != std::string::npos) continue;
                // The iterator points into statement, which therefore has to stay alive and
                // unchanged through the loop. Adjacent literals that the compiler would join are
                // taken one by one, so a long message split over two source lines gives two
                // phrases, each looked up for itself.
                for (std::sregex_iterator m(statement.begin(), statement.end(), literal), end; m != end; ++m) {
                    const std::string phrase = Unescape((*m)[1].str());
                    // A frame is dropped when the whole literal equals it; a literal that merely
                    // contains "warning: " is still checked.
                    if (std::regex_search(phrase, word) && !frames.count(phrase)) phrases.push_back({p.lexically_relative(root).string(), phrase});
                }
            }
        }
    return phrases;
}

} // namespace

// Every message has its Russian form: no English words are left in it but
// names. Under English it stays as it is.
TEST(Messages, EveryMessageHasItsRussianForm) {
    // The wording itself is not compared here. A message that Translate handed back in English
    // would still have its English words and fail, so a line added to kEnglishMessages without a
    // Russian form in the catalogue shows up at once.
    for (const char* english : kEnglishMessages) {
        const std::string russian = msg::Translate(english, TLanguage::Russian);
        // Both forms are printed, as the leftover word is seen in the Russian text and its cause
        // in the English one.
        EXPECT_FALSE(LeavesEnglish(russian)) << english << "\n -> " << russian;
        EXPECT_EQ(msg::Translate(english, TLanguage::English), english);
    }
}

// The phrases the sources throw and warn are all among the messages above:
// a new message fails here until it is added there, and so to the
// catalogue's check.
TEST(Messages, TheSourcesSayNothingTheCatalogueLacks) {
    const std::vector<TSourcePhrase> phrases = MessagePhrasesOfTheSources();
    // Guards against a scan that finds little or nothing, say because sayer no longer fits the
    // sources: the loop below would then pass without having checked much. ASSERT stops the test
    // here.
    ASSERT_GT(phrases.size(), std::size_t{60});
    for (const TSourcePhrase& phrase : phrases) {
        bool found = false;
        // A phrase is usually just a piece of a message, since names and numbers are put in
        // between, so it is enough that one message contains it: "expected a coordinate" is found
        // in "/d/a.mif:8: expected a coordinate, found "q"". Letter case and blanks have to agree
        // exactly.
        for (const char* english : kEnglishMessages) found |= std::string_view(english).find(phrase.Text) != std::string_view::npos;
        // Names the source file and the phrase, which is what is needed to add the full message to
        // kEnglishMessages.
        EXPECT_TRUE(found) << phrase.File << ": \"" << phrase.Text << "\"";
    }
}
