// The idle and busy pictures for Qt, drawn from their shapes at the device
// pixel ratio of wherever they are painted, so that they are sharp on a
// screen of any scale; the executable needs no files beside it.
#pragma once

#include "shell/design/DiscPictures.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace pirokel {

// The picture drawn for the device pixel ratio: 32 logical pixels square.
QImage DiscImage(DiscState state, qreal devicePixelRatio);

// The picture as a window icon at the sizes icons are shown at, drawn when
// its pictures are first asked for.
QIcon DiscIcon(DiscState state);

// Paints one picture at the painter's top left corner, drawn anew only when
// the painter's device pixel ratio changes.
class DiscPainter {
public:
    explicit DiscPainter(DiscState state);
    void Paint(QPainter& painter);

private:
    DiscState m_state;
    QImage m_image;
};

// A picture as a control: Pic on the disc, Image1 in the About box.
class DiscWidget final : public QWidget {
public:
    DiscWidget(DiscState state, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiscPainter m_painter;
};

}  // namespace pirokel
