#pragma once
// The standard dialogs of the window and its list of warnings. Paths and
// texts are UTF-8; a cancelled dialog gives an empty string.
#include "FormPresenter.h"

#include <windows.h>

#include <string>
#include <vector>

namespace sxfmif::win {

// The open dialog: the file the user chose (the dialog itself does not
// insist that it exist), opening at Folder when it is not empty.
std::string PickOpenFile(HWND Owner, const std::vector<form::TFilter>& Filters, const std::string& Folder);
// The open dialog that takes several files: the files the user chose, with
// their folder (empty when cancelled).
std::vector<std::string> PickOpenFiles(HWND Owner, const std::vector<form::TFilter>& Filters, const std::string& Folder);
// The save dialog (it asks before an existing file is replaced).
std::string PickSaveFile(HWND Owner, const std::vector<form::TFilter>& Filters, const std::string& Folder,
                         const std::string& Title);
// The folder dialog.
std::string PickFolder(HWND Owner, const std::string& Folder, const std::string& Title);

// A window owned by Owner that lists Lines in a read-only text box, in Font;
// Escape or its close box closes it, and *Slot is cleared then.
HWND ShowTextWindow(HINSTANCE Instance, HWND Owner, const std::string& Title, const std::vector<std::string>& Lines,
                    HFONT Font, HWND* Slot);

// The designed font, "MS Sans Serif" 8 pt, where it shows Cyrillic; else the
// system's message font at the same size.
LOGFONTW WindowFont(int Dpi);

} // namespace sxfmif::win
