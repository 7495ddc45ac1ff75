/*
 * Turns the design's fonts into Qt fonts and draws labels with them. A label settles its point
 * size and any synthesized bold once, in its constructor; painting then only uses the stored font
 * and offset.
 */
#include "QtFonts.h"
#include "QtText.h"

#include "ScreenTwips.h"

#include "shell/design/DesignFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace pirokel {
namespace {

// Measured on the font Qt really matched: 36 pixels give an offset of 1.5.
qreal BoldOffset(const QFont& font)
{
    return QFontInfo(font).pixelSize() / 24.0;
}

}  // namespace

QFont DesignFont(const design::Font& font)
{
    const std::string face = ChosenFace(font.family, [](std::string_view candidate) { return QFontDatabase::hasFamily(QtText(candidate)); });
    QFont qtFont(QtText(face));
    qtFont.setPointSizeF(font.points);
    qtFont.setBold(font.bold);
    return qtFont;
}

bool HasBoldStyle(const QFont& font)
{
    // The matched family may differ from the one requested, and its styles are the ones that
    // count.
    const QString family = QFontInfo(font).family();
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(), [&](const QString& style) { return QFontDatabase::weight(family, style) >= QFont::DemiBold; });
}

DesignLabel::DesignLabel(const design::Label& label, QWidget* parent)
    : QLabel(QtText(label.text), parent)
{
    QFont font = DesignFont(label.font);
    const bool synthesize = label.font.bold && !HasBoldStyle(font);
    // Each trial size is measured in twips, the label box's unit, and includes the second
    // drawing's offset so that the shifted text fits too.
    const double points = FittingPoints(label, [&](double size) {
        QFont sized = font;
        sized.setPointSizeF(size);
        const QFontMetricsF metrics(sized);
        const qreal width = metrics.horizontalAdvance(text()) + (synthesize ? BoldOffset(sized) : 0);
        return TwipsSize{width * TwipsPerPixel(), metrics.height() * TwipsPerPixel()};
    });
    font.setPointSizeF(points);
    setFont(font);
    // Otherwise the offset stays 0, which tells painting to draw the text once.
    if (synthesize)
        m_synthesizedBold = BoldOffset(font);
    setGeometry(TwipsToPixels(label.box.left, label.box.top, label.box.width, label.box.height));
}

void DesignLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Labels draw their text from their top edge.
    const QPointF origin(0, QFontMetricsF(font()).ascent());
    painter.drawText(origin, text());
    // The shift is at least one device pixel, or it might not show: at a ratio of 2, an offset of
    // 0.375 is raised to 0.5.
    if (m_synthesizedBold > 0)
        painter.drawText(origin + QPointF(std::max(m_synthesizedBold, 1 / devicePixelRatioF()), 0), text());
}

}  // namespace pirokel
