#pragma once

// The four print faces: Atkinson Hyperlegible Next Regular, Bold and Italic
// (shipped in the app's assets) and JetBrains Mono Regular (from the system
// package), in a font configuration of their own, so a print looks the same
// whatever fonts the desktop has. Characters a print face lacks come from the
// system's fallback faces of that configuration (Cyrillic, Greek, CJK lyrics
// print rather than vanish). Loaded once; immutable afterwards; any thread.

#include <filesystem>
#include <memory>
#include <string>

#include "features/print/domain/models/sheet_marks.hpp"

typedef struct _FcConfig FcConfig;

namespace bramet {

class PrintFonts {
public:
    // Registers the faces from `fontsDir` (the assets' fonts folder) and finds
    // the packaged mono face. Throws std::runtime_error when a face is missing.
    // Blocking (font files): call on a worker.
    static std::shared_ptr<const PrintFonts> load(const std::filesystem::path& fontsDir);
    ~PrintFonts();
    PrintFonts(const PrintFonts&) = delete;
    PrintFonts& operator=(const PrintFonts&) = delete;

    FcConfig* config() const { return _config; }
    // The family and style Pango asks for.
    static const char* family(SheetFont font);
    static bool bold(SheetFont font) { return font == SheetFont::bold; }
    static bool italic(SheetFont font) { return font == SheetFont::italic; }

private:
    explicit PrintFonts(FcConfig* config) : _config(config) {}
    FcConfig* _config;
};

}  // namespace bramet
