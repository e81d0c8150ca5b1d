#include "features/app_updates/domain/desktop_update_settings.hpp"

// Only this file holds them, so setting them rebuilds one object.
#ifndef BRAMET_UPDATE_MANIFEST_URL
#define BRAMET_UPDATE_MANIFEST_URL ""
#endif
#ifndef BRAMET_MAKER_DOMAIN
#define BRAMET_MAKER_DOMAIN ""
#endif

namespace bramet {

std::string_view desktopUpdateManifestUrl() { return BRAMET_UPDATE_MANIFEST_URL; }
std::string_view desktopUpdateMakerDomain() { return BRAMET_MAKER_DOMAIN; }

}  // namespace bramet
