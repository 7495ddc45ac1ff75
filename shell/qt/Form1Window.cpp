#include "Form1Window.h"

#include "DiscPixmaps.h"
#include "ScreenTwips.h"

#include "shell/FormDesign.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>
#include <QWindow>

namespace pirokel {
namespace {

// The local files of the drop in its order, or none when it brings no file
// list (text, or links that are not files).
DroppedData DropData(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasUrls())
        return {};
    std::vector<std::string> paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    if (paths.empty())
        return {};
    return {std::move(paths)};
}

}  // namespace

Key KeyOf(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_F10: return Key::F10;
    case Qt::Key_Menu: return Key::Menu;
    case Qt::Key_Escape: return Key::Escape;
    default: return Key::Other;
    }
}

ShiftState ShiftOf(const QKeyEvent& event)
{
    return event.modifiers() & Qt::ShiftModifier ? ShiftState::Held : ShiftState::Released;
}

Form1Window::Form1Window(FormEvents& events)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_events(events)
    , m_idlePicture(DiscImage(IdlePicture()))
    , m_pic(new QLabel(this))
{
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(design::applicationTitle.data(), design::applicationTitle.size()));
    setWindowIcon(QPixmap::fromImage(m_idlePicture));
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    resize(TwipsToPixels(design::picBox.width), TwipsToPixels(design::picBox.height));

    m_pic->setObjectName("Pic");
    m_pic->setPixmap(QPixmap::fromImage(DiscImage(BusyPicture())));
    m_pic->setGeometry(TwipsToPixels(design::picBox.left, design::picBox.top, design::picBox.width, design::picBox.height));
    m_pic->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pic->hide();
}

void Form1Window::ShowBusyPicture(bool shown)
{
    m_pic->setVisible(shown);
}

void Form1Window::BeginDrag()
{
    QWindow* window = windowHandle();
    if (window != nullptr && window->startSystemMove())
        return;
    // The press has recorded where on the disc the mouse holds it.
    m_followingMouse = true;
}

void Form1Window::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_idlePicture);
}

void Form1Window::mousePressEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        m_grabOffset = event->globalPosition().toPoint() - pos();
        m_events.Form1MouseDown(MouseButton::Left);
        break;
    case Qt::RightButton: m_events.Form1MouseDown(MouseButton::Right); break;
    case Qt::MiddleButton: m_events.Form1MouseDown(MouseButton::Middle); break;
    default: break;
    }
}

void Form1Window::mouseMoveEvent(QMouseEvent* event)
{
    if (m_followingMouse && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_grabOffset);
}

void Form1Window::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_followingMouse = false;
}

void Form1Window::keyPressEvent(QKeyEvent* event)
{
    m_events.KeyDown(FormId::Form1, KeyOf(*event), ShiftOf(*event));
}

// Every drop is taken as a copy, never as a move, so that no file manager
// deletes the dropped files afterwards.
void Form1Window::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void Form1Window::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void Form1Window::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The run starts once the drop is finished, so the file manager is not
    // kept waiting for its answer while the files are converted.
    QMetaObject::invokeMethod(this, [this, data = DropData(event->mimeData())] { m_events.Form1OLEDragDrop(data); }, Qt::QueuedConnection);
}

void Form1Window::closeEvent(QCloseEvent* event)
{
    event->ignore();
    m_events.QueryUnload(FormId::Form1);
}

}  // namespace pirokel
