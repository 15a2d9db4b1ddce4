#pragma once

namespace base {

// Asks the processor to bring memory into its cache without waiting for it: passes over a
// million records, whose texts lie scattered over the heap, ask for the rows a few steps
// ahead. Where the compiler offers no way to, the memory is simply read when it is needed.
inline void prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

} // namespace base
