#pragma once

// The one unaliased descriptor of a table, made on first use. Descriptors
// are immutable, so every caller on any thread may share it.

namespace bramet {

template <typename Table>
const Table& tableOf() {
    static const Table instance;
    return instance;
}

}  // namespace bramet
