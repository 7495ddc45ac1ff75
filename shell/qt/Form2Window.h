// The window of Form2: the borderless pale-yellow strip holding List1, one
// line high. A double click on the list and a close request go to the form
// events.
#pragma once

#include "shell/Forms.h"

#include <QListWidget>
#include <QWidget>

namespace pirokel {

class List1Widget final : public QListWidget {
public:
    List1Widget(FormEvents& events, QWidget* parent);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    FormEvents& m_events;
};

class Form2Window final : public QWidget {
public:
    explicit Form2Window(FormEvents& events);

    void AddLine(const QString& text);
    // Selects the line and scrolls it into view.
    void SelectLine(int index);
    void Clear();
    int LineCount() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FormEvents& m_events;
    List1Widget* m_list1;
};

}  // namespace pirokel
