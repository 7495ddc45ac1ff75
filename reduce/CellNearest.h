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
#include "WorkerThreads.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pirokel {

class CellNearest {
public:
    explicit CellNearest(const PaletteLookup& lookup);

    int Entry(const Colour& colour) { return EntryOfKey(KeyOf(colour)); }
    // Fills these cells (QualityBinOf) now, the threads sharing them out.
    void FillCells(std::span<const std::int32_t> cells, WorkerThreads& workers);

    // A colour's key: its cell, above its place among the cell's 64 (the
    // channels' low bits). Each channel sets bits of its own, so a key is
    // the sum of its channels' keys alone.
    static std::uint32_t KeyOf(const Colour& colour)
    {
        return static_cast<std::uint32_t>(QualityBinOf(colour)) << placeBits | InCell(colour);
    }
    int EntryOfKey(std::uint32_t key)
    {
        const std::uint32_t cell = key >> placeBits;
        std::uint32_t block = m_cells[cell].load(std::memory_order_acquire);
        if (block >= claimed) [[unlikely]] {
            block = Fill(static_cast<int>(cell));
            if (block == claimed)
                return OnItsOwn(key);
        }
        return m_blocks[std::size_t{block} * blockSize + (key & (blockSize - 1))];
    }

private:
    // The bits of a key that give a colour's place in its cell.
    static constexpr unsigned placeBits = 6;
    // A cell holds unknown, claimed, or the index of its block; blocks
    // 0 to 255 hold one entry each, the cells' own blocks follow.
    static constexpr std::uint32_t unknown = 0xFFFFFFFF;
    static constexpr std::uint32_t claimed = 0xFFFFFFFE;
    static constexpr std::uint32_t singleBlocks = 256;
    static constexpr std::size_t blockSize = 1u << placeBits;
    static constexpr unsigned lowBits = 8 - qualityBinBits;
    static constexpr unsigned lowMask = (1u << lowBits) - 1;

    // A colour's place among its cell's 64: the channels' low bits.
    static std::uint32_t InCell(const Colour& colour)
    {
        return std::uint32_t{colour.blue & lowMask} | std::uint32_t{colour.green & lowMask} << lowBits |
               std::uint32_t{colour.red & lowMask} << (2 * lowBits);
    }
    // Fills an unknown cell and returns its block, or claimed when another
    // thread is filling it.
    std::uint32_t Fill(int cell);
    // A colour's entry, found without its cell's block.
    int OnItsOwn(std::uint32_t key) const;

    const PaletteLookup& m_lookup;
    std::vector<std::atomic<std::uint32_t>> m_cells;
    // Room for a block of every cell there could be; only the pages of
    // blocks filled are ever touched.
    std::unique_ptr<std::uint8_t[]> m_blocks;
    std::atomic<std::uint32_t> m_blocksUsed{singleBlocks};
};

}  // namespace pirokel
