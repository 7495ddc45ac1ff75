#include "Form2Window.h"

#include "ScreenTwips.h"

#include "shell/FormDesign.h"

#include <QCloseEvent>
#include <QPalette>

namespace pirokel {

List1Widget::List1Widget(FormEvents& events, QWidget* parent)
    : QListWidget(parent)
    , m_events(events)
{
}

void List1Widget::mouseDoubleClickEvent(QMouseEvent*)
{
    m_events.List1DblClick();
}

Form2Window::Form2Window(FormEvents& events)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_events(events)
    , m_list1(new List1Widget(events, this))
{
    setObjectName("Form2");
    setWindowTitle(QString::fromUtf8(design::form2Caption.data(), design::form2Caption.size()));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(TwipsToPixels(design::form2Size.width), TwipsToPixels(design::form2Size.height));

    m_list1->setObjectName("List1");
    m_list1->setGeometry(TwipsToPixels(design::list1Box.left, design::list1Box.top, design::list1Box.width, design::list1Box.height));
    m_list1->setFrameShape(QFrame::NoFrame);
    // One line high: every line is as tall as the list, so the line scrolled
    // into view is the one the strip shows.
    m_list1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_list1->setUniformItemSizes(true);
    m_list1->setFocusPolicy(Qt::NoFocus);
    QPalette palette = m_list1->palette();
    const design::Colour back = design::list1BackColour;
    palette.setColor(QPalette::Base, QColor(back.red, back.green, back.blue));
    palette.setColor(QPalette::Window, QColor(back.red, back.green, back.blue));
    m_list1->setPalette(palette);
    setPalette(palette);
    setAutoFillBackground(true);
}

void Form2Window::AddLine(const QString& text)
{
    auto* item = new QListWidgetItem(text);
    item->setSizeHint(QSize(m_list1->width(), m_list1->height()));
    m_list1->addItem(item);
}

void Form2Window::SelectLine(int index)
{
    QListWidgetItem* item = m_list1->item(index);
    if (item == nullptr)
        return;
    m_list1->setCurrentItem(item);
    m_list1->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void Form2Window::Clear()
{
    m_list1->clear();
}

int Form2Window::LineCount() const
{
    return m_list1->count();
}

void Form2Window::closeEvent(QCloseEvent* event)
{
    event->ignore();
    m_events.QueryUnload(FormId::Form2);
}

}  // namespace pirokel
