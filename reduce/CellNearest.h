// The nearest entry to a colour, through the cells of 6 bits a channel, what
// the three quality mappings map a colour (with its offset or error added)
// to. Every cell in use has a block of 64 entries, one for each of its
// colours, so finding a colour's entry is two loads and no branch, which is
// what error diffusion's chain of pixels waits on. At a cell's first use its
// candidates are found (PaletteLookup::CellCandidates): a cell with one
// takes the block that holds that entry alone (there is one for each
// entry); for any other, the nearest candidate of each of its colours is
// found then, into a block of its own. A colour's entry is the same whenever
// and by whichever thread it is asked.
//
// The threads of a pass share one. A cell is claimed before it is filled;
// a thread that finds a cell claimed by another finds its colour's entry on
// its own, with the same result.
#pragma once

#include "PaletteLookup.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace pirokel {

class CellNearest {
public:
    explicit CellNearest(const PaletteLookup& lookup);

    int Entry(const Colour& colour)
    {
        const int cell = QualityBinOf(colour);
        std::uint32_t block = m_cells[static_cast<std::size_t>(cell)].load(std::memory_order_acquire);
        if (block >= claimed) [[unlikely]] {
            block = Fill(cell);
            if (block == claimed)
                return OnItsOwn(cell, colour);
        }
        return m_blocks[std::size_t{block} * blockSize + InCell(colour)];
    }

private:
    // A cell holds unknown, claimed, or the index of its block; blocks
    // 0 to 255 hold one entry each, the cells' own blocks follow.
    static constexpr std::uint32_t unknown = 0xFFFFFFFF;
    static constexpr std::uint32_t claimed = 0xFFFFFFFE;
    static constexpr std::uint32_t singleBlocks = 256;
    static constexpr std::size_t blockSize = 64;
    static constexpr unsigned lowBits = 8 - qualityBinBits;
    static constexpr unsigned lowMask = (1u << lowBits) - 1;

    // A colour's place among its cell's 64: the channels' low bits.
    static std::size_t InCell(const Colour& colour)
    {
        return std::size_t{colour.blue & lowMask} | std::size_t{colour.green & lowMask} << lowBits |
               std::size_t{colour.red & lowMask} << (2 * lowBits);
    }
    // Fills an unknown cell and returns its block, or claimed when another
    // thread is filling it.
    std::uint32_t Fill(int cell);
    int OnItsOwn(int cell, const Colour& colour) const;

    const PaletteLookup& m_lookup;
    std::vector<std::atomic<std::uint32_t>> m_cells;
    // Room for a block of every cell there could be; only the pages of
    // blocks filled are ever touched.
    std::unique_ptr<std::uint8_t[]> m_blocks;
    std::atomic<std::uint32_t> m_blocksUsed{singleBlocks};
};

}  // namespace pirokel
