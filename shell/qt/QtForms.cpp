#include "QtForms.h"
#include "QtText.h"

#include "QtPopupMenu.h"
#include "ScreenTwips.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace pirokel {
namespace {

// A window may be unloaded from inside one of its own event handlers (a
// double click on the list, the OK button), so it goes away once that
// handler has returned.
void Destroy(QWidget* window)
{
    if (window == nullptr)
        return;
    window->hide();
    window->deleteLater();
}

}  // namespace

QtForms::~QtForms()
{
    delete m_version.data();
    delete m_form2.data();
    delete m_form1.data();
}

QWidget* QtForms::Window(FormId form) const
{
    switch (form) {
    case FormId::Form1: return m_form1;
    case FormId::Form2: return m_form2;
    case FormId::frm_Version: return m_version;
    }
    return nullptr;
}

void QtForms::Load(FormId form)
{
    if (Window(form) != nullptr)
        return;
    if (m_events == nullptr)
        throw std::logic_error("QtForms: SetEvents before loading a form");
    switch (form) {
    case FormId::Form1: m_form1 = new Form1Window(*m_events); break;
    case FormId::Form2:
        m_form2 = new Form2Window(*m_events);
        m_form2->BelongTo(m_form1);
        break;
    // The About box has no parent window: a window manager that minimises a
    // window together with the one it belongs to would take the disc, which
    // is in no task bar, along with the box.
    case FormId::frm_Version: m_version = new VersionDialog(*m_events, nullptr); break;
    }
}

void QtForms::Unload(FormId form)
{
    switch (form) {
    case FormId::Form1: Destroy(m_form1); m_form1 = nullptr; break;
    case FormId::Form2: Destroy(m_form2); m_form2 = nullptr; break;
    case FormId::frm_Version:
        if (m_version != nullptr)
            m_version->Close();
        Destroy(m_version);
        m_version = nullptr;
        break;
    }
}

void QtForms::Show(FormId form, ShowMode mode)
{
    Load(form);
    QWidget* window = Window(form);
    if (auto* dialog = dynamic_cast<QDialog*>(window); dialog != nullptr && mode == ShowMode::Modal) {
        dialog->exec();
        return;
    }
    window->show();
}

void QtForms::Move(FormId form, double leftTwips, double topTwips)
{
    const QPoint position(TwipsToPixels(leftTwips), TwipsToPixels(topTwips));
    if (form == FormId::Form1 && m_form1 != nullptr)
        m_form1->SetPosition(position);
    else if (form == FormId::Form2 && m_form2 != nullptr && m_form1 != nullptr && QGuiApplication::platformName() == "wayland")
        // There the strip is a popup of the disc's, placed by its offset from
        // the disc's window as Qt knows it, which is not where the disc was
        // told to be: Qt learns no position on Wayland.
        m_form2->move(position - m_form1->Position() + m_form1->pos());
    else if (QWidget* window = Window(form))
        window->move(position);
}

void QtForms::Resize(FormId form, double widthTwips, double heightTwips)
{
    if (QWidget* window = Window(form))
        window->resize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
}

TwipsRectangle QtForms::Geometry(FormId form)
{
    const QWidget* window = Window(form);
    if (window == nullptr)
        return {};
    if (form == FormId::Form1) {
        // Frameless: the disc's outer edges are its own.
        const QPoint position = m_form1->Position();
        return {PixelsToTwips(position.x()), PixelsToTwips(position.y()), PixelsToTwips(window->width()), PixelsToTwips(window->height())};
    }
    QRect frame = window->frameGeometry();
    if (!window->isVisible() && !(window->windowFlags() & Qt::FramelessWindowHint)) {
        // Qt learns a window's frame when it is shown; the window system may
        // know it before, once the window exists.
        window->winId();
        frame = QRect(window->pos(), window->size().grownBy(window->windowHandle()->frameMargins()));
    }
    return {PixelsToTwips(frame.x()), PixelsToTwips(frame.y()), PixelsToTwips(frame.width()), PixelsToTwips(frame.height())};
}

bool QtForms::SetRegion(FormId form, const std::vector<PixelRectangle>& rectangles)
{
    QWidget* window = Window(form);
    if (window == nullptr)
        return false;
    QRegion region;
    for (const PixelRectangle& rectangle : rectangles)
        region += QRect(rectangle.left, rectangle.top, rectangle.right - rectangle.left, rectangle.bottom - rectangle.top);
    // An outline that leaves nothing of the window would only remove the mask.
    if (region.intersected(window->rect()).isEmpty())
        return false;
    if (form == FormId::Form1)
        m_form1->SetOutline(rectangles);
    else
        window->setMask(region);
    return true;
}

void QtForms::BeginDrag(FormId form)
{
    if (form == FormId::Form1 && m_form1 != nullptr)
        m_form1->BeginDrag();
}

std::optional<MenuPick> QtForms::PopupMenu(const MenuItem& root, const std::optional<TwipsPoint>& at)
{
    QtPopupMenu menu(root);
    return menu.Exec(at ? QPoint(TwipsToPixels(at->x), TwipsToPixels(at->y)) : QCursor::pos());
}

void QtForms::SetFocus(FormId form)
{
    QWidget* window = Window(form);
    if (window == nullptr)
        return;
    window->activateWindow();
    window->setFocus(Qt::MouseFocusReason);
}

void QtForms::SetBusyPicture(Visibility visibility)
{
    if (m_form1 != nullptr)
        m_form1->SetBusyPicture(visibility);
}

void QtForms::AddLogLine(const std::string& text)
{
    if (m_form2 != nullptr)
        m_form2->AddLogLine(QtText(text));
}

void QtForms::SelectLogLine(int index)
{
    if (m_form2 != nullptr)
        m_form2->SelectLine(index);
}

void QtForms::ClearLog()
{
    if (m_form2 != nullptr)
        m_form2->Clear();
}

int QtForms::LogLineCount()
{
    return m_form2 != nullptr ? m_form2->LineCount() : 0;
}

void QtForms::MessageBox(const std::string& text, const std::string& caption)
{
    // Without a screen nobody could close the box; the message goes to the
    // error output instead.
    if (QGuiApplication::platformName() == "offscreen") {
        std::cerr << caption << ": " << text << std::endl;
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QtText(caption), QtText(text), QMessageBox::Ok);
    box.exec();
}

void QtForms::ProcessPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TwipsSize QtForms::ScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    const QSize size = screen->geometry().size();
    return {PixelsToTwips(size.width()), PixelsToTwips(size.height())};
}

std::vector<ScreenArea> QtForms::Screens()
{
    std::vector<ScreenArea> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        screens.push_back({{PixelsToTwips(area.x()), PixelsToTwips(area.y()), PixelsToTwips(area.width()), PixelsToTwips(area.height())},
                           screen == primary});
    }
    return screens;
}

void QtForms::EndProgram(int exitStatus)
{
    // Ends at once, as after a command-line run: nothing is unloaded. Every
    // output is in place by then (replaced ones still held are let go of by
    // the system as the process ends), and the settings file is replaced as a
    // whole.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitStatus);
}

}  // namespace pirokel
