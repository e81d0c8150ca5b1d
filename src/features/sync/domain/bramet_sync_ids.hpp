#pragma once

// The uuids of link rows, which every device must derive alike from the rows
// they link: the same tag put on the same song on two devices is one row,
// and a media link whose URL changes is a new row. Name-based (version 5) in
// the namespace of link rows, over the parts joined by U+0000. Pure; any thread.

#include <string>
#include <string_view>

namespace bramet {

class BrametSyncIds {
public:
    static constexpr std::string_view kNamespace = "0b8d4e72-91c3-4a57-b6f0-3e5a2d7c8914";

    static std::string songTag(std::string_view songUuid, std::string_view tagUuid);
    static std::string setlistTagLink(std::string_view setlistUuid, std::string_view setlistFolderUuid);
    static std::string mediaLink(std::string_view songUuid, std::string_view mediaKindName, std::string_view url);
};

}  // namespace bramet
