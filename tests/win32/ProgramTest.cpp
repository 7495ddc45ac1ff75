// The real pirokel.exe as a separate process, copied alone into a fresh
// directory so that its settings file lies beside the copy: a command-line
// run converts and ends without writing the position, and Exit picked from
// the popup menu writes it.
#include "WindowsTestSupport.h"

#include "shell/design/WindowOutline.h"
#include "shell/win32/WindowClasses.h"
#include "tests/support/BmpBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace pirokel {
namespace {

using test::ReadFileText;
using test::RunProcess;
using test::WindowsTemporaryDirectory;

// Each test gets a new fixture object, so a new directory and a new copy of the program. A
// settings file or picture left by one test is not there for the next.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and googletest then skips the test body, so a program
        // that was not built is reported by its path and not as a failed run.
        ASSERT_TRUE(std::filesystem::exists(PIROKEL_PROGRAM)) << PIROKEL_PROGRAM;
        std::filesystem::copy_file(PIROKEL_PROGRAM, program);
    }

    void WriteTrueColour(const wchar_t* name)
    {
        // One pixel is made white, so the picture has more than one colour to convert.
        test::Picture picture = test::MakePicture(6, 4, {30, 60, 90});
        picture.at(2, 1) = {255, 255, 255};
        test::WriteFile(directory / name, test::TrueColourBmp(picture));
    }

    // Meant for after RunProcess has returned: it then gives what the finished process left in the
    // file beside its copy.
    std::string SettingsText() { return ReadFileText(directory / "pirokel.ini"); }

    WindowsTemporaryDirectory directory;
    // Members are initialised in the order of their declaration, and this one is built from
    // directory, which therefore has to stay above it.
    std::filesystem::path program = directory / "pirokel.exe";
};

TEST_F(ProgramTest, CommandLineRunConvertsTheFilesAndEndsWithoutWritingThePosition)
{
    WriteTrueColour(L"写真 1.bmp");
    WriteTrueColour(L"b.bmp");
    // The quotes keep the name with the blank together as one path. Both names are relative and
    // lead to the test's files because the process starts in that directory.
    EXPECT_EQ(RunProcess(program, L"\"写真 1.bmp\" b.bmp", directory.path()), 0);

    // The result's name is the source's base name with 256 put after it, so "写真 1" gives "写真 1256"
    // and "b" gives "b256".
    EXPECT_TRUE(std::filesystem::exists(directory / L"写真 1256.bmp"));
    EXPECT_TRUE(std::filesystem::exists(directory / L"b256.bmp"));
    const std::string settings = SettingsText();
    EXPECT_NE(settings.find("[Option]"), std::string::npos) << settings;
    // No settings file exists before this run, so these five lines can only come from the program.
    for (const char* line : {"Transcolor=0", "FileName=0", "FileInf=0", "Palette=0", "Dither=0"})
        EXPECT_NE(settings.find(line), std::string::npos) << "the first start writes " << line << "\n" << settings;
    EXPECT_EQ(settings.find("[Location]"), std::string::npos) << "a command-line run writes no position\n" << settings;
}

TEST_F(ProgramTest, CommandLineRunEndsWithStatusOneWhenAFileCannotBeRead)
{
    WriteTrueColour(L"b.bmp");
    // The missing file comes first on purpose: b.bmp can only be converted if the run continues
    // past the failure, and the status still has to be 1 although the last file succeeded.
    EXPECT_EQ(RunProcess(program, L"missing.bmp b.bmp", directory.path()), 1);
    EXPECT_TRUE(std::filesystem::exists(directory / L"b256.bmp")) << "the run goes on after the failed file";
}

TEST_F(ProgramTest, ArgumentTextTheSplitterRejectsConvertsNothing)
{
    WriteTrueColour(L"a.bmp");
    // Text directly after a closing quote makes the whole argument text invalid. The run then has
    // no file to fail on and ends with 0, which is why the absent result has to be checked as
    // well.
    EXPECT_EQ(RunProcess(program, L"\"a.bmp\"x", directory.path()), 0);
    EXPECT_FALSE(std::filesystem::exists(directory / L"a256.bmp"));
}

TEST_F(ProgramTest, ExitFromThePopupMenuWritesTheWindowsPosition)
{
    test::WriteFileText(directory / "pirokel.ini", "[Option]\r\nTranscolor=1\r\n");
    // Set from inside the callback and checked after the run. It stays false when the disc never
    // appeared, so a run that ended in some other way does not pass for an Exit from the menu.
    bool menuOpened = false;
    const int status = RunProcess(program, L"", directory.path(), [&](const PROCESS_INFORMATION& process) {
        HWND disc = test::WaitForProcessWindow(process.dwProcessId, form1ClassName);
        if (disc == nullptr)
            return;
        // Where a drag would have left the disc.
        SetWindowPos(disc, nullptr, 100, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        menuOpened = test::PickExitFromThePopupMenu(process.dwProcessId, disc);
    }, std::chrono::seconds(30));
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(status, 0);
    const std::string settings = SettingsText();
    // The position is stored at 15 units to the pixel: 100 pixels from the left give 1500 and 200
    // from the top give 3000.
    EXPECT_NE(settings.find("Left=1500"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Top=3000"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Transcolor=1"), std::string::npos) << "the stored option stays\n" << settings;
}

TEST_F(ProgramTest, OverwriteReplacesTheSourceButNotAReadOnlyOne)
{
    // FileName=1 has the result written over the source; with FileName=0 it goes to a new file
    // with 256 in its name.
    test::WriteFileText(directory / "pirokel.ini", "[Option]\r\nTranscolor=0\r\nFileName=1\r\n");
    WriteTrueColour(L"a.bmp");
    WriteTrueColour(L"kept.bmp");
    const test::Bytes kept = test::ReadFile(directory / L"kept.bmp");
    ASSERT_TRUE(SetFileAttributesW((directory / L"kept.bmp").c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(RunProcess(program, L"a.bmp kept.bmp", directory.path()), 1);

    // Byte 28 is the low byte of the bits per pixel: the BMP file header takes 14 bytes and the
    // field lies 14 bytes into the information header after it.
    EXPECT_EQ(test::ReadFile(directory / L"a.bmp")[28], 8) << "the source is the 8-bit picture now";
    EXPECT_EQ(test::ReadFile(directory / L"kept.bmp"), kept) << "a read-only source stays as it was";
    // DeleteFileW refuses a read-only file, so the attribute is cleared before the fixture removes
    // the directory.
    SetFileAttributesW((directory / L"kept.bmp").c_str(), FILE_ATTRIBUTE_NORMAL);
    std::size_t entries = 0;
    // A leftover temporary file counts as 100, so it cannot make up for a missing file: three
    // expected entries and one leftover give 103, not 4.
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        entries += entry.path().filename().wstring().starts_with(L".pirokel-") ? 100u : 1u;
    EXPECT_EQ(entries, 4u) << "the program, its settings and the two pictures; no temporary file";
}

TEST_F(ProgramTest, ACopyInAFolderOfAnyNameKeepsToItsOwnSettings)
{
    struct Row {
        const wchar_t* folder;
        const wchar_t* bestFit;  // the folder the code page's nearest characters name; none when nothing fits
    };
    // In code page 932 the yen sign's nearest byte is the backslash, so the second name would turn
    // into a folder Z inside a folder Y.
    const Row rows[] = {{L"P\u00e9", L"Pe"}, {L"Y\u00a5Z", L"Y\\Z"}, {L"\ud55c\uae00", nullptr}};
    // The two texts differ only in FileName, so the result shows which file was read: overwriting
    // turns a.bmp into an 8-bit picture, while the other folder's settings would leave it alone
    // and create a256.bmp.
    const std::string overwrite = "[Option]\r\nTranscolor=0\r\nFileName=1\r\nFileInf=0\r\nPalette=0\r\nDither=0\r\n";
    const std::string append = "[Option]\r\nTranscolor=0\r\nFileName=0\r\nFileInf=0\r\nPalette=0\r\nDither=0\r\n";
    for (const Row& row : rows) {
        const std::filesystem::path folder = directory / row.folder;
        const std::string name = folder.string();
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(PIROKEL_PROGRAM, folder / "pirokel.exe");
        test::WriteFileText(folder / "pirokel.ini", overwrite);
        if (row.bestFit != nullptr) {
            std::filesystem::create_directories(directory / row.bestFit);
            test::WriteFileText(directory / row.bestFit / "pirokel.ini", append);
        }
        test::WriteFile(folder / L"a.bmp", test::TrueColourBmp(test::MakePicture(6, 4, {30, 60, 90})));

        EXPECT_EQ(RunProcess(folder / "pirokel.exe", L"a.bmp", folder), 0) << name;

        EXPECT_EQ(test::ReadFile(folder / L"a.bmp")[28], 8) << name << ": its own settings say overwrite";
        EXPECT_FALSE(std::filesystem::exists(folder / L"a256.bmp")) << name;
        EXPECT_EQ(ReadFileText(folder / "pirokel.ini"), overwrite) << name;
        if (row.bestFit != nullptr) {
            EXPECT_EQ(ReadFileText(directory / row.bestFit / "pirokel.ini"), append) << name << ": the other folder's file is left alone";
        }
    }
}

TEST_F(ProgramTest, HelpAndVersionShowTheirTextInAMessageBoxAndOnStandardOutputAndTouchNoSettings)
{
    struct Row {
        const wchar_t* argumentText;
        const char* printed;  // the start of standard output
    };
    // A help row has to stay last, because the check after the loop reads the usage text from the
    // output of the last run. The quoted form shows that an option counts once its quotes are
    // removed.
    const Row rows[] = {{L"--version", "pirokel 2.0.0\r\n"}, {L"-h", "使い方: pirokel"}, {L"\"--help\"", "使い方: pirokel"}};
    for (const Row& row : rows) {
        const std::string name = row.printed;
        std::wstring caption, text;
        const int status = RunProcess(program, row.argumentText, directory.path(), [&](const PROCESS_INFORMATION& process) {
            // #32770 is the window class of the system's dialog boxes, message boxes included.
            HWND box = test::WaitForProcessWindow(process.dwProcessId, L"#32770");
            if (box == nullptr)
                return;
            wchar_t buffer[4096] = {};
            GetWindowTextW(box, buffer, 4096);
            caption = buffer;
            // A message box gives its text control the identifier 0xFFFF.
            GetDlgItemTextW(box, 0xFFFF, buffer, 4096);
            text = buffer;
            // Posted, not sent, so the callback does not wait for the box to handle its OK button
            // and can return to RunProcess.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }, std::chrono::seconds(30), directory / "stdout.txt");
        EXPECT_EQ(status, 0) << name;
        EXPECT_EQ(caption, L"Pirokel") << name;
        EXPECT_TRUE(ReadFileText(directory / "stdout.txt").starts_with(row.printed)) << name << "\n" << ReadFileText(directory / "stdout.txt");
        EXPECT_FALSE(text.empty()) << name << ": the message box shows the text";
        EXPECT_FALSE(std::filesystem::exists(directory / "pirokel.ini")) << name << ": no settings are read or written";
    }
    const std::string usage = ReadFileText(directory / "stdout.txt");
    EXPECT_NE(usage.find("Settings file: " + (directory / "pirokel.ini").string()), std::string::npos) << usage;
}

TEST_F(ProgramTest, ArgumentTextOfBlanksOnlyIsARunOverNoPaths)
{
    const std::string ended = "the run happens and the program ends";
    // Blanks are not the same as no argument text, with which the program shows its disc and stays
    // open. The time limit is there for a program that would wait for the user here.
    EXPECT_EQ(RunProcess(program, L"   ", directory.path(), {}, std::chrono::seconds(20)), 0) << ended;
    const std::string settings = SettingsText();
    EXPECT_NE(settings.find("FileInf=0"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("[Location]"), std::string::npos) << "a command-line run writes no position\n" << settings;
}

// Wine takes the screen's resolution from this value when a process starts.
class ScreenResolution {
public:
    explicit ScreenResolution(DWORD dotsPerInch)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dotsPerInch, sizeof dotsPerInch);
    }
    // Runs on every way out of the test, a fatal assertion included, so that processes started
    // later do not take over this resolution. The value belongs to the user and not to one
    // process.
    ~ScreenResolution() { RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels"); }
    ScreenResolution(const ScreenResolution&) = delete;
    ScreenResolution& operator=(const ScreenResolution&) = delete;
};

TEST_F(ProgramTest, AtTwiceTheResolutionTheDiscIsTwiceAsLargeAndItsOutlineIsDrawnAtThatScale)
{
    // 192 dots per inch is twice the usual 96. The object has to exist before the program starts
    // and stay until it has ended.
    const ScreenResolution twice(192);
    RECT box{};
    std::vector<PixelRectangle> mismatches;
    bool shown = false;
    const int status = RunProcess(program, L"", directory.path(), [&](const PROCESS_INFORMATION& process) {
        HWND disc = test::WaitForProcessWindow(process.dwProcessId, form1ClassName);
        if (disc == nullptr)
            return;
        shown = true;
        // The disc is shown first and cut to its outline after it is sized:
        // it is measured once it has its outline.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // GetWindowRgn returns ERROR as long as the window has no region. If the deadline passes,
        // the region is still empty and the outline's pixels show up as mismatches.
        while (GetWindowRgn(disc, region) == ERROR && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        GetWindowRect(disc, &box);
        const std::vector<PixelRectangle> outline = ScaledOutline({discOutline.begin(), discOutline.end()}, 2);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                bool inOutline = false;
                // Right and bottom edges are outside the rectangle, as they are in a Windows
                // region, so adjoining rectangles share no pixel.
                for (const PixelRectangle& r : outline)
                    inOutline = inOutline || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                if ((PtInRegion(region, x, y) != 0) != inOutline)
                    mismatches.push_back({x, y, x + 1, y + 1});
            }
        // GetWindowRgn copied the window's region into this one, which the test therefore has to
        // delete itself.
        DeleteObject(region);
        PostMessageW(disc, WM_CLOSE, 0, 0);
    }, std::chrono::seconds(30));
    // Fatal, because without a disc the box is all zeros and the checks below would only repeat
    // the failure.
    ASSERT_TRUE(shown);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(box.right - box.left, 64);
    EXPECT_EQ(box.bottom - box.top, 64);
    // googletest evaluates the streamed message only when the check fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " pixels differ from the outline drawn at twice its size, the first at "
                                    << mismatches.front().left << "," << mismatches.front().top;
}

}  // namespace
}  // namespace pirokel
