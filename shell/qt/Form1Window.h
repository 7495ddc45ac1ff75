// The window of Form1: a frameless disc out of the taskbar that shows the
// idle picture, with Pic, the busy picture, covering it during a run. It
// hands its mouse presses, keys, drops and close requests to the form events.
// Its pictures and its outline follow the device pixel ratio of its screen.
#pragma once

#include "DiscPixmaps.h"

#include "shell/forms/Forms.h"

#include <QKeyEvent>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace pirokel {

// The keys of a key press as the form events name them.
Key KeyOf(const QKeyEvent& event);
ShiftState ShiftOf(const QKeyEvent& event);

class Form1Window final : public QWidget {
public:
    explicit Form1Window(FormEvents& events);

    void SetBusyPicture(Visibility visibility);
    // Cuts the window to the outline, given in logical pixels; on a screen
    // of another scale, the outline drawn at its scale (see ScaledOutline).
    void SetOutline(const std::vector<PixelRectangle>& rectangles);
    // Where the disc is: the position the program gave it or the one the
    // last move reported. Qt's frame geometry is not used: under a window
    // manager it stays stale until the manager reports the window's place,
    // which may come after a drop or a close already asked for it.
    QPoint Position() const { return m_position; }
    void SetPosition(QPoint position);
    // On X11 the disc follows the mouse itself until the left button is
    // released; elsewhere (Wayland) the window system moves it, or, where it
    // cannot, the disc follows the mouse as on X11.
    void BeginDrag();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void ApplyNativeOutline();
    std::optional<QPoint> ServerPosition();

    FormEvents& m_events;
    DiscPainter m_idlePicture;
    DiscWidget* m_pic;
    std::vector<PixelRectangle> m_outline;
    QPoint m_position;
    bool m_followingMouse = false;
    QPoint m_grabOffset;  // where on the disc the left button holds it
};

}  // namespace pirokel
