// Helpers of the Windows tests and benchmarks: a fresh directory, files as
// bytes, drop data, the message pump of the test thread, and the real program
// started as a process.
#pragma once

#include "shell/win32/WindowsApi.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pirokel::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it afterwards.
class WindowsTemporaryDirectory {
public:
    WindowsTemporaryDirectory();
    ~WindowsTemporaryDirectory();
    WindowsTemporaryDirectory(const WindowsTemporaryDirectory&) = delete;
    WindowsTemporaryDirectory& operator=(const WindowsTemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string ReadFileText(const std::filesystem::path& path);
void WriteFileText(const std::filesystem::path& path, const std::string& text);

// The drop data Explorer hands over with WM_DROPFILES for the paths, in their
// order; DragFinish frees it.
HDROP MakeDrop(const std::vector<std::filesystem::path>& paths);

// Handles the test thread's messages until done() holds or the time is up;
// whether done() held.
bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs executable with the argument text in directory and waits for it to end
// (killing it after the timeout); its exit code, or -1 when it could not start
// or had to be killed. onStarted, when given, runs while the process runs.
// With standardOutput, the process's standard output goes to that file.
int RunProcess(const std::filesystem::path& executable, const std::wstring& argumentText,
               const std::filesystem::path& directory, const std::function<void(const PROCESS_INFORMATION&)>& onStarted = {},
               std::chrono::milliseconds timeout = std::chrono::seconds(60), const std::filesystem::path& standardOutput = {});

// The first top-level window of the class that belongs to the process, waited
// for up to the timeout; none when it does not appear.
HWND WaitForProcessWindow(DWORD processId, const wchar_t* className, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Opens the popup menu of the process's disc by a right click and picks Exit,
// its last item, by keys; whether the menu opened.
bool PickExitFromThePopupMenu(DWORD processId, HWND disc);

}  // namespace pirokel::test
