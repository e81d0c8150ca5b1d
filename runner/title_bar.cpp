/*
 * Decides on a header bar; on X11 the name must match exactly.
 */
#include "title_bar.hpp"

namespace bramet::runner {

bool usesHeaderBar(DisplayServer server, std::string_view windowManagerName) {
    return !(server == DisplayServer::x11 && windowManagerName != kHeaderBarWindowManager);
}

}  // namespace bramet::runner
