/*
 * Sets the bounding and input shapes of an X11 window from a list of pixel rectangles, over the
 * connection Qt already holds.
 */
#include "NativeShape.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace pirokel {

void SetNativeShape(WId window, const std::vector<PixelRectangle>& rectangles)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    std::vector<xcb_rectangle_t> shape;
    // XCB takes a corner and a size, so right and bottom lie just outside the rectangle: left 10
    // and right 14 give a width of 4.
    for (const PixelRectangle& rectangle : rectangles)
        shape.push_back({static_cast<std::int16_t>(rectangle.left), static_cast<std::int16_t>(rectangle.top),
                         static_cast<std::uint16_t>(rectangle.right - rectangle.left),
                         static_cast<std::uint16_t>(rectangle.bottom - rectangle.top)});
    const auto window32 = static_cast<xcb_window_t>(window);
    for (const xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT})
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window32, 0, 0,
                             static_cast<std::uint32_t>(shape.size()), shape.data());
    // XCB only queues the requests; unflushed, they could wait in its buffer.
    xcb_flush(connection);
}

}  // namespace pirokel
