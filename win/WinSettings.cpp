/*
 * Loads and saves the window's settings as single registry values of the current user. Texts and
 * Flags pair each value name with a pointer into a settings object, so loading and saving walk the
 * same tables and cannot disagree about a name; the data type and the page are handled separately
 * because they need range or enum conversion. Reads yield an empty optional on failure, which
 * leaves the caller's initial value in place, and failed writes are silently dropped.
 */
#include "WinSettings.h"

#include "WinText.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sxfmif::win {

namespace {

constexpr wchar_t RootKey[] = L"Software\\sxfmif\\sxfmif";

// A setting's key under the root and its value's name: "sxf/file" is the
// value "file" of the key "sxf", "page" a value of the root itself.
std::pair<std::wstring, std::wstring> Where(std::string_view Name) {
    // "sxf/file" splits at index 3 into the key "Software\sxfmif\sxfmif\sxf" and the value "file".
    // Only the last slash separates, so an earlier one would stay inside the key name.
    const std::size_t slash = Name.rfind('/');
    if (slash == std::string_view::npos) return {RootKey, Wide(Name)};
    std::wstring key = std::wstring(RootKey) + L'\\' + Wide(Name.substr(0, slash));
    return {key, Wide(Name.substr(slash + 1))};
}

std::optional<std::string> ReadText(std::string_view Name) {
    const auto [key, value] = Where(Name);
    // The first call asks only for the size in bytes, the second fetches the text. If the value
    // grows in between, the second call fails and the setting counts as not saved.
    DWORD bytes = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // Room for a closing zero the stored text may lack.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // Cuts at the first zero, dropping the terminator and the spare room: "ab" reported as 6 bytes
    // gets a buffer of 4 characters and ends up with 2.
    text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
    return Utf8(text);
}

std::optional<DWORD> ReadNumber(std::string_view Name) {
    const auto [key, value] = Where(Name);
    DWORD number = 0;
    DWORD bytes = sizeof number;
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_DWORD, nullptr, &number, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return number;
}

// A REG_DWORD, or the words Qt writes for a check box.
std::optional<bool> ReadFlag(std::string_view Name) {
    if (const std::optional<DWORD> number = ReadNumber(Name)) return *number != 0;
    // A missing text compares unequal to every word below, so it falls through to the empty
    // result, as does any other spelling such as "True".
    const std::optional<std::string> text = ReadText(Name);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

void Write(std::string_view Name, DWORD Type, const void* Data, std::size_t Bytes) {
    const auto [key, value] = Where(Name);
    HKEY handle = nullptr;
    // Creates the key, with any missing parents, or opens the existing one, so a first save needs
    // no preparation.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return;
    ::RegSetValueExW(handle, value.c_str(), 0, Type, static_cast<const BYTE*>(Data), static_cast<DWORD>(Bytes));
    ::RegCloseKey(handle);
}

void WriteText(std::string_view Name, const std::string& Text) {
    const std::wstring wide = Wide(Text);
    // REG_SZ data counts its closing zero, so "ab" is written as 6 bytes and an empty text as 2.
    Write(Name, REG_SZ, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
}

void WriteNumber(std::string_view Name, DWORD Number) { Write(Name, REG_DWORD, &Number, sizeof Number); }

// The remembered texts, by their names.
std::vector<std::pair<const char*, std::string*>> Texts(TWindowSettings& S) {
    form::TSxfPageFields& s = S.Fields.SxfPage;
    form::TMifPageFields& m = S.Fields.MifPage;
    return {{"sxf/file", &s.Sxf},           {"sxf/out", &s.Out},
            {"sxf/rsc", &s.Rsc},            {"mif/file", &m.Mif},
            {"mif/sxf", &m.Sxf},            {"mif/firstCode", &m.SemMin},
            {"mif/pointCode", &m.PointCode}, {"mif/areaCode", &m.AreaCode},
            {"mif/lineCode", &m.LineCode},   {"mif/labelCode", &m.LabelCode},
            {"mif/scale", &m.Scale},        {"mif/map", &m.Map},
            {"mif/rsc", &m.Rsc},            {"mif/sheet", &m.Sheet},
            {"mif/sheetName", &m.SheetName}, {"dialogs/open", &S.Dialogs.Open},
            {"dialogs/save", &S.Dialogs.Save}, {"dialogs/folder", &S.Dialogs.Folder}};
}

std::vector<std::pair<const char*, bool*>> Flags(TWindowSettings& S) {
    return {{"sxf/byLayer", &S.Fields.SxfPage.ByLayer},
            {"sxf/noCodes", &S.Fields.SxfPage.NoCodes},
            {"mif/keepNames", &S.Fields.MifPage.KeepFieldNames},
            {"mif/codesFromTable", &S.Fields.MifPage.CodesFromTable},
            {"mif/oneSheet", &S.Fields.MifPage.OneSheet},
            {"askBeforeReplace", &S.AskBeforeReplace}};
}

// A folder as the dialogs take it: Qt keeps its folders with '/'.
std::string WindowsSeparators(std::string Path) {
    for (char& c : Path)
        if (c == '/') c = '\\';
    return Path;
}

} // namespace

TWindowSettings LoadSettings(const TWindowSettings& Initial) {
    TWindowSettings s = Initial;
    for (const auto& [name, text] : Texts(s))
        if (std::optional<std::string> value = ReadText(name)) *text = std::move(*value);
    for (const auto& [name, flag] : Flags(s))
        if (const std::optional<bool> value = ReadFlag(name)) *flag = *value;
    // Runs over folders kept from Initial too, not just those read from the registry.
    for (std::string* folder : {&s.Dialogs.Open, &s.Dialogs.Save, &s.Dialogs.Folder}) *folder = WindowsSeparators(*folder);
    const std::optional<DWORD> type = ReadNumber("mif/dataType");
    // The index must fit the current list of items. The number is unsigned, so a stored negative
    // shows up as a huge value and is rejected as well.
    if (type && *type < form::DataTypeItems().size()) s.Fields.MifPage.DataType = static_cast<int>(*type);
    if (const std::optional<DWORD> page = ReadNumber("page"))
        s.Fields.Page = *page == 1 ? form::TPage::MifToSxf : form::TPage::SxfToMif;
    return s;
}

void SaveSettings(const TWindowSettings& Settings) {
    // The tables hand out non-const pointers, so they are built over a copy.
    TWindowSettings s = Settings;
    for (const auto& [name, text] : Texts(s)) {
        // A dialog that was never used has no folder to remember.
        if (text->empty() && std::string_view(name).starts_with("dialogs/")) continue;
        WriteText(name, *text);
    }
    for (const auto& [name, flag] : Flags(s)) WriteNumber(name, *flag ? 1 : 0);
    // A negative index, such as -1 for no selection, is stored as 0.
    WriteNumber("mif/dataType", static_cast<DWORD>(std::max(0, s.Fields.MifPage.DataType)));
    WriteNumber("page", s.Fields.Page == form::TPage::MifToSxf ? 1 : 0);
}

} // namespace sxfmif::win
