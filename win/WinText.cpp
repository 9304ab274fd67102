/*
 * Converts between the program's UTF-8 strings and the UTF-16 that Windows calls take, and reads
 * and sets window texts through the same conversions.
 */
#include "WinText.h"

namespace sxfmif::win {

std::wstring Wide(std::string_view Utf8) {
    // The conversion call treats a zero length as an error, so empty input returns early.
    if (Utf8.empty()) return {};
    const int size = static_cast<int>(Utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), size, text.data(), length);
    return text;
}

std::string Utf8(std::wstring_view Wide) {
    if (Wide.empty()) return {};
    const int size = static_cast<int>(Wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::string WindowText(HWND Window) {
    const int length = ::GetWindowTextLengthW(Window);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(Window, text.data(), length + 1);
    // The length asked for beforehand can exceed the real one; the count actually copied, without
    // the closing zero, decides.
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return Utf8(text);
}

void SetText(HWND Window, std::string_view Utf8) { ::SetWindowTextW(Window, Wide(Utf8).c_str()); }

} // namespace sxfmif::win
