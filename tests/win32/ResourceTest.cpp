// The resources of the built pirokel.exe, read back the way Windows reads
// them: the version information through GetFileVersionInfoW, the icon group
// through the icon functions, and the manifest as the activation context the
// loader builds from it. Each of the icon's images is the disc as the
// program's own drawing code draws it at that size.
#include "shell/design/DiscPictures.h"
#include "shell/win32/TextEncoding.h"
#include "shell/win32/WindowsApi.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pirokel {
namespace {

// The executable's resources without running it.
class ProgramResources {
public:
    ProgramResources()
        : m_module(LoadLibraryExW(WideFromUtf8(PIROKEL_PROGRAM).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~ProgramResources()
    {
        if (m_module != nullptr)
            FreeLibrary(m_module);
    }
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;

    HMODULE Module() const { return m_module; }

    // The bytes of one resource; empty when there is none.
    std::vector<std::uint8_t> Bytes(const wchar_t* type, const wchar_t* name) const
    {
        HRSRC resource = FindResourceW(m_module, name, type);
        if (resource == nullptr)
            return {};
        const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(m_module, resource)));
        return {data, data + SizeofResource(m_module, resource)};
    }

private:
    HMODULE m_module;
};

TEST(ResourceTest, VersionInformationNamesTheProductAndItsVersion)
{
    const std::wstring program = WideFromUtf8(PIROKEL_PROGRAM);
    DWORD ignored = 0;
    std::vector<std::uint8_t> block(GetFileVersionInfoSizeW(program.c_str(), &ignored));
    ASSERT_FALSE(block.empty()) << "no version information";
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u) << "2.0";
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u) << "0.0";
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    ASSERT_EQ(length, sizeof(Translation));
    EXPECT_EQ(translation->language, 0x0411) << "Japanese";
    EXPECT_EQ(translation->codePage, 1200) << "Unicode";

    const struct {
        const wchar_t* name;
        const char* value;
    } strings[] = {
        {L"ProductName", "Pirokel"},
        {L"FileDescription", "Pirokel BMP 減色ツール"},
        {L"FileVersion", "2.0.0.0"},
        {L"ProductVersion", "2.0.0.0"},
        {L"LegalCopyright", "(C) Pirokel 開発チーム"},
        {L"CompanyName", "Pirokel 開発チーム"},
        {L"OriginalFilename", "pirokel.exe"},
    };
    for (const auto& [name, expected] : strings) {
        wchar_t* value = nullptr;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
        ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
            << Utf8FromWide(name);
        EXPECT_EQ(Utf8FromWide(value), expected) << Utf8FromWide(name);
    }
}

#pragma pack(push, 2)
struct IconDirectoryEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct IconDirectory {
    WORD reserved, type, count;
    IconDirectoryEntry entries[1];
};
#pragma pack(pop)

// The colour image of an icon as Windows made it, whether from a bitmap or a
// PNG: red, green, blue and alpha bytes, top row first.
RgbaImage IconPixels(HICON icon)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return {};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    RgbaImage image{bitmap.bmWidth, bitmap.bmHeight,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(bitmap.bmWidth) * static_cast<std::size_t>(bitmap.bmHeight) * 4)};
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), image.pixels.data(), &format,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (rows != bitmap.bmHeight)
        return {};
    // GetDIBits gives blue, green, red and alpha.
    for (std::size_t at = 0; at < image.pixels.size(); at += 4)
        std::swap(image.pixels[at], image.pixels[at + 2]);
    return image;
}

TEST(ResourceTest, IconGroupHoldsTheDiscAtEverySizeInTrueColourWithAlpha)
{
    const ProgramResources resources;
    ASSERT_NE(resources.Module(), nullptr);
    std::vector<std::uint8_t> group = resources.Bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), sizeof(IconDirectory)) << "no icon group 1";
    const auto* directory = reinterpret_cast<const IconDirectory*>(group.data());
    ASSERT_EQ(group.size(), 6 + directory->count * sizeof(IconDirectoryEntry));

    std::vector<int> sizes;
    for (int at = 0; at < directory->count; ++at) {
        const IconDirectoryEntry& entry = directory->entries[at];
        sizes.push_back(entry.width == 0 ? 256 : entry.width);
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.bitCount, 32) << sizes.back() << " pixels";
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));

    // Each size is found by the lookup Windows makes for it and makes an icon
    // of that size.
    for (int size : sizes) {
        const int id = LookupIconIdFromDirectoryEx(group.data(), TRUE, size, size, LR_DEFAULTCOLOR);
        std::vector<std::uint8_t> image = resources.Bytes(RT_ICON, MAKEINTRESOURCEW(id));
        ASSERT_FALSE(image.empty()) << size;
        HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000, size,
                                              size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr) << size;
        const RgbaImage pixels = IconPixels(icon);
        DestroyIcon(icon);
        ASSERT_EQ(pixels.width, size);
        ASSERT_EQ(pixels.height, size);
        EXPECT_TRUE(pixels.pixels == DrawDisc(DiscState::Idle, size).pixels)
            << size << " pixels: the image is not the disc drawn at its size";
    }

    HICON shown = LoadIconW(resources.Module(), MAKEINTRESOURCEW(1));
    EXPECT_NE(shown, nullptr) << "LoadIconW finds the program's icon";
}

// The activation context that Windows builds from the manifest when it starts
// the program: a malformed manifest makes none.
class ManifestContext {
public:
    ManifestContext()
    {
        const std::wstring program = WideFromUtf8(PIROKEL_PROGRAM);
        ACTCTXW description{};
        description.cbSize = sizeof description;
        description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        description.lpSource = program.c_str();
        description.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
        m_context = CreateActCtxW(&description);
    }
    ~ManifestContext()
    {
        if (m_context != INVALID_HANDLE_VALUE)
            ReleaseActCtx(m_context);
    }
    ManifestContext(const ManifestContext&) = delete;
    ManifestContext& operator=(const ManifestContext&) = delete;

    HANDLE Handle() const { return m_context; }

    std::vector<std::uint8_t> Query(ULONG informationClass) const
    {
        SIZE_T needed = 0;
        QueryActCtxW(0, m_context, nullptr, informationClass, nullptr, 0, &needed);
        std::vector<std::uint8_t> information(needed);
        if (needed == 0 || !QueryActCtxW(0, m_context, nullptr, informationClass, information.data(), needed, &needed))
            return {};
        return information;
    }

private:
    HANDLE m_context = INVALID_HANDLE_VALUE;
};

std::string GuidText(const GUID& guid)
{
    wchar_t text[40]{};
    StringFromGUID2(guid, text, 40);
    return Utf8FromWide(text);
}

// The supportedOS entries of the compatibility information. Windows 10 and
// Wine give each element a MaxVersionTested field after the type, so that an
// element takes 32 bytes from offset 8; older systems give 20-byte elements
// from offset 4, the layout the toolchain's header still declares.
std::vector<std::string> SupportedSystems(const std::vector<std::uint8_t>& information)
{
    struct ElementWithMaxVersion {
        GUID id;
        ACTCTX_COMPATIBILITY_ELEMENT_TYPE type;
        ULONGLONG maxVersionTested;
    };
    DWORD count = 0;
    std::memcpy(&count, information.data(), sizeof count);
    const bool withMaxVersion = information.size() == 8 + count * sizeof(ElementWithMaxVersion);
    const std::size_t offset = withMaxVersion ? 8 : 4;
    const std::size_t stride = withMaxVersion ? sizeof(ElementWithMaxVersion) : sizeof(COMPATIBILITY_CONTEXT_ELEMENT);
    if (information.size() != offset + count * stride)
        return {"unexpected layout of " + std::to_string(information.size()) + " bytes"};
    std::vector<std::string> systems;
    for (DWORD at = 0; at < count; ++at) {
        COMPATIBILITY_CONTEXT_ELEMENT element;
        std::memcpy(&element, information.data() + offset + at * stride, sizeof element);
        if (element.Type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
            systems.push_back(GuidText(element.Id));
    }
    return systems;
}

TEST(ResourceTest, ManifestRunsAsInvokerOnVistaToTenWithTheCommonControlsSix)
{
    const ManifestContext context;
    ASSERT_NE(context.Handle(), INVALID_HANDLE_VALUE) << "the manifest is refused: " << GetLastError();

    const std::vector<std::uint8_t> runLevel = context.Query(RunlevelInformationInActivationContext);
    ASSERT_EQ(runLevel.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION));
    const auto* level = reinterpret_cast<const ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION*>(runLevel.data());
    EXPECT_EQ(level->RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level->UiAccess, 0u);

    const std::vector<std::uint8_t> compatibility = context.Query(CompatibilityInformationInActivationContext);
    ASSERT_GE(compatibility.size(), sizeof(DWORD));
    EXPECT_EQ(SupportedSystems(compatibility), (std::vector<std::string>{
                           "{E2011457-1546-43C5-A5FE-008DEEE3D3F0}",  // Vista
                           "{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",  // 7
                           "{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",  // 8
                           "{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",  // 8.1
                           "{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}",  // 10 and 11
                       }));

    // Inside the context comctl32.dll is the one of the side-by-side
    // assembly of the common controls 6, which draw the button and the list in
    // the system's visual style.
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context.Handle(), &cookie));
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    DeactivateActCtx(0, cookie);
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH]{};
    GetModuleFileNameW(controls, path, MAX_PATH);
    CharLowerW(path);
    EXPECT_NE(std::wstring_view(path).find(L"\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6."),
              std::wstring_view::npos)
        << Utf8FromWide(path);
    FreeLibrary(controls);
}

}  // namespace
}  // namespace pirokel
