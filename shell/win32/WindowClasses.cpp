/*
 * Fills in and registers a window class for a form, with double clicks and the arrow cursor.
 */
#include "WindowClasses.h"

namespace pirokel {

void RegisterFormClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, int backgroundColour, HICON icon)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour stands in for a brush as its index plus one, which keeps index 0 distinct
    // from no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(backgroundColour + 1));
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

}  // namespace pirokel
