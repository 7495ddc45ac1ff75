// The palettes the workspace carries from one file to the next, kept aside
// while a file is converted in a quality mode. The load of an 8-bit source
// writes its colour table into palette256, and the quality passes write their
// own palettes; none of that may reach the files after it, which convert as if
// that file had not been there. (colourCount goes with them; the histogram and
// binSlot carry nothing, since every pass writes the records it reads first.)
#pragma once

#include "core/ConversionWorkspace.h"

#include <array>
#include <cstdint>

namespace pirokel {

class CarriedPalettes {
public:
    // Keeps what the workspace holds now, before the file's load.
    explicit CarriedPalettes(ConversionWorkspace& workspace)
        : m_workspace(workspace)
        , m_palette256(workspace.palette256)
        , m_palette16(workspace.palette16)
        , m_colourCount(workspace.colourCount)
    {
    }
    // Puts them back when the file is done, written or failed.
    ~CarriedPalettes()
    {
        if (!m_restore)
            return;
        m_workspace.palette256 = m_palette256;
        m_workspace.palette16 = m_palette16;
        m_workspace.colourCount = m_colourCount;
    }
    CarriedPalettes(const CarriedPalettes&) = delete;
    CarriedPalettes& operator=(const CarriedPalettes&) = delete;

    // The file is converted in a quality mode: the palettes are put back.
    void RestoreWhenDone() { m_restore = true; }

private:
    ConversionWorkspace& m_workspace;
    std::array<RGBQUAD, 256> m_palette256;
    std::array<RGBQUAD, 16> m_palette16;
    std::int16_t m_colourCount;
    bool m_restore = false;
};

}  // namespace pirokel
