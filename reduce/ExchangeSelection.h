// The popularity pass's exchange selection: which colour bins win, and in
// what order, as the exchange loop over the histogram decides it.
#pragma once

#include "core/ConversionWorkspace.h"

#include <span>

namespace pirokel {

// Puts the winners most populated first into records 0..winners-1 exactly as
// this loop leaves them:
//
//     for i in 0..winners-1:
//         for k in i+1..records.size()-1:
//             if records[i].count < records[k].count: exchange records i and k
//
// The loop is not a sort: among equal counts the winner is the record that
// the exchanges before left in front, so a sort or a heap picks other winners
// when counts tie. Its cost here follows the bins above the last winner's
// count instead of every bin. Records winners.. hold the other bins, in an
// order of their own; nothing reads them. Every count is at least zero.
void SelectByExchanges(std::span<HistogramBin> records, int winners);

}  // namespace pirokel
