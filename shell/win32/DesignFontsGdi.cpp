/*
 * Makes GDI fonts from the design's fonts and measures text with them. CreateDesignFont lets
 * ChosenFace pick a face by asking Installed, and FittedPoints makes and deletes such a font for
 * each size FittingPoints tries. The screen's device context is borrowed and released each time,
 * while a font that CreateDesignFont returns is the caller's to delete.
 */
#include "DesignFontsGdi.h"

#include "ScreenTwips.h"
#include "TextEncoding.h"

#include "shell/design/DesignFonts.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace pirokel {
namespace {

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;  // one is enough
}

int CALLBACK NoteBold(const LOGFONTW* style, const TEXTMETRICW*, DWORD, LPARAM found)
{
    // A style of weight 400 lets the enumeration go on to the next one; 600 or more ends it.
    if (style->lfWeight >= FW_SEMIBOLD) {
        *reinterpret_cast<bool*>(found) = true;
        return 0;
    }
    return 1;
}

bool Installed(std::string_view face)
{
    const std::wstring name = WideFromUtf8(face);
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // lfFaceName has room for 32 characters with the NUL, so 31 is the longest name that fits. An
    // empty name would match every face.
    if (name.empty() || name.size() >= LF_FACESIZE)
        return false;
    name.copy(wanted.lfFaceName, name.size());
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

}  // namespace

HFONT CreateDesignFont(const design::Font& font, double points)
{
    HDC screen = GetDC(nullptr);
    const int dotsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // Negative asks for the height of the characters without internal leading: 9 points at 96 dots
    // per inch give -12.
    const int height = -static_cast<int>(std::lround(points * dotsPerInch / 72.0));
    // A face without bold is made bold by the system's font engine.
    return CreateFontW(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       font.japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, WideFromUtf8(ChosenFace(font.family, Installed)).c_str());
}

int SynthesizedBoldOffset(HFONT font)
{
    LOGFONTW wanted{};
    if (GetObjectW(font, sizeof wanted, &wanted) == 0 || wanted.lfWeight < FW_SEMIBOLD)
        return 0;
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    LOGFONTW face{};
    face.lfCharSet = DEFAULT_CHARSET;
    // Asks for the face actually selected, which can differ from the one named in the font.
    GetTextFaceW(screen, LF_FACESIZE, face.lfFaceName);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    bool hasBold = false;
    EnumFontFamiliesExW(screen, &face, NoteBold, reinterpret_cast<LPARAM>(&hasBold), 0);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    // A height of 48 gives 2 pixels; 8 rounds to 0 and is raised to 1.
    return hasBold ? 0 : std::max(1, static_cast<int>(std::lround(metrics.tmHeight / 24.0)));
}

double FittedPoints(const design::Label& label)
{
    const std::wstring text = WideFromUtf8(label.text);
    return FittingPoints(label, [&](double points) {
        HFONT font = CreateDesignFont(label.font, points);
        HDC screen = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(screen, font);
        SIZE extent{};
        GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent);
        // The font must leave the device context before it is deleted below.
        SelectObject(screen, previous);
        ReleaseDC(nullptr, screen);
        DeleteObject(font);
        return TwipsSize{extent.cx * TwipsPerPixelX(), extent.cy * TwipsPerPixelY()};
    });
}

}  // namespace pirokel
