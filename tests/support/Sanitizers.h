// Whether this build runs under AddressSanitizer. Its shadow memory takes
// terabytes of address space and its stack frames are larger, so tests that
// set an address-space or stack limit cannot run there and skip by name.
#pragma once

namespace pirokel::test {

inline constexpr bool underAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

}  // namespace pirokel::test
