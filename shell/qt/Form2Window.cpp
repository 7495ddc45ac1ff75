#include "Form2Window.h"
#include "QtText.h"

#include "QtFonts.h"
#include "ScreenTwips.h"

#include "shell/design/FormDesign.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QShowEvent>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace pirokel {

List1Widget::List1Widget(FormEvents& events, QWidget* parent)
    : QWidget(parent)
    , m_events(events)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void List1Widget::AddLogLine(const QString& text)
{
    m_lines.append(text);
    // The first line of an empty list is the one in view, as in a list box.
    if (m_lines.size() == 1)
        update();
}

void List1Widget::SelectLine(int index)
{
    if (index < 0 || index >= LineCount())
        return;
    m_currentRow = index;
    m_topRow = index;
    update();
}

void List1Widget::Clear()
{
    m_lines.clear();
    m_currentRow = -1;
    m_topRow = 0;
    update();
}

void List1Widget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool selected = TopRow() >= 0 && m_topRow == m_currentRow;
    // Selected lines show in the highlight colours, focus or not, as in a list box.
    painter.fillRect(rect(), palette().color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base));
    if (TopRow() < 0)
        return;
    painter.setPen(palette().color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    constexpr int margin = 2;
    painter.drawText(rect().adjusted(margin, 0, -margin, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_lines[m_topRow]);
}

void List1Widget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && TopRow() >= 0)
        SelectLine(m_topRow);
}

void List1Widget::mouseDoubleClickEvent(QMouseEvent*)
{
    m_events.List1DblClick();
}

void List1Widget::wheelEvent(QWheelEvent* event)
{
    // One line for each notch of the wheel (120 eighths of a degree).
    constexpr int notch = 120;
    m_wheelAngle += event->angleDelta().y();
    const int lines = m_wheelAngle / notch;
    m_wheelAngle -= lines * notch;
    if (lines != 0 && !m_lines.isEmpty()) {
        m_topRow = std::clamp(m_topRow - lines, 0, LineCount() - 1);
        update();
    }
    event->accept();
}

Form2Window::Form2Window(FormEvents& events)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_events(events)
    , m_list1(new List1Widget(events, this))
{
    setObjectName("Form2");
    setWindowTitle(QtText(design::form2Caption));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(TwipsToPixels(design::form2Size.width), TwipsToPixels(design::form2Size.height));

    m_list1->setObjectName("List1");
    m_list1->setGeometry(TwipsToPixels(design::list1Box.left, design::list1Box.top, design::list1Box.width, design::list1Box.height));
    QPalette palette = m_list1->palette();
    const design::Colour back = design::list1BackColour;
    palette.setColor(QPalette::Base, QColor(back.red, back.green, back.blue));
    palette.setColor(QPalette::Window, QColor(back.red, back.green, back.blue));
    m_list1->setPalette(palette);
    setPalette(palette);
    setAutoFillBackground(true);
}

void Form2Window::BelongTo(QWidget* disc)
{
    if (QGuiApplication::platformName() != "wayland" || disc == nullptr)
        return;
    // A tool tip with a parent becomes a popup that takes no grab, placed at
    // its offset from the parent: the compositor keeps it beside the disc.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    winId();
    windowHandle()->setTransientParent(disc->windowHandle());
}

void Form2Window::AddLogLine(const QString& text)
{
    m_list1->AddLogLine(text);
}

void Form2Window::SelectLine(int index)
{
    m_list1->SelectLine(index);
}

void Form2Window::Clear()
{
    m_list1->Clear();
}

int Form2Window::LineCount() const
{
    return m_list1->LineCount();
}

void Form2Window::showEvent(QShowEvent*)
{
    // The face is looked up when the strip is first shown, not when it is
    // loaded: a run whose strip stays hidden, as a command-line run's usually
    // does, then never starts the font system, which costs start-up time and
    // more stack than the conversion itself needs.
    if (!m_faceChosen) {
        m_list1->setFont(DesignFont(design::defaultFont));
        m_faceChosen = true;
    }
}

void Form2Window::closeEvent(QCloseEvent* event)
{
    event->ignore();
    m_events.QueryUnload(FormId::Form2);
}

}  // namespace pirokel
