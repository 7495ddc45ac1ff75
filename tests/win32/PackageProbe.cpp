// What the package tests (installer-test.sh, portable-zip-test.sh) ask of
// Windows itself, printed as UTF-8 lines for the shell to check:
//   shortcut <file.lnk>   the link's target, arguments and working folder,
//                         as Explorer resolves them
//   uninstall-entry       the values of Pirokel's key under the user's
//                         Uninstall key; status 1 when there is none
//   exit-from-menu <exe>  starts the program without arguments, picks Exit
//                         from its popup menu; the program's exit status, or
//                         99 when its disc or menu did not appear
#include "WindowsTestSupport.h"

#include "shell/win32/TextEncoding.h"
#include "shell/win32/WindowClasses.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pirokel {
namespace {

void PrintLine(const std::wstring& name, const std::wstring& value)
{
    std::printf("%s=%s\n", Utf8FromWide(name).c_str(), Utf8FromWide(value).c_str());
}

int PrintShortcut(const std::wstring& file)
{
    if (FAILED(CoInitialize(nullptr)))
        return 1;
    IShellLinkW* link = nullptr;
    IPersistFile* persisted = nullptr;
    int status = 1;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted))) &&
        SUCCEEDED(persisted->Load(file.c_str(), STGM_READ))) {
        wchar_t text[INFOTIPSIZE]{};
        link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
        PrintLine(L"target", text);
        text[0] = L'\0';
        link->GetArguments(text, INFOTIPSIZE);
        PrintLine(L"arguments", text);
        text[0] = L'\0';
        link->GetWorkingDirectory(text, MAX_PATH);
        PrintLine(L"folder", text);
        status = 0;
    }
    if (persisted != nullptr)
        persisted->Release();
    if (link != nullptr)
        link->Release();
    CoUninitialize();
    return status;
}

int PrintUninstallEntry()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pirokel", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return 1;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        DWORD type = 0;
        // Two bytes more than the value may take, so that a text always ends in a NUL.
        std::vector<BYTE> data(4096 + sizeof(wchar_t));
        DWORD dataLength = 4096;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &dataLength) != ERROR_SUCCESS)
            break;
        if (type == REG_SZ || type == REG_EXPAND_SZ)
            PrintLine(name, reinterpret_cast<const wchar_t*>(data.data()));
        else if (type == REG_DWORD)
            PrintLine(name, std::to_wstring(*reinterpret_cast<const DWORD*>(data.data())));
    }
    RegCloseKey(key);
    return 0;
}

int ExitFromMenu(const std::wstring& program)
{
    const std::filesystem::path path(program);
    bool picked = false;
    const int status = test::RunProcess(path, L"", path.parent_path(), [&](const PROCESS_INFORMATION& process) {
        if (HWND disc = test::WaitForProcessWindow(process.dwProcessId, form1ClassName))
            picked = test::PickExitFromThePopupMenu(process.dwProcessId, disc);
    }, std::chrono::seconds(30));
    return picked ? status : 99;
}

}  // namespace
}  // namespace pirokel

int wmain(int argumentCount, wchar_t** arguments)
{
    const std::wstring command = argumentCount > 1 ? arguments[1] : L"";
    if (command == L"shortcut" && argumentCount == 3)
        return pirokel::PrintShortcut(arguments[2]);
    if (command == L"uninstall-entry" && argumentCount == 2)
        return pirokel::PrintUninstallEntry();
    if (command == L"exit-from-menu" && argumentCount == 3)
        return pirokel::ExitFromMenu(arguments[2]);
    std::fprintf(stderr, "usage: pirokel_win32_package_probe shortcut FILE | uninstall-entry | exit-from-menu PROGRAM\n");
    return 2;
}
