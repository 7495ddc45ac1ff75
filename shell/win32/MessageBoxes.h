// The program's message boxes: an OK button and the disc, the icon of
// pirokel.exe, beside the text, instead of the system's plain box.
#pragma once

#include "WindowsApi.h"

#include <string>

namespace pirokel {

// Shows the box, owned by the window if any; returns when it is closed.
void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags = 0);

}  // namespace pirokel
