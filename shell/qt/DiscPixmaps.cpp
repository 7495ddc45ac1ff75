#include "DiscPixmaps.h"

#include <QPaintEngine>
#include <QPixmap>

#include <cmath>
#include <cstring>

namespace pirokel {

QImage DiscImage(DiscState state, qreal devicePixelRatio)
{
    const int side = std::max(1, static_cast<int>(std::lround(discPictureSide * devicePixelRatio)));
    const RgbaImage picture = DrawDisc(state, side);
    QImage image(side, side, QImage::Format_RGBA8888);
    for (int y = 0; y < side; ++y)
        std::memcpy(image.scanLine(y), picture.At(0, y).data(), static_cast<std::size_t>(side * 4));
    image.setDevicePixelRatio(static_cast<qreal>(side) / discPictureSide);
    return image;
}

QIcon DiscIcon(DiscState state)
{
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64}) {
        QImage image = DiscImage(state, static_cast<qreal>(side) / discPictureSide);
        image.setDevicePixelRatio(1);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

DiscPainter::DiscPainter(DiscState state)
    : m_state(state)
{
}

void DiscPainter::Paint(QPainter& painter)
{
    // The device the engine paints on: the window's backing store, or the
    // image a widget is rendered into.
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    if (m_image.isNull() || m_image.devicePixelRatio() != static_cast<qreal>(std::lround(discPictureSide * ratio)) / discPictureSide)
        m_image = DiscImage(m_state, ratio);
    painter.drawImage(QPoint(0, 0), m_image);
}

DiscWidget::DiscWidget(DiscState state, QWidget* parent)
    : QWidget(parent)
    , m_painter(state)
{
}

void DiscWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_painter.Paint(painter);
}

}  // namespace pirokel
