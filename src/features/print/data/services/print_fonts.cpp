/*
 * Builds a private fontconfig configuration holding the system's fonts plus the shipped files, and
 * refuses to return it unless the families the prints ask for are really there. load owns the raw
 * configuration until the PrintFonts object takes it over, so each throw before that point
 * destroys it first; afterwards the destructor does.
 */
#include "features/print/data/services/print_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <array>
#include <stdexcept>

namespace bramet {

namespace {

constexpr std::array<const char*, 3> kShippedFaces{
    "Atkinson_Hyperlegible_Next/AtkinsonHyperlegibleNext_400Regular.ttf",
    "Atkinson_Hyperlegible_Next/AtkinsonHyperlegibleNext_700Bold.ttf",
    "Atkinson_Hyperlegible_Next/AtkinsonHyperlegibleNext_400Regular_Italic.ttf",
};

// Whether the configuration gives `family` itself (not a substitute) for the pattern.
bool hasFamily(FcConfig* config, const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    bool found = false;
    if (match) {
        FcChar8* got = nullptr;
        // FcFontMatch returns the nearest font even when the family is absent, so the result's own
        // names are compared. A font can carry several family names, hence the loop over the
        // index.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch; ++i) {
            if (FcStrCmpIgnoreCase(got, reinterpret_cast<const FcChar8*>(family)) == 0) found = true;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace

std::shared_ptr<const PrintFonts> PrintFonts::load(const std::filesystem::path& fontsDir) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) throw std::runtime_error("no font configuration");
    for (const char* file : kShippedFaces) {
        const auto path = fontsDir / file;
        if (!std::filesystem::is_regular_file(path) ||
            !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
            FcConfigDestroy(config);
            throw std::runtime_error("print face missing: " + path.string());
        }
    }
    // Two checks are enough for the families: family() gives bold and italic the same name as
    // regular.
    for (SheetFont font : {SheetFont::regular, SheetFont::mono}) {
        if (!hasFamily(config, family(font))) {
            FcConfigDestroy(config);
            throw std::runtime_error(std::string("print face missing: ") + family(font));
        }
    }
    // The constructor is private, which rules out std::make_shared here.
    return std::shared_ptr<const PrintFonts>(new PrintFonts(config));
}

PrintFonts::~PrintFonts() { FcConfigDestroy(_config); }

const char* PrintFonts::family(SheetFont font) {
    return font == SheetFont::mono ? "JetBrains Mono" : "Atkinson Hyperlegible Next";
}

}  // namespace bramet
