#include "PopupMenu.h"

#include "TextEncoding.h"

#include <vector>

namespace pirokel {
namespace {

// Command identifiers start at 1: TrackPopupMenu returns 0 when nothing was picked.
HMENU BuildMenu(const MenuItem& parent, std::vector<MenuPick>& picks)
{
    HMENU menu = CreatePopupMenu();
    for (const MenuItem& item : parent.children) {
        if (item.caption == "-") {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const std::wstring caption = WideFromUtf8(item.caption);
        if (!item.children.empty()) {
            AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(BuildMenu(item, picks)), caption.c_str());
            continue;
        }
        UINT_PTR id = 0;
        if (item.pick) {
            picks.push_back(*item.pick);
            id = picks.size();
        }
        const auto flags = static_cast<UINT>(MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED));
        AppendMenuW(menu, flags, id, caption.c_str());
    }
    return menu;
}

}  // namespace

std::optional<MenuPick> TrackMenu(const MenuItem& root, HWND owner, const std::optional<POINT>& at)
{
    std::vector<MenuPick> picks;
    HMENU menu = BuildMenu(root, picks);
    POINT pointer{};
    if (at)
        pointer = *at;
    else
        GetCursorPos(&pointer);
    // The owner must be the foreground window, or the menu would not close
    // when the user clicks elsewhere; the message after it lets the menu go.
    SetForegroundWindow(owner);
    const UINT id = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON,
                                                     pointer.x, pointer.y, 0, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(menu);  // with its submenus
    if (id == 0 || id > picks.size())
        return std::nullopt;
    return picks[id - 1];
}

}  // namespace pirokel
