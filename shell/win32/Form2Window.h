// Form2 as a Win32 window: the borderless log strip, one list line high, kept
// out of the taskbar, with List1, the pale-yellow list box whose every line
// is as tall as the list, so that the strip shows the line in view.
#pragma once

#include "shell/forms/Forms.h"

#include "WindowsApi.h"

#include <string>

namespace pirokel {

class Form2Window {
public:
    Form2Window(FormEvents& events, HINSTANCE instance);
    ~Form2Window();
    Form2Window(const Form2Window&) = delete;
    Form2Window& operator=(const Form2Window&) = delete;

    static void Register(HINSTANCE instance);

    HWND Window() const { return m_window; }
    HWND List1() const { return m_list1; }

    void AddLogLine(const std::string& text);
    void SelectLine(int index);
    void Clear();
    int LineCount() const;

private:
    template <typename Form>
    friend LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    FormEvents& m_events;
    HBRUSH m_listBrush = nullptr;
    HFONT m_listFont = nullptr;
    HWND m_window = nullptr;
    HWND m_list1 = nullptr;
};

}  // namespace pirokel
