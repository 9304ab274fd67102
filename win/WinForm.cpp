#include "WinForm.h"

#include "WinDialogs.h"
#include "WinText.h"

#include "util/NumText.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace sxfmif::win {

namespace {

constexpr wchar_t WindowClass[] = L"SxfmifWindow";
constexpr wchar_t PaneClass[] = L"SxfmifPane";

// Posted by the worker: the percentage (WParam), and the end of the run.
constexpr UINT ProgressMessage = WM_APP + 1;
constexpr UINT RunEndedMessage = WM_APP + 2;
constexpr UINT CurrentFileMessage = WM_APP + 3;

// Control identifiers: the start button answers Enter as IDOK; a picker
// button's identifier is PickerId plus its Tag.
constexpr int PickerId = 100;
constexpr int SxfId = 200;
constexpr int TabsId = 201;
constexpr int StatusId = 202;
constexpr int FirstOtherId = 300;
// The other file fields whose typing the form logic follows.
constexpr int OutId = 203;
constexpr int MifId = 204;
constexpr int SaveId = 205;
// "Спрашивать перед заменой" (on either page), "В один лист", "Шаблон…".
constexpr int AskId = 206;
constexpr int AskMifId = 207;
constexpr int OneSheetId = 208;
constexpr int TemplateId = 209;

// Where the pages sit in the page control, and the designed page size.
constexpr int PageLeft = 4;
constexpr int PageTop = 27;
constexpr int PageRightMargin = 4;
constexpr int PageBottomMargin = 4;
constexpr int PageWidth = 304;
constexpr int TabWidth = 150;
constexpr int TabHeight = 23;
// The strips at the bottom of the window.
constexpr int PanelHeight = 38;
constexpr int BarHeight = 16;
// The room of a combo box's drop-down list below its field, and the height
// of the list's items.
constexpr int DropDownHeight = 200;
constexpr int ListItemHeight = 13;
// An edit box's frame and inner margins, both sides together.
constexpr int EditMargins = 8;

enum class TKind : unsigned char { Label, Edit, Button, Check, Combo, List, Group };
enum class TParent : unsigned char { SxfPage, MifPage, Group };
// Stretch: left, top and right edges follow the page; Right: top and right;
// Bottom: the page's bottom, as wide as the page.
enum class TAnchor : unsigned char { None, Stretch, Right, Bottom };

// A control of the pages: the member that holds it, its kind, caption and
// designed place on its parent (the codes group's controls are the MIF
// page's children, placed relative to the group). In tab order.
struct TPlace {
    HWND TWinForm::*Control;
    TParent Parent;
    TKind Kind;
    const char* Text;
    int Left, Top, Width, Height;
    TAnchor Anchor;
    int Id;
};

using F = TWinForm;
using P = TParent;
using K = TKind;
using A = TAnchor;
constexpr TPlace Places[] = {
    {&F::Label1, P::SxfPage, K::Label, "SXF файл", 0, 8, 91, 21, A::None, 0},
    {&F::_sxf, P::SxfPage, K::Edit, "", 91, 8, 188, 21, A::Stretch, SxfId},
    {&F::Button1, P::SxfPage, K::Button, "...", 283, 8, 21, 21, A::Right, PickerId + 1},
    {&F::Label3, P::SxfPage, K::Label, "Каталог MID/MIF", 0, 32, 91, 21, A::None, 0},
    {&F::_out, P::SxfPage, K::Edit, "", 91, 32, 188, 21, A::Stretch, OutId},
    {&F::Button2, P::SxfPage, K::Button, "...", 283, 32, 21, 21, A::Right, PickerId + 2},
    {&F::LabelRsc, P::SxfPage, K::Label, "Классификатор", 0, 56, 91, 21, A::None, 0},
    {&F::_rsc, P::SxfPage, K::Edit, "", 91, 56, 188, 21, A::Stretch, 0},
    {&F::Button5, P::SxfPage, K::Button, "...", 283, 56, 21, 21, A::Right, PickerId + 5},
    {&F::_bylayer, P::SxfPage, K::Check, "По слоям", 91, 80, 188, 17, A::None, 0},
    {&F::_nocodes, P::SxfPage, K::Check, "Без кодов", 91, 99, 188, 17, A::None, 0},
    {&F::_asksxf, P::SxfPage, K::Check, "Спрашивать перед заменой", 91, 118, 213, 17, A::None, AskId},

    {&F::Label5, P::MifPage, K::Label, "Пара MID/MIF", 0, 0, 90, 21, A::None, 0},
    {&F::_mif, P::MifPage, K::Edit, "", 91, 0, 188, 21, A::Stretch, MifId},
    {&F::Label4, P::MifPage, K::Label, "Сохранить в SXF", 0, 24, 90, 21, A::None, 0},
    {&F::_ssxf, P::MifPage, K::Edit, "", 91, 24, 188, 21, A::Stretch, SaveId},
    {&F::Button3, P::MifPage, K::Button, "...", 283, 0, 21, 21, A::Right, PickerId + 3},
    {&F::Button4, P::MifPage, K::Button, "...", 283, 24, 21, 21, A::Right, PickerId + 4},
    {&F::Label7, P::MifPage, K::Label, "Масштаб", 0, 48, 90, 21, A::None, 0},
    {&F::_cbscale, P::MifPage, K::Combo, "", 91, 48, 74, 21, A::None, 0},
    {&F::Label9, P::MifPage, K::Label, "Семантика с №", 171, 48, 89, 21, A::None, 0},
    {&F::_semmin, P::MifPage, K::Edit, "", 259, 48, 43, 21, A::Stretch, 0},
    {&F::Label2, P::MifPage, K::Label, "Тип данных", 0, 72, 90, 21, A::None, 0},
    {&F::_datatype, P::MifPage, K::List, "", 91, 72, 212, 21, A::None, 0},
    // In the group's header row, over its frame line: above the group.
    {&F::_codesfromtable, P::Group, K::Check, "Коды из таблицы", 156, 0, 142, 16, A::None, 0},
    {&F::GroupBox1, P::MifPage, K::Group, " Коды объектов ", 0, 111, 304, 67, A::Bottom, 0},
    {&F::Label6, P::Group, K::Label, "Точечный", 5, 16, 67, 21, A::None, 0},
    {&F::_pntcode, P::Group, K::Edit, "", 73, 16, 73, 21, A::None, 0},
    {&F::Label10, P::Group, K::Label, "Площадной", 156, 16, 70, 21, A::None, 0},
    {&F::_sqrcode, P::Group, K::Edit, "", 225, 16, 73, 21, A::None, 0},
    {&F::Label8, P::Group, K::Label, "Линейный", 5, 40, 67, 21, A::None, 0},
    {&F::_lncode, P::Group, K::Edit, "", 73, 40, 73, 21, A::None, 0},
    {&F::Label11, P::Group, K::Label, "Подпись", 156, 40, 70, 21, A::None, 0},
    {&F::_mrkcode, P::Group, K::Edit, "", 225, 40, 73, 21, A::None, 0},
    {&F::_keysave, P::MifPage, K::Check, "Запомнить названия полей", 88, 96, 217, 17, A::None, 0},
    // The rows added under the designed ones, as in the Linux window: one
    // sheet of several pairs with the mapping table, "Спрашивать перед
    // заменой", the classifier, the passport's nomenclature and name, and
    // the mapping template.
    {&F::_onesheet, P::MifPage, K::Check, "В один лист", 0, 114, 90, 21, A::None, OneSheetId},
    {&F::_map, P::MifPage, K::Edit, "", 91, 114, 188, 21, A::Stretch, 0},
    {&F::Button6, P::MifPage, K::Button, "...", 283, 114, 21, 21, A::Right, PickerId + 6},
    {&F::_askmif, P::MifPage, K::Check, "Спрашивать перед заменой", 91, 137, 213, 17, A::None, AskMifId},
    {&F::LabelMifRsc, P::MifPage, K::Label, "Классификатор", 0, 156, 90, 21, A::None, 0},
    {&F::_mrsc, P::MifPage, K::Edit, "", 91, 156, 188, 21, A::Stretch, 0},
    {&F::Button7, P::MifPage, K::Button, "...", 283, 156, 21, 21, A::Right, PickerId + 7},
    {&F::LabelSheet, P::MifPage, K::Label, "Номенклатура", 0, 180, 90, 21, A::None, 0},
    {&F::_sheet, P::MifPage, K::Edit, "", 91, 180, 74, 21, A::None, 0},
    {&F::LabelSheetName, P::MifPage, K::Label, "Название", 171, 180, 60, 21, A::None, 0},
    {&F::_sheetname, P::MifPage, K::Edit, "", 230, 180, 74, 21, A::None, 0},
    {&F::_template, P::MifPage, K::Button, "Шаблон…", 91, 204, 100, 23, A::None, TemplateId},
};

struct TKindStyle {
    const wchar_t* Class;
    DWORD Style;
    DWORD ExStyle;
};

TKindStyle StyleOf(TKind Kind) {
    switch (Kind) {
    case TKind::Label:
        return {WC_STATICW, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0};
    case TKind::Edit:
        return {WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case TKind::Button:
        return {WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0};
    case TKind::Check:
        return {WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case TKind::Combo:
        return {WC_COMBOBOXW, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0};
    case TKind::List:
        return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case TKind::Group:
        return {WC_BUTTONW, BS_GROUPBOX | WS_CLIPSIBLINGS, 0};
    }
    return {WC_STATICW, 0, 0};
}

bool EndsWithNoCase(const std::string& Text, std::string_view Tail) {
    if (Text.size() < Tail.size()) return false;
    return std::equal(Tail.begin(), Tail.end(), Text.end() - static_cast<std::ptrdiff_t>(Tail.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b); });
}

bool Checked(HWND Box) { return ::SendMessageW(Box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetChecked(HWND Box, bool On) { ::SendMessageW(Box, BM_SETCHECK, On ? BST_CHECKED : BST_UNCHECKED, 0); }

// Sets a text only when it differs, so that an edit keeps its caret.
void SetTextIfChanged(HWND Window, const std::string& Text) {
    if (WindowText(Window) != Text) SetText(Window, Text);
}

// A language named by a locale value of the environment ("ru_RU.UTF-8");
// one without a language (C, POSIX) leaves the window in Russian.
bool LanguageFromVariable(const wchar_t* Name, msg::TLanguage& Language) {
    const wchar_t* value = ::_wgetenv(Name);
    if (!value || !*value) return false;
    const std::string text = Utf8(value);
    if (text == "C" || text == "POSIX" || text.rfind("C.", 0) == 0) Language = msg::TLanguage::Russian;
    else Language = msg::LanguageFromValues(text.c_str(), nullptr, nullptr);
    return true;
}

// A path made absolute against the current folder (the path as given when
// Windows cannot make it so).
std::string FullPath(const std::string& Path) {
    const std::wstring wide = Wide(Path);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    const DWORD got = length ? ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr) : 0;
    full.resize(got);
    return got ? Utf8(full) : Path;
}

// The folder a dialog's choice was in, as a dialog opens at it: without the
// closing separator, but for a drive's root ("C:\").
std::string ChosenFolder(const std::string& Chosen, bool IsFolder) {
    std::string folder = IsFolder ? Chosen : form::FolderPart(Chosen);
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

} // namespace

msg::TLanguage WindowLanguage() {
    msg::TLanguage language = msg::TLanguage::Russian;
    for (const wchar_t* name : {L"LC_ALL", L"LC_MESSAGES", L"LANG"})
        if (LanguageFromVariable(name, language)) return language;
    const LANGID ui = ::GetUserDefaultUILanguage();
    return PRIMARYLANGID(ui) == LANG_RUSSIAN ? msg::TLanguage::Russian : msg::TLanguage::English;
}

// ---------------------------------------------------------------- creation

TWinForm::TWinForm(HINSTANCE Instance, msg::TLanguage Language)
    : FInstance(Instance), FLanguage(Language), FPresenter(*this, Language) {}

TWinForm::~TWinForm() {
    if (FWorker.joinable()) FWorker.join();
    if (FFont) ::DeleteObject(FFont);
}

int TWinForm::Scaled(int Pixels) const { return ::MulDiv(Pixels, FDpi, 96); }

void TWinForm::RegisterClasses(HINSTANCE Instance) {
    WNDCLASSEXW window{};
    window.cbSize = sizeof window;
    window.lpfnWndProc = &TWinForm::WindowProc;
    window.hInstance = Instance;
    window.hIcon = ::LoadIconW(Instance, MAKEINTRESOURCEW(1));
    window.hIconSm = static_cast<HICON>(::LoadImageW(Instance, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                     ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    window.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    window.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    window.lpszClassName = WindowClass;
    ::RegisterClassExW(&window);

    WNDCLASSEXW pane = window;
    pane.lpfnWndProc = &TWinForm::PaneProc;
    pane.hIcon = nullptr;
    pane.hIconSm = nullptr;
    pane.lpszClassName = PaneClass;
    ::RegisterClassExW(&pane);
}

bool TWinForm::Create(int Show) {
    FUiThread = ::GetCurrentThreadId();
    RegisterClasses(FInstance);
    if (HDC screen = ::GetDC(nullptr)) {
        FDpi = std::max(96, ::GetDeviceCaps(screen, LOGPIXELSY));
        ::ReleaseDC(nullptr, screen);
    }
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_CONTROLPARENT;
    RECT outer{0, 0, Scaled(DesignWidth), Scaled(DesignHeight + AddedHeight + StatusHeight)};
    ::AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const std::wstring title = Wide(FPresenter.Text(msg::TText::WindowTitle));
    FWindow = ::CreateWindowExW(exStyle, WindowClass, title.c_str(), style, Scaled(DesignLeft), Scaled(DesignTop),
                                outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, FInstance, this);
    if (!FWindow) return false;
    CreateFrame();
    CreateControls();
    SetFonts();
    FExtraWidth = ScaleShortfall();
    const SIZE size = OuterSize();
    ::SetWindowPos(FWindow, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FillLists();
    WriteFields(form::TFormFields{});
    ShowPage(0);
    RestoreSettings();
    ::DragAcceptFiles(FWindow, TRUE);
    Arrange();
    ::ShowWindow(FWindow, Show);
    ::UpdateWindow(FWindow);
    ::SetFocus(_run);
    return true;
}

// The window's own strips: the panel with the start button, the bar, the
// page control's tabs and its two pages, and the status line with its tooltip.
void TWinForm::CreateFrame() {
    const auto make = [this](DWORD ExStyle, const wchar_t* Class, const std::string& Text, DWORD Style, HWND Parent, int Id) {
        return ::CreateWindowExW(ExStyle, Class, Wide(Text).c_str(), WS_CHILD | WS_VISIBLE | Style, 0, 0, 0, 0, Parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), FInstance, nullptr);
    };
    Panel1 = make(WS_EX_CONTROLPARENT | WS_EX_STATICEDGE, PaneClass, "", 0, FWindow, 0);
    _run = make(0, WC_BUTTONW, "Начать", BS_DEFPUSHBUTTON | WS_TABSTOP, Panel1, IDOK);
    PB1 = make(0, PROGRESS_CLASSW, "", 0, FWindow, 0);
    ::SendMessageW(PB1, PBM_SETRANGE32, 0, 100);
    _pc1 = make(0, WC_TABCONTROLW, "", TCS_BUTTONS | TCS_FIXEDWIDTH | WS_TABSTOP | WS_CLIPSIBLINGS, FWindow, TabsId);
    for (const msg::TText caption : {msg::TText::PageSxfToMif, msg::TText::PageMifToSxf}) {
        std::wstring text = Wide(FPresenter.Text(caption));
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        ::SendMessageW(_pc1, TCM_INSERTITEMW, static_cast<WPARAM>(caption == msg::TText::PageSxfToMif ? 0 : 1),
                       reinterpret_cast<LPARAM>(&item));
    }
    TabSheet1 = make(WS_EX_CONTROLPARENT, PaneClass, "", 0, FWindow, 0);
    TabSheet2 = make(WS_EX_CONTROLPARENT, PaneClass, "", 0, FWindow, 0);
#ifdef LWS_NOPREFIX
    const DWORD linkStyle = LWS_NOPREFIX | WS_TABSTOP;
#else
    const DWORD linkStyle = WS_TABSTOP;
#endif
    _status = make(0, WC_LINK, "", linkStyle, FWindow, StatusId);
    FStatusTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FWindow, nullptr, FInstance, nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = FWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(_status);
    tool.lpszText = const_cast<wchar_t*>(L"");
    ::SendMessageW(FStatusTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(FStatusTip, TTM_SETMAXTIPWIDTH, 0, Scaled(480));
}

void TWinForm::CreateControls() {
    int nextId = FirstOtherId;
    for (const TPlace& p : Places) {
        const TKindStyle kind = StyleOf(p.Kind);
        HWND parent = p.Parent == TParent::SxfPage ? TabSheet1 : TabSheet2;
        const int id = p.Id != 0 ? p.Id : nextId++;
        this->*p.Control = ::CreateWindowExW(kind.ExStyle, kind.Class, Wide(p.Text).c_str(), WS_CHILD | WS_VISIBLE | kind.Style, 0,
                                             0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), FInstance, nullptr);
    }
}

void TWinForm::FillLists() {
    for (const std::string& item : form::ScaleItems())
        ::SendMessageW(_cbscale, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    for (const std::string& item : form::DataTypeItems())
        ::SendMessageW(_datatype, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    ::SendMessageW(_cbscale, CB_SETCURSEL, static_cast<WPARAM>(form::kInitialScaleIndex), 0);
    for (HWND box : {_cbscale, _datatype}) {
        ::SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Scaled(21) - 6);
        ::SendMessageW(box, CB_SETITEMHEIGHT, 0, Scaled(ListItemHeight));
    }
}

// The window's font at 8 pt, or as much smaller as it takes for the caption
// of every label and check box to fit its control at the designed size.
void TWinForm::SetFonts() {
    LOGFONTW font = WindowFont(FDpi);
    const int smallest = -Scaled(8);
    for (;;) {
        FFont = ::CreateFontIndirectW(&font);
        if (CaptionsFit(FFont) || font.lfHeight >= smallest) break;
        ::DeleteObject(FFont);
        ++font.lfHeight;
    }
    ::EnumChildWindows(
        FWindow,
        [](HWND Child, LPARAM Font) -> BOOL {
            ::SendMessageW(Child, WM_SETFONT, static_cast<WPARAM>(Font), FALSE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(FFont));
    ::SendMessageW(FStatusTip, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    ::SendMessageW(_pc1, TCM_SETITEMSIZE, 0, MAKELPARAM(Scaled(TabWidth), Scaled(TabHeight)));
}

// The width of texts in a font.
class TTextMeter {
public:
    TTextMeter(HWND Window, HFONT Font) : FWindow(Window), FDc(::GetDC(Window)), FOld(::SelectObject(FDc, Font)) {}
    ~TTextMeter() {
        ::SelectObject(FDc, FOld);
        ::ReleaseDC(FWindow, FDc);
    }
    TTextMeter(const TTextMeter&) = delete;
    TTextMeter& operator=(const TTextMeter&) = delete;
    int Width(const std::string& Text) const {
        const std::wstring text = Wide(Text);
        SIZE size{};
        ::GetTextExtentPoint32W(FDc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    HWND FWindow;
    HDC FDc;
    HGDIOBJ FOld;
};

// Whether every caption of a label and a check box fits its control, and
// a code fits its box.
bool TWinForm::CaptionsFit(HFONT Font) const {
    const TTextMeter meter(FWindow, Font);
    const std::string code = form::TMifPageFields{}.PointCode;
    for (const TPlace& p : Places) {
        int room = Scaled(p.Width);
        if (p.Kind == TKind::Check) room -= ::GetSystemMetrics(SM_CXMENUCHECK) + Scaled(4);
        else if (p.Kind == TKind::Edit && p.Parent == TParent::Group) room -= Scaled(EditMargins);
        else if (p.Kind != TKind::Label) continue;
        if (meter.Width(p.Kind == TKind::Edit ? code : std::string(p.Text)) > room) return false;
    }
    return true;
}

// How much wider the scale box must be than designed for its longest item
// to show in full (the controls to its right and the window move over by as
// much, as in the Linux window).
int TWinForm::ScaleShortfall() const {
    const TTextMeter meter(FWindow, FFont);
    int need = 0;
    for (const std::string& item : form::ScaleItems()) need = std::max(need, meter.Width(item) + 1);
    const int room = Scaled(74) - ::GetSystemMetrics(SM_CXVSCROLL) - Scaled(EditMargins);
    return std::max(0, need - room);
}

// The window's outer size at its designed client size (wider by the scale
// box's shortfall).
SIZE TWinForm::OuterSize() const {
    RECT outer{0, 0, Scaled(DesignWidth) + FExtraWidth, Scaled(DesignHeight + AddedHeight) + StatusStrip()};
    ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(FWindow, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(FWindow, GWL_EXSTYLE)));
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// ---------------------------------------------------------------- layout

// Bottom-aligned strips (the status line lowest, the bar, then the panel),
// the pages filling the rest, and the anchored controls of the pages moved
// by the change in page width; the codes group keeps to the page's bottom.
void TWinForm::Arrange() {
    RECT client{};
    ::GetClientRect(FWindow, &client);
    const int w = client.right;
    const int statusTop = client.bottom - StatusStrip();
    const int barTop = statusTop - Scaled(BarHeight);
    const int panelTop = barTop - Scaled(PanelHeight);
    ::MoveWindow(Panel1, 0, panelTop, w, Scaled(PanelHeight), TRUE);
    ::MoveWindow(_run, Scaled(120), Scaled(7), Scaled(75), Scaled(25), TRUE);
    ::MoveWindow(PB1, 0, barTop, w, Scaled(BarHeight), TRUE);
    ::MoveWindow(_pc1, 0, 0, w, Scaled(PageTop), TRUE);
    const int pageWidth = std::max(0, w - Scaled(PageLeft + PageRightMargin));
    const int pageHeight = std::max(0, panelTop - Scaled(PageTop + PageBottomMargin));
    for (HWND page : {TabSheet1, TabSheet2}) ::MoveWindow(page, Scaled(PageLeft), Scaled(PageTop), pageWidth, pageHeight, TRUE);

    const int dx = pageWidth - Scaled(PageWidth);
    const int groupTop = pageHeight - Scaled(67);
    for (const TPlace& p : Places) {
        int left = Scaled(p.Left);
        int top = Scaled(p.Top) + (p.Parent == TParent::Group ? groupTop : 0);
        int width = Scaled(p.Width);
        int height = Scaled(p.Height);
        // The scale box wider by its shortfall, what is right of it moved
        // over (_semmin keeping its width).
        if (p.Control == &TWinForm::_cbscale) width += FExtraWidth;
        if (p.Control == &TWinForm::Label9 || p.Control == &TWinForm::_semmin) left += FExtraWidth;
        if (p.Control == &TWinForm::_semmin) width -= FExtraWidth;
        if (p.Anchor == TAnchor::Stretch) width = std::max(0, width + dx);
        else if (p.Anchor == TAnchor::Right) left += dx;
        else if (p.Anchor == TAnchor::Bottom) {
            top = groupTop;
            width = pageWidth;
        }
        if (p.Kind == TKind::Combo || p.Kind == TKind::List) height += Scaled(DropDownHeight);
        ::MoveWindow(this->*p.Control, left, top, width, height, TRUE);
    }
    ArrangeStatus();
    // The pages paint their background over their children (the codes
    // group needs it inside its frame), so all of it is painted again, the
    // pages before their controls.
    ::RedrawWindow(FWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The status line, vertically centred in its strip below the bar: as high
// as its text, wrapped at its width, needs (at most the strip).
void TWinForm::ArrangeStatus() {
    RECT client{};
    ::GetClientRect(FWindow, &client);
    const int width = std::max(0, static_cast<int>(client.right) - Scaled(8));
    const int strip = StatusStrip();
    RECT text{0, 0, width, 0};
    RECT row{0, 0, width, 0};
    HDC dc = ::GetDC(_status);
    HGDIOBJ old = ::SelectObject(dc, FFont);
    const std::wstring plain = Wide(FStatusText.empty() ? std::string("X") : FStatusText);
    const int needed = ::DrawTextW(dc, plain.c_str(), static_cast<int>(plain.size()), &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    const int rowHeight = ::DrawTextW(dc, L"X", 1, &row, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(_status, dc);
    // Every line of the text, up to StatusMaxRows: the strip (and the
    // window with it) grows, and never shrinks while the window is open.
    const int want = std::min(needed + Scaled(4), StatusMaxRows * std::max(1, rowHeight) + Scaled(4));
    if (needed > 0 && want > strip) {
        const int grow = want - strip;
        FStatusStrip = want;
        RECT outer{};
        ::GetWindowRect(FWindow, &outer);
        if (!::IsZoomed(FWindow))
            ::SetWindowPos(FWindow, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + grow,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Arrange(); // with the taller strip (a resize has done so already)
        return;
    }
    const int height = needed > 0 ? std::min(needed + Scaled(2), strip) : strip;
    ::MoveWindow(_status, Scaled(4), client.bottom - strip + (strip - height) / 2, width, height, TRUE);
}

void TWinForm::ShowPage(int Index) {
    ::SendMessageW(_pc1, TCM_SETCURSEL, static_cast<WPARAM>(Index), 0);
    HWND showing = Index == 0 ? TabSheet1 : TabSheet2;
    HWND hidden = Index == 0 ? TabSheet2 : TabSheet1;
    if (::IsChild(hidden, ::GetFocus())) ::SetFocus(_pc1);
    ::ShowWindow(hidden, SW_HIDE);
    ::ShowWindow(showing, SW_SHOW);
}

// ---------------------------------------------------------------- fields

form::TFormFields TWinForm::ReadFields() const {
    form::TFormFields f;
    f.Page = ::SendMessageW(_pc1, TCM_GETCURSEL, 0, 0) == 1 ? form::TPage::MifToSxf : form::TPage::SxfToMif;
    f.SxfPage.Sxf = WindowText(_sxf);
    f.SxfPage.Out = WindowText(_out);
    f.SxfPage.Rsc = WindowText(_rsc);
    f.SxfPage.ByLayer = Checked(_bylayer);
    f.SxfPage.NoCodes = Checked(_nocodes);
    form::TMifPageFields& m = f.MifPage;
    m.Mif = WindowText(_mif);
    m.Sxf = WindowText(_ssxf);
    m.Scale = WindowText(_cbscale);
    m.SemMin = WindowText(_semmin);
    m.DataType = static_cast<int>(::SendMessageW(_datatype, CB_GETCURSEL, 0, 0));
    m.KeepFieldNames = Checked(_keysave);
    m.CodesFromTable = Checked(_codesfromtable);
    m.PointCode = WindowText(_pntcode);
    m.AreaCode = WindowText(_sqrcode);
    m.LineCode = WindowText(_lncode);
    m.LabelCode = WindowText(_mrkcode);
    m.OneSheet = Checked(_onesheet);
    m.Map = WindowText(_map);
    m.Rsc = WindowText(_mrsc);
    m.Sheet = WindowText(_sheet);
    m.SheetName = WindowText(_sheetname);
    return f;
}

void TWinForm::WriteFields(const form::TFormFields& Fields) {
    FWritingFields = true;
    SetTextIfChanged(_sxf, Fields.SxfPage.Sxf);
    SetTextIfChanged(_out, Fields.SxfPage.Out);
    SetTextIfChanged(_rsc, Fields.SxfPage.Rsc);
    SetChecked(_bylayer, Fields.SxfPage.ByLayer);
    SetChecked(_nocodes, Fields.SxfPage.NoCodes);
    const form::TMifPageFields& m = Fields.MifPage;
    SetTextIfChanged(_mif, m.Mif);
    SetTextIfChanged(_ssxf, m.Sxf);
    SetTextIfChanged(_cbscale, m.Scale);
    SetTextIfChanged(_semmin, m.SemMin);
    ::SendMessageW(_datatype, CB_SETCURSEL, static_cast<WPARAM>(m.DataType), 0);
    SetChecked(_keysave, m.KeepFieldNames);
    SetChecked(_codesfromtable, m.CodesFromTable);
    SetChecked(_onesheet, m.OneSheet);
    SetTextIfChanged(_map, m.Map);
    SetTextIfChanged(_mrsc, m.Rsc);
    SetTextIfChanged(_sheet, m.Sheet);
    SetTextIfChanged(_sheetname, m.SheetName);
    SetTextIfChanged(_pntcode, m.PointCode);
    SetTextIfChanged(_sqrcode, m.AreaCode);
    SetTextIfChanged(_lncode, m.LineCode);
    SetTextIfChanged(_mrkcode, m.LabelCode);
    FWritingFields = false;
    UpdateOutPlaceholder();
}

// Typed into a file field: the output fields follow as the form logic says.
void TWinForm::FieldEdited(form::TFileField Field) {
    if (FWritingFields) return;
    form::TFormFields fields = ReadFields();
    FPresenter.FieldEdited(fields, Field);
    WriteFields(fields);
}

// The hint of an empty _out: the folder the pair goes to then.
void TWinForm::UpdateOutPlaceholder() {
    const std::wstring hint = Wide(form::OutPlaceholder(ReadFields(), FLanguage));
    ::SendMessageW(_out, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(hint.c_str()));
}

void TWinForm::OpenFile(const std::string& Path) {
    const std::string path = FullPath(Path);
    const bool sxf = EndsWithNoCase(path, ".sxf") || EndsWithNoCase(path, ".txf");
    if (!sxf && !EndsWithNoCase(path, ".mif")) return;
    form::TFormFields fields = ReadFields();
    if (!FPresenter.ApplyPick(fields, sxf ? form::TPick::Sxf : form::TPick::Mif, path)) return;
    WriteFields(fields);
    ShowPage(sxf ? 0 : 1);
}

namespace {

// The folder a pick's dialog remembers: the open dialog's for the files
// read, the save dialog's and the folder dialog's.
std::string* RememberedFolder(TDialogFolders& Dialogs, form::TPick Pick) {
    switch (Pick) {
    case form::TPick::SaveSxf: return &Dialogs.Save;
    case form::TPick::OutFolder: return &Dialogs.Folder;
    default: return &Dialogs.Open;
    }
}

} // namespace

// A picker button: its dialog opens where the form logic says (where it was
// last when that says nothing), and what the user chose goes into the fields
// as the form logic says.
void TWinForm::Pick(form::TPick Pick) {
    form::TFormFields fields = ReadFields();
    std::string* remembered = RememberedFolder(FDialogs, Pick);
    std::string folder = form::DialogFolder(fields, Pick);
    if (folder.empty()) folder = *remembered;
    // The SXF and the MIF dialogs take several files (a batch).
    std::vector<std::string> chosen;
    switch (Pick) {
    case form::TPick::Sxf:
        chosen = PickOpenFiles(FWindow, form::SxfFilter(), folder);
        break;
    case form::TPick::Mif:
        chosen = PickOpenFiles(FWindow, form::MifFilter(), folder);
        break;
    case form::TPick::Rsc:
    case form::TPick::MifRsc:
        chosen = {PickOpenFile(FWindow, form::RscFilter(), folder)};
        break;
    case form::TPick::Map:
        chosen = {PickOpenFile(FWindow, form::MapFilter(), folder)};
        break;
    case form::TPick::SaveSxf:
        chosen = {PickSaveFile(FWindow, form::SxfFilter(), folder, FPresenter.Text(msg::TText::SavePicker))};
        break;
    case form::TPick::OutFolder:
        chosen = {PickFolder(FWindow, folder, FPresenter.Text(msg::TText::FolderPicker))};
        break;
    }
    if (chosen.empty() || chosen.front().empty() || FPresenter.Running()) return;
    *remembered = ChosenFolder(chosen.front(), Pick == form::TPick::OutFolder);
    if (FPresenter.ApplyPick(fields, Pick, chosen)) WriteFields(fields);
}

// ---------------------------------------------------------------- drops

// Files dropped on the window or on one of its controls (the controls take
// no files themselves, so the drop comes to the window): their names, wide,
// go on as UTF-8.
void TWinForm::OnDropFiles(HDROP Drop) {
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(::DragQueryFileW(Drop, i, nullptr, 0) + 1, L'\0');
        const UINT got = ::DragQueryFileW(Drop, i, name.data(), static_cast<UINT>(name.size()));
        name.resize(got);
        if (got) paths.push_back(Utf8(name));
    }
    ::DragFinish(Drop);
    DropPaths(paths);
}

// Dropped files go to the form logic, which says what the fields and the
// page become (several files or a folder: a batch); refused during a run.
void TWinForm::OpenPaths(const std::vector<std::string>& Paths) {
    std::vector<std::string> full;
    for (const std::string& path : Paths) full.push_back(FullPath(path));
    DropPaths(full);
}

void TWinForm::DropPaths(const std::vector<std::string>& Paths) {
    if (FPresenter.Running() || FWorker.joinable() || Paths.empty()) return;
    form::TFormFields fields = ReadFields();
    if (!FPresenter.Drop(fields, Paths)) return;
    WriteFields(fields);
    ShowPage(fields.Page == form::TPage::MifToSxf ? 1 : 0);
}

void TWinForm::PostDrop(const std::vector<std::string>& Paths) {
    // DROPFILES, then the names, each closed by a zero, and a zero at the end.
    std::wstring names;
    for (const std::string& path : Paths) names += Wide(FullPath(path)) + L'\0';
    names += L'\0';
    const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
    if (!memory) return;
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    if (!drop) {
        ::GlobalFree(memory);
        return;
    }
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    // The window frees it (DragFinish) when the message comes.
    if (!::PostMessageW(FWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) ::GlobalFree(memory);
}

// ---------------------------------------------------------------- settings

// The remembered settings over the designed initial values the controls
// hold at the start.
void TWinForm::RestoreSettings() {
    TWindowSettings initial;
    initial.Fields = ReadFields();
    const TWindowSettings saved = LoadSettings(initial);
    FDialogs = saved.Dialogs;
    FPresenter.SetAskBeforeReplace(saved.AskBeforeReplace);
    SetChecked(_asksxf, saved.AskBeforeReplace);
    SetChecked(_askmif, saved.AskBeforeReplace);
    WriteFields(saved.Fields);
    ShowPage(saved.Fields.Page == form::TPage::MifToSxf ? 1 : 0);
    FPresenter.FieldsRestored(ReadFields());
}

void TWinForm::SaveSettings() const { win::SaveSettings({ReadFields(), FDialogs, FPresenter.AskBeforeReplace()}); }

// ---------------------------------------------------------------- the run

// "Начать" starts the conversion of the page showing on a worker thread;
// during a run the same button cancels it.
void TWinForm::StartOrCancel() {
    if (FPresenter.Running()) {
        FPresenter.Cancel();
        return;
    }
    if (FWorker.joinable() || !FPresenter.Begin(ReadFields())) return;
    try {
        FWorker = std::thread([this] {
            FPresenter.Execute();
            ::PostMessageW(FWindow, RunEndedMessage, 0, 0);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the run goes on this one.
        FPresenter.Execute();
        FPresenter.Finish();
    }
}

void TWinForm::OnRunEnded() {
    if (FWorker.joinable()) FWorker.join();
    FPresenter.Finish();
    SaveSettings();
    if (FClosing) ::DestroyWindow(FWindow);
}

// Closing during a run cancels it; the window goes when the worker is done
// (the conversion removes its unfinished output first).
void TWinForm::OnClose() {
    if (FPresenter.Running() || FWorker.joinable()) {
        FClosing = true;
        FPresenter.Cancel();
        return;
    }
    SaveSettings();
    if (FWarnings) ::DestroyWindow(FWarnings);
    if (FResults) ::DestroyWindow(FResults);
    ::DestroyWindow(FWindow);
}

void TWinForm::SetRunning(bool Running) {
    const bool hadFocus = ::GetFocus() == _run;
    SetText(_run, Running ? FPresenter.Text(msg::TText::Cancel) : std::string("Начать"));
    ::EnableWindow(_pc1, !Running);
    for (const TPlace& p : Places) ::EnableWindow(this->*p.Control, !Running);
    // Escape reaches the window through the one control left enabled.
    if ((Running || hadFocus) && ::GetActiveWindow() == FWindow) ::SetFocus(_run);
}

void TWinForm::ShowCurrentFile(const std::string& Text) {
    {
        const std::lock_guard<std::mutex> lock(FCurrentMutex);
        FCurrentFile = Text;
    }
    if (::GetCurrentThreadId() == FUiThread) SetText(_status, Text);
    else ::PostMessageW(FWindow, CurrentFileMessage, 0, 0);
}

void TWinForm::ShowProgress(int Percent) {
    const auto percent = static_cast<WPARAM>(std::clamp(Percent, 0, 100));
    if (::GetCurrentThreadId() == FUiThread) ::SendMessageW(PB1, PBM_SETPOS, percent, 0);
    else ::PostMessageW(FWindow, ProgressMessage, percent, 0);
}

// The pieces of the line with their links (a line in the warning form
// begins with the warning sign already). The tooltip holds the whole line.
void TWinForm::ShowStatus(const form::TStatusLine& Line) {
    FLinks.clear();
    std::string markup;
    std::string plain;
    for (const form::TStatusPiece& piece : Line.Pieces) {
        plain += piece.Text;
        if (piece.Link.empty()) {
            markup += piece.Text;
            continue;
        }
        // Links are told apart by their id: the index a click reports
        // counts the plain pieces too on some systems (Wine).
        markup += "<a id=\"" + FormatInt(static_cast<std::int64_t>(FLinks.size())) + "\">" + piece.Text + "</a>";
        FLinks.push_back(piece.Link);
    }
    SetText(_status, markup);
    FStatusText = plain;
    std::wstring tip = Wide(Line.Plain.empty() ? plain : Line.Plain);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = FWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(_status);
    tool.lpszText = tip.data();
    ::SendMessageW(FStatusTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    ArrangeStatus();
}

void TWinForm::ShowError(const std::string& Message) {
    if (FClosing) return;
    ::MessageBoxW(FWindow, Wide(Message).c_str(), Wide(FPresenter.Text(msg::TText::ErrorTitle)).c_str(), MB_OK | MB_ICONERROR);
}

void TWinForm::ShowWarnings(const std::vector<std::string>& Warnings) {
    if (FWarnings) ::DestroyWindow(FWarnings);
    FWarnings = ShowTextWindow(FInstance, FWindow, FPresenter.Text(msg::TText::WarningsTitle), Warnings, FFont, &FWarnings);
}

// The lines of the last batch, a file a line: its name, then what was
// written or why not (a file that failed or lost something behind the
// warning sign), as the Linux window lists them.
void TWinForm::ShowResults(const std::vector<form::TBatchLine>& Lines) {
    std::vector<std::string> text;
    for (const form::TBatchLine& line : Lines) {
        const std::string name = line.Input.substr(form::FolderPart(line.Input).size());
        text.push_back((line.Failed || line.Lost ? "\u26a0 " : "") + name + " \u2014 " + line.Text);
    }
    if (FResults) ::DestroyWindow(FResults);
    FResults = ShowTextWindow(FInstance, FWindow, FPresenter.Text(msg::TText::BatchResultsTitle), text, FFont, &FResults);
}

form::TReplaceAnswer TWinForm::AskReplace(const std::vector<std::string>& Files) {
    // how many and where; the names, at most ReplaceRows of them, and how
    // many more: a box of bounded height however many files there are
    std::string folder;
    for (const std::string& f : Files) {
        const std::string parent = f.substr(0, f.find_last_of("/\\") == std::string::npos ? 0 : f.find_last_of("/\\"));
        if (folder.empty()) folder = parent;
        else if (folder != parent) folder = FPresenter.Text(msg::TText::ReplaceFolders);
    }
    constexpr std::size_t ReplaceRows = 15;
    std::string names;
    for (std::size_t i = 0; i < Files.size() && i < ReplaceRows; ++i) {
        const std::size_t slash = Files[i].find_last_of("/\\");
        if (!names.empty()) names += '\n';
        names += slash == std::string::npos ? Files[i] : Files[i].substr(slash + 1);
    }
    if (Files.size() > ReplaceRows) {
        names += '\n';
        names += FPresenter.Text(msg::TText::ReplaceMore, {std::to_string(Files.size() - ReplaceRows)});
    }
    for (char& c : folder)
        if (c == '/') c = '\\';
    const std::wstring title = Wide(FPresenter.Text(msg::TText::ReplaceTitle));
    const std::wstring question = Wide(FPresenter.Text(msg::TText::ReplaceCount, {std::to_string(Files.size()), folder}));
    const std::wstring list = Wide(names);
    const std::wstring again = Wide(FPresenter.Text(msg::TText::DontAskAgain));
    const std::wstring replaceAll = Wide(FPresenter.Text(msg::TText::ReplaceAll));
    const std::wstring skip = Wide(FPresenter.Text(msg::TText::ReplaceSkip));
    const std::wstring cancel = Wide(FPresenter.Text(msg::TText::Cancel));
    constexpr int ReplaceAllId = 1001, SkipId = 1002;
    const TASKDIALOG_BUTTON buttons[] = {{ReplaceAllId, replaceAll.c_str()}, {SkipId, skip.c_str()}, {IDCANCEL, cancel.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = FWindow;
    // Escape and the close box answer IDCANCEL: "Отмена"
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pButtons = buttons;
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.nDefaultButton = IDCANCEL;
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszWindowTitle = title.c_str();
    config.pszMainInstruction = question.c_str();
    config.pszContent = list.c_str();
    config.pszVerificationText = again.c_str();
    int button = IDCANCEL;
    BOOL dontAsk = FALSE;
    if (FAILED(::TaskDialogIndirect(&config, &button, nullptr, &dontAsk))) {
        // No task dialog (common controls before version 6): a plain box,
        // "Да" replacing all.
        const std::wstring text = question + L"\n\n" + list;
        button = ::MessageBoxW(FWindow, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES
                     ? ReplaceAllId
                     : IDCANCEL;
        dontAsk = FALSE;
    }
    form::TReplaceAnswer answer;
    answer.Choice = button == ReplaceAllId ? form::TReplaceChoice::ReplaceAll
                    : button == SkipId     ? form::TReplaceChoice::SkipExisting
                                           : form::TReplaceChoice::Cancel;
    // "Больше не спрашивать" only with "Заменить все"; the page shows it
    answer.DontAskAgain = answer.Choice == form::TReplaceChoice::ReplaceAll && dontAsk != FALSE;
    if (answer.DontAskAgain)
        for (HWND box : {_asksxf, _askmif}) SetChecked(box, false);
    return answer;
}

void TWinForm::ShowSaveName(const std::string& Sxf) {
    FWritingFields = true;
    SetTextIfChanged(_ssxf, Sxf);
    FWritingFields = false;
}

void TWinForm::OpenFolder(const std::string& Folder) {
    ::ShellExecuteW(FWindow, L"open", Wide(Folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// ---------------------------------------------------------------- messages

bool TWinForm::TranslateInput(MSG& Message) {
    const bool key = Message.message >= WM_KEYFIRST && Message.message <= WM_KEYLAST;
    const bool ours = Message.hwnd == FWindow || ::IsChild(FWindow, Message.hwnd);
    if (key && ours && (FPresenter.Running() || FWorker.joinable())) {
        // During a run the keyboard only cancels (Escape) or closes the
        // window (Alt+F4); every other key is dropped.
        const bool down = Message.message == WM_KEYDOWN || Message.message == WM_SYSKEYDOWN;
        if (down && Message.wParam == VK_ESCAPE) FPresenter.Cancel();
        const bool system = Message.message == WM_SYSKEYDOWN || Message.message == WM_SYSKEYUP;
        return !(system && Message.wParam == VK_F4);
    }
    if (FWarnings && ::IsDialogMessageW(FWarnings, &Message)) return true;
    if (FResults && ::IsDialogMessageW(FResults, &Message)) return true;
    if (ours && StatusTab(Message)) return true;
    return ours && ::IsDialogMessageW(FWindow, &Message);
}

// Tab goes from link to link in the status line and, from its last link (or
// Shift+Tab from its first), on to the next control: the link control alone
// may keep Tab among its links for ever (Wine's does).
bool TWinForm::StatusTab(const MSG& Message) {
    if (Message.message != WM_KEYDOWN || Message.wParam != VK_TAB || ::GetFocus() != _status) return false;
    const bool back = ::GetKeyState(VK_SHIFT) < 0;
    const int links = static_cast<int>(FLinks.size());
    int focused = -1;
    for (int i = 0; i < links; ++i) {
        LITEM item{};
        item.mask = LIF_ITEMINDEX | LIF_STATE;
        item.iLink = i;
        item.stateMask = LIS_FOCUSED;
        if (::SendMessageW(_status, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)) && (item.state & LIS_FOCUSED)) focused = i;
    }
    const bool leaving = back ? focused <= 0 : focused < 0 || focused + 1 >= links;
    if (!leaving) return false;
    ::SetFocus(::GetNextDlgTabItem(FWindow, _status, back ? TRUE : FALSE));
    return true;
}

LRESULT CALLBACK TWinForm::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_NCCREATE) {
        auto* form = static_cast<TWinForm*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
        form->FWindow = Window;
        ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TWinForm*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (!form) return ::DefWindowProcW(Window, Message, WParam, LParam);
    return form->Handle(Message, WParam, LParam);
}

// The pages and the panel pass their controls' notifications on to the window.
LRESULT CALLBACK TWinForm::PaneProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_COMMAND || Message == WM_NOTIFY)
        return ::SendMessageW(::GetAncestor(Window, GA_ROOT), Message, WParam, LParam);
    return ::DefWindowProcW(Window, Message, WParam, LParam);
}

LRESULT TWinForm::Handle(UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_COMMAND:
        OnCommand(LOWORD(WParam), HIWORD(WParam));
        return 0;
    case WM_NOTIFY:
        return OnNotify(LParam);
    case WM_SIZE:
        if (_status) Arrange();
        return 0;
    case WM_GETMINMAXINFO: {
        const SIZE size = OuterSize();
        reinterpret_cast<MINMAXINFO*>(LParam)->ptMinTrackSize = {size.cx, size.cy};
        return 0;
    }
    case ProgressMessage:
        ::SendMessageW(PB1, PBM_SETPOS, WParam, 0);
        return 0;
    case RunEndedMessage:
        OnRunEnded();
        return 0;
    case CurrentFileMessage: {
        std::string text;
        {
            const std::lock_guard<std::mutex> lock(FCurrentMutex);
            text = FCurrentFile;
        }
        if (FPresenter.Running()) SetText(_status, text);
        return 0;
    }
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(WParam));
        return 0;
    case WM_ACTIVATE:
        // The control that had the keyboard gets it back (the start button
        // at first), as in a dialog.
        if (LOWORD(WParam) == WA_INACTIVE) {
            if (HWND focus = ::GetFocus(); ::IsChild(FWindow, focus)) FLastFocus = focus;
        } else if (!HIWORD(WParam)) {
            const bool usable = FLastFocus && ::IsWindowVisible(FLastFocus) && ::IsWindowEnabled(FLastFocus);
            ::SetFocus(usable ? FLastFocus : _run);
        }
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(FWindow, Message, WParam, LParam);
    }
}

void TWinForm::OnCommand(int Id, int Code) {
    if (Id == IDOK && Code == BN_CLICKED) StartOrCancel();
    else if ((Id == AskId || Id == AskMifId) && Code == BN_CLICKED) {
        const bool ask = Checked(Id == AskId ? _asksxf : _askmif);
        FPresenter.SetAskBeforeReplace(ask);
        SetChecked(_asksxf, ask);
        SetChecked(_askmif, ask);
    } else if (Id == OneSheetId && Code == BN_CLICKED) {
        form::TFormFields fields = ReadFields();
        FPresenter.OneSheetToggled(fields);
        WriteFields(fields);
    } else if (Id == TemplateId && Code == BN_CLICKED && !FPresenter.Running()) {
        form::TFormFields fields = ReadFields();
        const std::string chosen = PickSaveFile(FWindow, form::MapFilter(), form::DialogFolder(fields, form::TPick::Map),
                                                FPresenter.Text(msg::TText::TemplatePicker));
        if (!chosen.empty() && FPresenter.MakeMapTemplate(fields, chosen)) WriteFields(fields);
    } else if (Id > PickerId && Id <= PickerId + 7 && Code == BN_CLICKED && !FPresenter.Running())
        Pick(static_cast<form::TPick>(Id - PickerId));
    else if (Code == EN_CHANGE) {
        if (Id == SxfId) FieldEdited(form::TFileField::Sxf);
        else if (Id == OutId) FieldEdited(form::TFileField::Out);
        else if (Id == MifId) FieldEdited(form::TFileField::Mif);
        else if (Id == SaveId) FieldEdited(form::TFileField::SaveSxf);
        if (Id == SxfId) UpdateOutPlaceholder();
    }
}

LRESULT TWinForm::OnNotify(LPARAM Data) {
    const auto& Header = *reinterpret_cast<const NMHDR*>(Data);
    if (Header.hwndFrom == _pc1 && Header.code == TCN_SELCHANGE) {
        ShowPage(static_cast<int>(::SendMessageW(_pc1, TCM_GETCURSEL, 0, 0)));
    } else if (Header.hwndFrom == _status && (Header.code == NM_CLICK || Header.code == NM_RETURN)) {
        const std::string id = Utf8(reinterpret_cast<const NMLINK*>(Data)->item.szID);
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), index);
        const bool parsed = error == std::errc() && end == id.data() + id.size() && !id.empty();
        if (parsed && index < FLinks.size() && !FPresenter.Running()) FPresenter.LinkClicked(FLinks[index]);
    }
    return 0;
}

} // namespace sxfmif::win
