/*
 * Turns a score into what the share actions hand over. The name, ChordPro and lyrics functions
 * only compute strings, while writePrivateFile puts a text on disk through a part file and a
 * rename, so a reader of the target name never meets half a file.
 */
#include "features/song/presentation/share/score_share_export.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "core/data/services/private_files.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/serializers/chordpro_serializer.hpp"
#include "features/songs/domain/utils/chordpro/lyrics_text.hpp"
#include "features/viewer/presentation/layout/section_labels.hpp"

namespace bramet {

// The title "Blue Moon" with the artist " Ana " gives the stem "Blue Moon - Ana". The extension is
// added after the cleaning, so safeFileStem cannot alter it.
std::string chordProExportFileName(std::string_view title, const std::optional<std::string>& artist) {
    std::string stem(title);
    if (artist) {
        std::string trimmed = text::trim(*artist);
        if (!trimmed.empty()) stem += " - " + trimmed;
    }
    return ChordProSerializer::safeFileStem(stem) + ".cho";
}

std::string chordProExportText(const Score& score, const std::optional<ScoreSettings>& stored) {
    const std::string* body = chordProTextOf(score.content());
    if (!body) return {};
    // Missing settings and settings without an offset both mean a transposition of 0.
    return ChordProSerializer::serialize(score.title(), score.artist(), score.musicalKey(), score.bpm(),
                                         score.timeSignature(), score.durationSec(),
                                         stored ? stored->capo : std::nullopt, score.mediaLinks(), *body,
                                         stored ? stored->transposeOffset.value_or(0) : 0);
}

std::string copiedLyricsText(std::string_view chordPro, SectionLanguage language) {
    return lyricsText(chordPro, [language](std::string_view directive) {
        return localizedSectionLabel(directive, language);
    });
}

std::filesystem::path writePrivateFile(const std::filesystem::path& folder, const std::string& fileName,
                                       const std::string& text) {
    namespace fs = std::filesystem;
    // "a/b.cho" fails because its last part, "b.cho", differs from the whole. "." and ".." equal
    // their own last part and need a test of their own.
    if (fileName.empty() || fs::path(fileName).filename() != fs::path(fileName) || fileName == "." || fileName == "..") {
        throw std::invalid_argument("not a plain file name: " + fileName);
    }
    ensurePrivateTempFolder(folder);
    const fs::path target = folder / fileName;
    const fs::path partial = folder / ("." + fileName + ".part");
    // A part file left by a crash goes first: the new one is made with O_EXCL.
    std::error_code ignored;
    fs::remove(partial, ignored);
    try {
        const FileDescriptor out = createPrivateFile(partial);
        writeAll(out, text, partial);
    } catch (...) {
        // An error of this removal is ignored so that the caller gets the one that stopped the
        // write.
        fs::remove(partial, ignored);
        throw;
    }
    // Both names are in one folder, hence on one file system, where rename replaces an existing
    // target in a single step.
    fs::rename(partial, target);
    return target;
}

}  // namespace bramet
