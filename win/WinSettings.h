#pragma once
// What the window remembers between starts, in the registry under
// HKEY_CURRENT_USER\Software\sxfmif\sxfmif by the names the Linux window's
// settings use: "sxf/file" is the value "file" of the key "sxf" there, as Qt
// keeps its settings on Windows. Texts are REG_SZ, numbers and check boxes
// REG_DWORD (a check box read as REG_SZ "true"/"false" too, as Qt writes it).
#include "FormPresenter.h"

#include <string>

namespace sxfmif::win {

// The folders the file dialogs were last in (empty: none yet).
struct TDialogFolders {
    std::string Open, Save, Folder;
};

struct TWindowSettings {
    form::TFormFields Fields;
    TDialogFolders Dialogs;
    bool AskBeforeReplace = true;
};

// The saved settings over Initial: what is not saved (or not readable as
// its kind) keeps its value in Initial.
TWindowSettings LoadSettings(const TWindowSettings& Initial);
// Saves all of them; a value the registry refuses is left as it was.
void SaveSettings(const TWindowSettings& Settings);

} // namespace sxfmif::win
