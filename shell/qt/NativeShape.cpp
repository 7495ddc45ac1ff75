/*
 * Both functions borrow the X connection that Qt holds, so the application object must exist
 * first. Setting the shape only sends requests, while asking for the position waits for the
 * server's answer.
 */
#include "NativeShape.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace pirokel {

void SetNativeShape(WId window, const std::vector<PixelRectangle>& rectangles)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    std::vector<xcb_rectangle_t> shape;
    // Right and bottom lie just outside the rectangle: left 10 and right 14 give a width of 4. The
    // protocol carries 16-bit values, so larger coordinates would be cut short.
    for (const PixelRectangle& rectangle : rectangles)
        shape.push_back({static_cast<std::int16_t>(rectangle.left), static_cast<std::int16_t>(rectangle.top),
                         static_cast<std::uint16_t>(rectangle.right - rectangle.left),
                         static_cast<std::uint16_t>(rectangle.bottom - rectangle.top)});
    const auto window32 = static_cast<xcb_window_t>(window);
    // Unsorted makes no promise to the server about the rectangles' order.
    for (const xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT})
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window32, 0, 0,
                             static_cast<std::uint32_t>(shape.size()), shape.data());
    // xcb only queues requests; unflushed, the new shape could wait in the buffer.
    xcb_flush(connection);
}

std::optional<QPoint> NativeScreenPosition(WId window)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Translates the window's own origin into root coordinates; an error gives a null reply.
    xcb_translate_coordinates_reply_t* reply =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, static_cast<xcb_window_t>(window), root, 0, 0), nullptr);
    if (reply == nullptr)
        return std::nullopt;
    const QPoint position(reply->dst_x, reply->dst_y);
    // xcb allocates the reply with malloc and leaves freeing it to the caller.
    std::free(reply);
    return position;
}

}  // namespace pirokel
