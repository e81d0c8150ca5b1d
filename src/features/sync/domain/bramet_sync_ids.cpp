/*
 * Derives the uuids of link rows from the rows they join. Each public function hands linkUuid a
 * label for its kind of link and then the keys; changing a label or the order of the parts would
 * change the ids.
 */
#include "features/sync/domain/bramet_sync_ids.hpp"

#include <initializer_list>

#include "core/utils/name_based_uuid.hpp"

namespace bramet {

namespace {

std::string linkUuid(std::initializer_list<std::string_view> parts) {
    std::string name;
    bool first = true;
    for (std::string_view part : parts) {
        // The separator keeps parts apart: "ab" with "c" and "a" with "bc" would otherwise give
        // one name.
        if (!first) name.push_back('\0');
        name.append(part);
        first = false;
    }
    return nameBasedUuid(BrametSyncIds::kNamespace, name);
}

}  // namespace

std::string BrametSyncIds::songTag(std::string_view songUuid, std::string_view tagUuid) {
    return linkUuid({"song_tag", songUuid, tagUuid});
}

std::string BrametSyncIds::setlistTagLink(std::string_view setlistUuid, std::string_view setlistFolderUuid) {
    return linkUuid({"setlist_tag_link", setlistUuid, setlistFolderUuid});
}

std::string BrametSyncIds::mediaLink(std::string_view songUuid, std::string_view mediaKindName, std::string_view url) {
    return linkUuid({"media_link", songUuid, mediaKindName, url});
}

}  // namespace bramet
