#pragma once

// A key change the finder proposes for an unmarked passage: the text line
// (index from 0 into the text split at LF) where the section in the new key
// begins, the key before and the proposed key. Immutable value; any thread.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace bramet {

struct KeyChangeProposal {
    int line = 0;
    std::string from;
    std::string to;

    bool operator==(const KeyChangeProposal&) const = default;
    std::size_t hash() const;
    // "KeyChangeProposal(12: C -> D)"
    std::string toString() const;
};

inline std::ostream& operator<<(std::ostream& out, const KeyChangeProposal& value) {
    return out << value.toString();
}

}  // namespace bramet

template <>
struct std::hash<bramet::KeyChangeProposal> {
    std::size_t operator()(const bramet::KeyChangeProposal& v) const { return v.hash(); }
};
