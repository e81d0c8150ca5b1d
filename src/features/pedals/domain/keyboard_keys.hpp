#pragma once

// The keyboard side of the key id space: the display label of a keyboard key
// id, as the keyboard layer names it. Key ids are the toolkit-neutral logical
// ids the bindings store (a printable key is its lower-case character, the
// others lie above 0x100000000), so labels stay the same whatever toolkit
// produced the id. Any thread.

#include <cstdint>
#include <string>

namespace bramet {

// The key's own label ("F5", "Home", "b"), or empty when the id names no
// known key.
std::string keyboardKeyLabel(std::int64_t keyId);

}  // namespace bramet
