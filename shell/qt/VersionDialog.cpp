/*
 * Lays out a fixed-size dialog from design data in twips and passes what the user does to
 * FormEvents. Neither the button, Escape nor the close box ends the dialog here: each only raises
 * an event, and the dialog stays up until Close is called. The FormEvents object is held by
 * reference and must outlive the dialog.
 */
#include "VersionDialog.h"
#include "QtText.h"

#include "DiscPixmaps.h"
#include "QtFonts.h"
#include "ScreenTwips.h"

#include "shell/design/FormDesign.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace pirokel {
namespace {

QRect PixelBox(const TwipsRectangle& box)
{
    // Each measure is rounded separately, so edges can shift by a pixel: at 15 twips per pixel,
    // left 100 and width 100 give 7 and 7, ending at 14, though 200 twips alone round to 13.
    return TwipsToPixels(box.left, box.top, box.width, box.height);
}

}  // namespace

VersionDialog::VersionDialog(FormEvents& events, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_events(events)
{
    setObjectName("frm_Version");
    setWindowTitle(QtText(design::versionCaption));
    setWindowIcon(DiscIcon(DiscState::Idle));
    setFont(DesignFont(design::versionFormFont));
    setFixedSize(TwipsToPixels(design::versionClientSize.width), TwipsToPixels(design::versionClientSize.height));

    auto* image1 = new DiscWidget(DiscState::Idle, this);
    image1->setObjectName("Image1");
    image1->setGeometry(PixelBox(design::image1Box));

    (new DesignLabel(design::label2Title, this))->setObjectName("Label2_0");
    (new DesignLabel(design::label2Version, this))->setObjectName("Label2_1");
    (new DesignLabel(design::label1Notice, this))->setObjectName("Label1");

    auto* command1 = new QPushButton(QtText(design::command1.text), this);
    command1->setObjectName("Command1");
    command1->setFont(DesignFont(design::command1.font));
    command1->setGeometry(PixelBox(design::command1.box));
    command1->setDefault(true);
    command1->setFocus();
    connect(command1, &QPushButton::clicked, this, [this] { m_events.Command1Click(); });
}

void VersionDialog::Close()
{
    // Calls done directly because reject would raise QueryUnload again.
    done(QDialog::Accepted);
}

void VersionDialog::reject()
{
    // QDialog::reject is deliberately not called, as it would hide the dialog before the event is
    // answered.
    m_events.QueryUnload(FormId::frm_Version);
}

// Escape goes to the form events, which close the box; Enter presses the
// default button, as the dialog does it.
void VersionDialog::keyPressEvent(QKeyEvent* event)
{
    // Handled before QDialog sees it, since QDialog turns Escape into reject and the form would
    // get QueryUnload instead of KeyDown.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_events.KeyDown(FormId::frm_Version, Key::Escape, ShiftState::Released);
        return;
    }
    QDialog::keyPressEvent(event);
}

void VersionDialog::paintEvent(QPaintEvent*)
{
    // Child widgets paint after their parent, so the disc and labels lie over these lines.
    QPainter painter(this);
    for (const design::Line& line : design::line1) {
        const QColor colour = line.colour == design::LineColour::White ? QColor(Qt::white) : palette().color(QPalette::WindowText);
        painter.setPen(QPen(colour, line.widthPixels, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(TwipsToPixels(line.x1), TwipsToPixels(line.y1), TwipsToPixels(line.x2), TwipsToPixels(line.y2));
    }
}

}  // namespace pirokel
