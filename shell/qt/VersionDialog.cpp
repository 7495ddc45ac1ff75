#include "VersionDialog.h"

#include "DiscPixmaps.h"
#include "ScreenTwips.h"

#include "shell/FormDesign.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace pirokel {
namespace {

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The fonts the box is designed with are not on this system; the Japanese
// fonts that are installed take their place.
void SubstituteDesignFonts()
{
    QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐ明朝"), {"IPAPMincho", "IPAMincho"});
    QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐゴシック"), {"IPAPGothic", "IPAGothic"});
    QFont::insertSubstitutions("Times New Roman", {"Liberation Serif", "Nimbus Roman", "DejaVu Serif"});
}

QFont FontOf(const design::Font& font)
{
    QFont qtFont(Text(font.family));
    qtFont.setPointSizeF(font.points);
    qtFont.setBold(font.bold);
    return qtFont;
}

QRect PixelBox(const TwipsRectangle& box)
{
    return TwipsToPixels(box.left, box.top, box.width, box.height);
}

void AddLabel(QWidget* parent, const char* name, const design::Label& label)
{
    auto* widget = new QLabel(Text(label.text), parent);
    widget->setObjectName(name);
    widget->setFont(FontOf(label.font));
    widget->setGeometry(PixelBox(label.box));
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // labels draw their text from their top edge
}

}  // namespace

VersionDialog::VersionDialog(FormEvents& events, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_events(events)
{
    SubstituteDesignFonts();
    setObjectName("frm_Version");
    setWindowTitle(Text(design::versionCaption));
    setWindowIcon(DiscIcon(DiscState::Idle));
    setFont(FontOf(design::versionFormFont));
    setFixedSize(TwipsToPixels(design::versionClientSize.width), TwipsToPixels(design::versionClientSize.height));

    auto* image1 = new DiscWidget(DiscState::Idle, this);
    image1->setObjectName("Image1");
    image1->setGeometry(PixelBox(design::image1Box));

    AddLabel(this, "Label2_0", design::label2Title);
    AddLabel(this, "Label2_1", design::label2Version);
    AddLabel(this, "Label1", design::label1Notice);

    auto* command1 = new QPushButton(Text(design::command1.text), this);
    command1->setObjectName("Command1");
    command1->setFont(FontOf(design::command1.font));
    command1->setGeometry(PixelBox(design::command1.box));
    command1->setDefault(true);
    command1->setFocus();
    connect(command1, &QPushButton::clicked, this, [this] { m_events.Command1Click(); });
}

void VersionDialog::Close()
{
    done(QDialog::Accepted);
}

void VersionDialog::reject()
{
    m_events.QueryUnload(FormId::frm_Version);
}

// Escape goes to the form events, which close the box; Enter presses the
// default button, as the dialog does it.
void VersionDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_events.KeyDown(FormId::frm_Version, Key::Escape, ShiftState::Released);
        return;
    }
    QDialog::keyPressEvent(event);
}

void VersionDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const design::Line& line : design::line1) {
        const QColor colour = line.colour == design::LineColour::White ? QColor(Qt::white) : palette().color(QPalette::WindowText);
        painter.setPen(QPen(colour, line.widthPixels, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(TwipsToPixels(line.x1), TwipsToPixels(line.y1), TwipsToPixels(line.x2), TwipsToPixels(line.y2));
    }
}

}  // namespace pirokel
