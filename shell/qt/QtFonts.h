// The design's fonts as Qt fonts: the face chosen among those installed (see
// DesignFonts), and the labels of the About box, whose text is drawn at the
// size that fits the label and in bold also where the face has none.
#pragma once

#include "shell/design/FormDesign.h"

#include <QFont>
#include <QLabel>

namespace pirokel {

QFont DesignFont(const design::Font& font);

// Whether the font's face has a bold style of its own.
bool HasBoldStyle(const QFont& font);

// A label of the design: its text on one line from its top left corner, at
// the largest size up to the design's at which it fits the label; a bold
// font whose face has no bold is made bold by drawing the text a second
// time, moved right by a twenty-fourth of its size, as the font engines
// embolden glyphs.
class DesignLabel final : public QLabel {
public:
    DesignLabel(const design::Label& label, QWidget* parent);

    bool SynthesizesBold() const { return m_synthesizedBold > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_synthesizedBold = 0;  // the offset of the second drawing, pixels
};

}  // namespace pirokel
