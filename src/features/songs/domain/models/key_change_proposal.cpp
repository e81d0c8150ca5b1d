/*
 * Hashes a key change proposal and writes it as text, both from the three fields that equality
 * compares.
 */
#include "features/songs/domain/models/key_change_proposal.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

std::size_t KeyChangeProposal::hash() const {
    return HashBuilder().add(line).add(from).add(to).value();
}

std::string KeyChangeProposal::toString() const {
    return "KeyChangeProposal(" + std::to_string(line) + ": " + from + " -> " + to + ")";
}

}  // namespace bramet
