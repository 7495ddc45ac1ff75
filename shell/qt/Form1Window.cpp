#include "Form1Window.h"
#include "QtText.h"

#include "DiscPixmaps.h"
#include "NativeShape.h"
#include "ScreenTwips.h"

#include "shell/design/FormDesign.h"
#include "shell/design/WindowOutline.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QRegion>
#include <QUrl>
#include <QWindow>

namespace pirokel {
namespace {

// A local file's path as the bytes its URI carries. A file manager
// percent-encodes a name's bytes whether or not they are UTF-8; decoded as
// text, each byte that is not would become U+FFFD and name no file.
std::string LocalPathBytes(const QUrl& url)
{
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A host other than this one is kept as a network path, as toLocalFile keeps it.
    if (const QString host = url.host(); !host.isEmpty())
        path.prepend("//" + QFile::encodeName(host) + (path.startsWith('/') ? "" : "/"));
    return path.toStdString();
}

// The local files of the drop in its order, or none when it brings no file
// list (text, or links that are not files).
DroppedData DropData(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasUrls())
        return {};
    std::vector<std::string> paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths.push_back(LocalPathBytes(url));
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
    , m_idlePicture(DiscState::Idle)
    , m_pic(new DiscWidget(DiscState::Busy, this))
{
    setObjectName("Form1");
    setWindowTitle(QtText(design::applicationTitle));
    setWindowIcon(DiscIcon(DiscState::Idle));
    // The disc is drawn into a window with an alpha channel, its corners
    // transparent, for compositors that ignore a window's shape (Weston's
    // Xwayland, Wayland itself); the shape stays for X servers without a
    // compositor, where a translucent window's corners would show black.
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    resize(TwipsToPixels(design::picBox.width), TwipsToPixels(design::picBox.height));

    m_pic->setObjectName("Pic");
    m_pic->setGeometry(TwipsToPixels(design::picBox.left, design::picBox.top, design::picBox.width, design::picBox.height));
    m_pic->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pic->hide();
}

void Form1Window::SetBusyPicture(Visibility visibility)
{
    m_pic->setVisible(visibility == Visibility::Shown);
}

void Form1Window::SetPosition(QPoint position)
{
    m_position = position;
    move(position);
}

// Qt's own system move on X11 maps the press through the window's frame
// position, which under a window manager may still be stale, and the disc
// jumped by that much; the pointer's global positions are exact, so the disc
// follows them itself there.
void Form1Window::BeginDrag()
{
    QWindow* window = windowHandle();
    if (QGuiApplication::platformName() != "xcb" && window != nullptr && window->startSystemMove())
        return;
    m_followingMouse = true;
}

void Form1Window::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_idlePicture.Paint(painter);
}

void Form1Window::SetOutline(const std::vector<PixelRectangle>& rectangles)
{
    QRegion region;
    for (const PixelRectangle& rectangle : rectangles)
        region += QRect(rectangle.left, rectangle.top, rectangle.right - rectangle.left, rectangle.bottom - rectangle.top);
    setMask(region);
    m_outline = rectangles;
    ApplyNativeOutline();
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::screenChanged, this, &Form1Window::ApplyNativeOutline, Qt::UniqueConnection);
}

// Qt scales a mask given in logical pixels rectangle by rectangle, which
// would cut the disc drawn at a higher scale to the steps of the 32-pixel
// outline; on X11 the window's shape is set in the screen's own pixels.
void Form1Window::ApplyNativeOutline()
{
    const qreal ratio = devicePixelRatioF();
    if (m_outline.empty() || ratio == 1 || QGuiApplication::platformName() != "xcb")
        return;
    SetNativeShape(winId(), ScaledOutline(m_outline, ratio));
}

void Form1Window::mousePressEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        m_grabOffset = event->position().toPoint();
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
        SetPosition(event->globalPosition().toPoint() - m_grabOffset);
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

// A move reported by the window system is the disc's place from then on,
// with two exceptions. While the disc follows the mouse, the program sets
// every place itself, and reports of earlier ones still come in. And on X11
// a report is taken only when the X server agrees: a window manager that
// puts the disc in a frame of its own makes Qt report the frame's corner
// before the frame is where it belongs (0,0), and may never report again.
// A Wayland client is never told where its window is, so there the disc
// keeps the position it was given, and the one stored for X is written back
// unchanged.
void Form1Window::moveEvent(QMoveEvent* event)
{
    if (QGuiApplication::platformName() == "wayland" || m_followingMouse)
        return;
    if (const auto server = ServerPosition(); server && *server != event->pos())
        return;
    m_position = event->pos();
}

// The X server's pixels are the screen's own; the disc's position is in
// logical pixels, as Qt gives them at the screen's scale.
std::optional<QPoint> Form1Window::ServerPosition()
{
    // Only a window that exists has a place; asking for its id would make it.
    if (QGuiApplication::platformName() != "xcb" || !testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const std::optional<QPoint> native = NativeScreenPosition(winId());
    if (!native)
        return std::nullopt;
    const qreal ratio = devicePixelRatioF();
    return QPoint(qRound(native->x() / ratio), qRound(native->y() / ratio));
}

void Form1Window::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // A close from the window manager writes where the disc really is.
    if (const auto position = ServerPosition(); position && isVisible())
        m_position = *position;
    m_events.QueryUnload(FormId::Form1);
}

}  // namespace pirokel
