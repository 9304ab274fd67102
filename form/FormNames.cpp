// The lists of the controls and the rules by which the file dialogs fill
// the fields.
#include "FormPresenter.h"

#include "records/uConvertTypes.h"
#include "util/FileSystem.h"
#include "util/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace sxfmif::form {

namespace fs = std::filesystem;

namespace {

// Turns what the file dialogs return into field texts, and field texts back into lists of paths.
// An input field holds one bare path or several quoted ones: JoinInputs writes that form,
// InputList reads it, and the tests for a batch rest on InputList. ApplyPick checks a choice
// against the file system before it changes the fields, then derives the output field from the
// input. The path helpers make folders absolute and clean so that they can be compared part by
// part or offered to a dialog. The disk is only asked, not written to.
bool IsSeparator(char C) { return C == '/' || C == '\\'; }

// Compares ranges itself, so the result does not depend on the locale and bytes of UTF-8 text are
// simply no letters.
bool IsAsciiLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

// Where the folder part of a path ends: after its last separator, or after
// the colon of a drive letter; 0 when it has neither.
std::size_t FolderEnd(std::string_view Path) {
    std::size_t end = 0;
    if (Path.size() >= 2 && Path[1] == ':' && IsAsciiLetter(Path[0])) end = 2;
    const std::size_t last = Path.find_last_of("/\\");
    // The larger end wins: "C:a.sxf" gives 2, while in "C:\maps\a.sxf" the last separator is at 7
    // and the result is 8.
    if (last != std::string_view::npos) end = std::max(end, last + 1);
    return end;
}

bool NamesFile(const std::string& Path) {
    std::error_code ec;
    const fs::file_status status = fs::status(PathFromUtf8(Path), ec);
    // Whatever exists and is not a folder counts as a file; a path whose status cannot be read
    // does not.
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

bool NamesFolder(const std::string& Path) {
    std::error_code ec;
    return fs::is_directory(PathFromUtf8(Path), ec);
}

// The separator that closes a folder's name: on Windows the kind the path
// already uses (a backslash when it has none), elsewhere '/'.
char ClosingSeparator([[maybe_unused]] std::string_view Path) {
#ifdef _WIN32
    const std::size_t last = Path.find_last_of("/\\");
    return last == std::string_view::npos ? '\\' : Path[last];
#else
    return '/';
#endif
}

// A path made absolute (against the working folder) and clean: no "." or
// "..", no doubled or closing separator.
fs::path CleanAbsolute(const fs::path& Path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(Path, ec);
    if (ec) absolute = Path;
    // Works on the text alone, so symbolic links are not resolved.
    absolute = absolute.lexically_normal();
    // A closing separator leaves an empty file name: "/a/b/../c/" becomes "/a/c/" and then "/a/c".
    // A bare root has no relative part and stays whole.
    if (absolute.filename().empty() && absolute.has_relative_path()) absolute = absolute.parent_path();
    return absolute;
}

// The folder a field's path lies in (the path itself when it names a
// folder), absolute; empty for an empty field.
fs::path FolderOfField(const std::string& Text) {
    const std::string trimmed = TrimBlanks(Text);
    if (trimmed.empty()) return {};
    const fs::path path = CleanAbsolute(PathFromUtf8(trimmed));
    std::error_code ec;
    // A path that does not exist counts as a file name, so a missing "/maps/new" gives "/maps".
    return fs::is_directory(path, ec) ? path : path.parent_path();
}

// The fields whose folders a pick's dialog may open at, in order.
std::vector<const std::string*> DialogFields(const TFormFields& Fields, TPick Pick) {
    // The pointers returned lead into Fields and are good only as long as it lives. The pick's own
    // field comes first, then related ones, partly from the other page.
    const TSxfPageFields& s = Fields.SxfPage;
    const TMifPageFields& m = Fields.MifPage;
    switch (Pick) {
    case TPick::Sxf: return {&s.Sxf, &m.Mif};
    case TPick::OutFolder: return {&s.Out, &s.Sxf, &m.Mif};
    case TPick::Mif: return {&m.Mif, &s.Sxf};
    case TPick::SaveSxf: return {&m.Sxf, &m.Mif, &s.Sxf};
    case TPick::Rsc: return {&s.Rsc, &s.Sxf};
    case TPick::Map: return {&m.Map, &m.Mif};
    case TPick::MifRsc: return {&m.Rsc, &m.Map, &m.Mif};
    }
    return {};
}

} // namespace

const std::vector<std::string>& ScaleItems() {
    static const std::vector<std::string> items = {"1:1",     "1:1000",   "1:2000",    "1:5000",   "1:10000",
                                                   "1:25000", "1:50000",  "1:100000",  "1:200000", "1:500000",
                                                   "1:1000000", "1:2500000", "1:4000000"};
    return items;
}

// The added first item shifts the rest by one: index 0 takes the type from the MIF, index n is
// DataTypeItem(n - 1). The presenter's MifSettings subtracts the same 1, so both must change
// together.
std::vector<std::string> DataTypeItems() {
    std::vector<std::string> items = {"из MIF"};
    for (int i = 0; i < kDataTypeCount; ++i) items.emplace_back(DataTypeItem(i)->Caption);
    return items;
}

std::vector<TFilter> SxfFilter() { return {{"SXF файлы (*.sxf)", "*.sxf"}, {"TXF файлы (*.txf)", "*.txf"}}; }
std::vector<TFilter> MifFilter() { return {{"Файлы MapInfo (*.mif)", "*.mif"}}; }
std::vector<TFilter> RscFilter() { return {{"Классификаторы (*.rsc)", "*.rsc"}}; }
std::vector<TFilter> MapFilter() { return {{"Таблица соответствия (*.json)", "*.json"}}; }

std::string TrimBlanks(std::string_view Text) { return std::string(Trim(Text)); }

// Keeps the closing separator: "/maps/a.sxf" gives "/maps/", and a bare "a.sxf" gives an empty
// text.
std::string FolderPart(std::string_view Path) { return std::string(Path.substr(0, FolderEnd(Path))); }

// Replaces the last three characters whatever they are, keeping the dot: "a.mif" becomes "a.sxf".
// A name of three characters or fewer becomes just "sxf".
std::string SxfNameForMif(std::string_view MifPath) {
    // Three characters, not bytes: a UTF-8 sequence goes whole.
    for (int i = 0; i < 3 && !MifPath.empty(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character; they go here and its first byte
        // goes below. Stopping at size 1 leaves that removal a byte to take.
        while (MifPath.size() > 1 && (static_cast<unsigned char>(MifPath.back()) & 0xC0) == 0x80)
            MifPath.remove_suffix(1);
        MifPath.remove_suffix(1);
    }
    return std::string(MifPath) + "sxf";
}

std::string WithSxfExtension(std::string_view Path) {
    std::string name(Path);
    if (name.empty() || IsSeparator(name.back())) return name;
    // Only the file name is searched, so the dot in "/maps.v2/a" is no extension and the result is
    // "/maps.v2/a.sxf".
    const std::string_view file = Path.substr(FolderEnd(Path));
    const std::size_t dot = file.rfind('.');
    // Any extension that is not empty is kept, so "a.txt" stays as it is, while "a." goes on to
    // become "a.sxf".
    if (dot != std::string_view::npos && dot + 1 < file.size()) return name;
    if (name.back() != '.') name += '.';
    return name + "sxf";
}

// Returns false with the fields untouched when nothing was chosen or the choice is not of the kind
// the pick needs. Picking an input also overwrites the output field of its page.
bool ApplyPick(TFormFields& Fields, TPick Pick, const std::string& Chosen) {
    if (Chosen.empty()) return false;
    TSxfPageFields& s = Fields.SxfPage;
    TMifPageFields& m = Fields.MifPage;
    switch (Pick) {
    case TPick::Sxf:
        if (!NamesFile(Chosen)) return false;
        s.Sxf = TrimBlanks(Chosen);
        s.Out = FolderPart(s.Sxf);
        return true;
    case TPick::OutFolder:
        if (!NamesFolder(Chosen)) return false;
        s.Out = IsSeparator(Chosen.back()) ? Chosen : Chosen + ClosingSeparator(Chosen);
        return true;
    case TPick::Mif:
        if (!NamesFile(Chosen)) return false;
        m.Mif = TrimBlanks(Chosen);
        m.Sxf = SxfNameForMif(m.Mif);
        return true;
    case TPick::SaveSxf:
        // Not tested for existence, since the file to save may not be there yet.
        m.Sxf = WithSxfExtension(Chosen);
        return true;
    case TPick::Rsc:
        if (!NamesFile(Chosen)) return false;
        s.Rsc = TrimBlanks(Chosen);
        return true;
    case TPick::Map:
        if (!NamesFile(Chosen)) return false;
        m.Map = TrimBlanks(Chosen);
        return true;
    case TPick::MifRsc:
        if (!NamesFile(Chosen)) return false;
        m.Rsc = TrimBlanks(Chosen);
        return true;
    }
    return false;
}

std::vector<std::string> InputList(std::string_view Field) {
    const std::string_view text = Trim(Field);
    // Without a leading quote the whole text is one path, so blanks inside it need no quoting.
    if (!text.starts_with('"')) return text.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::string(text)};
    std::vector<std::string> paths;
    std::size_t i = 0;
    while (i < text.size()) {
        // The cast matters where char is signed: bytes of non-ASCII letters would be negative
        // there and pass for blanks.
        if (static_cast<unsigned char>(text[i]) <= 32) {
            ++i;
            continue;
        }
        std::string path;
        if (text[i] != '"') { // a path without quotes among quoted ones: up to the next blank
            while (i < text.size() && static_cast<unsigned char>(text[i]) > 32) path += text[i++];
        } else {
            // A doubled quote stands for one quote in the path, a single one ends it: "a
            // ""b"".sxf" is read as a "b".sxf.
            for (++i; i < text.size(); ++i) {
                if (text[i] != '"') path += text[i];
                else if (i + 1 < text.size() && text[i + 1] == '"') path += text[++i];
                else break;
            }
            // When the closing quote is missing, this moves i one past the size, which still ends
            // the outer loop.
            ++i; // the closing quote
        }
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

std::string JoinInputs(const std::vector<std::string>& Paths) {
    // A single path stays bare unless it starts with a quote, which InputList would take for the
    // start of a list.
    if (Paths.size() == 1 && !Paths.front().starts_with('"')) return Paths.front();
    std::string field;
    for (const std::string& path : Paths) {
        if (!field.empty()) field += ' ';
        field += '"';
        for (const char c : path) field += c == '"' ? std::string("\"\"") : std::string(1, c);
        field += '"';
    }
    return field;
}

std::string Unquoted(std::string_view Field) {
    const std::string_view text = Trim(Field);
    // The size test is needed because a lone quote both starts and ends the text. A field not
    // wrapped in quotes comes back exactly as typed, blanks included.
    if (text.size() < 2 || !text.starts_with('"') || !text.ends_with('"')) return std::string(Field);
    const std::vector<std::string> paths = InputList(text);
    // Two quoted paths also start and end with quotes; they are a list and must keep them.
    return paths.size() == 1 ? paths.front() : std::string(Field);
}

bool NamesBatch(std::string_view Field) {
    const std::vector<std::string> paths = InputList(Field);
    // A single folder counts as a batch too. This asks the disk, so the answer for the same text
    // can change.
    return paths.size() > 1 || (paths.size() == 1 && NamesFolder(paths.front()));
}

std::string CommonFolder(const std::vector<std::string>& Paths) {
    std::vector<fs::path> common;
    bool first = true;
    for (const std::string& path : Paths) {
        const fs::path folder = FolderOfField(path);
        std::vector<fs::path> parts(folder.begin(), folder.end());
        // A flag rather than a test for an empty list: once two paths share nothing, a later path
        // must not start the comparison afresh.
        if (first) common = parts;
        std::size_t same = 0;
        while (same < common.size() && same < parts.size() && common[same] == parts[same]) ++same;
        // Whole parts are compared, not characters: files in "/maps/ab" and "/maps/abc" share
        // "/maps", not "/maps/ab".
        common.resize(same);
        first = false;
    }
    fs::path folder;
    for (const fs::path& part : common) folder /= part;
    std::string text = Utf8FromPath(folder);
    // Nothing in common, as with two drives on Windows, or no paths at all: no separator is added,
    // since that would name a root.
    if (text.empty()) return text;
    return IsSeparator(text.back()) ? text : text + ClosingSeparator(text);
}

std::string OneSheetName(const std::vector<std::string>& Paths) {
    const std::string folder = CommonFolder(Paths);
    if (folder.empty()) return {};
    // The closing separator is cut first, as the file name after it would be empty. "/maps/town/"
    // gives "town" and so "/maps/town/town.sxf"; a root leaves no name and gives an empty result.
    const std::string name = Utf8FromPath(PathFromUtf8(folder.substr(0, folder.size() - 1)).filename());
    if (name.empty() || name == "." || name == ".." || name.back() == ':') return {};
    return folder + name + ".sxf";
}

bool WritesOneSheet(const TFormFields& Fields) {
    // The one-sheet choice has no effect on a single pair, which is converted as usual.
    return Fields.Page == TPage::MifToSxf && Fields.MifPage.OneSheet && NamesBatch(Fields.MifPage.Mif);
}

bool ApplyPick(TFormFields& Fields, TPick Pick, const std::vector<std::string>& Chosen) {
    if (Chosen.empty()) return false;
    // Only the two input picks take several files; for the others the first path is used and the
    // rest are ignored.
    if (Chosen.size() == 1 || (Pick != TPick::Sxf && Pick != TPick::Mif)) return ApplyPick(Fields, Pick, Chosen.front());
    std::vector<std::string> files;
    for (const std::string& path : Chosen) {
        // The whole list is checked before a field is written, so one bad path leaves the fields
        // as they were.
        if (!NamesFile(path)) return false;
        files.push_back(TrimBlanks(path));
    }
    std::string& input = Pick == TPick::Sxf ? Fields.SxfPage.Sxf : Fields.MifPage.Mif;
    std::string& output = Pick == TPick::Sxf ? Fields.SxfPage.Out : Fields.MifPage.Sxf;
    input = JoinInputs(files);
    output = CommonFolder(files);
    return true;
}

std::string DialogFolder(const TFormFields& Fields, TPick Pick) {
    for (const std::string* field : DialogFields(Fields, Pick)) {
        const fs::path folder = FolderOfField(*field);
        std::error_code ec;
        // A field whose folder is gone is passed over for the next one; an empty result means that
        // none of them led to an existing folder.
        if (!folder.empty() && fs::is_directory(folder, ec)) return Utf8FromPath(folder);
    }
    return {};
}

std::string OutPlaceholder(const TFormFields& Fields, msg::TLanguage Language) {
    if (NamesBatch(Fields.SxfPage.Sxf)) return msg::Text(msg::TText::OutPlaceholderBatch, Language);
    fs::path folder = FolderOfField(Fields.SxfPage.Sxf);
    if (folder.empty()) return {};
    // For display: on Windows slashes become backslashes, elsewhere nothing changes.
    folder.make_preferred();
    return msg::Text(msg::TText::OutPlaceholder, Language, {Utf8FromPath(folder)});
}

} // namespace sxfmif::form
