// The real windows under the offscreen platform, driven by the real
// behaviour and settings: drops, the popup menu, the strip and the About box.
#include "shell/design/DiscPictures.h"
#include "shell/forms/Form1.h"
#include "shell/settings/IniSettings.h"
#include "shell/qt/QtForms.h"
#include "shell/qt/QtPopupMenu.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <fstream>
#include <functional>
#include <optional>
#include <memory>
#include <sstream>

namespace pirokel {
namespace {

// One application for all tests, gone before the program's own exit
// handlers run, since Qt's global objects go with those.
class QtApplicationEnvironment final : public testing::Environment {
public:
    // Builds the one QApplication before the first test runs. Qt keeps referring to the argc and
    // argv it is given for as long as the application lives, so both are members and not locals of
    // this method.
    void SetUp() override { m_application = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    // A writable array, since argv holds plain char pointers. Its size must follow the name: 17
    // characters and the closing zero make 18.
    char m_name[18] = "pirokel_gui_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// Registered while the program's globals are built, so before the tests are run. googletest takes
// ownership of the environment and deletes it; nothing here may do so. The variable exists only to
// make the call happen.
[[maybe_unused]] testing::Environment* const qtApplication = testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// The strip's log from first line to last, gathered row by row so that a test can compare the
// whole of it at once; an empty list gives an empty result.
QStringList Lines(const List1Widget* list)
{
    QStringList lines;
    for (int row = 0; row < list->LineCount(); ++row)
        lines << list->Line(row);
    return lines;
}

// Runs the action with a timer that closes any popup menu it opens; where the
// menu opened, none when no menu opened.
std::optional<QPoint> PopupOpenedBy(const std::function<void()>& action)
{
    // Written by the timer's handler through a reference. It stays empty when the timer finds no
    // active popup, which is how callers tell that the action opened no menu.
    std::optional<QPoint> openedAt;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            // The position is read before the close. Closing the popup ends the menu's own loop,
            // and only then does the action return.
            openedAt = popup->pos();
            popup->close();
        }
    });
    // Started before the action, because an action that opens a menu does not return until the
    // menu is closed, and the menu's loop is what fires the timer. When no menu opens, the
    // processEvents below fires it instead.
    closer.start(0);
    action();
    QApplication::processEvents();
    return openedAt;
}

// The widget and its children painted into an image of the device pixel
// ratio, without the window's background and without its mask, which is in
// logical pixels (on X11 the disc is cut in the screen's pixels instead).
QImage Rendered(QWidget* widget, qreal ratio)
{
    // The image is sized in device pixels: a 32 by 32 widget at ratio 1.5 gives 48 by 48. Setting
    // the same ratio on the image lets the widget go on painting in its logical coordinates and
    // still fill it.
    QImage image(widget->size() * ratio, QImage::Format_RGBA8888);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the window's background is not drawn, so whatever
    // the widget leaves unpainted must be made transparent here.
    image.fill(Qt::transparent);
    // The mask is taken off for the rendering and put back afterwards, so the widget leaves this
    // function as it came; one that had no mask is left without one.
    const QRegion mask = widget->mask();
    widget->clearMask();
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (!mask.isEmpty())
        widget->setMask(mask);
    return image;
}

// How many pixels of the picture inside its outline the image shows otherwise.
int Mismatches(const QImage& image, const RgbaImage& picture)
{
    // Pixels with zero alpha lie outside the outline and are skipped. The others must be equal in
    // colour and fully opaque, since the QColor compared with has alpha 255. Coordinates are the
    // image's own pixels, so the picture has to be drawn at the size of the rendering: 64 for a
    // 32-pixel widget at ratio 2.
    int mismatches = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const auto p = picture.At(x, y);
            if (p[3] != 0 && image.pixelColor(x, y) != QColor(p[0], p[1], p[2]))
                ++mismatches;
        }
    return mismatches;
}

// How many pixels of the image are darker than middle grey: the ink of text.
int Ink(const QImage& image)
{
    // Counts by weighted grey value, so the darker half of a glyph's smoothed edge counts too and
    // the lighter half does not. Only counts taken from images of the same size and background can
    // be compared.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

// Gives each test its own folder, settings, windows and behaviour, wired together as real objects.
// A test writes its settings first, then calls Start, and then acts on the windows through Qt
// events or on form1 directly. The windows are looked up afresh through the helpers, because the
// strip and the About box come and go during a test.
class QtFormsTest : public testing::Test {
protected:
    // The body runs once all members are built, so form1 is complete when the windows are told to
    // report to it.
    QtFormsTest() { forms.SetEvents(form1); }

    // Replaces the whole settings file. The stream is a temporary, so the file is closed and
    // complete when this returns. Tests that need stored values call it before Start, so that
    // loading finds them.
    void WriteSettings(const std::string& text)
    {
        std::ofstream(directory / "pirokel.ini") << text;
    }

    void Start() { form1.Load(std::nullopt); }

    QWidget* Window(FormId form) const { return forms.Window(form); }
    // Null while the strip is not loaded, so a test can check that it appeared before reading its
    // lines.
    List1Widget* List1() const { return Window(FormId::Form2) ? Window(FormId::Form2)->findChild<List1Widget*>("List1") : nullptr; }
    // Needs the disc's window: call it after Start, as the window is not checked for null.
    QWidget* Pic() const { return Window(FormId::Form1)->findChild<QWidget*>("Pic"); }

    // What the drop event says once the disc has handled it, which is what the source of a drag
    // would be told: whether the drop was taken, and as a copy or a move.
    struct DropAnswer {
        bool accepted = false;
        Qt::DropAction action = Qt::IgnoreAction;
    };

    // Sends the drop to the disc and lets the run it posts happen.
    DropAnswer Drop(QMimeData& data)
    {
        QWidget* disc = Window(FormId::Form1);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        // A drag enters a window before it is dropped there, so the disc gets both events in that
        // order. Both offer copy and move, leaving the choice to the disc.
        QDragEnterEvent enter(QPoint(15, 15), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(disc, &enter);
        QDropEvent event(QPointF(15, 15), offered, &data, Qt::LeftButton, Qt::NoModifier);
        // Proposes a move on purpose. When a test then reads CopyAction from the answer, the
        // disc's handler must have set it; it cannot be a value left over from the constructor.
        event.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(disc, &event);
        QApplication::processEvents();
        return {event.isAccepted(), event.dropAction()};
    }

    std::string WriteTrueColour(const std::string& name)
    {
        test::Picture picture = test::MakePicture(6, 4, {30, 60, 90});
        // One pixel of another colour, so the picture is not a single flat colour.
        picture.at(2, 1) = {250, 250, 0};
        test::WriteFile(directory / name, test::TrueColourBmp(picture));
        return (directory / name).string();
    }

    std::string WriteIndexed(const std::string& name)
    {
        // Twenty entries are more than a 16-colour table holds. No two are alike: the first byte
        // rises from 0 to 190 and the second falls from 200 to 105, both within a byte.
        std::vector<RGBQUAD> table;
        for (int i = 0; i < 20; ++i)
            table.push_back({static_cast<std::uint8_t>(i * 10), static_cast<std::uint8_t>(200 - i * 5), 7, 0});
        std::vector<std::uint8_t> indices;
        // One index for each of the 4 by 3 pixels. Only entries 0 to 11 are used, so the picture
        // itself has twelve colours although its table has twenty.
        for (int i = 0; i < 12; ++i)
            indices.push_back(static_cast<std::uint8_t>(i % 20));
        test::WriteFile(directory / name, test::IndexedBmp(4, 3, table, indices));
        return (directory / name).string();
    }

    // Declared first, so it is built before the settings that point into it and removed after
    // everything that may still use its files.
    test::TemporaryDirectory directory;
    // Names the folder's "pirokel" without an extension; the tests put their values in the
    // pirokel.ini beside it.
    IniSettings settings{[this] { return directory / "pirokel"; }};
    std::unique_ptr<ConversionWorkspace> workspace = std::make_unique<ConversionWorkspace>();
    std::ostringstream standardOutput;
    QtForms forms;
    // Declared last because it is given references to the members above, which must exist before
    // it and outlive it. The fixed clock makes the start and end lines of the log the same in
    // every run.
    Form1 form1{forms, settings, *workspace, standardOutput, [] { return std::string("10:20:30"); }};
};

TEST_F(QtFormsTest, DiscIsAFramelessToolWindowCutToItsOutline)
{
    Start();
    QWidget* disc = Window(FormId::Form1);
    ASSERT_NE(disc, nullptr);
    EXPECT_TRUE(disc->isVisible());
    EXPECT_TRUE(disc->windowFlags() & Qt::FramelessWindowHint);
    // The mask strips hints such as the frameless one and leaves the window's type. Equality is
    // needed: Qt::Tool shares bits with other window types, so testing for its bits alone would
    // pass for those too.
    EXPECT_EQ(disc->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(disc->size(), QSize(32, 32));
    // The outline does not fill the square evenly. At row 15 it reaches the left edge but not
    // column 30, and at column 15 it reaches the bottom edge but not the top, so a mask that was
    // shifted or mirrored would fail here.
    const QRegion mask = disc->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(15, 0)));
    EXPECT_FALSE(mask.contains(QPoint(30, 15)));
    EXPECT_TRUE(mask.contains(QPoint(0, 15)));
    EXPECT_TRUE(mask.contains(QPoint(15, 31)));
    // The busy picture covers the whole disc but stays hidden until a run.
    EXPECT_FALSE(Pic()->isVisible());
    EXPECT_EQ(Pic()->geometry(), QRect(0, 0, 32, 32));
}

TEST_F(QtFormsTest, PicturesAreDrawnFromTheirShapesAtTheDevicePixelRatio)
{
    Start();
    QWidget* disc = Window(FormId::Form1);
    // The sides come to 32, 64 and 48 pixels. The expected picture is drawn at that very size, so
    // a disc that merely scaled up its 32-pixel picture would not match.
    for (const qreal ratio : {1.0, 2.0, 1.5}) {
        const int side = static_cast<int>(32 * ratio);
        EXPECT_EQ(Mismatches(Rendered(disc, ratio), DrawDisc(DiscState::Idle, side)), 0) << "idle at " << ratio;
        forms.SetBusyPicture(Visibility::Shown);
        EXPECT_EQ(Mismatches(Rendered(disc, ratio), DrawDisc(DiscState::Busy, side)), 0) << "busy at " << ratio;
        // Hidden again so that the next ratio starts with the idle picture.
        forms.SetBusyPicture(Visibility::Hidden);
    }
    // Queued before the click below, which does not return while the box is open; the box's own
    // loop runs this. Closing the box at the end is what lets the test go on.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QWidget* image1 = box->findChild<QWidget*>("Image1");
        ASSERT_NE(image1, nullptr);
        EXPECT_EQ(image1->size(), QSize(32, 32));
        EXPECT_EQ(Mismatches(Rendered(image1, 2), DrawDisc(DiscState::Idle, 64)), 0) << "the About box's icon at 2";
        box->close();
    });
    form1.Menu().Click({MenuCommand::mver, 0});
}

TEST_F(QtFormsTest, DropOfThreeFilesConvertsThemInOrderBetweenOneStartAndOneEndLine)
{
    WriteSettings("[Option]\nFileInf=1\n");
    Start();
    // The names are not in alphabetical order and the kinds of picture alternate, so a run that
    // sorted or grouped its files would give other lines than those expected. The true-colour
    // files become 256-colour ones and the indexed file a 16-colour one.
    const std::string paths[] = {WriteTrueColour("c.bmp"), WriteIndexed("a.bmp"), WriteTrueColour("b.bmp")};
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(paths[0])), QUrl::fromLocalFile(QString::fromStdString(paths[1])),
                  QUrl::fromLocalFile(QString::fromStdString(paths[2]))});
    const DropAnswer answer = Drop(data);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.action, Qt::CopyAction) << "never a move, so the file manager keeps the files";

    ASSERT_NE(List1(), nullptr);
    EXPECT_EQ(Lines(List1()), (QStringList{"変換開始(10:20:30)", "c.bmp(Full)->c256.bmp(256)", "a.bmp(256)->a16.bmp(16)",
                                           "b.bmp(Full)->b256.bmp(256)", "変換終了(10:20:30)"}));
    // Rows count from zero: of the five lines, the end line is row 4, and it is both selected and
    // in view.
    EXPECT_EQ(List1()->CurrentRow(), 4);
    EXPECT_EQ(List1()->TopRow(), 4);
    EXPECT_TRUE(Window(FormId::Form2)->isVisible());
    EXPECT_FALSE(Pic()->isVisible());
    for (const char* output : {"c256.bmp", "a16.bmp", "b256.bmp"})
        EXPECT_TRUE(std::filesystem::exists(directory / output)) << output;
    EXPECT_TRUE(std::filesystem::exists(directory / "a.bmp")) << "the sources stay";
}

TEST_F(QtFormsTest, DroppedNamesConvertByTheBytesTheirUrisCarry)
{
    Start();
    // The file list as a file manager hands it over: each name's bytes
    // percent-encoded, whether or not they are UTF-8.
    const std::string names[] = {"\xff\xfe.bmp", "写真 1.bmp", "50%.bmp", "%41.bmp"};
    QByteArray uriList;
    for (const std::string& name : names) {
        WriteTrueColour(name);
        // Slashes are left as they are; a percent sign in a name becomes %25. So "%41.bmp" travels
        // as "%2541.bmp" and must be decoded exactly once: a second decoding would turn it into
        // "A.bmp", which the last check looks for by its output.
        uriList += "file://" + QByteArray::fromStdString((directory / name).string()).toPercentEncoding("/") + "\r\n";
    }
    QMimeData data;
    // Set as raw bytes and not through setUrls, since a name such as the first one is not valid
    // UTF-8 and would not survive the way through a QString.
    data.setData("text/uri-list", uriList);
    Drop(data);

    for (const std::string& name : names) {
        // Takes off the four characters of ".bmp" and adds the output's ending: "50%.bmp" gives
        // "50%256.bmp".
        const std::string output = name.substr(0, name.size() - 4) + "256.bmp";
        EXPECT_TRUE(std::filesystem::exists(directory / output)) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(directory / "\xef\xbf\xbd\xef\xbf\xbd.bmp")) << "no U+FFFD in a name";
    EXPECT_FALSE(std::filesystem::exists(directory / "A256.bmp")) << "a % in a name is no encoding";
}

TEST_F(QtFormsTest, DropOfTextDoesNothing)
{
    Start();
    QMimeData data;
    // Looks like a path, but is plain text and no list of files. The drop is still answered as an
    // accepted copy; only the run is left out.
    data.setText("/tmp/a.bmp");
    const DropAnswer answer = Drop(data);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.action, Qt::CopyAction);
    EXPECT_EQ(Window(FormId::Form2), nullptr) << "no run: no strip, no lines";
    EXPECT_FALSE(Pic()->isVisible());

    QMimeData link;
    link.setUrls({QUrl("https://example.org/a.bmp")});
    Drop(link);
    EXPECT_EQ(Window(FormId::Form2), nullptr) << "links that are not files are no file list";
}

TEST_F(QtFormsTest, MenuHasItsCaptionsSeparatorsAndMarks)
{
    WriteSettings("[Option]\nTranscolor=1\nFileName=0\nFileInf=1\nDither=2\n");
    Start();
    // Built after Start, so the marks show the stored options.
    QtPopupMenu popup(form1.Menu().mpop());
    QStringList top;
    for (const QAction* action : popup.Menu().actions())
        top << (action->isSeparator() ? QString("-") : action->text());
    // The positions matter below: the five groups are entries 0 to 4, the separators 5 and 7, and
    // the last command is 8.
    EXPECT_EQ(top, (QStringList{"減色", "出力ファイル名", "出力結果", "パレット", "ディザ", "-", "バージョン情報", "-", "終了"}));

    QStringList items;
    for (int i = 0; i < 5; ++i) {
        const QMenu* submenu = popup.Menu().actions()[i]->menu();
        ASSERT_NE(submenu, nullptr);
        for (const QAction* action : submenu->actions())
            items << action->text() + (action->isChecked() ? " ✓" : "");
    }
    // Each group has exactly one mark. Transcolor=1 marks the second item of its group and
    // Dither=2 the third; the palette group has no stored value and shows its first item.
    EXPECT_EQ(items, (QStringList{"256色", "16色 ✓", "後ろに色数を付加して作成 ✓", "元のファイルを上書き", "結果を表示しない", "結果を表示する ✓",
                                  "標準 ✓", "高画質", "なし", "誤差拡散", "規則ディザ ✓"}));
    const QAction* sixteen = popup.Menu().actions()[0]->menu()->actions()[1];
    EXPECT_EQ(popup.PickOf(sixteen), (MenuPick{OptionGroup::mclor, 1}));
    const QAction* ordered = popup.Menu().actions()[4]->menu()->actions()[2];
    EXPECT_EQ(popup.PickOf(ordered), (MenuPick{OptionGroup::mdit, 2}));
    EXPECT_EQ(popup.PickOf(popup.Menu().actions()[8]), (MenuPick{MenuCommand::mend, 0}));
    // A separator stands for no command, so there is nothing to pick.
    EXPECT_FALSE(popup.PickOf(popup.Menu().actions()[5]));
}

TEST_F(QtFormsTest, RightButtonOpensTheMenuAtThePointerAndAPickRunsItsHandler)
{
    Start();
    QWidget* disc = Window(FormId::Form1);
    QString opened;
    QPoint openedAt;
    // Read before the press, to show that the menu opens at the pointer and not at the position
    // the mouse event carries.
    const QPoint pointer = QCursor::pos();
    // The menu runs its own loop; the keys open "減色", whose first item is
    // then active, and pick "16色".
    QTimer::singleShot(0, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        opened = popup->objectName();
        openedAt = popup->pos();
        for (int key : {Qt::Key_Down, Qt::Key_Right}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // The active popup is asked for again at each key, because after Right the submenu is
            // the one that takes the keys.
            QApplication::sendEvent(QApplication::activePopupWidget(), &press);
        }
        // A second timer, so that the menu's loop can handle the opening of the submenu before the
        // next keys arrive.
        QTimer::singleShot(0, [] {
            for (int key : {Qt::Key_Down, Qt::Key_Return}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(QApplication::activePopupWidget(), &press);
            }
        });
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(15, 15), disc->mapToGlobal(QPointF(15, 15)), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    // Returns only when the menu has closed, so the pick and its handler are done when the checks
    // below run.
    QApplication::sendEvent(disc, &press);
    EXPECT_EQ(opened, "mpop");
    EXPECT_EQ(openedAt, pointer);
    EXPECT_TRUE(form1.Menu().Checked(OptionGroup::mclor, 1));
    EXPECT_FALSE(form1.Menu().Checked(OptionGroup::mclor, 0));
    EXPECT_EQ(settings.ReadSetting("Option", "Transcolor"), "1");
}

// Every item of the three-item group is reached by the keys alone: the
// first Down activates "減色", four more reach "ディザ", Right opens it with
// "なし" active, and each further Down moves one item on.
TEST_F(QtFormsTest, KeysAloneReachEveryItemOfTheDitherGroup)
{
    Start();
    QWidget* disc = Window(FormId::Form1);
    // Counts down so that the first item is picked last, after another one was marked: its pick
    // must move the mark back and cannot pass by leaving things as they were.
    for (int item : {2, 1, 0}) {
        SCOPED_TRACE(item);
        QTimer::singleShot(0, [item] {
            // Five presses: the first activates entry 0 and the other four lead to entry 4.
            for (int i = 0; i < 5; ++i) {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QApplication::sendEvent(QApplication::activePopupWidget(), &down);
            }
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QApplication::sendEvent(QApplication::activePopupWidget(), &right);
            // Takes the item by value, since this handler runs after the outer one has returned.
            QTimer::singleShot(0, [item] {
                for (int i = 0; i < item; ++i) {
                    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                    QApplication::sendEvent(QApplication::activePopupWidget(), &down);
                }
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(QApplication::activePopupWidget(), &enter);
            });
        });
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(15, 15), disc->mapToGlobal(QPointF(15, 15)), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(disc, &press);
        // Checks all three items, so that a mark left behind on the former choice is noticed too.
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(form1.Menu().Checked(OptionGroup::mdit, other), other == item) << other;
        EXPECT_EQ(settings.ReadSetting("Option", "Dither"), std::to_string(item));
    }
}

TEST_F(QtFormsTest, WithoutTheWindowSystemsMoveTheDiscFollowsTheMouseUntilRelease)
{
    Start();
    QWidget* disc = Window(FormId::Form1);
    const QPoint start = disc->pos();
    // Works out the position inside the disc anew for each event, because the disc moves between
    // them while the test thinks in screen coordinates.
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(disc->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(disc, &event);
    };
    const QPoint grab = disc->mapToGlobal(QPoint(10, 12));
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, grab + QPoint(50, 30), Qt::NoButton, Qt::LeftButton);
    // The disc moves by as much as the pointer did, so the point held stays under the pointer; its
    // corner does not jump there.
    EXPECT_EQ(disc->pos(), start + QPoint(50, 30));
    send(QEvent::MouseButtonRelease, grab + QPoint(50, 30), Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseMove, grab + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(disc->pos(), start + QPoint(50, 30)) << "the disc stays where the button was released";

    // The middle button never moves it.
    send(QEvent::MouseButtonPress, grab, Qt::MiddleButton, Qt::MiddleButton);
    send(QEvent::MouseMove, grab + QPoint(5, 5), Qt::NoButton, Qt::MiddleButton);
    EXPECT_EQ(disc->pos(), start + QPoint(50, 30));
}

TEST_F(QtFormsTest, StripSitsDirectlyAboveTheDiscAndShowsTheSelectedLine)
{
    WriteSettings("[Location]\nLeft=1500\nTop=3000\n[Option]\nFileInf=1\n");
    Start();
    // The file keeps twips, 15 to a pixel at 96 dots per inch: 1500 and 3000 give 100 and 200.
    EXPECT_EQ(Window(FormId::Form1)->pos(), QPoint(100, 200));
    // Neither name is a bitmap, so the log gets a start line, two refusals and an end line, which
    // are the four lines counted below.
    form1.Run().RunConversion({"x.txt", "y.txt"});
    QWidget* strip = Window(FormId::Form2);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->size(), QSize(282, 17));
    EXPECT_EQ(strip->x(), 100);
    // The strip's lower edge meets the disc's top: 17 pixels high, it starts at 183.
    EXPECT_EQ(strip->y() + strip->height(), 200);
    EXPECT_TRUE(strip->windowFlags() & Qt::FramelessWindowHint);

    List1Widget* list = List1();
    EXPECT_EQ(list->geometry(), QRect(0, 0, 281, 16));
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(255, 255, 192));
    // The plain adds of the refusal lines left the selection on the start line;
    // the end line is selected and is the one in view.
    EXPECT_EQ(Lines(list).size(), 4);
    EXPECT_EQ(list->CurrentRow(), 3);
    EXPECT_EQ(list->TopRow(), 3) << "the selected line is the one in view";

    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(list, &doubleClick);
    // Handles waiting events before looking, so that an unload finished from the event loop counts
    // as well.
    QApplication::processEvents();
    EXPECT_EQ(Window(FormId::Form2), nullptr) << "a double click unloads the strip";
}

TEST_F(QtFormsTest, StripDrawsTheLineInViewAndTheWheelScrollsThroughTheLog)
{
    WriteSettings("[Option]\nFileInf=1\n");
    Start();
    form1.Run().RunConversion({"x.txt", "y.txt"});
    List1Widget* list = List1();
    ASSERT_NE(list, nullptr);
    // Draws the list and reads a pixel near its corner, where the line's background shows. Its
    // colour tells whether the line in view is the selected one.
    auto pixelAtLeftEdge = [&] {
        QImage image(list->size(), QImage::Format_RGB32);
        list->render(&image);
        return image.pixelColor(1, 1);
    };
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(pixelAtLeftEdge(), highlight) << "the selected end line is in view";

    // A turn of 120 is one notch of a common wheel, and positive is away from the user: the view
    // goes one line up, from row 3 to row 2.
    QWheelEvent up(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &up);
    EXPECT_EQ(list->TopRow(), 2);
    EXPECT_EQ(list->CurrentRow(), 3) << "scrolling leaves the selection";
    EXPECT_EQ(pixelAtLeftEdge(), QColor(255, 255, 192));

    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &click);
    EXPECT_EQ(list->CurrentRow(), 2) << "a click selects the line in view";

    // Only two lines are left above, so most of these ten notches have nowhere to go and the view
    // must not pass row 0.
    for (int notch = 0; notch < 10; ++notch)
        QApplication::sendEvent(list, &up);
    EXPECT_EQ(list->TopRow(), 0) << "the wheel stops at the first line";
}

TEST_F(QtFormsTest, DiscAndStripAreKeptOnTheScreenAndExitWritesWhereTheDiscIs)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // -30000 twips are -2000 pixels, far beyond the upper left of the screen.
    WriteSettings("[Location]\nLeft=-30000\nTop=-30000\n[Option]\nFileInf=1\n");
    Start();
    QWidget* disc = Window(FormId::Form1);
    EXPECT_EQ(disc->pos(), screen.topLeft()) << "a stored position off the screen is moved onto it";
    // A run without files still writes its start and end lines, which is enough to bring up the
    // strip.
    form1.Run().RunConversion({});
    QWidget* strip = Window(FormId::Form2);
    ASSERT_NE(strip, nullptr);
    // QRect's bottom is the last row inside the rectangle, so one more is the first row below the
    // disc.
    EXPECT_EQ(strip->pos(), disc->geometry().bottomLeft() + QPoint(0, 1)) << "no room above: the strip goes below the disc";
    EXPECT_TRUE(screen.contains(strip->geometry()));

    // Near the right edge the strip is shifted left to stay on the screen.
    form1.List1DblClick();
    // The 32-pixel disc still fits here, with its right side 9 pixels short of the edge, but the
    // strip of 282 does not if it starts at the disc's left.
    disc->move(screen.right() - 40, screen.top() + 100);
    form1.Run().RunConversion({});
    strip = Window(FormId::Form2);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry().right(), screen.right());
    EXPECT_EQ(strip->geometry().bottom() + 1, disc->y()) << "above the disc";

    // Where the disc really is goes to the settings.
    form1.Unload();
    // Pixels go back to twips: on a screen 800 wide that starts at 0, the disc is at 759 and 11385
    // is written.
    EXPECT_EQ(settings.ReadSetting("Location", "Left"), std::to_string((screen.right() - 40) * 15));
    EXPECT_EQ(settings.ReadSetting("Location", "Top"), std::to_string((screen.top() + 100) * 15));
}

TEST_F(QtFormsTest, ClickedDiscTakesTheFocusAndItsMenuKeysOpenThePopupAtTheDisc)
{
    WriteSettings("[Location]\nLeft=1500\nTop=3000\n");
    Start();
    QWidget* disc = Window(FormId::Form1);
    // A press and release at one spot is a click without a drag, so the disc keeps its stored
    // place for the positions checked below.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(15, 15), disc->mapToGlobal(QPointF(15, 15)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(disc, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(15, 15), disc->mapToGlobal(QPointF(15, 15)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(disc, &release);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), disc);

    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    // The last two rows take the Shift+F10 pair apart: F10 without Shift, and Shift with another
    // key, must open nothing.
    const Row rows[] = {
        {"Menu key", Qt::Key_Menu, Qt::NoModifier, true},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
        {"F10 alone", Qt::Key_F10, Qt::NoModifier, false},
        {"Shift+F9", Qt::Key_F9, Qt::ShiftModifier, false},
    };
    for (const Row& row : rows) {
        const auto openedAt = PopupOpenedBy([&] {
            QKeyEvent key(QEvent::KeyPress, row.key, row.modifiers);
            QApplication::sendEvent(disc, &key);
        });
        EXPECT_EQ(openedAt.has_value(), row.opens) << row.name;
        if (openedAt) {
            EXPECT_EQ(*openedAt, QPoint(100 + 16, 200 + 16)) << row.name << ": at the disc's middle";
        }
    }
}

TEST_F(QtFormsTest, EscapeClosesTheAboutBox)
{
    Start();
    bool opened = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        opened = true;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Sent to the widget with the focus, where a real key press would arrive, or to the box
        // itself when none has it.
        QApplication::sendEvent(box->focusWidget() != nullptr ? box->focusWidget() : box, &escape);
    });
    form1.Menu().Click({MenuCommand::mver, 0});  // returns when the box is closed
    // Without this the next check would also pass if the box had never opened.
    EXPECT_TRUE(opened);
    EXPECT_EQ(Window(FormId::frm_Version), nullptr);
}

TEST_F(QtFormsTest, TextsUseProportionalJapaneseFacesAndNoAboutBoxLabelWrapsOrClips)
{
    WriteSettings("[Option]\nFileInf=1\n");
    Start();
    QtPopupMenu popup(form1.Menu().mpop());
    // QFontInfo tells which face is really used and not which was asked for, so this needs the
    // named fonts installed.
    EXPECT_EQ(QFontInfo(popup.Menu().font()).family(), "IPAPGothic");
    EXPECT_EQ(QFontInfo(popup.Menu().actions()[0]->menu()->font()).family(), "IPAPGothic") << "the submenus too";
    form1.Run().RunConversion({});
    EXPECT_EQ(QFontInfo(List1()->font()).family(), "IPAPGothic");

    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        struct Row {
            const char* name;
            const char* family;
        };
        // A null family means that only the fit of that label is checked, not its face.
        for (const Row row : {Row{"Label2_0", "IPAPMincho"}, Row{"Label2_1", nullptr}, Row{"Label1", "IPAPGothic"}}) {
            const auto* label = box->findChild<QLabel*>(row.name);
            ASSERT_NE(label, nullptr) << row.name;
            const QFontMetricsF metrics(label->font());
            // Asks for one spare pixel beyond the text's width, so that a rounded-up width cannot
            // wrap the line.
            EXPECT_LE(metrics.horizontalAdvance(label->text()) + 1, label->width()) << row.name << " fits on one line";
            EXPECT_LE(metrics.height(), label->height()) << row.name << " is not cut";
            if (row.family != nullptr) {
                EXPECT_EQ(QFontInfo(label->font()).family(), row.family) << row.name;
            }
        }
        EXPECT_EQ(QFontInfo(box->findChild<QPushButton*>("Command1")->font()).family(), "IPAPGothic");

        // The title's face has no bold; the label makes its text bold itself.
        auto* title = box->findChild<QLabel*>("Label2_0");
        QImage bold(title->size(), QImage::Format_RGB32);
        bold.fill(Qt::white);
        title->render(&bold, QPoint(), QRegion(), QWidget::DrawChildren);
        // The same text in the same font, size and alignment but without bold, as the measure to
        // compare with. Both images start white because neither rendering draws a background.
        QLabel regular(title->text());
        QFont font = title->font();
        font.setBold(false);
        regular.setFont(font);
        regular.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        regular.resize(title->size());
        QImage plain(title->size(), QImage::Format_RGB32);
        plain.fill(Qt::white);
        regular.render(&plain, QPoint(), QRegion(), QWidget::DrawChildren);
        // Bold must have over a quarter more ink: 400 dark pixels in the regular text ask for more
        // than 500.
        EXPECT_GT(Ink(bold), Ink(plain) * 5 / 4) << "bold: " << Ink(bold) << " pixels of ink, regular: " << Ink(plain);
        box->close();
    });
    form1.Menu().Click({MenuCommand::mver, 0});
}

TEST_F(QtFormsTest, AboutBoxOpensCentredAndEnterClosesIt)
{
    Start();
    QRect frame;
    QSize client;
    QString caption, title, version, notice;
    bool okIsDefault = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        // The values are copied out here and checked after the click returns, when the box no
        // longer exists.
        frame = box->frameGeometry();
        client = box->size();
        caption = box->windowTitle();
        title = box->findChild<QLabel*>("Label2_0")->text();
        version = box->findChild<QLabel*>("Label2_1")->text();
        notice = box->findChild<QLabel*>("Label1")->text();
        okIsDefault = box->findChild<QPushButton*>("Command1")->isDefault();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Enter goes to the box and not to its button, so it closes only if the default button
        // answers for it.
        QApplication::sendEvent(box, &enter);
    });
    form1.Menu().Click({MenuCommand::mver, 0});  // returns when the box is closed
    EXPECT_EQ(Window(FormId::frm_Version), nullptr);

    EXPECT_EQ(caption, "ﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_EQ(title, "Pirokel");
    EXPECT_EQ(version, "Version 2.0.0");
    EXPECT_FALSE(notice.isEmpty());
    EXPECT_TRUE(okIsDefault);
    EXPECT_EQ(client, QSize(263, 75));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // One pixel of play, since the centre of a rectangle with an even side is rounded to a whole
    // pixel.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
}

}  // namespace
}  // namespace pirokel
