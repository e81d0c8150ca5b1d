#pragma once

// Random (version 4) UUIDs, the identity of library objects across devices.
// Any thread.

#include <string>

namespace bramet {

// A new random UUID in lower-case canonical form
// ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx").
std::string newUuid();

}  // namespace bramet
