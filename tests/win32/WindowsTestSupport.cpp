/*
 * Gives tests their files, drop data, message pumping and control of a child process. Text is read
 * and written as raw bytes, and the temporary directory object owns its directory until
 * destruction. Two ways of waiting are used: PumpMessagesUntil dispatches the calling thread's own
 * messages, while WaitForProcessWindow polls the desktop for another process's window. RunProcess
 * blocks until the child ends, so code that drives the child's windows, such as
 * PickExitFromThePopupMenu, has to run from its onStarted callback or on another thread.
 */
#include "WindowsTestSupport.h"

#include <shlobj.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace pirokel::test {

WindowsTemporaryDirectory::WindowsTemporaryDirectory()
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path candidate =
            base / ("pirokel-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()) + "-" +
                    std::to_string(attempt));
        // Creation fails when the name already exists, so success proves the directory is new and
        // belongs to this object. A failure moves on to the next attempt number.
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary directory could be made");
}

WindowsTemporaryDirectory::~WindowsTemporaryDirectory()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal, such as a file still held open, from
    // throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFileText(const std::filesystem::path& path)
{
    // Binary mode keeps CR LF pairs as they are. A file that can't be opened yields an empty
    // string, not an exception.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Also catches a failed open, because writing to an unopened stream leaves it in a failed
    // state.
    if (!file)
        throw std::runtime_error("could not write " + path.string());
}

// A DROPFILES header and the wide paths, each ended by a NUL, the list ended
// by one more.
HDROP MakeDrop(const std::vector<std::filesystem::path>& paths)
{
    std::wstring names;
    for (const auto& path : paths)
        names += path.wstring() + L'\0';
    // For C:\a and C:\b the text is 5 + 5 + 1 = 11 wide characters, so 22 bytes follow the header.
    names += L'\0';
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Tested only once the queue is empty, and before the deadline, so even a zero timeout
        // gets one check.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Wakes on new input or after 10 ms, so a condition that changes without any message is
        // still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

int RunProcess(const std::filesystem::path& executable, const std::wstring& argumentText,
               const std::filesystem::path& directory, const std::function<void(const PROCESS_INFORMATION&)>& onStarted,
               std::chrono::milliseconds timeout, const std::filesystem::path& standardOutput)
{
    std::wstring commandLine = L"\"" + executable.wstring() + L"\"";
    if (!argumentText.empty())
        commandLine += L" " + argumentText;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE output = INVALID_HANDLE_VALUE;
    if (!standardOutput.empty()) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        output = CreateFileW(standardOutput.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable buffer. Handles are
    // inherited only when an output file was opened.
    const BOOL started = CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr,
                                        output != INVALID_HANDLE_VALUE, 0, nullptr, directory.c_str(), &startup, &process);
    // The child has its own inherited handle, so this copy is closed whether or not the start
    // succeeded.
    if (output != INVALID_HANDLE_VALUE)
        CloseHandle(output);
    if (!started)
        return -1;
    // Runs on this thread before the wait begins, so its time doesn't count towards the timeout.
    // The handles it receives are closed before RunProcess returns.
    if (onStarted)
        onStarted(process);
    int result = -1;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        result = static_cast<int>(exitCode);
    } else {
        TerminateProcess(process.hProcess, 99);
        // Termination is asynchronous; this gives the process up to five seconds to be gone. The
        // result stays -1, so the code 99 is not returned.
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

HWND WaitForProcessWindow(DWORD processId, const wchar_t* className, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        HWND window = nullptr;
        // Passing the previous window continues the search after it, which steps past windows of
        // the same class that belong to other processes or are hidden.
        while ((window = FindWindowExW(nullptr, window, className, nullptr)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == processId && IsWindowVisible(window))
                return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

bool PickExitFromThePopupMenu(DWORD processId, HWND disc)
{
    // Posted rather than sent, so this call doesn't block while the disc's thread runs the menu's
    // own message loop.
    PostMessageW(disc, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(15, 15));
    HWND menu = WaitForProcessWindow(processId, L"#32768");
    if (menu == nullptr)
        return false;
    // 終了 is the last item.
    PostMessageW(menu, WM_KEYDOWN, VK_UP, 1);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 1);
    return true;
}

}  // namespace pirokel::test
