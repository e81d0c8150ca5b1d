/*
 * Builds the facet of a version from its score: the uuid, label and instrument are taken over,
 * while the kind and the tab flag are worked out from the content. The hash, the text and the JSON
 * cover the same five fields as the defaulted equality, so a field added to the struct belongs in
 * all three as well.
 */
#include "features/songs/domain/models/version_facet.hpp"

#include "core/utils/record_ops.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/utils/tab/tab_block_detection.hpp"

namespace bramet {

VersionFacet VersionFacet::of(const Score& score) {
    return {
        .uuid = score.uuid(),
        .label = score.versionLabel(),
        .kind = contentKindOf(score.content()),
        .hasTab = hasTabBlock(score.content()),
        .instrument = score.instrument(),
    };
}

std::size_t VersionFacet::hash() const {
    return HashBuilder().add(uuid.view()).add(label.get()).add(kind).add(hasTab).add(instrument.get()).value();
}

std::string VersionFacet::toString() const {
    return RecordText("VersionFacet")
        .field("uuid", uuid.str())
        .field("label", label.get())
        .field("kind", kind)
        .field("hasTab", hasTab)
        .field("instrument", instrument.get())
        .str();
}

nlohmann::json VersionFacet::toJson() const {
    return RecordJson()
        .field("uuid", uuid.str())
        .field("label", label.get())
        .field("kind", kind)
        .field("hasTab", hasTab)
        .field("instrument", instrument.get())
        .json();
}

}  // namespace bramet
