#include "core/theme/app_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <system_error>

#include "core/logging/app_logger.hpp"

namespace bramet {

bool registerAppFonts(const std::filesystem::path& fontsDir) {
    std::error_code error;
    if (!std::filesystem::is_directory(fontsDir, error)) {
        AppLogger::warning("Fonts folder missing: " + fontsDir.string(), std::string_view("Theme"));
        return false;
    }
    // Sub-folders are scanned too, one per family with its licence.
    if (!FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(fontsDir.c_str()))) {
        AppLogger::warning("Fonts not registered: " + fontsDir.string(), std::string_view("Theme"));
        return false;
    }
    // A font map made before this call keeps its old font list until told.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    return true;
}

}  // namespace bramet
