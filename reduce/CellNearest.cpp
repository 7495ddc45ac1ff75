/*
 * Turns the candidate list of a colour cell into a block of ready answers, on demand or ahead of
 * time. The constructor prepares the 256 one-entry blocks; FillCells and EntryOfKey's slow path
 * both go through Fill, which settles by one atomic exchange which thread does the work. A thread
 * that loses that race takes the finished block, or works out its single colour through OnItsOwn.
 */
#include "CellNearest.h"

#include <algorithm>
#include <array>
#include <span>

namespace pirokel {

CellNearest::CellNearest(const PaletteLookup& lookup)
    : m_lookup(lookup), m_cells(qualityBinCount),
      m_blocks(std::make_unique_for_overwrite<std::uint8_t[]>((singleBlocks + qualityBinCount) * blockSize))
{
    for (auto& cell : m_cells)
        cell.store(unknown, std::memory_order_relaxed);
    // Block n holds nothing but n, so an entry number doubles as its block's index; m_blocksUsed
    // starts past these.
    for (std::uint32_t entry = 0; entry < singleBlocks; ++entry)
        std::fill_n(&m_blocks[entry * blockSize], blockSize, static_cast<std::uint8_t>(entry));
}

// Cells worth a thread of their own: a cell takes about a microsecond.
constexpr std::int64_t minimumCellsPerPart = 1024;

void CellNearest::FillCells(std::span<const std::int32_t> cells, WorkerThreads& workers)
{
    // Every parts-th cell a part, so that the parts' shares of the colours'
    // regions are alike.
    const int parts = workers.PartsFor(static_cast<std::int64_t>(cells.size()), minimumCellsPerPart);
    workers.Run(parts, [&](int part) {
        for (std::size_t i = static_cast<std::size_t>(part); i < cells.size(); i += static_cast<std::size_t>(parts))
            if (m_cells[static_cast<std::size_t>(cells[i])].load(std::memory_order_acquire) == unknown)
                Fill(cells[i]);
    });
}

std::uint32_t CellNearest::Fill(int cell)
{
    std::atomic<std::uint32_t>& slot = m_cells[static_cast<std::size_t>(cell)];
    std::uint32_t value = unknown;
    // On failure the exchange puts the slot's present content in value: a block index, or claimed,
    // which sends EntryOfKey to OnItsOwn.
    if (!slot.compare_exchange_strong(value, claimed, std::memory_order_acquire))
        return value;  // filled meanwhile, or claimed
    std::array<std::uint8_t, 256> candidates;
    const int count = m_lookup.CellCandidates(cell, candidates);
    if (count == 1) {
        value = candidates[0];
    } else {
        // Each cell is claimed once, so there is room for its block.
        value = m_blocksUsed.fetch_add(1, std::memory_order_relaxed);
        std::uint8_t* block = &m_blocks[std::size_t{value} * blockSize];
        std::array<Lab, blockSize> labs;
        // The order must match InCell, blue + 4 * green + 16 * red, since EntryOfKey indexes the
        // block by it.
        LabsOfCube(QualityBinCorner(cell), labs);
        m_lookup.NearestAmong(labs, std::span<const std::uint8_t>(candidates.data(), static_cast<std::size_t>(count)),
                              std::span<std::uint8_t, blockSize>(block, blockSize));
    }
    // Release pairs with the acquire loads, so whoever sees the index also sees the block's bytes.
    slot.store(value, std::memory_order_release);
    return value;
}

int CellNearest::OnItsOwn(std::uint32_t key) const
{
    const int cell = static_cast<int>(key >> placeBits);
    const Colour lowest = QualityBinCorner(cell);
    // Undoes InCell: place 27 gives blue 3, green 2, red 1.
    const auto low = [&](unsigned channel) { return static_cast<std::uint8_t>(key >> (channel * lowBits) & lowMask); };
    const Colour colour{static_cast<std::uint8_t>(lowest.blue | low(0)), static_cast<std::uint8_t>(lowest.green | low(1)),
                        static_cast<std::uint8_t>(lowest.red | low(2))};
    std::array<std::uint8_t, 256> candidates;
    const int count = m_lookup.CellCandidates(cell, candidates);
    return m_lookup.NearestAmong(LabOf(colour), std::span(candidates.data(), static_cast<std::size_t>(count)));
}

}  // namespace pirokel
