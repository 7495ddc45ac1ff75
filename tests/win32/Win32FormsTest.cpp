// The Win32 forms under Wine's null graphics driver, driven through real
// window messages: the disc's region, a drop of files from Explorer
// (WM_DROPFILES), the popup menu tracked by the system and picked by keys,
// the modal About box closed by Enter, and the strip's double click.
#include "WindowsTestSupport.h"

#include "shell/forms/Form1.h"
#include "shell/design/WindowOutline.h"
#include "shell/win32/ProfileSettings.h"
#include "shell/win32/TextEncoding.h"
#include "shell/win32/Win32Forms.h"
#include "shell/win32/WindowClasses.h"
#include "tests/support/BmpBuilder.h"

#include "core/ConversionWorkspace.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <functional>
#include <optional>
#include <memory>
#include <sstream>
#include <thread>

namespace pirokel {
namespace {

using namespace std::chrono_literals;
using test::MakeDrop;
using test::PumpMessagesUntil;
using test::WindowsTemporaryDirectory;
using Lines = std::vector<std::string>;

// Drop data as another program may hand it over: a DROPFILES header whose
// pFiles and fWide are given, followed by the bytes of the list, in memory
// of exactly that size.
HDROP RawDrop(DWORD pFiles, BOOL wide, const std::string& list)
{
    // The header and the list share one block, so the list starts at offset sizeof(DROPFILES),
    // which is 20. A pFiles of 20 points at it, and other values point elsewhere on purpose. Zero
    // filling leaves the header fields that are not set here at 0.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = pFiles;
    drop->fWide = wide;
    std::copy(list.begin(), list.end(), reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// The items from top to bottom as UTF-8, so that tests can compare them with plain string
// literals.
Lines ListLines(HWND list)
{
    Lines lines;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
        // LB_GETTEXT also writes the terminating NUL, hence one character more than LB_GETTEXTLEN
        // reports. The message returns the length without the NUL, and the resize below cuts the
        // string to it.
        std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        lines.push_back(Utf8FromWide(text));
    }
    return lines;
}

// Screen coordinates, with right and bottom one past the last pixel, so right - left is the width.
// All four stay 0 when the window no longer exists.
RECT WindowRectangle(HWND window)
{
    RECT rectangle{};
    GetWindowRect(window, &rectangle);
    return rectangle;
}

// The top-level window of the class that belongs to this process and is shown.
HWND FindOwnWindow(const wchar_t* className)
{
    HWND window = nullptr;
    // Passing the last match back in continues the search behind it. Stopping at the first match
    // would not do, because a class such as the system's menu class "#32768" is shared by all
    // programs.
    while ((window = FindWindowExW(nullptr, window, className, nullptr)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // The visibility test matters for waiting: a window can exist before it is shown, and keys
        // are to be posted once it is up.
        if (process == GetCurrentProcessId() && IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

// Polls every 20 ms and handles no messages itself. It therefore belongs on a helper thread while
// the thread that owns the windows runs its menu or dialog loop; null after the timeout.
HWND WaitForOwnWindow(const wchar_t* className, std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (HWND window = FindOwnWindow(className))
            return window;
        std::this_thread::sleep_for(20ms);
    }
    return nullptr;
}

// The keys are posted, not sent, so they queue up in order for the thread that owns the window,
// and its menu or dialog loop fetches them like real input. This also lets another thread press
// them without waiting.
void PressKeys(HWND window, std::initializer_list<WPARAM> keys)
{
    for (WPARAM key : keys) {
        PostMessageW(window, WM_KEYDOWN, key, 1);
        // The previous key state and the transition bits set, as for a key released.
        PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    }
}

// The marks of the five option groups as the open menu shows them, one
// character an item: "x-" when item 0 of two carries the check mark, "--x"
// when item 2 of three does.
Lines MenuMarks(HMENU root)
{
    Lines marks;
    for (int group = 0; group < 5; ++group) {
        // The groups are the first five items of the root menu. An item without a submenu gives a
        // null handle, whose item count is -1, so its mark is an empty string and the comparison
        // in the test fails.
        HMENU submenu = GetSubMenu(root, group);
        std::string mark;
        for (int item = 0; item < GetMenuItemCount(submenu); ++item)
            mark += (GetMenuState(submenu, static_cast<UINT>(item), MF_BYPOSITION) & MF_CHECKED) ? "x" : "-";
        marks.push_back(mark);
    }
    return marks;
}

// What PickWithKeys saw in the open menu before it pressed its keys. The marks therefore show the
// state left by earlier picks, not the result of this one.
struct MenuVisit {
    bool opened = false;
    Lines marks;
    std::vector<std::wstring> captions;
};

// The face a control draws its text in, and the size of the text in it.
struct ControlText {
    // The face that GDI really selected, not the one the program asked for, so a substituted font
    // shows up here.
    std::wstring face;
    // Width and height of the text set on a single line, in pixels, to be held against the client
    // area below.
    SIZE extent{};
    RECT client{};
};

// Works from a helper thread too: reading the text and the font sends messages to the control,
// which are answered while the owning thread runs its message loop. The control must still exist,
// so call it before the box is closed.
ControlText TextOfControl(HWND control)
{
    ControlText text;
    wchar_t characters[256] = {};
    const int length = GetWindowTextW(control, characters, 256);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(screen, LF_FACESIZE, face);
    text.face = face;
    GetTextExtentPoint32W(screen, characters, length, &text.extent);
    // The control owns its font, so it is only taken out of the screen's device context again and
    // not deleted.
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    GetClientRect(control, &text.client);
    return text;
}

// The dark pixels of what draw paints into a white bitmap of the size.
int InkOf(SIZE size, const std::function<void(HDC)>& draw)
{
    BITMAPINFO info{};
    // The negative height makes the rows run from top to bottom. At 32 bits a pixel the rows need
    // no padding, so the pixels can be read below as one array of cx * cy values.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    RECT all{0, 0, size.cx, size.cy};
    // A new bitmap is all zero, which is black; without this fill every untouched pixel would
    // count as ink.
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw(memory);
    // GDI may batch its drawing calls. They must be finished before the bits are read directly
    // from memory.
    GdiFlush();
    int ink = 0;
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int at = 0; at < size.cx * size.cy; ++at) {
        const std::uint32_t pixel = pixels[at];
        // The mean of the three channels decides: 127 counts as ink and 128 does not. Smoothed
        // edges of letters therefore count when they are nearer to black than to white.
        if (((pixel & 0xFF) + (pixel >> 8 & 0xFF) + (pixel >> 16 & 0xFF)) / 3 < 128)
            ++ink;
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return ink;
}

// Each test gets a fresh fixture with its own temporary directory, settings file, forms and Form1.
// A test calls Start first, then acts through window messages, and finally looks at the windows,
// the written settings and the files. Helpers that open a menu or the modal box need a second
// thread, because the message that opens them does not return until they close.
class Win32FormsTest : public testing::Test {
protected:
    // The settings file has to be there before Load, which reads the stored position and options.
    // Without a text no file is written, which is the state of a first start.
    void Start(const std::string& settingsText = "")
    {
        if (!settingsText.empty())
            test::WriteFileText(directory / "pirokel.ini", settingsText);
        form1.Load(std::nullopt);
    }

    HWND Disc() { return forms.Window(FormId::Form1); }

    // Reads through the same ProfileSettings that Form1 writes to; a key that was never written
    // comes back as an empty string.
    std::string Setting(const char* section, const char* key) { return settings.ReadSetting(section, key); }

    // A true colour picture of 5 by 3 pixels, with one pixel that differs from the rest. With the
    // options at their defaults, c.bmp is converted to c256.bmp.
    std::filesystem::path WriteTrueColour(const wchar_t* name)
    {
        test::Picture picture = test::MakePicture(5, 3, {200, 100, 50});
        picture.at(1, 1) = {10, 20, 30};
        test::WriteFile(directory / name, test::TrueColourBmp(picture));
        return directory / name;
    }

    // A picture of 4 by 3 pixels with a table of 20 colours, more than 16 entries, so a.bmp is
    // logged as a 256 colour file and converted to a16.bmp. The 12 pixels use indices 0 to 11, and
    // all 20 table entries differ.
    std::filesystem::path WriteIndexed(const wchar_t* name)
    {
        std::vector<RGBQUAD> table;
        for (int i = 0; i < 20; ++i)
            table.push_back({static_cast<std::uint8_t>(i * 10), static_cast<std::uint8_t>(200 - i * 5), 7, 0});
        std::vector<std::uint8_t> indices;
        for (int i = 0; i < 12; ++i)
            indices.push_back(static_cast<std::uint8_t>(i % 20));
        test::WriteFile(directory / name, test::IndexedBmp(4, 3, table, indices));
        return directory / name;
    }

    // Sent rather than posted, so the whole run is over when this returns and tests can check the
    // log and the output files at once.
    void DropOnDisc(const std::vector<std::filesystem::path>& paths)
    {
        SendMessageW(Disc(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
    }

    // Opens the popup menu with a right button press on the disc and, once
    // the system shows it, notes its marks and captions and presses keys in it.
    MenuVisit PickWithKeys(std::initializer_list<WPARAM> keys)
    {
        MenuVisit visit;
        // The right click below does not return while the system tracks the menu, so the keys have
        // to come from another thread, started beforehand.
        std::thread picker([&] {
            HWND menu = WaitForOwnWindow(L"#32768");
            if (menu == nullptr) {
                // No menu was seen within the timeout. Cancelling a menu mode that may still hold
                // the main thread lets the test fail on visit.opened instead of hanging.
                PostMessageW(Disc(), WM_CANCELMODE, 0, 0);
                return;
            }
            visit.opened = true;
            // The menu window itself answers with the handle of the menu it shows, so marks and
            // captions are read from what is really on the screen.
            HMENU root = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
            visit.marks = MenuMarks(root);
            for (int item = 0; item < GetMenuItemCount(root); ++item) {
                wchar_t caption[64] = {};
                GetMenuStringW(root, static_cast<UINT>(item), caption, 64, MF_BYPOSITION);
                visit.captions.push_back(caption);
            }
            // Pressed last: the keys close the menu, after which its handle could no longer be
            // read.
            PressKeys(menu, keys);
        });
        SendMessageW(Disc(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(15, 15));
        // The thread writes into visit by reference, so visit may be read only after the join.
        picker.join();
        return visit;
    }

    // Runs trigger while another thread closes any popup menu it opens with
    // Escape; where the menu's window was, none when no menu opened.
    std::optional<RECT> MenuOpenedBy(const std::function<void()>& trigger)
    {
        std::optional<RECT> opened;
        std::thread closer([&] {
            // Some callers expect no menu, and for them the full timeout passes. Two seconds
            // instead of ten keep those cases short.
            if (HWND menu = WaitForOwnWindow(L"#32768", 2s)) {
                opened = WindowRectangle(menu);
                PressKeys(menu, {VK_ESCAPE});
            }
        });
        // Returns once the menu has been closed by the Escape from the other thread, or at once if
        // it opens none.
        trigger();
        closer.join();
        return opened;
    }

    // Opens the About box from the popup menu (バージョン情報) and, once the box
    // is up, runs visit on another thread; visit must close the box, which
    // holds this thread until then. Whether the box opened.
    bool WhileAboutBoxIsOpen(const std::function<void(HWND box)>& visit)
    {
        bool opened = false;
        // Both helper threads start before the click, since this thread is held first by the menu
        // and then by the box. Each waits for its own window, so their starting order does not
        // matter.
        std::thread visitor([&] {
            if (HWND box = WaitForOwnWindow(versionClassName)) {
                opened = true;
                visit(box);
            }
        });
        std::thread picker([&] {
            // With nothing selected, the first Up goes to the last item, 終了. The second skips the
            // separator and lands on バージョン情報, which Return picks.
            if (HWND menu = WaitForOwnWindow(L"#32768"))
                PressKeys(menu, {VK_UP, VK_UP, VK_RETURN});
        });
        SendMessageW(Disc(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(15, 15));
        picker.join();
        visitor.join();
        return opened;
    }

    // The members below refer to earlier ones, and form1 uses all of them, so the order of
    // declaration matters: they are built from top to bottom and destroyed in reverse, form1
    // first.
    WindowsTemporaryDirectory directory;
    // The program's path only names the directory. The settings are read from pirokel.ini beside
    // it, where Start writes them, and pirokel.exe need not exist.
    ProfileSettings settings{[this] { return directory / "pirokel.exe"; }};
    std::unique_ptr<ConversionWorkspace> workspace = std::make_unique<ConversionWorkspace>();
    std::ostringstream standardOutput;
    Win32Forms forms{GetModuleHandleW(nullptr)};
    // The fixed clock makes the start and end lines of the log predictable.
    Form1 form1{forms, settings, *workspace, standardOutput, [] { return std::string("10:20:30"); }};

    // Runs before the body of each test, and so before Start loads the disc: the events of the
    // windows already reach form1 by then.
    void SetUp() override { forms.SetEvents(form1); }
};

TEST_F(Win32FormsTest, FirstStartPlacesTheDiscAtTheCornerAndWritesEachOptionAsZero)
{
    Start();
    EXPECT_TRUE(IsWindowVisible(Disc()));
    const RECT disc = WindowRectangle(Disc());
    EXPECT_EQ(disc.left, 0);
    EXPECT_EQ(disc.top, 0);
    for (const char* key : {"Transcolor", "FileName", "FileInf"})
        EXPECT_EQ(Setting("Option", key), "0") << key;
    EXPECT_EQ(Setting("Location", "Left"), "") << "the position is written when the disc is closed";
}

TEST_F(Win32FormsTest, DiscIsAToolWindowAtItsStoredPositionCutToTheOutline)
{
    // Stored positions count 15 units to a pixel: 1500 / 15 = 100 and 3000 / 15 = 200.
    Start("[Location]\r\nLeft=1500\r\nTop=3000\r\n");
    const RECT disc = WindowRectangle(Disc());
    EXPECT_EQ(disc.left, 100);
    EXPECT_EQ(disc.top, 200);
    EXPECT_EQ(disc.right - disc.left, 32);
    EXPECT_EQ(disc.bottom - disc.top, 32);
    const LONG_PTR style = GetWindowLongPtrW(Disc(), GWL_STYLE);
    const LONG_PTR extendedStyle = GetWindowLongPtrW(Disc(), GWL_EXSTYLE);
    EXPECT_TRUE(style & static_cast<LONG_PTR>(WS_POPUP));
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_TRUE(extendedStyle & WS_EX_TOOLWINDOW) << "kept out of the taskbar";
    EXPECT_TRUE(extendedStyle & WS_EX_ACCEPTFILES);

    // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetWindowRgn(Disc(), region), COMPLEXREGION);
    RECT bound{};
    GetRgnBox(region, &bound);
    EXPECT_EQ(bound.left, 0);
    EXPECT_EQ(bound.top, 1);
    EXPECT_EQ(bound.right, 30);
    EXPECT_EQ(bound.bottom, 32);
    int mismatches = 0;
    // The scan goes one pixel beyond the 32 by 32 window on the left and top and covers 32 and 33
    // on the right and bottom, so a region that is too large is found as well as one that is too
    // small.
    for (int y = -1; y <= 33; ++y) {
        for (int x = -1; x <= 33; ++x) {
            bool inOutline = false;
            for (const PixelRectangle& rectangle : discOutline)
                inOutline = inOutline || (x >= rectangle.left && x < rectangle.right && y >= rectangle.top && y < rectangle.bottom);
            if ((PtInRegion(region, x, y) != 0) != inOutline) {
                ++mismatches;
                ADD_FAILURE() << "pixel " << x << ", " << y << (inOutline ? " lies in the outline but not in the region"
                                                                          : " lies in the region but not in the outline");
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    DeleteObject(region);
}

TEST_F(Win32FormsTest, DiscAndStripAreKeptOnTheScreenAndExitWritesWhereTheDiscIs)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The work area leaves out the taskbar, so its left and top need not be 0. The expectations
    // are therefore built from it and not from fixed numbers.
    const RECT work = monitor.rcWork;
    Start("[Location]\r\nLeft=-30000\r\nTop=-30000\r\n[Option]\r\nFileInf=1\r\n");
    RECT disc = WindowRectangle(Disc());
    EXPECT_EQ(disc.left, work.left) << "a stored position off the screen is moved onto it";
    EXPECT_EQ(disc.top, work.top);
    DropOnDisc({directory / "x.txt"});
    ASSERT_NE(forms.Window(FormId::Form2), nullptr);
    RECT strip = WindowRectangle(forms.Window(FormId::Form2));
    EXPECT_EQ(strip.left, disc.left);
    EXPECT_EQ(strip.top, disc.bottom) << "no room above: the strip goes below the disc";

    // Near the right edge the strip is shifted left to stay on the screen.
    form1.List1DblClick();
    // The disc itself fits, 32 pixels wide and 40 from the edge. The strip is 282 wide and,
    // aligned with the disc, would reach 242 pixels past the edge. With 100 pixels free above, its
    // height of 17 fits there.
    SetWindowPos(Disc(), nullptr, work.right - 40, work.top + 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    DropOnDisc({directory / "x.txt"});
    ASSERT_NE(forms.Window(FormId::Form2), nullptr);
    strip = WindowRectangle(forms.Window(FormId::Form2));
    EXPECT_EQ(strip.right, work.right);
    EXPECT_EQ(strip.bottom, work.top + 100) << "above the disc";

    form1.Unload();
    // The inverse of reading: pixels times 15. With a work area ending at 1024 the disc stands at
    // 984, and 14760 is written in place of the -30000 read at the start.
    EXPECT_EQ(Setting("Location", "Left"), std::to_string((work.right - 40) * 15)) << "where the disc really is";
    EXPECT_EQ(Setting("Location", "Top"), std::to_string((work.top + 100) * 15));
}

TEST_F(Win32FormsTest, DropOfThreeFilesConvertsThemInOrderBetweenOneStartAndOneEndLine)
{
    Start("[Location]\r\nLeft=1500\r\nTop=3000\r\n[Option]\r\nFileInf=1\r\n");
    DropOnDisc({WriteTrueColour(L"c.bmp"), WriteIndexed(L"a.bmp"), WriteTrueColour(L"写真 b.bmp")});

    ASSERT_NE(forms.List1(), nullptr);
    // The names stay in the order of the drop, c before a, and are not sorted. The third covers a
    // blank and characters outside ASCII in both the log and the output name.
    EXPECT_EQ(ListLines(forms.List1()), (Lines{"変換開始(10:20:30)", "c.bmp(Full)->c256.bmp(256)", "a.bmp(256)->a16.bmp(16)",
                                              "写真 b.bmp(Full)->写真 b256.bmp(256)", "変換終了(10:20:30)"}));
    // Five lines, so the last has index 4. The strip is only 17 pixels high, which is why the
    // selected line must also be the top one to be seen.
    EXPECT_EQ(SendMessageW(forms.List1(), LB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(SendMessageW(forms.List1(), LB_GETTOPINDEX, 0, 0), 4) << "the strip shows the selected line";
    EXPECT_FALSE(forms.BusyPictureShown());
    for (const wchar_t* output : {L"c256.bmp", L"a16.bmp", L"写真 b256.bmp"})
        EXPECT_TRUE(std::filesystem::exists(directory / output)) << Utf8FromWide(output);

    HWND strip = forms.Window(FormId::Form2);
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(IsWindowVisible(strip));
    const RECT stripBox = WindowRectangle(strip);
    EXPECT_EQ(stripBox.left, 100) << "left edges aligned";
    EXPECT_EQ(stripBox.bottom, 200) << "directly above the disc";
    EXPECT_EQ(stripBox.right - stripBox.left, 282);
    EXPECT_EQ(stripBox.bottom - stripBox.top, 17);
    EXPECT_TRUE(GetWindowLongPtrW(strip, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

TEST_F(Win32FormsTest, DropArrivingDuringARunConvertsAfterIt)
{
    Start();
    // Waiting in the queue, the second drop is handled at the run's first
    // event-processing point and runs once the first run has ended.
    PostMessageW(Disc(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({WriteIndexed(L"a.bmp")})), 0);
    // A message sent within the same thread calls the window procedure directly, so this drop
    // overtakes the one already waiting in the queue. It returns after both runs.
    DropOnDisc({WriteTrueColour(L"c.bmp")});
    EXPECT_TRUE(std::filesystem::exists(directory / "c256.bmp"));
    EXPECT_TRUE(std::filesystem::exists(directory / "a16.bmp"));
    EXPECT_EQ(ListLines(forms.List1()), (Lines{"変換開始(10:20:30)", "a.bmp(256)->a16.bmp(16)", "変換終了(10:20:30)"}))
        << "the second run clears the log and writes its own lines";
}

TEST_F(Win32FormsTest, DropListsAreReadAsWideOrAnsiAndNeverPastTheirMemory)
{
    Start();
    // UTF-16, little endian: "a.txt" and its NUL take 12 bytes, "b" and its NUL 4, and the closing
    // NUL 2, which makes 18. The length must be given, or the string would end at the first zero
    // byte.
    const std::string wideNames("a\0.\0t\0x\0t\0\0\0b\0\0\0\0\0", 18);
    struct Row {
        const char* name;
        HDROP drop;
        Lines lines;  // none when no run happens
    };
    // In the last two rows the block has 20 + 7 = 27 bytes. An offset of 4096 lies far behind its
    // end, and an offset of 4 lies within the 20 bytes of the header.
    const Row rows[] = {
        {"ANSI names", RawDrop(sizeof(DROPFILES), FALSE, std::string("x.txt\0y.txt\0\0", 14)),
         {"変換開始(10:20:30)", "x.txtは変換できません。", "y.txtは変換できません。", "変換終了(10:20:30)"}},
        {"wide names", RawDrop(sizeof(DROPFILES), TRUE, wideNames),
         {"変換開始(10:20:30)", "a.txtは変換できません。", "bは変換できません。", "変換終了(10:20:30)"}},
        {"a last name without its NUL ends with the memory", RawDrop(sizeof(DROPFILES), FALSE, "x.txt"),
         {"変換開始(10:20:30)", "x.txtは変換できません。", "変換終了(10:20:30)"}},
        {"the list begins past the memory", RawDrop(4096, FALSE, std::string("x.txt\0\0", 7)), {}},
        {"the list begins inside the header", RawDrop(4, FALSE, std::string("x.txt\0\0", 7)), {}},
    };
    for (const Row& row : rows) {
        // Removes the log left by the row before, so that a list found after the drop proves that
        // this row started a run.
        form1.LogWindow().Unload();
        SendMessageW(Disc(), WM_DROPFILES, reinterpret_cast<WPARAM>(row.drop), 0);
        if (row.lines.empty())
            EXPECT_EQ(forms.List1(), nullptr) << row.name << ": a drop without a file list starts no run";
        else if (forms.List1() == nullptr)
            ADD_FAILURE() << row.name << ": no run";
        else
            EXPECT_EQ(ListLines(forms.List1()), row.lines) << row.name;
    }
}

TEST_F(Win32FormsTest, DropWithTheLogHiddenStillFillsTheList)
{
    Start();
    DropOnDisc({WriteTrueColour(L"c.bmp")});
    ASSERT_NE(forms.Window(FormId::Form2), nullptr);
    // FileInf is 0 after a first start, so the strip is created and filled but not shown.
    EXPECT_FALSE(IsWindowVisible(forms.Window(FormId::Form2)));
    EXPECT_EQ(ListLines(forms.List1()), (Lines{"変換開始(10:20:30)", "c.bmp(Full)->c256.bmp(256)", "変換終了(10:20:30)"}));
}

TEST_F(Win32FormsTest, DoubleClickOnTheStripUnloadsIt)
{
    Start("[Option]\r\nFileInf=1\r\n");
    DropOnDisc({WriteTrueColour(L"c.bmp")});
    ASSERT_NE(forms.List1(), nullptr);
    // The click goes to the list, which covers the strip, and not to the strip's own window.
    SendMessageW(forms.List1(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    // Messages are pumped until the strip is gone, so the test also passes if it is unloaded only
    // after the double click has been handled.
    EXPECT_TRUE(PumpMessagesUntil([&] { return forms.Window(FormId::Form2) == nullptr; }));
}

// The picks share one pattern: Down as many times as the group's position, Right to open the
// submenu on its first item, Down to the wanted item, Return. The number written is the item's
// index in its group, so the third item of ディザ gives "2". As marks are noted before the keys, a
// pick shows up in the marks of the next visit.
TEST_F(Win32FormsTest, MenuShowsEveryCaptionAndThePicksMoveTheMarksAndWriteAtOnce)
{
    Start();
    // 減色 > 16色
    MenuVisit visit = PickWithKeys({VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
    ASSERT_TRUE(visit.opened);
    EXPECT_EQ(visit.captions, (std::vector<std::wstring>{L"減色", L"出力ファイル名", L"出力結果", L"パレット", L"ディザ", L"",
                                                         L"バージョン情報", L"", L"終了"}));
    EXPECT_EQ(visit.marks, (Lines{"x-", "x-", "x-", "x-", "x--"}));
    EXPECT_EQ(Setting("Option", "Transcolor"), "1");

    // 出力ファイル名 > 元のファイルを上書き
    visit = PickWithKeys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
    EXPECT_EQ(visit.marks, (Lines{"-x", "x-", "x-", "x-", "x--"}));
    EXPECT_EQ(Setting("Option", "FileName"), "1");

    // 出力結果 > 結果を表示する: nothing shows until the next run.
    visit = PickWithKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
    EXPECT_EQ(visit.marks, (Lines{"-x", "-x", "x-", "x-", "x--"}));
    EXPECT_EQ(Setting("Option", "FileInf"), "1");
    EXPECT_EQ(forms.Window(FormId::Form2), nullptr);

    // パレット > 高画質
    visit = PickWithKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
    EXPECT_EQ(visit.marks, (Lines{"-x", "-x", "-x", "x-", "x--"}));
    EXPECT_EQ(Setting("Option", "Palette"), "1");

    // ディザ > 規則ディザ, the third item of its group.
    visit = PickWithKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(visit.marks, (Lines{"-x", "-x", "-x", "-x", "x--"}));
    EXPECT_EQ(Setting("Option", "Dither"), "2");

    // Dismissed with Escape: nothing changes.
    visit = PickWithKeys({VK_ESCAPE});
    EXPECT_EQ(visit.marks, (Lines{"-x", "-x", "-x", "-x", "--x"}));
    EXPECT_EQ(Setting("Option", "Transcolor"), "1");
    EXPECT_EQ(Setting("Option", "FileName"), "1");
    EXPECT_EQ(Setting("Option", "FileInf"), "1");
    EXPECT_EQ(Setting("Option", "Palette"), "1");
    EXPECT_EQ(Setting("Option", "Dither"), "2");
}

TEST_F(Win32FormsTest, PickOfResultHiddenClosesTheShownStrip)
{
    Start("[Option]\r\nFileInf=1\r\n");
    DropOnDisc({WriteTrueColour(L"c.bmp")});
    ASSERT_NE(forms.Window(FormId::Form2), nullptr);
    ASSERT_TRUE(IsWindowVisible(forms.Window(FormId::Form2)));

    // 出力結果 > 結果を表示しない
    const MenuVisit visit = PickWithKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN});
    // The third group still reads "-x" because the marks were taken before the pick. No Down
    // follows the Right here, so Return takes the first item and FileInf becomes 0.
    EXPECT_EQ(visit.marks, (Lines{"x-", "x-", "-x", "x-", "x--"}));
    EXPECT_EQ(forms.Window(FormId::Form2), nullptr);
    EXPECT_EQ(Setting("Option", "FileInf"), "0");
}

TEST_F(Win32FormsTest, ClickedDiscTakesTheFocusAndItsMenuKeysOpenThePopupAtTheDisc)
{
    Start("[Location]\r\nLeft=1500\r\nTop=3000\r\n");
    // Takes the focus away first; otherwise the check below could pass without the click having
    // done anything.
    SetFocus(nullptr);
    ASSERT_TRUE(MenuOpenedBy([&] { SendMessageW(Disc(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(15, 15)); }));
    EXPECT_EQ(GetFocus(), Disc()) << "the click gave the disc the focus";

    // The whole key table is fetched because SetKeyboardState replaces all 256 entries, while the
    // rows are to change Shift alone.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    struct Row {
        const char* name;
        UINT message;
        WPARAM key;
        bool shift;
        bool opens;
    };
    // F10 arrives as a system key message even without Alt, hence WM_SYSKEYDOWN. The last two rows
    // show that neither F10 nor Shift is enough by itself.
    const Row rows[] = {
        {"Menu key", WM_KEYDOWN, VK_APPS, false, true},
        {"Shift+F10", WM_SYSKEYDOWN, VK_F10, true, true},
        {"F10 alone", WM_SYSKEYDOWN, VK_F10, false, false},
        {"Shift+F9", WM_KEYDOWN, VK_F9, true, false},
    };
    for (const Row& row : rows) {
        // The high bit marks a key as down. The table belongs to this thread, which also handles
        // the message sent below, so the handler sees the Shift state set here.
        keys[VK_SHIFT] = row.shift ? 0x80 : 0;
        SetKeyboardState(keys);
        const auto menu = MenuOpenedBy([&] { SendMessageW(Disc(), row.message, row.key, 1); });
        EXPECT_EQ(menu.has_value(), row.opens) << row.name;
        if (menu) {
            // The disc stands at 1500 / 15 = 100 and is 32 wide, so its middle is 16 further on.
            EXPECT_EQ(menu->left, 100 + 16) << row.name << ": at the disc's middle";
            EXPECT_EQ(menu->top, 200 + 16) << row.name;
        }
    }
    // The key table outlives the test, so Shift is released for the tests that follow in this
    // process.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

TEST_F(Win32FormsTest, EscapeClosesTheAboutBox)
{
    Start();
    bool closedByEscape = false;
    const bool opened = WhileAboutBoxIsOpen([&](HWND version) {
        PressKeys(GetDlgItem(version, IDOK), {VK_ESCAPE});
        // Up to 150 waits of 20 ms, about 3 seconds. The box is closed by the main thread, so this
        // thread can only watch for it to disappear.
        for (int attempt = 0; attempt < 150 && FindOwnWindow(versionClassName) != nullptr; ++attempt)
            std::this_thread::sleep_for(20ms);
        closedByEscape = FindOwnWindow(versionClassName) == nullptr;
        if (!closedByEscape)
            PressKeys(GetDlgItem(version, IDOK), {VK_RETURN});  // so that the test ends
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(forms.Window(FormId::frm_Version), nullptr);
}

TEST_F(Win32FormsTest, AboutBoxLabelsUseProportionalFacesFitOnOneLineAndTheTitleIsBold)
{
    Start();
    struct Seen {
        std::vector<ControlText> labels;
        int boldInk = 0, regularInk = 0;
    } seen;
    const bool opened = WhileAboutBoxIsOpen([&](HWND version) {
        // The controls 100, 101 and 102 are the labels named in names further down, in that order.
        // They are measured here because they are gone once the box closes.
        for (int id : {100, 101, 102})
            seen.labels.push_back(TextOfControl(GetDlgItem(version, id)));
        // The title drawn by its label, and the same text in the same font drawn plainly.
        HWND title = GetDlgItem(version, 100);
        const SIZE size{seen.labels[0].client.right, seen.labels[0].client.bottom};
        // WM_PRINTCLIENT makes the label paint itself into the given device context, so its own
        // drawing can be counted without reading the screen.
        seen.boldInk = InkOf(size, [&](HDC target) { SendMessageW(title, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target), PRF_CLIENT); });
        seen.regularInk = InkOf(size, [&](HDC target) {
            HGDIOBJ previous = SelectObject(target, reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0)));
            // Keeps DrawTextW from filling the background behind the letters, so that just the
            // letters add ink to the white bitmap.
            SetBkMode(target, TRANSPARENT);
            RECT box{0, 0, size.cx, size.cy};
            DrawTextW(target, L"Pirokel", -1, &box, DT_LEFT | DT_TOP | DT_SINGLELINE);
            SelectObject(target, previous);
        });
        PressKeys(GetDlgItem(version, IDOK), {VK_RETURN});
    });
    ASSERT_TRUE(opened);
    ASSERT_EQ(seen.labels.size(), 3u);
    const wchar_t* names[] = {L"Label2(0)", L"Label2(1)", L"Label1"};
    for (std::size_t i = 0; i < 3; ++i) {
        const ControlText& label = seen.labels[i];
        EXPECT_LE(label.extent.cx, label.client.right) << Utf8FromWide(names[i]) << " fits on one line";
        EXPECT_LE(label.extent.cy, label.client.bottom) << Utf8FromWide(names[i]) << " is not cut";
    }
    // The same font may report its English or its Japanese name, so both are accepted.
    EXPECT_TRUE(seen.labels[0].face == L"IPAPMincho" || seen.labels[0].face == L"IPA P明朝") << Utf8FromWide(seen.labels[0].face);
    EXPECT_TRUE(seen.labels[2].face == L"IPAPGothic" || seen.labels[2].face == L"IPA Pゴシック") << Utf8FromWide(seen.labels[2].face);
    // Bold must bring over a quarter more ink than the plain drawing: with 400 regular pixels, at
    // least 501.
    EXPECT_GT(seen.boldInk, seen.regularInk * 5 / 4) << "bold: " << seen.boldInk << " pixels of ink, regular: " << seen.regularInk;

    // The list exists only after a run has started. A file that cannot be converted is enough, and
    // the hidden strip still has a font to ask for.
    DropOnDisc({directory / "x.txt"});
    const ControlText list = TextOfControl(forms.List1());
    EXPECT_TRUE(list.face == L"IPAPGothic" || list.face == L"IPA Pゴシック") << Utf8FromWide(list.face);
}

TEST_F(Win32FormsTest, AboutBoxOpensModalAndCentredAndEnterClosesIt)
{
    Start();
    struct BoxVisit {
        bool opened = false;
        RECT box{};
        bool discEnabled = true;
        RECT client{};
        std::wstring caption;
    } box;
    // The menu returns first, then the box holds the handler until it closes.
    box.opened = WhileAboutBoxIsOpen([&](HWND version) {
        // Everything about the box is noted while it is open and checked after it has closed, on
        // the test's own thread.
        box.box = WindowRectangle(version);
        GetClientRect(version, &box.client);
        box.discEnabled = IsWindowEnabled(Disc()) != 0;
        wchar_t caption[64] = {};
        GetWindowTextW(version, caption, 64);
        box.caption = caption;
        HWND command1 = GetDlgItem(version, IDOK);
        // Without an OK button the key goes to the box itself; a null window would not get the key
        // to the box.
        PressKeys(command1 != nullptr ? command1 : version, {VK_RETURN});
    });

    ASSERT_TRUE(box.opened);
    EXPECT_EQ(box.caption, L"ﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_FALSE(box.discEnabled) << "the disc takes no input while the box is open";
    const int width = box.box.right - box.box.left, height = box.box.bottom - box.box.top;
    // An odd difference between the screen and the box cannot be halved evenly, so one pixel
    // either way is allowed.
    EXPECT_NEAR(box.box.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, 1);
    EXPECT_NEAR(box.box.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 1);
    // The client area is checked rather than the whole window, so the thickness of frame and
    // caption does not matter.
    EXPECT_EQ(box.client.right, 263);
    EXPECT_EQ(box.client.bottom, 75);
    EXPECT_EQ(forms.Window(FormId::frm_Version), nullptr) << "Enter pressed OK, which unloaded the box";
    EXPECT_TRUE(IsWindowEnabled(Disc()));
}

}  // namespace
}  // namespace pirokel
