// Measures the forms as the Windows program draws them at the system's dots
// per inch, for dpi-awareness-test.sh: the disc's window and region, its
// icons, the strip and its list, the About box and each of its controls, and
// the height of every font. Wine hands every program the system's dots per
// inch, as Windows hands them to a program that declares itself aware of
// them; a program that does not is drawn at 96 and stretched by Windows.
// One line per length: "<what> <pixels>". With a program's path, the first
// lines are the dots per inch and the awareness its manifest declares.
#include "WindowsTestSupport.h"

#include "shell/forms/Form1.h"
#include "shell/win32/ProfileSettings.h"
#include "shell/win32/TextEncoding.h"
#include "shell/win32/Win32Forms.h"

#include "core/ConversionWorkspace.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace pirokel {
namespace {

void PrintLength(const std::string& what, long pixels)
{
    std::printf("%s %ld\n", what.c_str(), pixels);
}

void PrintBox(const std::string& what, const RECT& box)
{
    PrintLength(what + ".width", box.right - box.left);
    PrintLength(what + ".height", box.bottom - box.top);
}

RECT WindowBox(HWND window)
{
    RECT box{};
    GetWindowRect(window, &box);
    return box;
}

void PrintFont(const std::string& what, HWND window)
{
    auto* font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW description{};
    if (font != nullptr && GetObjectW(font, sizeof description, &description) == sizeof description)
        PrintLength(what + ".font", std::labs(description.lfHeight));
    else
        PrintLength(what + ".font", 0);
}

void PrintIcon(const std::string& what, HICON icon)
{
    ICONINFO info{};
    BITMAP bitmap{};
    if (icon != nullptr && GetIconInfo(icon, &info)) {
        GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    PrintLength(what + ".side", bitmap.bmWidth);
}

// The value of one DPI setting of the program's manifest, "-" when there is none.
std::string ManifestSetting(const std::wstring& program, const wchar_t* name)
{
    ACTCTXW description{};
    description.cbSize = sizeof description;
    description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    description.lpSource = program.c_str();
    description.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    HANDLE context = CreateActCtxW(&description);
    if (context == INVALID_HANDLE_VALUE)
        return "no-manifest";
    wchar_t value[64]{};
    SIZE_T written = 0;
    const bool found = QueryActCtxSettingsW(0, context, nullptr, name, value, 64, &written) && value[0] != 0;
    ReleaseActCtx(context);
    return found ? Utf8FromWide(value) : "-";
}

void MeasureForms()
{
    test::WindowsTemporaryDirectory directory;
    test::WriteFileText(directory / "pirokel.ini", "[Location]\r\nLeft=1500\r\nTop=3000\r\n");
    ProfileSettings settings{[&] { return directory / "pirokel.exe"; }};
    auto workspace = std::make_unique<ConversionWorkspace>();
    std::ostringstream standardOutput;
    Win32Forms forms{GetModuleHandleW(nullptr)};
    Form1 form1{forms, settings, *workspace, standardOutput, [] { return std::string("10:20:30"); }};
    forms.SetEvents(form1);
    form1.Load(std::nullopt);

    HWND disc = forms.Window(FormId::Form1);
    PrintBox("Form1", WindowBox(disc));
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    RECT regionBox{};
    if (GetWindowRgn(disc, region) != ERROR)
        GetRgnBox(region, &regionBox);
    DeleteObject(region);
    PrintBox("Form1.region", regionBox);
    PrintIcon("Form1.icon.large", reinterpret_cast<HICON>(SendMessageW(disc, WM_GETICON, ICON_BIG, 0)));
    PrintIcon("Form1.icon.small", reinterpret_cast<HICON>(SendMessageW(disc, WM_GETICON, ICON_SMALL, 0)));

    forms.Show(FormId::Form2, ShowMode::Modeless);
    forms.AddLogLine("変換開始(10:20:30)");
    PrintBox("Form2", WindowBox(forms.Window(FormId::Form2)));
    PrintBox("List1", WindowBox(forms.List1()));
    PrintLength("List1.line", static_cast<long>(SendMessageW(forms.List1(), LB_GETITEMHEIGHT, 0, 0)));
    PrintFont("List1", forms.List1());

    forms.Show(FormId::frm_Version, ShowMode::Modeless);
    HWND box = forms.Window(FormId::frm_Version);
    RECT client{};
    GetClientRect(box, &client);
    PrintBox("frm_Version.client", client);
    int index = 0;
    for (HWND control = GetWindow(box, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
        wchar_t className[32]{};
        GetClassNameW(control, className, 32);
        const std::string what = "frm_Version." + Utf8FromWide(className) + std::to_string(index++);
        PrintBox(what, WindowBox(control));
        PrintFont(what, control);
    }
    forms.Unload(FormId::frm_Version);
    forms.Unload(FormId::Form2);
    forms.Unload(FormId::Form1);
}

}  // namespace
}  // namespace pirokel

int wmain(int argumentCount, wchar_t** arguments)
{
    HDC screen = GetDC(nullptr);
    std::printf("dpi %d\n", GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    if (argumentCount > 1) {
        std::printf("dpiAware %s\n", pirokel::ManifestSetting(arguments[1], L"dpiAware").c_str());
        std::printf("dpiAwareness %s\n", pirokel::ManifestSetting(arguments[1], L"dpiAwareness").c_str());
    }
    pirokel::MeasureForms();
    return 0;
}
