/*
 * Hashes and prints a display line over the five fields its defaulted equality compares, so two
 * lines with the same text but another key are different values.
 */
#include "features/songs/domain/models/visible_score_line.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

std::size_t VisibleScoreLine::hash() const {
    return HashBuilder().add(line).add(sourceIndex).add(inChorus).add(key).add(isKeyChange).value();
}

std::string VisibleScoreLine::toString() const {
    return RecordText("VisibleScoreLine")
        .field("line", line)
        .field("sourceIndex", sourceIndex)
        .field("inChorus", inChorus)
        .field("key", key)
        .field("isKeyChange", isKeyChange)
        .str();
}

}  // namespace bramet
