#include "DiscPixmaps.h"

#include <QIconEngine>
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

namespace {

constexpr int iconSides[] = {16, 24, 32, 48, 64};

QIcon DrawnDiscIcon(DiscState state)
{
    QIcon icon;
    for (const int side : iconSides) {
        QImage image = DiscImage(state, static_cast<qreal>(side) / discPictureSide);
        image.setDevicePixelRatio(1);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// The icon drawn when something first asks for its pictures, and from then
// on the icon of those pictures: where nothing shows a window's icon (the
// offscreen platform of a run without a display), it is never drawn, and a
// start-up is spared drawing five discs.
class DiscIconEngine final : public QIconEngine {
public:
    explicit DiscIconEngine(DiscState state) : m_state(state) {}

    void paint(QPainter* painter, const QRect& rectangle, QIcon::Mode mode, QIcon::State state) override
    {
        Drawn().paint(painter, rectangle, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Drawn().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : iconSides)
            sizes.append(QSize(side, side));
        return sizes;
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("pirokel-disc"); }
    QIconEngine* clone() const override { return new DiscIconEngine(m_state); }

private:
    const QIcon& Drawn()
    {
        if (m_drawn.isNull())
            m_drawn = DrawnDiscIcon(m_state);
        return m_drawn;
    }

    DiscState m_state;
    QIcon m_drawn;
};

}  // namespace

QIcon DiscIcon(DiscState state)
{
    return QIcon(new DiscIconEngine(state));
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
