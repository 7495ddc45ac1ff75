// Long runs of the Windows program: one drop of 2000 and one of 20000 tiny
// pictures onto the real disc, with the strip shown, each timed from the drop
// to the end of its run. Adding a line must cost the same however long the
// log already is, so ten times the files may take at most twelve times as
// long. The system's command line is too short for 20000 paths; a drop from
// Explorer carries any number.
//
//   wine build-win32/bench/win32/pirokel_long_run.exe [count...]
//
// Exit status 1 when the last count takes more than 12 times per tenfold files.
#include "tests/win32/WindowsTestSupport.h"

#include "shell/forms/Form1.h"
#include "shell/program/LocalTime.h"
#include "shell/win32/ProfileSettings.h"
#include "shell/win32/Win32Forms.h"
#include "tests/support/BmpBuilder.h"

#include "core/ConversionWorkspace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

int main(int argc, char** argv)
{
    using namespace pirokel;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {2000, 20000};

    test::WindowsTemporaryDirectory directory;
    test::WriteFileText(directory / "pirokel.ini", "[Option]\r\nTranscolor=0\r\nFileName=0\r\nFileInf=1\r\n");
    const std::filesystem::path picture = directory / "p.bmp";
    test::WriteFile(picture, test::TrueColourBmp(test::MakePicture(1, 1, {40, 80, 120})));

    auto workspace = std::make_unique<ConversionWorkspace>();
    ProfileSettings settings([&] { return directory / "pirokel.exe"; });
    Win32Forms forms(GetModuleHandleW(nullptr));
    std::ostringstream standardOutput;
    Form1 form1(forms, settings, *workspace, standardOutput, CurrentLocalTime);
    forms.SetEvents(form1);
    form1.Load(std::nullopt);

    std::vector<double> seconds;
    for (const int count : counts) {
        std::vector<std::filesystem::path> paths;
        for (int i = 0; i < count; ++i) {
            const std::filesystem::path folder = directory / std::to_wstring(i);
            std::filesystem::create_directories(folder);
            paths.push_back(folder / L"q.bmp");
            std::filesystem::remove(folder / L"q256.bmp");
            if (!std::filesystem::exists(paths.back()))
                std::filesystem::copy_file(picture, paths.back());
        }
        const auto start = std::chrono::steady_clock::now();
        SendMessageW(forms.Window(FormId::Form1), WM_DROPFILES, reinterpret_cast<WPARAM>(test::MakeDrop(paths)), 0);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::printf("%6d files: %7.2f s\n", count, seconds.back());
    }
    if (counts.size() < 2)
        return 0;
    const double ratio = seconds.back() / seconds.front();
    const double allowed = 1.2 * counts.back() / counts.front();
    std::printf("time(%d) / time(%d) = %.1f (at most %.1f)\n", counts.back(), counts.front(), ratio, allowed);
    return ratio <= allowed ? 0 : 1;
}
