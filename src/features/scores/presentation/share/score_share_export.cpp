/*
 * Prepares a score for leaving the app: a file name, the ChordPro text with the stored capo and
 * transposition, or localized lyrics for copying. The writer then puts a given text into a folder
 * that only the current user can enter. It checks the name and the folder before writing, and
 * throws when either is unfit or the write fails.
 */
#include "features/scores/presentation/share/score_share_export.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "core/text/text.hpp"
#include "features/scores/domain/serializers/chordpro_serializer.hpp"
#include "features/scores/domain/utils/chordpro/lyrics_text.hpp"
#include "features/scores/presentation/viewer/layout/section_labels.hpp"

namespace bramet {

std::string chordProExportFileName(std::string_view title, const std::optional<std::string>& artist) {
    std::string stem(title);
    // Title "Song" and artist " Ann " give the stem "Song - Ann"; a blank artist adds no dash.
    if (artist) {
        std::string trimmed = text::trim(*artist);
        if (!trimmed.empty()) stem += " - " + trimmed;
    }
    return ChordProSerializer::safeFileStem(stem) + ".cho";
}

std::string chordProExportText(const Score& score, const std::optional<ScoreSettings>& stored) {
    const std::string* body = chordProTextOf(score.content());
    // Content without ChordPro text yields an empty string, so callers must check for it before
    // writing a file.
    if (!body) return {};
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
    // "a/b" is refused because its last part is only "b"; "." and ".." equal their own last part
    // and need separate tests.
    if (fileName.empty() || fs::path(fileName).filename() != fs::path(fileName) || fileName == "." || fileName == "..") {
        throw std::invalid_argument("not a plain file name: " + fileName);
    }
    fs::create_directories(folder);
    struct stat info {};
    // lstat reports a symbolic link as a link, so one standing in for the folder fails the
    // directory test.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        throw std::runtime_error("the temporary folder is not the app's own: " + folder.string());
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path target = folder / fileName;
    // The partial file sits in the same folder, so the rename stays on one file system and a
    // half-written text never bears the final name.
    const fs::path partial = folder / ("." + fileName + ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, so the test below also catches a late write error.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            throw std::runtime_error("could not write " + target.string());
        }
    }
    fs::rename(partial, target);
    return target;
}

}  // namespace bramet
