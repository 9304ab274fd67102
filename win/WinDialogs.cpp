/*
 * Shows the system's file and folder dialogs and a small window of read-only text, and chooses the
 * font for the main window. The file pickers share one function, whose flags select the dialog and
 * the size of the name buffer; the buffer is then split into full paths. Folders are picked
 * through the shell's COM dialog instead. Texts come in as UTF-8, are widened for Windows and are
 * turned back on return. The text window outlives the call that opens it and clears its owner's
 * handle when it is destroyed.
 */
#include "WinDialogs.h"

#include "WinText.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwchar>

namespace sxfmif::win {

namespace {

constexpr wchar_t TextWindowClass[] = L"SxfmifText";
// Room for the longest path Windows has.
constexpr DWORD PathRoom = 32768;

// The dialogs' filter: description and pattern, each closed by a zero, and
// a zero at the end.
std::wstring FilterText(const std::vector<form::TFilter>& Filters) {
    std::wstring text;
    for (const form::TFilter& f : Filters) {
        text += Wide(f.Description);
        text += L'\0';
        text += Wide(f.Pattern);
        text += L'\0';
    }
    // One filter "A" with "*.a" gives A, zero, *.a, zero, zero. The dialog finds the end of the
    // list by that double zero.
    text += L'\0';
    return text;
}

// Room for the names a dialog that takes several files gives back: the
// folder and each name, in Windows' longest paths, for a few hundred files.
constexpr DWORD NamesRoom = 1u << 20;

// The file names a dialog gave back in its buffer: one path, or (several
// chosen) the folder and then the names in it, each closed by a zero, and a
// zero at the end.
std::vector<std::string> ChosenNames(const std::wstring& Buffer) {
    std::vector<std::wstring> parts;
    // An empty part marks the end, so the zeros that fill the rest of the buffer are not read as
    // names. A buffer that begins with a zero gives no parts and hence no names.
    for (std::size_t at = 0; at < Buffer.size() && Buffer[at] != L'\0';) {
        // find gives npos when no zero is left; min turns that into the end of the buffer.
        const std::size_t end = std::min(Buffer.find(L'\0', at), Buffer.size());
        parts.push_back(Buffer.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::string> names;
    if (parts.size() == 1) names.push_back(Utf8(parts.front()));
    // The parts "C:\maps", "a.sxf" and "b.sxf" give two paths. With no part or a single one the
    // loop does not run.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::wstring& folder = parts.front();
        // The root of a drive, "C:\", already ends in a separator and must not get a second one.
        const bool closed = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
        names.push_back(Utf8(folder + (closed ? L"" : L"\\") + parts[i]));
    }
    return names;
}

std::vector<std::string> FileDialog(HWND Owner, const std::vector<form::TFilter>& Filters, const std::string& Folder,
                                    const std::string& Title, DWORD Flags) {
    // The structure below holds bare pointers into these strings, so they are named locals that
    // live until the dialog returns.
    const std::wstring filter = FilterText(Filters);
    const std::wstring folder = Wide(Folder);
    const std::wstring title = Wide(Title);
    const DWORD room = (Flags & OFN_ALLOWMULTISELECT) ? NamesRoom : PathRoom;
    // The zeros matter: the dialog takes text found at the start of the buffer as the initial file
    // name.
    std::wstring buffer(room, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = room;
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    // OFN_EXPLORER makes a multiple choice come back separated by zeros, as ChosenNames expects.
    // OFN_NOCHANGEDIR keeps browsing from moving the process's current folder.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | Flags;
    // The overwrite prompt also serves as the sign of a save dialog, so a caller that leaves it
    // out gets the open dialog.
    const bool save = (Flags & OFN_OVERWRITEPROMPT) != 0;
    const BOOL chosen = save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
    // Zero means a cancel as well as an error, and both give an empty list.
    if (!chosen) return {};
    return ChosenNames(buffer);
}

std::string OneName(const std::vector<std::string>& Names) { return Names.empty() ? std::string() : Names.front(); }

LRESULT CALLBACK TextWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_SIZE:
        ::MoveWindow(::GetWindow(Window, GW_CHILD), 0, 0, LOWORD(LParam), HIWORD(LParam), TRUE);
        return 0;
    case WM_COMMAND:
        // Escape arrives as this command when the message loop passes the window's messages
        // through IsDialogMessage.
        if (LOWORD(WParam) == IDCANCEL) ::DestroyWindow(Window);
        return 0;
    // A read-only edit box asks for its colours with this message, not with WM_CTLCOLOREDIT.
    case WM_CTLCOLORSTATIC:
        // The read-only text on the background of text to be read.
        ::SetBkColor(reinterpret_cast<HDC>(WParam), ::GetSysColor(COLOR_WINDOW));
        ::SetTextColor(reinterpret_cast<HDC>(WParam), ::GetSysColor(COLOR_WINDOWTEXT));
        // A system brush, which belongs to Windows and must not be deleted.
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    case WM_DESTROY:
        // Slot has to stay valid as long as the window exists. It is null if the caller gave none.
        if (auto* slot = reinterpret_cast<HWND*>(::GetWindowLongPtrW(Window, GWLP_USERDATA))) *slot = nullptr;
        return 0;
    default:
        return ::DefWindowProcW(Window, Message, WParam, LParam);
    }
}

} // namespace

std::string PickOpenFile(HWND Owner, const std::vector<form::TFilter>& Filters, const std::string& Folder) {
    return OneName(FileDialog(Owner, Filters, Folder, {}, 0));
}

std::vector<std::string> PickOpenFiles(HWND Owner, const std::vector<form::TFilter>& Filters, const std::string& Folder) {
    return FileDialog(Owner, Filters, Folder, {}, OFN_ALLOWMULTISELECT);
}

std::string PickSaveFile(HWND Owner, const std::vector<form::TFilter>& Filters, const std::string& Folder,
                         const std::string& Title) {
    return OneName(FileDialog(Owner, Filters, Folder, Title, OFN_OVERWRITEPROMPT));
}

std::string PickFolder(HWND Owner, const std::string& Folder, const std::string& Title) {
    IFileOpenDialog* dialog = nullptr;
    // The calling thread must have COM initialised; otherwise this fails and the result is the
    // same empty string as for a cancel.
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) return {};
    std::string chosen;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Added to the dialog's own default options, not put in their place. FOS_FORCEFILESYSTEM keeps
    // out items that have no path on disk.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
    if (!Title.empty()) dialog->SetTitle(Wide(Title).c_str());
    IShellItem* start = nullptr;
    // If the folder no longer exists the dialog simply opens where the shell chooses.
    if (!Folder.empty() && SUCCEEDED(::SHCreateItemFromParsingName(Wide(Folder).c_str(), nullptr, IID_PPV_ARGS(&start)))) {
        dialog->SetFolder(start);
        start->Release();
    }
    IShellItem* item = nullptr;
    // Show reports a cancel as a failure, and there is no result to ask for then.
    if (SUCCEEDED(dialog->Show(Owner)) && SUCCEEDED(dialog->GetResult(&item))) {
        wchar_t* path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            chosen = Utf8(path);
            ::CoTaskMemFree(path);
        }
        item->Release();
    }
    dialog->Release();
    return chosen;
}

// Returns at once and does not write to Slot; storing the handle there is left to the caller. The
// edit box uses Font without owning it, so the font must outlive the window.
HWND ShowTextWindow(HINSTANCE Instance, HWND Owner, const std::string& Title, const std::vector<std::string>& Lines,
                    HFONT Font, HWND* Slot) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    // The class is registered once per process; later calls find it there.
    if (!::GetClassInfoExW(Instance, TextWindowClass, &type)) {
        type.lpfnWndProc = &TextWindowProc;
        type.hInstance = Instance;
        type.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        type.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
        type.lpszClassName = TextWindowClass;
        ::RegisterClassExW(&type);
    }
    std::string text;
    // An edit control breaks lines at CR LF, not at a lone LF.
    for (const std::string& line : Lines) text += line + "\r\n";
    HWND window = ::CreateWindowExW(WS_EX_CONTROLPARENT, TextWindowClass, Wide(Title).c_str(), WS_OVERLAPPEDWINDOW,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 560, 320, Owner, nullptr, Instance, nullptr);
    if (!window) return nullptr;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Slot));
    // Created with no size and fitted to the client area below; after that WM_SIZE keeps it
    // fitted.
    HWND box = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", Wide(text).c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                     ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                                 0, 0, 0, 0, window, nullptr, Instance, nullptr);
    ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    RECT client{};
    ::GetClientRect(window, &client);
    ::MoveWindow(box, 0, 0, client.right, client.bottom, FALSE);
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetFocus(box);
    return window;
}

namespace {

// Whether a font is the face asked for (not a stand-in) and has the
// Cyrillic letters.
bool ShowsCyrillic(HFONT Font, const wchar_t* Face) {
    HDC dc = ::GetDC(nullptr);
    if (!dc) return false;
    HGDIOBJ old = ::SelectObject(dc, Font);
    // Windows may select another face in place of one it lacks; this asks which face is really in
    // use.
    wchar_t face[LF_FACESIZE]{};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    WORD glyphs[2]{};
    const DWORD mapped = ::GetGlyphIndicesW(dc, L"\u0416\u044f", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    // Glyph 0xFFFF marks a letter the font does not have. If the lookup itself failed, the
    // character set of the font decides.
    const bool letters = mapped == 2 ? glyphs[0] != 0xFFFF && glyphs[1] != 0xFFFF : metrics.tmCharSet == RUSSIAN_CHARSET;
    return ::_wcsicmp(face, Face) == 0 && letters;
}

} // namespace

LOGFONTW WindowFont(int Dpi) {
    LOGFONTW font{};
    // A negative height sets the size of the characters without the extra leading. At 96 dpi, 8
    // points come to 10.67, rounded to 11 pixels.
    font.lfHeight = -::MulDiv(8, Dpi, 72);
    font.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(font.lfFaceName, L"MS Sans Serif");
    if (HFONT designed = ::CreateFontIndirectW(&font)) {
        const bool shows = ShowsCyrillic(designed, font.lfFaceName);
        ::DeleteObject(designed);
        if (shows) return font;
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // If this call fails too, the description of "MS Sans Serif" is returned after all.
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
        // At the designed size, so that the captions keep to the designed places.
        font.lfHeight = -::MulDiv(8, Dpi, 72);
    }
    return font;
}

} // namespace sxfmif::win
