// The window for Windows: the main window and the message loop until it
// closes. A file named on the command line fills the page it belongs to;
// "--drop FILE..." drops the files on the window once it shows.
#include "WinForm.h"

#include "WinText.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <string_view>
#include <vector>

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int Show) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_LINK_CLASS | ICC_BAR_CLASSES;
    ::InitCommonControlsEx(&controls);
    // The folder dialog is a COM object.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    int result = 1;
    {
        sxfmif::win::TWinForm form(Instance, sxfmif::win::WindowLanguage());
        if (form.Create(Show)) {
            int count = 0;
            if (wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
                if (count > 2 && std::wstring_view(args[1]) == L"--drop") {
                    // For the checks: a drop of the files named after it.
                    std::vector<std::string> paths;
                    for (int i = 2; i < count; ++i) paths.push_back(sxfmif::win::Utf8(args[i]));
                    form.PostDrop(paths);
                } else if (count == 2) {
                    form.OpenFile(sxfmif::win::Utf8(args[1]));
                } else if (count > 2) {
                    // several files or folders ("Open with" on a selection):
                    // as a drop of them
                    std::vector<std::string> paths;
                    for (int i = 1; i < count; ++i) paths.push_back(sxfmif::win::Utf8(args[i]));
                    form.OpenPaths(paths);
                }
                ::LocalFree(args);
            }
            MSG message{};
            while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
                if (form.TranslateInput(message)) continue;
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            result = static_cast<int>(message.wParam);
        }
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return result;
}
