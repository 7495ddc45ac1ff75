// build/pirokel run as its own process, without a display, on files in a
// temporary directory: what it writes, what it prints and how it exits.
#include "tests/support/BmpBuilder.h"
#include "tests/support/PictureEncoders.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

// Drives the built pirokel executable from outside and judges it by its exit status, its output
// and the files it leaves. The fixture sets up a fresh folder tree for each test with a copy of
// the program, its helpers put settings and bitmaps there, and RunProgram spawns the program,
// waits for it and hands back a Finished. Cases with a resource limit go through a shell first.
// FileLines, BitCountOf and LoadedLibraries then cut the results down to what is compared.
// Settings and pictures have to be in place before the run that is meant to see them.
extern char** environ;

namespace pirokel {
namespace {

namespace fs = std::filesystem;

// exitStatus keeps -1 when the program could not be started, a value no test expects, so such a
// run cannot pass as a success.
struct Finished {
    int exitStatus = -1;
    std::string standardOutput;
    std::string standardError;
};

// A file that cannot be opened gives an empty string and no error, so a comparison with expected
// text fails by itself. Binary mode keeps the bytes as they are, which the comparisons of the
// settings file depend on.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// How the program is started besides its arguments.
struct Launch {
    // Entries "NAME=value" added to an environment that has no display.
    std::vector<std::string> environment;
    // Standard output is a pipe whose reading end is closed, as when the
    // program's output goes to `head -c 1` that has ended.
    bool closedStandardOutput = false;
};

// Runs the program with the arguments, in an environment with no display
// unless the launch names one, with SIGPIPE at its default action.
Finished RunProgram(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& scratch,
                    const Launch& launch = {})
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        // The tests have to give the same result on a desktop and on a build machine, so the
        // variables that would lead the program to a real display or choose Qt's platform are
        // dropped from the inherited environment.
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") && !entry.starts_with("QT_QPA_PLATFORM="))
            environment.push_back(entry);
    }
    // Added after the filter, so a DISPLAY or QT_QPA_PLATFORM that the launch itself names does
    // reach the program.
    environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());
    std::vector<char*> environmentPointers;
    // The pointers lead into the strings of environment, so that vector must not grow or change
    // between here and the spawn. The same holds for argv and argvPointers below.
    for (std::string& entry : environment)
        environmentPointers.push_back(entry.data());
    // posix_spawn takes no lengths: a null pointer ends the environment, and another one ends the
    // arguments.
    environmentPointers.push_back(nullptr);

    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers;
    for (std::string& argument : argv)
        argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);

    // Output goes to files and not to pipes, because the parent first waits and then reads: a long
    // loader log could fill a pipe and block the child for good. Both names are reused and
    // truncated by the next run in the same scratch folder.
    const fs::path outputPath = scratch / "stdout.txt";
    const fs::path errorPath = scratch / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeEnds[2] = {-1, -1};
    if (launch.closedStandardOutput && pipe(pipeEnds) == 0) {
        // With the reading end closed before the child exists, its very first write already meets
        // a broken pipe, and no timing is involved.
        close(pipeEnds[0]);
        // This branch opens no stdout.txt, so standardOutput comes back empty unless an earlier
        // run in the same scratch folder left that file.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A test runner that ignores SIGPIPE would hand that on to the child.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The signal set takes effect only together with this flag; without it the attribute is
    // ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, argvPointers.data(), environmentPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child holds its own duplicate by now. Without this the parent would keep one descriptor
    // open for each such run.
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
    Finished finished;
    if (spawned != 0) {
        // posix_spawn returns the error number itself, so it is this value and not errno that is
        // turned into text.
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        return finished;
    }
    int status = 0;
    // The output files are complete only once the child has ended, so this wait has to come before
    // they are read.
    waitpid(child, &status, 0);
    // A signal is folded into the status as shells do it: an end by SIGPIPE, signal 13, gives 141.
    // A crash can therefore not be taken for the 0, 1 or 2 that the tests expect.
    finished.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    finished.standardOutput = ReadText(outputPath);
    finished.standardError = ReadText(errorPath);
    return finished;
}

// The program started by the shell under a resource limit, as a user would
// start it after "ulimit": limit is ulimit's option and its value in KiB.
Finished RunProgramLimited(const fs::path& program, const std::string& limit, std::vector<std::string> arguments,
                           const fs::path& scratch)
{
    // The shell takes the first word after the script as $0, here the program, and the rest as
    // "$@", so paths with blanks arrive whole. "&&" keeps the program from running without its
    // limit, and exec puts it in the shell's place, so the process waited for, and its status, are
    // the program's own.
    arguments.insert(arguments.begin(), {"-c", "ulimit " + limit + " && exec \"$0\" \"$@\"", program.string()});
    return RunProgram("/bin/sh", arguments, scratch);
}

// The printed lines between the start and the end line, which carry the time.
std::vector<std::string> FileLines(const std::string& standardOutput)
{
    std::istringstream text(standardOutput);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // Output without the two framing lines is handed back behind a message, so the caller's
    // comparison fails and shows what was printed. Two lines are the least accepted, and they give
    // an empty list.
    if (lines.size() < 2 || !lines.front().starts_with("変換開始(") || !lines.back().starts_with("変換終了("))
        return {"no start and end line in:", standardOutput};
    return {lines.begin() + 1, lines.end() - 1};
}

// An X display number nothing serves: no socket and no lock file of an X server.
std::string DeadDisplay()
{
    // Number 90 is tried first, well above the low numbers that desktop sessions use. The result
    // is only a snapshot: nothing reserves the number, so a server started later could still take
    // it.
    for (int number = 90; number < 1000; ++number) {
        const std::string name = std::to_string(number);
        if (!fs::exists("/tmp/.X11-unix/X" + name) && !fs::exists("/tmp/.X" + name + "-lock"))
            return ":" + name;
    }
    return ":999";
}

// The bit count is 14 bytes into the info header, which follows the 14 bytes of the file header,
// hence offset 28. Its two bytes need a file of at least 30; a shorter one gives 0, which no test
// expects.
std::uint16_t BitCountOf(const fs::path& path)
{
    const test::Bytes bytes = test::ReadFile(path);
    return bytes.size() >= 30 ? ReadU16(bytes, 28) : 0;
}

// Each test gets a program folder of its own, because pirokel.ini is looked for beside the
// executable: with a shared folder one test's settings would steer the next.
class PirokelProcessTest : public testing::Test {
protected:
    PirokelProcessTest()
    {
        fs::create_directories(programDirectory);
        fs::create_directories(pictures);
        // A failed copy throws, and the test then fails before its body runs.
        fs::copy_file(PIROKEL_EXECUTABLE, program);
    }

    // The stream is a temporary that is flushed and closed at the end of the statement, so the
    // text is on disk before a run can start. An older pirokel.ini is replaced as a whole.
    void WriteSettings(const std::string& text) { std::ofstream(programDirectory / "pirokel.ini", std::ios::binary) << text; }

    // Red, green and blue rise with x, y and x + y without wrapping (at most 252, 242 and 174), so
    // the 37 x 23 pixels have 851 different colours. That is more than 256, so even the 256-colour
    // output has to reduce them. The odd width also makes the padding of the rows matter. A second
    // call with the same name restores the photo.
    std::string WritePhoto(const std::string& name)
    {
        test::Picture picture = test::MakePicture(37, 23);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.at(x, y) = {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11), static_cast<std::uint8_t>((x + y) * 3)};
        test::WriteFile(pictures / name, test::TrueColourBmp(picture));
        return (pictures / name).string();
    }

    // The 45 pixels run through the table of 40 colours and start again at entry 0, so each colour
    // is used. With more than 16 of them in use, the conversion to 16 has colours to merge.
    std::string WriteIndexed(const std::string& name)
    {
        std::vector<RGBQUAD> table;
        for (int i = 0; i < 40; ++i)
            table.push_back({static_cast<std::uint8_t>(i * 6), 90, static_cast<std::uint8_t>(255 - i * 6), 0});
        std::vector<std::uint8_t> indices;
        for (int i = 0; i < 9 * 5; ++i)
            indices.push_back(static_cast<std::uint8_t>(i % 40));
        test::WriteFile(pictures / name, test::IndexedBmp(9, 5, table, indices));
        return (pictures / name).string();
    }

    // Members are initialised in the order they are declared and the paths below build on this
    // one, so it has to stay first.
    test::TemporaryDirectory directory;
    const fs::path programDirectory = directory / "program";
    const fs::path program = programDirectory / "pirokel";
    const fs::path pictures = directory / "pictures with blanks";
};

TEST_F(PirokelProcessTest, CommandLineRunConvertsEveryPathPrintsItsLinesAndKeepsThePosition)
{
    // The settings hold a window position, so the comparison at the end of the test would show a
    // run that drops or rewrites it.
    const std::string settings = "[Location]\nLeft=150\nTop=300\n\n[Option]\nTranscolor=1\nFileName=0\nFileInf=1\nPalette=0\nDither=0\n";
    WriteSettings(settings);
    const std::string photo = WritePhoto("photo.bmp");
    const std::string indexed = WriteIndexed("palette.BMP");
    const test::Bytes photoBytes = test::ReadFile(photo);

    // "-platform xcb" would make Qt look for a display, were any argument
    // handed to it; after "--" they are two paths like any other.
    const Finished finished = RunProgram(program, {photo, "--", "-platform", "xcb", indexed}, directory.path());
    // The two names that cannot be converted get a line each but leave the status at 0; the next
    // test shows that a .bmp that cannot be read gives 1.
    EXPECT_EQ(finished.exitStatus, 0) << finished.standardError;

    std::istringstream lines(finished.standardOutput);
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);)
        printed.push_back(line);
    // This has to stop the test when it fails, because the checks below index six lines without
    // looking at the size.
    ASSERT_EQ(printed.size(), 6u) << finished.standardOutput;
    EXPECT_TRUE(printed[0].starts_with("変換開始(")) << printed[0];
    EXPECT_EQ(printed[1], "photo.bmp(Full)->photo16.bmp(16)");
    EXPECT_EQ(printed[2], "-platformは変換できません。");
    EXPECT_EQ(printed[3], "xcbは変換できません。");
    EXPECT_EQ(printed[4], "palette.BMP(256)->palette16.bmp(16)");
    EXPECT_TRUE(printed[5].starts_with("変換終了(")) << printed[5];
    EXPECT_TRUE(finished.standardError.empty()) << finished.standardError;

    // A 4-bit BMP has 14 bytes of file header, 40 of info header and 16 table entries of 4 bytes
    // each, which makes the 118 used below.
    EXPECT_EQ(BitCountOf(pictures / "photo16.bmp"), 4);
    EXPECT_EQ(BitCountOf(pictures / "palette16.bmp"), 4);
    // 37 pixels of 4 bits take 19 bytes, padded to 20; the data start at 118.
    EXPECT_EQ(fs::file_size(pictures / "photo16.bmp"), 118u + 20u * 23u);
    EXPECT_EQ(test::ReadFile(photo), photoBytes) << "the source stays as it was";
    EXPECT_EQ(ReadText(programDirectory / "pirokel.ini"), settings) << "a command-line run writes no position";
}

TEST_F(PirokelProcessTest, FirstStartWritesTheOptionsAndAnUnreadableFileGivesStatusOne)
{
    // No settings are written beforehand, so the run works with its defaults, which give 256
    // colours.
    const std::string photo = WritePhoto("photo.bmp");
    const Finished finished = RunProgram(program, {photo, (pictures / "missing.bmp").string()}, directory.path());
    EXPECT_EQ(finished.exitStatus, 1);
    EXPECT_NE(finished.standardOutput.find("photo.bmp(Full)->photo256.bmp(256)\n"), std::string::npos) << finished.standardOutput;
    // The leading line break makes sure that a line begins with the name; the wording of the
    // reason is left open.
    EXPECT_NE(finished.standardOutput.find("\nmissing.bmp"), std::string::npos) << finished.standardOutput;
    EXPECT_EQ(BitCountOf(pictures / "photo256.bmp"), 8);
    EXPECT_FALSE(fs::exists(pictures / "missing256.bmp"));
    // The file is compared as a whole, so a [Location] section written by this run would fail the
    // test as well.
    EXPECT_EQ(ReadText(programDirectory / "pirokel.ini"), "[Option]\nTranscolor=0\nFileName=0\nFileInf=0\nPalette=0\nDither=0\n");
}

TEST_F(PirokelProcessTest, OverwriteOptionReplacesTheSource)
{
    // The other options are left out on purpose: a partial file has to work too, and the colours
    // then come out as 256.
    WriteSettings("[Option]\nFileName=1\n");
    const std::string photo = WritePhoto("photo.bmp");
    const Finished finished = RunProgram(program, {photo}, directory.path());
    EXPECT_EQ(finished.exitStatus, 0) << finished.standardError;
    EXPECT_NE(finished.standardOutput.find("photo.bmp(Full)->photo.bmp(256)\n"), std::string::npos) << finished.standardOutput;
    EXPECT_EQ(BitCountOf(photo), 8);
    // A count of one shows that the run left neither a photo256.bmp nor a working file next to the
    // replaced photo.
    EXPECT_EQ(std::distance(fs::directory_iterator(pictures), fs::directory_iterator()), 1);
}

TEST_F(PirokelProcessTest, AppendingNeverReplacesAPathOfTheRunAndARerunReplacesItsOwnOutputs)
{
    // scan1 ... scan120 in 16 colours: scan1's output would be scan116.bmp,
    // which is a picture of the run; it stays, the line says so, and the
    // others, scan116 among them, are converted.
    WriteSettings("[Option]\nTranscolor=1\nFileName=0\n");
    std::vector<std::string> paths;
    for (int number = 1; number <= 120; ++number) {
        // The number goes into the colour, and 120 still fits a byte, so the pictures differ from
        // each other and a mix-up changes bytes.
        test::Picture picture = test::MakePicture(6, 4, {static_cast<std::uint8_t>(number), 40, 90});
        paths.push_back((pictures / ("scan" + std::to_string(number) + ".bmp")).string());
        test::WriteFile(paths.back(), test::TrueColourBmp(picture));
    }
    // paths starts at scan1, so index 115 is scan116.
    const test::Bytes scan116 = test::ReadFile(paths[115]);

    // The second round gets the same arguments while the outputs of the first are already in the
    // folder. Those are not paths of the run, so they may be replaced, and lines, status and file
    // count have to come out the same.
    for (const char* run : {"FirstRun", "Rerun"}) {
        SCOPED_TRACE(run);
        const Finished finished = RunProgram(program, paths, directory.path());
        EXPECT_EQ(finished.exitStatus, 1) << finished.standardError;
        const std::vector<std::string> lines = FileLines(finished.standardOutput);
        ASSERT_EQ(lines.size(), 120u);
        EXPECT_EQ(lines[0], "scan116.bmpは既にあるため書き込みませんでした。");
        EXPECT_EQ(lines[1], "scan2.bmp(Full)->scan216.bmp(16)");
        EXPECT_EQ(lines[115], "scan116.bmp(Full)->scan11616.bmp(16)");
        EXPECT_TRUE(test::ReadFile(paths[115]) == scan116) << "the picture of the run is left as it is";
        EXPECT_EQ(BitCountOf((pictures / "scan11616.bmp").string()), 4);
        // 120 sources and 119 outputs, since scan1 has none. The rerun must not add to them.
        EXPECT_EQ(std::distance(fs::directory_iterator(pictures), fs::directory_iterator()), 239);
    }
}

TEST_F(PirokelProcessTest, WithoutPathsAndWithoutADisplayItSaysSoAndFails)
{
    const Finished finished = RunProgram(program, {}, directory.path());
    EXPECT_EQ(finished.exitStatus, 2) << "the status the README gives for no display";
    EXPECT_TRUE(finished.standardOutput.empty());
    // One line break means a message of exactly one line, without further complaints from a
    // library.
    EXPECT_EQ(std::count(finished.standardError.begin(), finished.standardError.end(), '\n'), 1) << finished.standardError;
    EXPECT_FALSE(fs::exists(programDirectory / "pirokel.ini")) << "nothing is started";
}

TEST_F(PirokelProcessTest, AHundredMegabyteSettingsFileServesARunWithinSixHundredMegabytes)
{
    if (test::underAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";
    // The limit used below, 600000 KiB, is about 614 MB. A file of 100 MB fits in it a few times
    // over, so a reader that keeps many copies or spends much memory on each line would not get
    // through.
    const std::size_t size = 100'000'000;
    const std::string options = "[Option]\nTranscolor=1\nFileName=0\nFileInf=0\nPalette=0\nDither=0\n";
    std::string keyLines;
    // Room for the options is included, so that neither the loop nor the last append has to move
    // 100 MB. Four bytes a line make 25 million lines.
    keyLines.reserve(size + options.size());
    while (keyLines.size() < size)
        keyLines += "k=v\n";
    keyLines += options;
    struct Row {
        const char* name;
        std::string settings;  // empty: a sparse file of 1 GB of zero bytes
        std::string added;     // what the run adds at the end of the file
        std::string outputSuffix;
    };
    const Row rows[] = {
        // The first start adds the options it does not find, after the blank lines.
        {"BlankLines", std::string(size, '\n'), "[Option]\nTranscolor=0\nFileName=0\nFileInf=0\nPalette=0\nDither=0\n", "256"},
        {"KeyLinesWithTheOptionsAtTheEnd", std::move(keyLines), "", "16"},
        // Too large to be read within the limit: it reads as missing and is kept.
        {"LargerThanTheLimit", "", "", "256"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path settingsFile = programDirectory / "pirokel.ini";
        if (row.settings.empty()) {
            // The file is emptied first, because resizing alone would keep the text of the row
            // before at its start. The zero bytes added next are a hole that takes hardly any disk
            // space.
            test::WriteFile(settingsFile, {});
            fs::resize_file(settingsFile, 1'000'000'000);
        } else {
            WriteSettings(row.settings);
        }
        const std::vector<std::string> photos{WritePhoto("a.bmp"), WritePhoto("b.bmp"), WritePhoto("c.bmp")};

        const Finished finished = RunProgramLimited(program, "-v 600000", photos, directory.path());

        EXPECT_EQ(finished.exitStatus, 0) << finished.standardError;
        std::vector<std::string> expected;
        // For the stem a and the suffix 16 this gives "a.bmp(Full)->a16.bmp(16)".
        for (const char* stem : {"a", "b", "c"})
            expected.push_back(std::string(stem) + ".bmp(Full)->" + stem + row.outputSuffix + ".bmp(" + row.outputSuffix + ")");
        EXPECT_EQ(FileLines(finished.standardOutput), expected);
        // The size is enough for the sparse file, which would be costly to read. The others are
        // compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts of 100 MB on a
        // failure.
        if (row.settings.empty())
            EXPECT_EQ(fs::file_size(settingsFile), 1'000'000'000u);
        else
            EXPECT_TRUE(ReadText(settingsFile) == row.settings + row.added) << "the settings file differs from what was expected";
        // Outputs left from this row could hide that the next one wrote none.
        for (const auto& entry : fs::directory_iterator(pictures))
            fs::remove(entry.path());
    }
}

TEST_F(PirokelProcessTest, APictureTooBigForTheMemoryLeftFailsAloneAndTheRunGoesOn)
{
    if (test::underAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";
    WriteSettings("[Option]\nTranscolor=0\nFileName=0\nFileInf=0\n");
    const std::string first = WritePhoto("first.bmp");
    // 12000 x 12000 pixels of 24 bits: 432 MB of pixel rows, more than the
    // limit of 300 MB leaves. The file is sparse.
    const fs::path big = pictures / "big.bmp";
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = header.biHeight = 12000;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // 12000 pixels of 3 bytes make rows of 36000 bytes, already a multiple of 4, so no padding has
    // to be counted.
    header.biSizeImage = 36000u * 12000u;
    test::Bytes headers = test::FileHeaderBytes(54 + header.biSizeImage, 54);
    const test::Bytes info = test::InfoHeaderBytes(header);
    headers.insert(headers.end(), info.begin(), info.end());
    test::WriteFile(big, headers);
    // The headers promise 432 MB and the file really has that length, so the picture fails for
    // want of memory and not as a truncated file.
    fs::resize_file(big, 54 + header.biSizeImage);
    const std::string last = WriteIndexed("last.bmp");

    const Finished finished = RunProgramLimited(program, "-v 300000", {first, big.string(), last}, directory.path());

    EXPECT_EQ(finished.exitStatus, 1) << finished.standardError;
    // The big picture has two lines: its conversion is announced before the memory runs out, and
    // the failure follows. last.bmp shows that the run recovers, and that an 8-bit source goes to
    // 16 colours even with Transcolor=0.
    EXPECT_EQ(FileLines(finished.standardOutput),
              (std::vector<std::string>{"first.bmp(Full)->first256.bmp(256)", "big.bmp(Full)->big256.bmp(256)",
                                        "big.bmpはメモリが足りないため変換できません。", "last.bmp(256)->last16.bmp(16)"}));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(pictures))
        names.insert(entry.path().filename().string());
    // Comparing the whole folder also shows that no partial big256.bmp stays behind.
    EXPECT_EQ(names, (std::set<std::string>{"first.bmp", "first256.bmp", "big.bmp", "last.bmp", "last16.bmp"}));
}

// A conversion without the limit serves as the reference. Even at one byte a pixel such a picture
// takes 90000 bytes, more than the 65536 of the limited stack, so a buffer of picture size on the
// stack would end the program.
TEST_F(PirokelProcessTest, PicturesLargerThanASmallStackConvertAsWithoutTheLimit)
{
    if (test::underAddressSanitizer)
        GTEST_SKIP() << "a 64 KiB stack is too small for AddressSanitizer's frames";
    // 300 x 300 pixels of many colours: every pass runs, all on the calling
    // thread, whose stack the limit bounds.
    test::Picture photo = test::MakePicture(300, 300);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x)
            photo.at(x, y) = {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5), static_cast<std::uint8_t>(x * y)};
    std::vector<RGBQUAD> table;
    for (int i = 0; i < 256; ++i)
        table.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i * 7), 0});
    std::vector<std::uint8_t> indices(300 * 300);
    // The index moves on by 13/7 on average and wraps at 256, so the rows of the picture are not
    // simple copies of each other.
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>(i * 13 / 7);

    for (const std::string transcolor : {"0", "1"}) {
        SCOPED_TRACE("Transcolor=" + transcolor);
        WriteSettings("[Option]\nTranscolor=" + transcolor + "\nFileName=0\nFileInf=0\n");
        const std::vector<std::string> sources{(pictures / "photo.bmp").string(), (pictures / "palette.bmp").string()};
        // Transcolor decides only about the photo; the picture with a palette is expected as
        // palette16.bmp in both rounds.
        const std::vector<fs::path> outputs{pictures / (transcolor == "0" ? "photo256.bmp" : "photo16.bmp"), pictures / "palette16.bmp"};
        test::WriteFile(sources[0], test::TrueColourBmp(photo));
        test::WriteFile(sources[1], test::IndexedBmp(300, 300, table, indices));

        const Finished limited = RunProgramLimited(program, "-s 64", sources, directory.path());
        EXPECT_EQ(limited.exitStatus, 0) << limited.standardOutput << limited.standardError;
        std::vector<test::Bytes> written;
        for (const fs::path& output : outputs) {
            // An output that was not written counts as empty bytes, so it shows up as a difference
            // in the comparison below. Removing the file then makes sure that the second run's
            // output is not a leftover of the first.
            written.push_back(fs::exists(output) ? test::ReadFile(output) : test::Bytes{});
            fs::remove(output);
        }

        const Finished unlimited = RunProgram(program, sources, directory.path());
        // Without a good reference the comparisons below would mean nothing, so the test stops
        // here.
        ASSERT_EQ(unlimited.exitStatus, 0) << unlimited.standardError;
        EXPECT_EQ(FileLines(limited.standardOutput), FileLines(unlimited.standardOutput));
        for (std::size_t i = 0; i < outputs.size(); ++i)
            EXPECT_TRUE(written[i] == test::ReadFile(outputs[i])) << outputs[i].filename() << " differs";
    }
}

// RunProgram sets SIGPIPE back to its default, so a program that did nothing about it would be
// killed at a printed line and come back as 141, with later pictures not converted.
TEST_F(PirokelProcessTest, ClosedStandardOutputEndsNoRunAndFailsNoFile)
{
    const std::string paths[] = {WritePhoto("a.bmp"), WritePhoto("b.bmp"), WritePhoto("c.bmp")};
    Launch launch;
    launch.closedStandardOutput = true;
    const Finished finished = RunProgram(program, {paths[0], paths[1], paths[2]}, directory.path(), launch);
    EXPECT_EQ(finished.exitStatus, 0) << "a failed echo is not a failed file\n" << finished.standardError;
    for (const char* output : {"a256.bmp", "b256.bmp", "c256.bmp"})
        EXPECT_TRUE(fs::exists(pictures / output)) << output << " is converted after the echo failed";
}

TEST_F(PirokelProcessTest, DisplayThatCannotBeOpenedLeavesCommandLineRunsOffscreenAndEndsOtherStartsWithStatusTwo)
{
    struct Row {
        const char* name;
        std::vector<std::string> environment;
    };
    const fs::path runtime = directory / "runtime";
    // An empty runtime folder makes sure that the Wayland name leads to no socket, whatever the
    // session of the user running the tests offers.
    fs::create_directories(runtime);
    const Row rows[] = {
        {"DISPLAY without an X server", {"DISPLAY=" + DeadDisplay()}},
        {"WAYLAND_DISPLAY without a compositor", {"WAYLAND_DISPLAY=pirokel-test-none", "XDG_RUNTIME_DIR=" + runtime.string()}},
    };
    for (const Row& row : rows) {
        Launch launch;
        launch.environment = row.environment;
        const std::string photo = WritePhoto("photo.bmp");
        // The output of the row before has to go, or the check for it below could pass without a
        // conversion.
        fs::remove(pictures / "photo256.bmp");
        const Finished converted = RunProgram(program, {photo}, directory.path(), launch);
        EXPECT_EQ(converted.exitStatus, 0) << row.name << "\n" << converted.standardError;
        EXPECT_TRUE(fs::exists(pictures / "photo256.bmp")) << row.name;
        EXPECT_NE(converted.standardOutput.find("photo.bmp(Full)->photo256.bmp(256)\n"), std::string::npos) << row.name;
        EXPECT_EQ(std::count(converted.standardError.begin(), converted.standardError.end(), '\n'), 1)
            << row.name << ": one note that the run is drawn offscreen\n" << converted.standardError;

        // The run with a path has written the settings of a first start. They are removed so that
        // the check at the end speaks about the start without paths alone.
        fs::remove(programDirectory / "pirokel.ini");
        const Finished waiting = RunProgram(program, {}, directory.path(), launch);
        EXPECT_EQ(waiting.exitStatus, 2) << row.name << "\n" << waiting.standardError;
        EXPECT_EQ(std::count(waiting.standardError.begin(), waiting.standardError.end(), '\n'), 1) << row.name << "\n" << waiting.standardError;
        EXPECT_FALSE(fs::exists(programDirectory / "pirokel.ini")) << row.name << ": nothing is started";
    }
}

TEST_F(PirokelProcessTest, HelpAndVersionPrintTheirTextAndTouchNoSettings)
{
    struct Row {
        std::vector<std::string> arguments;
        std::vector<std::string> printed;  // pieces of standard output, in order
    };
    const std::string settingsFile = (programDirectory / "pirokel.ini").string();
    const Row rows[] = {
        {{"--help"}, {"使い方: pirokel", "設定ファイル: " + settingsFile, "Usage: pirokel", "Settings file: " + settingsFile}},
        {{"-h"}, {"使い方: pirokel", "Usage: pirokel"}},
        {{"--version"}, {"pirokel 2.0.0\n"}},
    };
    for (const Row& row : rows) {
        const Finished finished = RunProgram(program, row.arguments, directory.path());
        EXPECT_EQ(finished.exitStatus, 0) << row.arguments[0];
        EXPECT_TRUE(finished.standardError.empty()) << row.arguments[0] << ": no window, so no display is needed\n" << finished.standardError;
        std::size_t at = 0;
        for (const std::string& piece : row.printed) {
            // The search goes on from the place of the last piece, which is what checks the order.
            // Once a piece is not found, at is npos and the pieces after it are reported too.
            at = finished.standardOutput.find(piece, at);
            EXPECT_NE(at, std::string::npos) << row.arguments[0] << " prints " << piece << "\n" << finished.standardOutput;
        }
        EXPECT_FALSE(fs::exists(programDirectory / "pirokel.ini")) << row.arguments[0] << " reads and writes no settings";
    }
    // The loop accepts extra text around the piece; this comparison does not.
    EXPECT_EQ(RunProgram(program, {"--version"}, directory.path()).standardOutput, "pirokel 2.0.0\n");

    // Beside paths they are still options, and the help wins; after "--" they are paths.
    const Finished helped = RunProgram(program, {"--version", "photo.bmp", "--help"}, directory.path());
    EXPECT_EQ(helped.exitStatus, 0);
    EXPECT_TRUE(helped.standardOutput.starts_with("使い方: pirokel")) << helped.standardOutput;
    const Finished paths = RunProgram(program, {"--", "--help", "--version"}, directory.path());
    EXPECT_EQ(paths.exitStatus, 0);
    // The break in front shows that both lines follow the start line directly. As names that
    // cannot be converted, they leave the status at 0.
    EXPECT_NE(paths.standardOutput.find("\n--helpは変換できません。\n--versionは変換できません。\n"), std::string::npos) << paths.standardOutput;
}

TEST_F(PirokelProcessTest, OptionsWinOverTheSettingsFileForThatRunOnlyAndLeaveTheFileAsItWas)
{
    // PHOTO stands in the table because the real path lies in a temporary folder and is known only
    // while the test runs.
    struct Row {
        const char* name;
        std::vector<std::string> arguments;  // "PHOTO" is the photo's path
        const char* line;    // the file's line
        const char* output;  // the file it writes, in the pictures' folder
    };
    // The file says 16 colours, appended to the name, in the design's mode.
    const std::string settings = "[Option]\nTranscolor=1\nFileName=0\nFileInf=0\nPalette=0\nDither=0\n";
    const Row rows[] = {
        {"no option: the file's values", {"PHOTO"}, "photo.bmp(Full)->photo16.bmp(16)", "photo16.bmp"},
        {"--colours=256", {"--colours=256", "PHOTO"}, "photo.bmp(Full)->photo256.bmp(256)", "photo256.bmp"},
        {"--colors=256", {"PHOTO", "--colors=256"}, "photo.bmp(Full)->photo256.bmp(256)", "photo256.bmp"},
        {"-c 256", {"-c", "256", "PHOTO"}, "photo.bmp(Full)->photo256.bmp(256)", "photo256.bmp"},
        {"-c 16 after -c 256: the last wins", {"-c", "256", "PHOTO", "-c", "16"}, "photo.bmp(Full)->photo16.bmp(16)", "photo16.bmp"},
        {"--overwrite", {"--overwrite", "PHOTO"}, "photo.bmp(Full)->photo.bmp(16)", "photo.bmp"},
        {"--append after --overwrite", {"--overwrite", "PHOTO", "--append"}, "photo.bmp(Full)->photo16.bmp(16)", "photo16.bmp"},
        {"--palette=quality", {"--palette=quality", "PHOTO"}, "photo.bmp(Full)->photo16.bmp(16)", "photo16.bmp"},
        {"--palette=histogram", {"--palette=histogram", "PHOTO"}, "photo.bmp(Full)->photo16.bmp(16)", "photo16.bmp"},
        {"--dither=none", {"--dither=none", "PHOTO"}, "photo.bmp(Full)->photo16.bmp(16)", "photo16.bmp"},
        {"--dither=diffusion", {"--dither=diffusion", "PHOTO"}, "photo.bmp(Full)->photo16.bmp(16)", "photo16.bmp"},
        {"--dither=ordered", {"--dither=ordered", "PHOTO"}, "photo.bmp(Full)->photo16.bmp(16)", "photo16.bmp"},
        {"--palette=quality --dither=diffusion", {"--palette=quality", "--dither=diffusion", "PHOTO"}, "photo.bmp(Full)->photo16.bmp(16)",
         "photo16.bmp"},
        {"--no-window", {"--no-window", "PHOTO"}, "photo.bmp(Full)->photo16.bmp(16)", "photo16.bmp"},
    };
    // The names are keys here, so they have to be unique, and they must match the at() calls after
    // the loop letter by letter: at() throws for an unknown one.
    std::map<std::string, test::Bytes> outputs;  // by the row's name
    for (const Row& row : rows) {
        for (const char* name : {"photo.bmp", "photo16.bmp", "photo256.bmp"})
            fs::remove(pictures / name);
        // The file is written again for each row, so a run that did change it fails its own row
        // and does not upset the following ones.
        WriteSettings(settings);
        const std::string photo = WritePhoto("photo.bmp");
        const test::Bytes original = test::ReadFile(photo);
        std::vector<std::string> arguments;
        for (const std::string& argument : row.arguments)
            arguments.push_back(argument == "PHOTO" ? photo : argument);
        const Finished finished = RunProgram(program, arguments, directory.path());
        EXPECT_EQ(finished.exitStatus, 0) << row.name << "\n" << finished.standardError;
        EXPECT_EQ(FileLines(finished.standardOutput), std::vector<std::string>{row.line}) << row.name;
        // The end of the expected line gives the depth: "(16)" asks for 4 bits a pixel, "(256)"
        // for 8.
        EXPECT_EQ(BitCountOf(pictures / row.output), std::string_view(row.line).ends_with("(16)") ? 4u : 8u) << row.name;
        // In the row that overwrites, the output is the source itself, so there is no original
        // left to compare with.
        if (std::string_view(row.output) != "photo.bmp") {
            EXPECT_EQ(test::ReadFile(photo), original) << row.name << ": the source stays";
        }
        EXPECT_EQ(ReadText(programDirectory / "pirokel.ini"), settings) << row.name << ": the settings file is not changed";
        outputs[row.name] = test::ReadFile(pictures / row.output);
    }
    // The options of the design's own mode give its bytes; each quality mode
    // gives bytes of its own.
    const test::Bytes& design = outputs.at("no option: the file's values");
    EXPECT_EQ(outputs.at("--palette=histogram"), design);
    EXPECT_EQ(outputs.at("--dither=none"), design);
    for (const char* name : {"--palette=quality", "--dither=diffusion", "--dither=ordered", "--palette=quality --dither=diffusion"})
        EXPECT_NE(outputs.at(name), design) << name;
    // The pair must differ from either option alone; otherwise one of the two could be ignored
    // unnoticed when both are given.
    EXPECT_NE(outputs.at("--palette=quality --dither=diffusion"), outputs.at("--palette=quality"));
    EXPECT_NE(outputs.at("--palette=quality --dither=diffusion"), outputs.at("--dither=diffusion"));
}

TEST_F(PirokelProcessTest, UsageErrorsNameTheOptionExitWithTwoAndConvertNothing)
{
    struct Row {
        std::vector<std::string> arguments;  // "PHOTO" is the photo's path
        const char* named;                   // in the message
    };
    // An option with a bad value is named together with it, as in "-c 17", and one that lacks its
    // value by its name alone. The last three rows have no path: options or a bare "--" without
    // one are an error too, not a start of the window.
    const Row rows[] = {
        {{"--bogus", "PHOTO"}, "--bogus"},
        {{"PHOTO", "-x"}, "-x"},
        {{"--colours=12", "PHOTO"}, "--colours=12"},
        {{"--colors=", "PHOTO"}, "--colors"},
        {{"--colours", "PHOTO"}, "--colours"},
        {{"PHOTO", "-c"}, "-c"},
        {{"-c", "17", "PHOTO"}, "-c 17"},
        {{"--palette=best", "PHOTO"}, "--palette=best"},
        {{"--dither=floyd", "PHOTO"}, "--dither=floyd"},
        {{"--overwrite=yes", "PHOTO"}, "--overwrite"},
        {{"--no-window"}, "--no-window"},
        {{"-c", "16", "--"}, "-c"},
        {{"--"}, "--"},
    };
    for (const Row& row : rows) {
        fs::remove(programDirectory / "pirokel.ini");
        const std::string photo = WritePhoto("photo.bmp");
        std::vector<std::string> arguments;
        for (const std::string& argument : row.arguments)
            arguments.push_back(argument == "PHOTO" ? photo : argument);
        const Finished finished = RunProgram(program, arguments, directory.path());
        EXPECT_EQ(finished.exitStatus, 2) << row.named;
        EXPECT_TRUE(finished.standardOutput.empty()) << row.named << ": nothing is converted\n" << finished.standardOutput;
        // The colon after the name pins down where it ends: a message that starts "pirokel: -c
        // 17:" does not satisfy a search for "pirokel: -c:".
        EXPECT_NE(finished.standardError.find(std::string("pirokel: ") + row.named + ":"), std::string::npos)
            << row.named << "\n" << finished.standardError;
        EXPECT_NE(finished.standardError.find("--help"), std::string::npos) << row.named;
        // Without a settings file the colours are 256, so this is the name a conversion started by
        // mistake would leave.
        EXPECT_FALSE(fs::exists(pictures / "photo256.bmp")) << row.named;
        EXPECT_FALSE(fs::exists(programDirectory / "pirokel.ini")) << row.named << ": nothing is written";
    }
}

// The dynamic loader's own account of the libraries it loads.
std::set<std::string> LoadedLibraries(const std::string& loaderLog)
{
    std::set<std::string> names;
    std::istringstream lines(loaderLog);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("calling init: ");
        // The path starts right after the 14 characters of "calling init: ". A line that ends in
        // /lib/libc.so.6 gives libc.so.6, so the names do not depend on where a system keeps its
        // libraries.
        if (at != std::string::npos)
            names.insert(fs::path(line.substr(at + 14)).filename().string());
    }
    return names;
}

TEST_F(PirokelProcessTest, ARunThatShowsNoWindowLoadsNoWindowLibrary)
{
    struct Row {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> options;
    };
    const Row rows[] = {
        {"no display", {}, {}},
        {"a display that cannot be opened", {"DISPLAY=" + DeadDisplay()}, {}},
        {"--no-window", {}, {"--no-window"}},
        {"QT_QPA_PLATFORM=offscreen", {"QT_QPA_PLATFORM=offscreen"}, {}},
    };
    for (const Row& row : rows) {
        Launch launch;
        launch.environment = row.environment;
        // This makes the glibc loader write its log to standard error, so this test cannot demand
        // an empty standardError as others do.
        launch.environment.push_back("LD_DEBUG=libs");
        std::vector<std::string> arguments = row.options;
        arguments.push_back(WritePhoto("photo.bmp"));
        const Finished finished = RunProgram(program, arguments, directory.path(), launch);
        EXPECT_EQ(finished.exitStatus, 0) << row.name;
        EXPECT_NE(finished.standardOutput.find("photo.bmp(Full)->photo256.bmp(256)"), std::string::npos) << row.name;
        const std::set<std::string> loaded = LoadedLibraries(finished.standardError);
        // The checks below look for names that must be absent, and an empty or changed log would
        // satisfy them all. Finding libc first shows that there is a log and that it was
        // understood.
        EXPECT_TRUE(loaded.contains("libc.so.6")) << row.name << ": the loader's log is read\n" << finished.standardError;
        // Names are compared by their beginning, so "libQt6" covers each Qt 6 library and no
        // version number has to be kept up to date.
        for (const std::string& library : loaded)
            for (const char* windowLibrary : {"libQt6", "libxcb", "libX11", "libwayland", "libGL", "libEGL", "pirokel-forms"})
                EXPECT_FALSE(library.starts_with(windowLibrary)) << row.name << " loads " << library;
        // Nor, for a BMP, the decoders of the other formats.
        for (const std::string& library : loaded)
            for (const char* decoderLibrary : {"pirokel-pictures", "libpng", "libjpeg", "libtiff", "libgif", "libwebp"})
                EXPECT_FALSE(library.starts_with(decoderLibrary)) << row.name << " loads " << library;
    }
}

// An X server of the test's own (Xvfb) on a display number nothing serves,
// ended with the test.
class VirtualDisplay {
public:
    // Returns once the server's socket exists or the wait is over. A failure does not throw; the
    // caller has to ask Ready().
    VirtualDisplay()
        : m_name(DeadDisplay())
    {
        std::vector<std::string> argv{"Xvfb", m_name, "-nolisten", "tcp", "-screen", "0", "640x480x24"};
        std::vector<char*> pointers;
        for (std::string& argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // After a failed spawn the pid has no defined value, so it is set to 0, which the rest of
        // the class reads as "no server".
        if (posix_spawnp(&m_server, "Xvfb", &actions, nullptr, pointers.data(), environ) != 0)
            m_server = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The name ":90" without its colon leads to /tmp/.X11-unix/X90.
        const fs::path socket = "/tmp/.X11-unix/X" + m_name.substr(1);
        // At most 100 waits of 50 ms, so about 5 seconds, and none at all if the server was not
        // started.
        for (int wait = 0; m_server != 0 && wait < 100 && !fs::exists(socket); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_ready = m_server != 0 && fs::exists(socket);
    }
    ~VirtualDisplay()
    {
        // Without this check, kill with pid 0 would send the signal to the test's own process
        // group.
        if (m_server != 0) {
            kill(m_server, SIGTERM);
            // Collects the ended server, so that none is left running or as a zombie when the test
            // is over.
            waitpid(m_server, nullptr, 0);
        }
    }
    // A copy would end the same process a second time, when its pid may already belong to another
    // one.
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    pid_t m_server = 0;
    bool m_ready = false;
};

// Where a display is, a run with paths shows its window: the forms module
// converts, the pictures module decodes a PNG for it, and the lines come out
// as in a run without a window. The program has a C++ library of its own
// linked in; the shared one is the modules', loaded with them.
TEST_F(PirokelProcessTest, AWindowedRunWithPathsConvertsAndPrintsItsLines)
{
    if (std::system("command -v Xvfb > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-test-deps.sh installs xvfb)";
    VirtualDisplay display;
    ASSERT_TRUE(display.Ready()) << "Xvfb did not start on " << display.Name();
    std::vector<std::uint8_t> samples;
    // 6 x 4 pixels with three samples each make 72 bytes. As 37 is odd, their values modulo 256
    // are all different.
    for (int i = 0; i < 6 * 4 * 3; ++i)
        samples.push_back(static_cast<std::uint8_t>(i * 37));
    test::WriteFile(pictures / "drawing.png", test::PngBytes({6, 4, 2, 8, false, {}, {}}, samples));
    const std::string photo = WritePhoto("photo.bmp");
    // The forms module beside the program, as in the build tree.
    fs::copy_file(PIROKEL_FORMS_MODULE, programDirectory / "pirokel-forms.so");
    Launch launch;
    launch.environment = {"DISPLAY=" + display.Name(), "LD_DEBUG=libs"};
    const Finished finished = RunProgram(program, {photo, (pictures / "drawing.png").string()}, directory.path(), launch);
    // The loader's log is in this text, so only its start is shown on a failure.
    EXPECT_EQ(finished.exitStatus, 0) << finished.standardError.substr(0, 2000);
    EXPECT_EQ(FileLines(finished.standardOutput),
              (std::vector<std::string>{"photo.bmp(Full)->photo256.bmp(256)", "drawing.png(Full)->drawing256.bmp(256)"}));
    EXPECT_EQ(BitCountOf(pictures / "photo256.bmp"), 8);
    EXPECT_EQ(BitCountOf(pictures / "drawing256.bmp"), 8);
    const std::set<std::string> loaded = LoadedLibraries(finished.standardError);
    EXPECT_TRUE(loaded.contains("pirokel-forms.so")) << "the window was not shown";
    EXPECT_TRUE(loaded.contains("pirokel-pictures.so"));
    // The loader initialises what the program itself needs before it hands it control.
    const std::string beforeMain = finished.standardError.substr(0, finished.standardError.find("transferring control: "));
#ifndef __SANITIZE_ADDRESS__  // a sanitized program keeps the shared library, whose allocations the sanitizer sees
    EXPECT_FALSE(LoadedLibraries(beforeMain).contains("libstdc++.so.6")) << "the program loads the shared C++ library at its start";
#endif
    // The counterpart of the check above: absent at the start, the library has to appear later in
    // the same log.
    EXPECT_TRUE(loaded.contains("libstdc++.so.6")) << "the forms module runs without the shared C++ library";
}

}  // namespace
}  // namespace pirokel
