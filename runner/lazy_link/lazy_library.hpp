#pragma once

// The resolver behind the generated stubs of a library loaded on first use
// (see cmake/lazy_libraries.cmake). Each stub jumps through its slot of the
// library's table; a slot starts at a small routine that saves the call's
// argument registers and asks bramet_lazy_resolve for the real address,
// which then replaces the slot, so later calls cost one indirect jump.
//
// The library is opened by the name it was linked against (its soname), so
// the system's loader finds it exactly where it would have found a linked
// library; nothing the program is given at run time names another file.

#include <cstddef>

extern "C" {

// Laid out by the generated assembly: keep the field order.
struct BrametLazyLibrary {
    const char* soname;
    const char* const* names;
    void** table;
    std::size_t count;
    void* handle;
};

// The address of the `index`-th function of the library, opening the library
// first when needed. A library or function that cannot be found ends the
// process with a message saying which: the caller has no way to go on.
// Hidden: every program or library that holds stubs has its own resolver,
// which its stubs call directly.
__attribute__((visibility("hidden"))) void* bramet_lazy_resolve(BrametLazyLibrary* library, std::size_t index);
}
