/*
 * Shows a modal box through MessageBoxIndirectW, which can take its icon from the program's own
 * resources.
 */
#include "MessageBoxes.h"

#include "TextEncoding.h"

namespace pirokel {

// The icon group with the number 1 in the executable's resources.
constexpr WORD programIconResource = 1;

void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags)
{
    // Named variables, because box holds only pointers and the texts must last until it is closed.
    const std::wstring wideText = WideFromUtf8(text);
    const std::wstring wideCaption = WideFromUtf8(caption);
    MSGBOXPARAMSW box{};
    box.cbSize = sizeof box;
    box.hwndOwner = owner;
    box.hInstance = GetModuleHandleW(nullptr);
    box.lpszText = wideText.c_str();
    box.lpszCaption = wideCaption.c_str();
    // MB_USERICON makes the system use lpszIcon, loaded from the module in hInstance.
    box.dwStyle = MB_OK | MB_USERICON | flags;
    box.lpszIcon = MAKEINTRESOURCEW(programIconResource);
    MessageBoxIndirectW(&box);
}

}  // namespace pirokel
