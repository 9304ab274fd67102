#pragma once
// Texts at the Windows API: UTF-16 there, UTF-8 everywhere else.
#include <windows.h>

#include <string>
#include <string_view>

namespace sxfmif::win {

std::wstring Wide(std::string_view Utf8);
std::string Utf8(std::wstring_view Wide);

// The text of a window (an edit's contents, a combo box's text).
std::string WindowText(HWND Window);
void SetText(HWND Window, std::string_view Utf8);

} // namespace sxfmif::win
