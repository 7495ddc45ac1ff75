// What the histogram palette pass hands to the cached-nearest mapping pass:
// the state of every colour bin, and where the palette pass's walk first met
// each bin. The states live in the workspace's binSlot, one number a bin, as
// the passes have always kept them (and as the tests compare them); BinSlots
// names them, so that no pass spells out the encoding:
//
//   UndecidedLoser          2P        a bin that did not win, not yet mapped
//   UndecidedWinner(i)      P + i     the winner at position i, not yet met
//   Decided(entry)          entry     a bin met by the mapping, with its index
//
// A palette pass or a mapping pass of another kind hands over a type of its
// own beside this one rather than reusing these states.
#pragma once

#include "core/ConversionWorkspace.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pirokel {

// The first pixel met in a colour bin by the popularity pass's walk.
struct BinFirstPixel {
    static constexpr std::uint64_t notMet = ~std::uint64_t{0};
    std::uint64_t position = notMet;  // y * width + x, in storage order
    std::uint8_t blue = 0, green = 0, red = 0;
};

// Where the popularity pass's walk first met each bin: all that the mapping
// pass needs to know of the walk's order, so that it needs no walk of its own.
struct BinFirstPixels {
    // By key, for the bins met; the entries of the others are not read.
    std::array<BinFirstPixel, 4096> bins;
    // The keys of the bins met, in the order the walk met their first pixels.
    std::array<std::int16_t, 4096> metInOrder;
    int metCount = 0;
};

// The named states of the bins, over the workspace's binSlot. Inline and
// plain arithmetic: the mapping pass asks them for every bin it decides.
class BinSlots {
public:
    BinSlots(std::array<std::int16_t, 4096>& binSlot, int paletteSize) : m_slots(binSlot), m_paletteSize(paletteSize) {}

    void SetUndecidedLoser(int key) { Slot(key) = static_cast<std::int16_t>(2 * m_paletteSize); }
    void SetUndecidedWinner(int key, int position) { Slot(key) = static_cast<std::int16_t>(m_paletteSize + position); }
    void SetDecided(int key, int entry) { Slot(key) = static_cast<std::int16_t>(entry); }

    bool IsUndecidedWinner(int key) const
    {
        const int slot = Slot(key);
        return slot >= m_paletteSize && slot < 2 * m_paletteSize;
    }
    // The palette position of an undecided winner.
    int WinnerPosition(int key) const { return Slot(key) - m_paletteSize; }
    bool IsDecided(int key) const { return Slot(key) < m_paletteSize; }
    // The palette index of a decided bin.
    int DecidedEntry(int key) const { return Slot(key); }

private:
    std::int16_t& Slot(int key) { return m_slots[static_cast<std::size_t>(key)]; }
    std::int16_t Slot(int key) const { return m_slots[static_cast<std::size_t>(key)]; }

    std::array<std::int16_t, 4096>& m_slots;
    int m_paletteSize;
};

// The histogram palette as its mapping pass receives it: the bins' states,
// every bin undecided, and the first pixels of the bins met.
struct HistogramHandover {
    BinSlots bins;
    const BinFirstPixels& firstPixels;
};

}  // namespace pirokel
