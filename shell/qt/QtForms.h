// The forms as Qt 6 widgets: Form1Window, Form2Window and VersionDialog,
// created when a form loads and destroyed when it unloads.
#pragma once

#include "Form1Window.h"
#include "Form2Window.h"
#include "VersionDialog.h"

#include "shell/forms/Forms.h"

#include <QPointer>

namespace pirokel {

class QtForms final : public Forms {
public:
    QtForms() = default;
    ~QtForms() override;
    QtForms(const QtForms&) = delete;
    QtForms& operator=(const QtForms&) = delete;

    // Where the windows send their events; set before the first Load.
    void SetEvents(FormEvents& events) { m_events = &events; }

    // The form's window, none when it is not loaded.
    QWidget* Window(FormId form) const;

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
    FormEvents* m_events = nullptr;
    QPointer<Form1Window> m_form1;
    QPointer<Form2Window> m_form2;
    QPointer<VersionDialog> m_version;
};

}  // namespace pirokel
