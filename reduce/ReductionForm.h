// The three reduction paths. Every pass of one file gets the same value.
#pragma once

namespace pirokel {

enum class ReductionForm {
    TrueColourTo256,  // 24-bit source, 256 colours, result in palette256
    TrueColourTo16,   // 24-bit source, 16 colours, result in palette16
    IndexedTo16,      // 8-bit source, 16 colours, result in palette16
};

}  // namespace pirokel
