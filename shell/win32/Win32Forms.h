// The forms as plain Win32 windows: Form1Window, Form2Window and
// VersionWindow, created when a form loads and destroyed when it unloads.
// Texts cross to the window functions as UTF-16.
#pragma once

#include "Form1Window.h"
#include "Form2Window.h"
#include "VersionWindow.h"

#include "shell/forms/Forms.h"

#include "WindowsApi.h"

#include <memory>

namespace pirokel {

class Win32Forms final : public Forms {
public:
    explicit Win32Forms(HINSTANCE instance);
    ~Win32Forms() override;
    Win32Forms(const Win32Forms&) = delete;
    Win32Forms& operator=(const Win32Forms&) = delete;

    // Where the windows send their events; set before the first Load.
    void SetEvents(FormEvents& events) { m_events = &events; }

    // The form's window, none when it is not loaded.
    HWND Window(FormId form) const;
    // List1 of Form2, none when Form2 is not loaded.
    HWND List1() const;
    bool BusyPictureShown() const;

    void Load(FormId form) override;
    void Unload(FormId form) override;
    void Show(FormId form, ShowMode mode) override;
    void Move(FormId form, double leftTwips, double topTwips) override;
    void Resize(FormId form, double widthTwips, double heightTwips) override;
    TwipsRectangle Geometry(FormId form) override;
    bool SetRegion(FormId form, const std::vector<PixelRectangle>& rectangles) override;
    void BeginDrag(FormId form) override;
    std::optional<MenuPick> PopupMenu(const MenuItem& root, const std::optional<TwipsPoint>& at) override;
    void SetFocus(FormId form) override;
    void SetBusyPicture(Visibility visibility) override;
    void AddLogLine(const std::string& text) override;
    void SelectLogLine(int index) override;
    void ClearLog() override;
    int LogLineCount() override;
    void MessageBox(const std::string& text, const std::string& caption) override;
    void ProcessPendingEvents() override;
    TwipsSize ScreenSize() override;
    std::vector<ScreenArea> Screens() override;
    [[noreturn]] void EndProgram(int exitStatus) override;

private:
    void RunModal(HWND box);

    HINSTANCE m_instance;
    FormEvents* m_events = nullptr;
    std::unique_ptr<Form1Window> m_form1;
    std::unique_ptr<Form2Window> m_form2;
    std::unique_ptr<VersionWindow> m_version;
};

}  // namespace pirokel
