// The window of Form2: the borderless pale-yellow strip holding List1, one
// line high. A double click on the list and a close request go to the form
// events.
#pragma once

#include "shell/forms/Forms.h"

#include <QStringList>
#include <QWidget>

namespace pirokel {

// List1: the log lines, of which the strip shows one. Qt's list views lay all
// their lines out again after each line added, which made a run's cost grow
// with the square of its files; this list keeps its lines in an array and
// draws only the line in view, so adding, selecting and showing a line cost
// the same however long the log is. The wheel scrolls through the lines, a
// click selects the line in view.
class List1Widget final : public QWidget {
public:
    List1Widget(FormEvents& events, QWidget* parent);

    void AddLogLine(const QString& text);
    // Selects the line and scrolls it into view; an index out of range
    // changes nothing.
    void SelectLine(int index);
    void Clear();
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    QString Line(int index) const { return m_lines.value(index); }
    // The selected line, -1 when none is.
    int CurrentRow() const { return m_currentRow; }
    // The line in view, -1 when the list is empty.
    int TopRow() const { return m_lines.isEmpty() ? -1 : m_topRow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    FormEvents& m_events;
    QStringList m_lines;
    int m_currentRow = -1;
    int m_topRow = 0;
    int m_wheelAngle = 0;  // the part of a notch not scrolled yet
};

class Form2Window final : public QWidget {
public:
    explicit Form2Window(FormEvents& events);

    void AddLogLine(const QString& text);
    // Selects the line and scrolls it into view.
    void SelectLine(int index);
    void Clear();
    int LineCount() const;
    // Under Wayland, where a window cannot place itself on the screen, the
    // strip is a popup of the disc's, placed relative to it; elsewhere nothing.
    void BelongTo(QWidget* disc);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    FormEvents& m_events;
    List1Widget* m_list1;
    bool m_faceChosen = false;
};

}  // namespace pirokel
