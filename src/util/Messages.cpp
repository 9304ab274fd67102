/*
 * Turns text ids and English core messages into what the user reads, in English or Russian, by two
 * separate routes. Text looks an id up in kTexts and fills in its numbered placeholders, while
 * Translate rewrites a finished English message with the regular expressions of kPhrases and then
 * of kSystemPhrases. The language is a parameter of both: a caller can get it from
 * LanguageFromEnvironment or LanguageFromValues, and nothing here remembers it. The tables are
 * constant, and the one thing kept between calls is the list of compiled expressions, built by the
 * first Translate into Russian. No function has to be called before another.
 */
#include "util/Messages.h"

#include <array>
#include <cstdlib>
#include <regex>
#include <utility>
#include <vector>

namespace sxfmif::msg {

namespace {

// A row of the catalogue: an id with its wording in both languages. It holds plain pointers to
// string literals, so the whole table can be constexpr and no row owns memory. Both wordings must
// be present, since Text reads the chosen one without a null check.
struct TEntry {
    // The key that Text compares. The position of a row in the table plays no part in finding it.
    TText Id;
    // Zero-terminated pattern in which %1 to %9 stand for the arguments of Text. It is also the
    // wording used for any language value other than Russian.
    const char* English;
    // The same message with the same placeholder numbers. The numbers, not the order in the
    // sentence, tie an argument to its place, so a translation may move %2 in front of %1 or use a
    // number twice without a change at the call sites.
    const char* Russian;
};

// The element count is deduced from the list, so a row can be added without touching a size. Rows
// need not follow the order of TText: SaveFollowsAgain, for one, stands elsewhere here than in the
// enum. The compiler does not check that an id has a row; a new TText without one makes Text
// return an empty string. The placeholder numbers are a contract with the callers, who pass
// arguments by position, so renumbering a pattern means changing its callers and the other
// language as well.
constexpr std::array kTexts{
    TEntry{TText::WindowTitle, "SXF \u21c4 MIF/MID", "SXF \u21c4 MIF/MID"},
    TEntry{TText::PageSxfToMif, "SXF to MID/MIF", "SXF в MID/MIF"},
    TEntry{TText::PageMifToSxf, "MID/MIF to SXF", "MID/MIF в SXF"},
    TEntry{TText::Start, "Start", "Начать"},
    TEntry{TText::Cancel, "Cancel", "Отмена"},
    TEntry{TText::Cancelled, "Cancelled", "Отменено"},
    TEntry{TText::Running, "Converting\u2026", "Идёт преобразование\u2026"},
    TEntry{TText::SxfDone, "Written %1 and %2: objects %3 (without geometry %4), damaged %5, left out %6",
           "Записаны %1 и %2: объектов %3 (без геометрии %4), повреждено %5, пропущено %6"},
    TEntry{TText::MifDone, "Written %1: objects %2, left out %3", "Записан %1: объектов %2, пропущено %3"},
    TEntry{TText::SxfDoneWithLoss, "With losses %1 and %2: objects %3, %4", "С потерями %1 и %2: объектов %3, %4"},
    TEntry{TText::LossMissing, "missing %1 of %2 records", "недостаёт %1 из %2 записей"},
    TEntry{TText::LossSkipped, "unreadable places %1", "нечитаемых мест %1"},
    TEntry{TText::LossDamaged, "damaged records %1", "повреждено записей %1"},
    TEntry{TText::MifDoneWithLoss, "With losses %1: objects %2, left out %3", "С потерями %1: объектов %2, пропущено %3"},
    TEntry{TText::Warnings, "warnings: %1", "предупреждений: %1"},
    TEntry{TText::WarningsTitle, "Warnings", "Предупреждения"},
    TEntry{TText::ErrorTitle, "Error", "Ошибка"},
    TEntry{TText::Failed, "Error: %1", "Ошибка: %1"},
    TEntry{TText::FolderPicker, "Folder for the MID/MIF pair", "Каталог для пары MID/MIF"},
    TEntry{TText::SavePicker, "Save in SXF", "Сохранить в SXF"},
    TEntry{TText::OutPlaceholder, "%1 (the SXF file's folder)", "%1 (каталог файла SXF)"},
    TEntry{TText::Preview, "Preview", "Просмотр"},
    TEntry{TText::PreviewTitle, "Preview: %1", "Просмотр: %1"},
    TEntry{TText::PreviewFit, "Fit", "Вписать"},
    TEntry{TText::PreviewObjects, "objects: %1", "объектов: %1"},
    TEntry{TText::PreviewAttributes, "Object attributes", "Свойства объекта"},
    TEntry{TText::PreviewNoObject, "no object here", "здесь нет объекта"},
    TEntry{TText::PreviewPick, "Nothing to show: choose a file first", "Нечего показать: сначала выберите файл"},
    TEntry{TText::PreviewStop, "Stop", "Остановить"},
    TEntry{TText::PreviewStopped, "stopped: %1 objects drawn", "остановлено: нарисовано объектов %1"},
    TEntry{TText::AttrRecord, "Record", "Запись"},
    TEntry{TText::AttrCode, "Code", "Код"},
    TEntry{TText::AttrLocal, "Kind", "Локализация"},
    TEntry{TText::AttrNumber, "Number", "Номер"},
    TEntry{TText::AttrText, "Text", "Текст"},
    TEntry{TText::AttrSemantic, "Semantic %1", "Семантика %1"},
    TEntry{TText::AttrMidRow, "MID row", "Строка MID"},
    TEntry{TText::AttrMifClause, "MIF clause", "Объект MIF"},
    TEntry{TText::UnexpectedError, "unexpected error", "непредвиденная ошибка"},
    TEntry{TText::ReplaceTitle, "Replace?", "Заменить?"},
    TEntry{TText::ReplaceQuestion, "%1\nalready exists. Replace?", "%1\nуже существует. Заменить?"},
    TEntry{TText::DontAskAgain, "Do not ask again", "Больше не спрашивать"},
    TEntry{TText::ReplaceCount, "Files that already exist: %1, in %2. Replace them?",
           "Уже существуют файлы: %1, в %2. Заменить их?"},
    TEntry{TText::ReplaceFolders, "several folders", "нескольких каталогах"},
    TEntry{TText::ReplaceMore, "... and %1 more", "… и ещё %1"},
    TEntry{TText::ReplaceAll, "Replace all", "Заменить все"},
    TEntry{TText::ReplaceSkip, "Skip existing", "Пропустить существующие"},
    TEntry{TText::AskBeforeReplace, "Ask before replacing", "Спрашивать перед заменой"},
    TEntry{TText::SkippedExisting, "Nothing converted: the output is already there", "Ничего не преобразовано: результат уже есть"},
    TEntry{TText::BatchSkipped, "skipped: its output is already there", "пропущен: результат уже есть"},
    TEntry{TText::BatchSkippedCount, "skipped %1", "пропущено %1"},
    TEntry{TText::BatchCurrent, "Converting: %1 (%2 of %3)", "Идёт преобразование: %1 (%2 из %3)"},
    TEntry{TText::BatchNotReached, "cancelled: not converted", "отменён: не преобразован"},
    TEntry{TText::SaveReport, "Save report...", "Сохранить отчёт…"},
    TEntry{TText::ReportPicker, "Save the report", "Сохранить отчёт"},
    TEntry{TText::CopyList, "Copy all", "Копировать всё"},
    TEntry{TText::MapCleared, "The mapping table %1 names none of these pairs: left out",
           "Таблица соответствия %1 не называет этих пар: поле очищено"},
    TEntry{TText::MifRscLabel, "Classifier", "Классификатор"},
    TEntry{TText::SheetLabel, "Sheet", "Номенклатура"},
    TEntry{TText::SheetNameLabel, "Name", "Название"},
    TEntry{TText::TemplateButton, "Template...", "Шаблон…"},
    TEntry{TText::TemplatePicker, "Save a mapping template", "Сохранить шаблон таблицы соответствия"},
    TEntry{TText::SaveFollowsAgain, "The output follows the input again: %1", "Результат снова следует за входом: %1"},
    TEntry{TText::BatchIntoFile, "%1 is a file: several inputs are written into a folder",
           "%1 — файл: несколько входов записываются в каталог"},
    TEntry{TText::SxfLayersDone,
           "Written %1 MIF/MID pairs in %2: objects %3 (without geometry %4), damaged %5, left out %6",
           "Записано пар MIF/MID: %1 в %2: объектов %3 (без геометрии %4), повреждено %5, пропущено %6"},
    TEntry{TText::SxfLayersDoneWithLoss, "With losses %1 MIF/MID pairs in %2: objects %3, %4",
           "С потерями пар MIF/MID: %1 в %2: объектов %3, %4"},
    TEntry{TText::FolderIs, "The folder: %1", "Каталог: %1"},
    TEntry{TText::BatchDone, "Files: %1, converted %2, failed %3, with losses %4; objects %5",
           "Файлов: %1, преобразовано %2, с ошибками %3, с потерями %4; объектов %5"},
    TEntry{TText::BatchCancelled, "Cancelled: %1 of %2 done", "Отменено: готово %1 из %2"},
    TEntry{TText::BatchResults, "per file", "по файлам"},
    TEntry{TText::BatchResultsTitle, "Files", "Файлы"},
    TEntry{TText::OutPlaceholderBatch, "beside each SXF file", "рядом с каждым файлом SXF"},
};

// The phrases of the core's messages and their Russian forms, tried in
// order; $1, $2 ... refer to the groups of the pattern. Longer phrases come
// before the shorter ones they contain.
constexpr std::pair<const char*, const char*> kPhrases[] = {
    // places
    {R"(: byte (\d+): )", ": байт $1: "},
    {R"(: record (\d+): )", ": запись $1: "},
    {R"(MIF object (\d+) \((\S+) at line (\d+)\))", "объект MIF $1 ($2, строка $3)"},
    {R"(MIF object (\d+))", "объект MIF $1"},
    {R"(\(MIF line (\d+)\))", "(строка MIF $1)"},
    {R"(\(empty name\))", "(пустое имя)"},
    // opening, reading, writing
    // the one message the window has always given in these words
    {R"(cannot open the SXF file: (.*))", "Ошибка открытия файла ($1)"},
    {R"(the table would replace the MIF or MID file it is made from)",
     "таблица заменила бы файл MIF или MID, из которого она сделана"},
    {R"(cannot replace: not a regular file \(a device, a FIFO or a folder\))",
     "не удаётся заменить: это не обычный файл (устройство, FIFO или каталог)"},
    {R"(\(not a regular file\))", "(это не обычный файл)"},
    {R"(cannot open: the MID file is missing)", "не удаётся открыть: нет файла MID"},
    {R"(cannot open the classifier)", "не удаётся открыть классификатор"},
    {R"(cannot read the classifier)", "не удаётся прочитать классификатор"},
    {R"(cannot read the delimiter )", "не удаётся прочитать разделитель "},
    {R"(too large for a classifier)", "слишком велик для классификатора"},
    {R"(the file ends inside a field)", "файл кончается внутри поля"},
    {R"(the file ends inside a name)", "файл кончается внутри имени"},
    {R"(too short for a classifier header \((\d+) bytes\))", "слишком короток для заголовка классификатора ($1 байт)"},
    {R"x(not a classifier: no "RSC" signature)x", "это не классификатор: нет подписи «RSC»"},
    {R"(table (\w+) lies past the end of the file)", "таблица $1 лежит за концом файла"},
    {R"(record (\d+) of table (\w+) has a bad length (\d+))", "запись $1 таблицы $2 имеет неверную длину $3"},
    {R"(the coded values of semantic (\d+) lie past the end of the file)",
     "кодированные значения семантики $1 лежат за концом файла"},
    // damage in a MIF header or a MID file
    {R"(the header announces (\d+) columns and lists (\d+); the listed ones are read)",
     "заголовок объявляет столбцов: $1, а перечисляет: $2; читаются перечисленные"},
    {R"x(the CoordSys Bounds (.*) are no rectangle; left aside)x", "границы CoordSys $1 — не прямоугольник; не учитываются"},
    {R"(the MID file is UTF-16 \(it begins with a UTF-16 byte order mark\); save it as UTF-8 or in the charset of its MIF)",
     "файл MID в UTF-16 (начинается с метки порядка байтов UTF-16); сохраните его в UTF-8 или в кодировке его MIF"},
    // damage in the passport
    {R"(the metric kind of the passport \(byte 96\) says (device units|real coordinates), its copy \(byte 444\) (device units|real coordinates): read as device units, as the device frame says)",
     "вид метрики в паспорте (байт 96) и в его копии (байт 444) различаются: читается в единицах устройства, как говорит рамка устройства"},
    {R"(the metric kind of the passport \(byte 96\) is damaged: read as its copy \(byte 444\) says)",
     "вид метрики в паспорте (байт 96) повреждён: читается, как говорит его копия (байт 444)"},
    {R"(the metric kind of the passport \(byte 96\) and its copy \(byte 444\) are both damaged)",
     "вид метрики в паспорте (байт 96) и его копия (байт 444) повреждены"},
    {R"(the rectangular frame \(byte 104\) is not a number: the sheet's device units cannot be placed)",
     "прямоугольная рамка (байт 104) — не число: единицы устройства листа некуда поместить"},
    {R"(scale (-?\d+) \(byte 60\) and resolution (-?\d+) \(byte 312\) give no size of a device unit, nor do the frames: the sheet's device units cannot be placed)",
     "масштаб $1 (байт 60) и разрешение $2 (байт 312) не дают размера единицы устройства, рамки тоже: единицы устройства листа некуда поместить"},
    {R"(scale (-?\d+) \(byte 60\) and resolution (-?\d+) \(byte 312\) give no size of a device unit: the frames give (\S+) m)",
     "масштаб $1 (байт 60) и разрешение $2 (байт 312) не дают размера единицы устройства: по рамкам он $3 м"},
    // the classifier and the codes it holds
    {R"((\d+) objects? of code (\d+) line: not in the classifier)", "объектов: $1, код $2 (линейный) — нет в классификаторе"},
    {R"((\d+) objects? of code (\d+) area: not in the classifier)", "объектов: $1, код $2 (площадной) — нет в классификаторе"},
    {R"((\d+) objects? of code (\d+) point: not in the classifier)", "объектов: $1, код $2 (точечный) — нет в классификаторе"},
    {R"((\d+) objects? of code (\d+) label: not in the classifier)", "объектов: $1, код $2 (подпись) — нет в классификаторе"},
    {R"((\d+) objects? of code (\d+) vector: not in the classifier)", "объектов: $1, код $2 (векторный) — нет в классификаторе"},
    {R"((\d+) objects? of code (\d+) template: not in the classifier)", "объектов: $1, код $2 (шаблон подписи) — нет в классификаторе"},
    {R"(the classifier fits (\d+) % of the sheet's records: is it the sheet's\?)",
     "классификатор подходит лишь к $1 % записей листа: тот ли это классификатор?"},
    // the mapping table
    {R"(line (\d+), column (\d+): the mapping table is not JSON as expected here)",
     "строка $1, столбец $2: таблица соответствия — не JSON, какой здесь ожидается"},
    {R"(cannot open the mapping table: )", "не удаётся открыть таблицу соответствия: "},
    {R"(cannot read the mapping table)", "не удаётся прочитать таблицу соответствия"},
    {R"(too large for a mapping table)", "слишком велик для таблицы соответствия"},
    {R"(line (\d+), column (\d+): a zero byte in the mapping table)",
     "строка $1, столбец $2: нулевой байт в таблице соответствия"},
    {R"(line (\d+), column (\d+): the number is out of range)", "строка $1, столбец $2: число вне допустимого диапазона"},
    {R"(more than (\d+) values in the mapping table)", "в таблице соответствия больше $1 значений"},
    {R"(more than (\d+) rules in the mapping table)", "в таблице соответствия больше $1 правил"},
    {R"x(: the key "(.*)" is given twice)x", ": ключ «$1» указан дважды"},
    {R"x("(.*)" and "(.*)" name the same pairs \(letter case is ignored\))x",
     "«$1» и «$2» берут одни и те же пары (регистр букв не различается)"},
    {R"(: the table: )", ": в таблице: "},
    {R"(: expected an object)", ": ожидался объект"},
    {R"(: expected a list)", ": ожидался список"},
    {R"x(: unknown key "(.*)")x", ": неизвестный ключ «$1»"},
    {R"(: expected a whole number from 0 to (\d+))", ": ожидалось целое число от 0 до $1"},
    {R"(: expected a text or a number)", ": ожидался текст или число"},
    {R"(: the rule has no code)", ": у правила нет кода"},
    {R"(: the semantic has no code)", ": у семантики нет кода"},
    {R"(: code 0: fill it in or remove the rule)", ": код 0: укажите код или удалите правило"},
    {R"x(: expected "line", "area", "point", "label", "vector", "template" or "auto")x",
     ": ожидалось «line», «area», «point», «label», «vector», «template» или «auto»"},
    {R"x(: expected "none" or "number")x", ": ожидалось «none» или «number»"},
    {R"x(: more than one rule without "when")x", ": больше одного правила без «when»"},
    {R"x(no entry of "inputs" takes (.*) \(by its stem, or "\*"\))x",
     "ни один элемент «inputs» не берёт $1 (по основе имени или «*»)"},
    {R"(: (\S+) has no column (.*))", ": в $1 нет столбца $2"},
    {R"x(: the object (\d+) "(\w+)" is not in the classifier (.*))x", ": объекта $1 «$2» нет в классификаторе $3"},
    {R"x(: the short name "(.*)" needs a classifier)x", ": для короткого имени «$1» нужен классификатор"},
    {R"x(: the semantic "(.*)" is not in the classifier (.*))x", ": семантики «$1» нет в классификаторе $2"},
    {R"(: (\d+) is not a coded value of semantic (\d+) in the classifier (.*))",
     ": $1 — не кодированное значение семантики $2 в классификаторе $3"},
    {R"x(column (.*): (\d+) values? (?:does|do) not fit semantic (\d+) \(the first: "(.*)"\); left out)x",
     "столбец $1: значений, не подходящих к семантике $3: $2 (первое: «$4»); пропущены"},
    {R"(cannot write the output)", "не удаётся записать вывод"},
    {R"(cannot lock for saving)", "не удаётся заблокировать для сохранения"},
    {R"(cannot list the folder)", "не удаётся прочитать каталог"},
    {R"( \(write-protected\))", " (защищён от записи)"},
    {R"(write after close)", "запись после закрытия"},
    {R"(read after close)", "чтение после закрытия"},
    {R"(commit after close)", "сохранение после закрытия"},
    {R"(cannot open: not a regular file)", "не удаётся открыть: это не обычный файл"},
    {R"(cannot open)", "не удаётся открыть"},
    {R"(cannot create)", "не удаётся создать"},
    {R"(cannot read)", "не удаётся прочитать"},
    {R"(cannot write)", "не удаётся записать"},
    {R"(cannot replace)", "не удаётся заменить"},
    {R"(cannot seek)", "не удаётся перейти к позиции"},
    {R"(cannot keep the previous file while saving: no free name)",
     "не удаётся сохранить прежний файл: нет свободного имени"},
    {R"(cannot keep the previous file while saving)", "не удаётся сохранить прежний файл"},
    {R"(the file shrank while it was read)", "файл стал короче, пока его читали"},
    {R"(file not found)", "файл не найден"},
    {R"(no MIF file given)", "не указан файл MIF"},
    {R"(no SXF file given)", "не указан файл SXF"},
    {R"(no output file name given)", "не указано имя выходного файла"},
    {R"(no MIF files found)", "не найдено файлов MIF"},
    {R"(no SXF files found)", "не найдено файлов SXF"},
    {R"(is a folder; give (.*)/ to write the SXF file into it under the MIF file's name)",
     "это каталог; укажите $1/, чтобы записать в него файл SXF под именем файла MIF"},
    {R"(not converted: (.*) would write the same output )", "не преобразован: $1 записал бы тот же выходной файл "},
    {R"(passed over: the same file as )", "пропущен: тот же файл, что и "},
    {R"(passed over: a loop of symbolic links)", "пропущен: петля символических ссылок"},
    {R"(passed over: not a regular file)", "пропущен: это не обычный файл"},
    {R"(passed over: a link to a missing file)", "пропущен: ссылка на несуществующий файл"},
    {R"(passed over: )", "пропущен: "},
    {R"(the output would replace the SXF file being converted)", "результат заменил бы преобразуемый файл SXF"},
    {R"(the SXF file would replace the (MIF|MID) file it is made from)",
     "файл SXF заменил бы файл $1, из которого он строится"},
    {R"(the MIF and MID files would have the same name)", "у файлов MIF и MID было бы одно имя"},
    {R"(the conversion was cancelled)", "Отменено"},
    {R"x(its coordinate system "(.*)" differs from that of (.*) "(.*)"; the pairs of one sheet must share one)x",
     "её система координат «$1» отличается от системы $2 «$3»; пары одного листа должны быть в одной системе"},
    {R"(is a folder; a merged sheet is one SXF file: give its name)",
     "это каталог; объединённый лист — один файл SXF: укажите его имя"},
    // SXF
    {R"(not an SXF file \(it does not begin with "SXF"\))", "это не файл SXF (он не начинается с «SXF»)"},
    {R"(\((\d+) bytes, no room for a header and a record\))", "($1 байт: не хватает места для заголовка и записи)"},
    {R"(not an SXF file)", "это не файл SXF"},
    {R"(the SXF file holds no records: it ends inside its passport \((\d+) of (\d+) bytes\))",
     "в файле SXF нет записей: он обрывается внутри паспорта ($1 из $2 байт)"},
    {R"(the SXF file holds no records)", "в файле SXF нет записей"},
    {R"(SXF version (\S+) is not supported \(only SXF versions 3 and 4 are read\))",
     "версия SXF $1 не поддерживается (читаются только версии 3 и 4)"},
    {R"(too many records for the ID column)", "слишком много записей для столбца ID"},
    {R"(one pair per layer needs a classifier, and none was given or found beside the file)",
     "для пары на каждый слой нужен классификатор, а он не указан и не найден рядом с файлом"},
    {R"x(the charset "(.*)" cannot be written; use one of )x", "в кодировке «$1» писать нельзя; возможны "},
    {R"(plane unit (\S+) of the SXF passport is not supported \(only metres, radians or degrees\))",
     "единица плана $1 паспорта SXF не поддерживается (только метры, радианы или градусы)"},
    // MIF/MID
    {R"(expected a coordinate, found )", "ожидалась координата, найдено "},
    {R"(expected a section count, found )", "ожидалось число секций, найдено "},
    {R"(expected a point count, found )", "ожидалось число точек, найдено "},
    {R"(expected a polygon count, found )", "ожидалось число полигонов, найдено "},
    {R"(expected a part count, found )", "ожидалось число частей, найдено "},
    {R"(expected a corner diameter, found )", "ожидался диаметр скругления, найдено "},
    {R"(expected a start angle, found )", "ожидался начальный угол, найдено "},
    {R"(expected an end angle, found )", "ожидался конечный угол, найдено "},
    {R"(expected (.+), found )", "ожидалось $1, найдено "},
    {R"(the MIF header ends without a Data line)", "заголовок MIF кончается без строки Data"},
    {R"(the MIF header ends inside its column list)", "заголовок MIF кончается внутри списка столбцов"},
    {R"(the MIF header was already written)", "заголовок MIF уже записан"},
    {R"(an object was written before the MIF header)", "объект записан раньше заголовка MIF"},
    {R"(the MIF/MID pair cannot be saved: no MIF header was written)",
     "пару MIF/MID нельзя сохранить: заголовок MIF не записан"},
    {R"(a zero byte in the text)", "нулевой байт в тексте"},
    {R"(the MID file is missing; every object is read with empty values)",
     "нет файла MID; все объекты читаются с пустыми значениями"},
    {R"x(line (\d+): the CoordSys "(.*)" is not a system this converter knows; the passport is filled from the data type)x",
     "строка $1: система координат «$2» этой программе неизвестна; паспорт заполнен по типу данных"},
    {R"(the text ends inside a quoted cell of this row)", "текст кончается внутри ячейки в кавычках в этой строке"},
    {R"(the text ends inside this (\S+) object; it keeps what was read)",
     "текст кончается внутри этого объекта $1; прочитанное сохранено"},
    {R"((\d+) rows? (?:has|have) fewer cells than the (\d+) columns? \(the first here\); the missing cells are empty)",
     "строк, где ячеек меньше, чем столбцов ($2): $1 (первая здесь); недостающие ячейки пусты"},
    {R"((\d+) rows? (?:has|have) more cells than the (\d+) columns? \(the first here\); the extra cells are left out)",
     "строк, где ячеек больше, чем столбцов ($2): $1 (первая здесь); лишние ячейки пропущены"},
    {R"((\d+) rows? (?:has|have) a cell longer than (\d+) bytes \(the first here\); it is cut)",
     "строк с ячейкой длиннее $2 байт: $1 (первая здесь); ячейка обрезана"},
    {R"((\d+) rows? (?:has|have) cells padded with zero bytes at their end \(the first here\); the zero bytes are dropped)",
     "строк с ячейками, дополненными в конце нулевыми байтами: $1 (первая здесь); нулевые байты отброшены"},
    {R"((\d+) texts? (?:is|are) not UTF-8 although the charset says so \(the first here\); taken as code page 1251)",
     "текстов не в UTF-8, хотя кодировка указывает его: $1 (первый здесь); прочитаны как кодовая страница 1251"},
    {R"((\d+) rows? beyond the last MIF object, from here, left out)",
     "строк после последнего объекта MIF, начиная с этой, пропущено: $1"},
    {R"(column (.*) has the unknown type (.*?)( \(and (\d+) more columns\))?; the values are read as text)",
     "столбец $1 имеет неизвестный тип $2$3; значения читаются как текст"},
    {R"(column (.*) would take the semantic code (\d+), beyond 65535( \(and (\d+) more columns\))?: the values are left out)",
     "столбец $1 получил бы код семантики $2, больше 65535$3: значения пропущены"},
    {R"( \(and (\d+) more columns\))", " (и ещё столбцов: $1)"},
    {R"(the Columns count (.*) is not a number)", "число столбцов $1 не является числом"},
    {R"(a column line is empty)", "строка столбца пуста"},
    {R"(a token longer than (\d+) bytes: )", "лексема длиннее $1 байт: "},
    {R"(a CoordSys clause longer than (\d+) bytes: )", "предложение CoordSys длиннее $1 байт: "},
    {R"(a line longer than (\d+) bytes: )", "строка длиннее $1 байт: "},
    {R"(a text longer than (\d+) bytes: )", "текст длиннее $1 байт: "},
    {R"(a collection part cannot be )", "частью коллекции не может быть "},
    {R"(unknown clause )", "неизвестное предложение "},
    {R"(no row for object (\d+))", "нет строки MID для объекта $1"},
    // what a conversion leaves out or changes
    {R"( is left out: )", " пропущен: "},
    {R"(it has no points)", "в нём нет точек"},
    {R"(it has no geometry)", "у него нет геометрии"},
    {R"x(: the code cell "(.*)" is not a classification code; the code of the settings for its kind is used)x",
     ": ячейка кода «$1» не является кодом классификации; взят код из настроек для его вида"},
    {R"(: its row has no code cell; the code of the settings for its kind is used)",
     ": в его строке нет ячейки кода; взят код из настроек для его вида"},
    {R"(its coordinates are not numbers)", "его координаты не числа"},
    {R"(it has more than 65536 parts)", "в нём больше 65536 частей"},
    {R"(its part (\d+) has (\d+) points, more than an SXF subobject can hold \(65535\))",
     "в его части $1 точек $2, больше, чем вмещает подобъект SXF (65535)"},
    {R"(it does not fit an SXF record \(at most (\d+) MB and (\d+) points, as SXF readers take them\))",
     "он не помещается в запись SXF (не больше $1 МБ и $2 точек, как их читают программы для SXF)"},
    {R"(it has (\d+) points, more than an SXF record holds \((\d+)\))",
     "в нём $1 точек, больше, чем вмещает запись SXF ($2)"},
    {R"(it does not fit an SXF record)", "он не помещается в запись SXF"},
    {R"(: the label text is cut to 255 bytes)", ": текст подписи обрезан до 255 байт"},
    {R"(: the label text is cut to (\d+) UTF-16 code units)", ": текст подписи обрезан до $1 кодовых единиц UTF-16"},
    {R"(: the value of semantic (\d+) is cut to 254 bytes)", ": значение семантики $1 обрезано до 254 байт"},
    {R"(: (\d+) label templates without text of their own or a text semantic are written as points)",
     ": шаблонов подписей без своего текста и без текстовой семантики, записанных точками: $1"},
    // charsets
    {R"x(the charset "(.*)" is unknown; its texts are read as code page 1251)x",
     "кодировка «$1» неизвестна; её тексты читаются как кодовая страница 1251"},
    {R"x(some texts have characters that code page 1251 lacks \(the first: (.*)\); the MIF/MID files are written with Charset "(.*)")x",
     "в некоторых текстах есть символы, которых нет в кодовой странице 1251 (первый: $1); файлы MIF/MID записаны в кодировке «$2»"},
    {R"x((\d+) characters? that Charset "(.*)" lacks (is|are) written as "\?" \(the first: (.*)\))x",
     "символов, которых нет в кодировке «$2», записано как «?»: $1 (первый: $4)"},
    // what a sheet lost
    {R"((\d+) of (\d+) records missing: )", "недостаёт $1 из $2 записей: "},
    {R"(the file ends early, and unreadable records were passed over)",
     "файл обрывается раньше, и пропущены нечитаемые записи"},
    {R"(the file ends early)", "файл обрывается раньше"},
    {R"(unreadable records were passed over)", "пропущены нечитаемые записи"},
    {R"(unreadable bytes passed over at (\d+) places?; records may be missing)",
     "пропущены нечитаемые байты (мест: $1); записи могут отсутствовать"},
    {R"((\d+) records? damaged: read in part)", "повреждено записей: $1 (прочитаны частично)"},
    {R"(column (.*) would take the semantic code (\d+), beyond 65535: its values are left out)",
     "столбец $1 получил бы код семантики $2, больше 65535: его значения пропущены"},
    // where a sheet is placed
    {R"(central meridian (\S+) does not fit the sheet's frames; zone (\d+) \((\S+)\) does)",
     "осевой меридиан $1 не согласуется с рамками листа; согласуется зона $2 ($3)"},
    {R"(central meridian (\S+) is not a zone's meridian; zone (\d+) \((\S+)\) is taken)",
     "осевой меридиан $1 не является осевым меридианом зоны; взята зона $2 ($3)"},
    {R"(false easting (\S+) does not fit the sheet's frames; zone (\d+) \(false easting (\S+)\) does)",
     "смещение на восток $1 не согласуется с рамками листа; согласуется зона $2 (смещение $3)"},
    {R"(false easting (\S+) does not fit the sheet's eastings; zone (\d+) \(false easting (\S+)\) is taken)",
     "смещение на восток $1 не согласуется с координатами листа; взята зона $2 (смещение $3)"},
    // the system's own error texts
    {R"(No such file or directory)", "нет такого файла или каталога"},
    {R"(Permission denied)", "доступ запрещён"},
    // mapping tables
    {R"(two inputs share the name (.*): (.*) and (.*); rename one)",
     "у двух входных файлов одно имя $1: $2 и $3; переименуйте один"},
};

// Further error texts in the usual wording of POSIX systems, kept apart from the core's own
// phrases and applied after all of them. They replace the tail of a message whose head kPhrases
// has already translated: "cannot open: Is a directory" first becomes "не удаётся открыть: Is a
// directory" and then "не удаётся открыть: это каталог". Matching is case-sensitive, so the
// capital letters count. None of these phrases contains another, so their order among themselves
// is free; an entry that breaks this has to go before the shorter one.
constexpr std::pair<const char*, const char*> kSystemPhrases[] = {
    {R"(Is a directory)", "это каталог"},
    {R"(Not a directory)", "это не каталог"},
    {R"(No space left on device)", "на устройстве нет места"},
    {R"(Read-only file system)", "файловая система только для чтения"},
    {R"(File too large)", "файл слишком велик"},
    {R"(File exists)", "файл уже существует"},
    {R"(Too many levels of symbolic links)", "слишком много уровней символических ссылок"},
};

// Tests whether a locale name has the language part "ru", in any letter case. The two letters must
// be the whole name or be followed by a separator, so that longer words do not count: "ru", "RU"
// and "ru_RU.UTF-8" pass, while "r", "run", "russian" and "C" fail.
bool NamesRussian(const char* Value) {
    // FirstSet hands over null when no variable is set, and a string_view must not be built from a
    // null pointer, so this test has to stay ahead of the next line.
    if (!Value) return false;
    // A view gives the length for the checks below without copying the characters; it is used only
    // inside this call.
    const std::string_view v = Value;
    // The order of the conditions matters: the length is tested before v[0] and v[1] are read, and
    // the size of exactly 2 is accepted before v[2] is read, since indexing a view past its end is
    // undefined. The accepted separators open the territory ("ru_RU", or "ru-RU" with a hyphen),
    // the charset ("ru.UTF-8") or the modifier ("ru@...") of a locale name.
    return v.size() >= 2 && (v[0] == 'r' || v[0] == 'R') && (v[1] == 'u' || v[1] == 'U') &&
           (v.size() == 2 || v[2] == '_' || v[2] == '.' || v[2] == '@' || v[2] == '-');
}

// Picks the first value that is neither null nor empty, so the order of the list is the order of
// precedence. The pointer comes back as it was given, without a copy, and stays valid only as long
// as the caller's string does.
const char* FirstSet(std::initializer_list<const char*> Values) {
    // The null test must come before the dereference. An empty string counts as unset, so an
    // LC_ALL that is exported but empty does not hide LANG.
    for (const char* v : Values)
        if (v && *v) return v;
    // Nothing was set. NamesRussian takes null as "not Russian", which is how an empty environment
    // ends up with English.
    return nullptr;
}

} // namespace

// Takes the values as parameters instead of reading the environment, so the rule can be applied to
// any three strings. The first one that is set decides alone, and the others are not consulted
// even if it names neither language: LcAll "C" with Lang "ru_RU.UTF-8" gives English, while LcAll
// "" with LcMessages null and the same Lang gives Russian.
TLanguage LanguageFromValues(const char* LcAll, const char* LcMessages, const char* Lang) {
    // The list is in order of precedence, so swapping its elements changes the result. Whatever is
    // not recognised as Russian falls to English, be it another language, "C", "POSIX" or no value
    // at all.
    return NamesRussian(FirstSet({LcAll, LcMessages, Lang})) ? TLanguage::Russian : TLanguage::English;
}

// Reads the variables anew at each call and caches nothing, so a change to the environment shows
// at the next call. A caller that wants one language for the whole run has to keep the result.
TLanguage LanguageFromEnvironment() {
    // getenv returns null for an unset variable, which LanguageFromValues accepts. The returned
    // pointers belong to the environment and are used only until this statement ends, so there is
    // nothing to copy or free.
    return LanguageFromValues(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

// Finds the pattern for the id and copies it to the result, putting Args in place of the numbered
// placeholders. Text(TText::LossMissing, TLanguage::English, {"3", "120"}) starts from "missing %1
// of %2 records" and gives "missing 3 of 120 records". The arguments are views that need to live
// only during the call, as the result owns its characters. Numbers have to be turned into text by
// the caller, and an argument is inserted as it is, without translation.
std::string Text(TText Id, TLanguage Language, std::initializer_list<std::string_view> Args) {
    // An id without a row leaves this empty pattern in place, so the result is an empty string and
    // the loop below always has a terminated string to walk.
    const char* pattern = "";
    // A linear search through the whole table, which has no need to be sorted. It does not stop at
    // a match, so if an id ever had two rows, the later one would win.
    for (const TEntry& e : kTexts)
        if (e.Id == Id) pattern = Language == TLanguage::Russian ? e.Russian : e.English;
    std::string out;
    // Goes through the pattern byte by byte up to its terminating zero. Multi-byte characters such
    // as Cyrillic letters in UTF-8 are copied unharmed, because none of their bytes equals '%'.
    // Only the pattern is scanned, not the inserted arguments, so a file name that itself contains
    // "%1" appears unchanged.
    for (const char* p = pattern; *p; ++p) {
        // A placeholder is '%' with one digit from 1 to 9. Reading p[1] is allowed even at the
        // last character, since it is then the terminating zero and fails the test. Any other '%'
        // is ordinary text: "5 %" keeps its sign, "%0" stays as written and "%%" stays two
        // characters, as there is no escape. Because one digit is taken, "%10" means argument 1
        // followed by a "0".
        if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
            // Placeholders count from 1 and arguments from 0: for "%3" the difference '3' - '1'
            // gives index 2, the third argument. The test above keeps the result between 0 and 8,
            // so the cast cannot wrap around.
            const auto index = static_cast<std::size_t>(p[1] - '1');
            // A placeholder without an argument adds nothing, and its two characters do not show
            // in the result either: "Error: %1" with no arguments gives "Error: ". Surplus
            // arguments are ignored. The bound must be checked first, as an initializer_list has
            // no checked access of its own.
            if (index < Args.size()) out += *(Args.begin() + index);
            // Steps over the digit; the loop's own ++p then moves on from there. Without this step
            // the digit would be copied after the argument, and "%1" with "abc" would give "abc1".
            ++p;
            // Passes over the copy below, which would otherwise append the character p now points
            // at, the digit.
            continue;
        }
        // Ordinary text, and also a '%' that starts no placeholder.
        out += *p;
    }
    return out;
}

// Applies each rule in turn to the whole message, so a message put together from several known
// phrases is translated piece by piece, and the paths, names and numbers between them stay as they
// were. A piece that no rule matches remains English inside the Russian sentence. It works on
// finished messages of the core; the patterns of kTexts already have a Russian form and go through
// Text.
std::string Translate(const std::string& CoreMessage, TLanguage Language) {
    // The core already writes English, so the message is returned as it came. This also keeps a
    // run in English from ever compiling the expressions.
    if (Language != TLanguage::Russian) return CoreMessage;
    // Compiled once: the table is fixed.
    static const auto compiled = [] {
        // Holds the rules in the order they are applied, each with its own copy of the replacement
        // as a std::string. The static that receives the list is initialised once, even if several
        // threads make the first call together; after that it is only read.
        std::vector<std::pair<std::regex, std::string>> rules;
        // The table order is carried over because it matters. With "cannot open" tried ahead of
        // "cannot open the classifier", the message would become "не удаётся открыть the
        // classifier" and the longer rule would no longer match. A pattern is checked here at run
        // time, not when the program is built: a malformed one throws std::regex_error out of the
        // first Russian Translate, and since the static then stays uninitialised, the next call
        // tries again and throws again.
        for (const auto& [from, to] : kPhrases) rules.emplace_back(std::regex(from), to);
        // Appended last, so the core's phrases see the message while its system error text is
        // still English. A phrase of the core that includes such a text can therefore still match
        // as a whole.
        for (const auto& [from, to] : kSystemPhrases) rules.emplace_back(std::regex(from), to);
        // Returning the local list moves it or builds it in place, so the compiled expressions are
        // not copied.
        return rules;
    }();
    // A working copy: each rule below reads the result of the one before it, while the caller's
    // message stays untouched.
    std::string text = CoreMessage;
    // Replaces every match anywhere in the text, not only a whole message. "2 of 9 records
    // missing: the file ends early" becomes "недостаёт 2 из 9 записей: the file ends early", and a
    // later rule turns the rest into "файл обрывается раньше". Every opening parenthesis that
    // captures takes a number: the rule on characters a Charset lacks captures (is|are) as $3, so
    // its first character is $4, whereas (?:has|have) takes none. An optional group that did not
    // match inserts nothing; if " (and 2 more columns)" was captured, it is put back in English
    // for the later rule that translates it.
    for (const auto& [pattern, replacement] : compiled) text = std::regex_replace(text, pattern, replacement);
    // If no rule matched, this equals the original message byte for byte, so an unknown error
    // still reaches the user.
    return text;
}

} // namespace sxfmif::msg
