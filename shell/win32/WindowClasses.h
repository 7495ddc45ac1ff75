// The window classes of the forms, and the messages the forms post to
// themselves so that a form is never destroyed inside the handler of one of
// its own controls.
#pragma once

#include "WindowsApi.h"

namespace pirokel {

inline constexpr wchar_t form1ClassName[] = L"Pirokel.Form1";
inline constexpr wchar_t form2ClassName[] = L"Pirokel.Form2";
inline constexpr wchar_t versionClassName[] = L"Pirokel.frm_Version";

inline constexpr UINT list1DoubleClickedMessage = WM_APP + 1;
inline constexpr UINT command1ClickedMessage = WM_APP + 2;
inline constexpr UINT escapePressedMessage = WM_APP + 3;

// Registers a class of the forms; one registered already is kept.
void RegisterFormClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, int backgroundColour, HICON icon);

// Each form's object rides in its window's user data, set when the window is
// created from the lpParam of CreateWindowExW.
template <typename Form>
Form* FormOfWindow(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        return form;
    }
    return reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The window procedure of every form class. It keeps the form's m_window,
// clears it and the user data when the window goes, and passes every other
// message to the form's Handle; the forms make it a friend for those two.
template <typename Form>
LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Form* form = FormOfWindow<Form>(window, message, lParam);
    if (form == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCCREATE)
        form->m_window = window;  // messages come before CreateWindowExW returns
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->m_window = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->Handle(message, wParam, lParam);
}

}  // namespace pirokel
