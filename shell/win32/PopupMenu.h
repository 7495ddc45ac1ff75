// The popup menu mpop as a Win32 menu: built from the menu tree with its
// captions, separators, submenus and check marks, opened at a point or at the
// mouse pointer with the system's default alignment, and destroyed after the
// pick.
#pragma once

#include "shell/forms/Forms.h"

#include "WindowsApi.h"

#include <optional>

namespace pirokel {

// Tracks the menu for owner until an item is picked or the menu is dismissed;
// its top left corner at the point (screen pixels), or at the mouse pointer.
std::optional<MenuPick> TrackMenu(const MenuItem& root, HWND owner, const std::optional<POINT>& at);

}  // namespace pirokel
