#pragma once

// How one ChordPro text becomes an unsaved version of the library, and the
// keys the importers compare texts and songs by. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

// A converted text: the version, and the capo the text asked for (kept
// aside for the version's viewer settings, never written into the text).
struct ConvertedScore {
    Score score;
    std::optional<int> capo;
};

class ChordProImportRules {
public:
    // "pro", "chordpro", "chopro", "crd", "cho", "chord", in this order.
    static const std::vector<std::string>& chordProExtensions();
    static bool hasChordProExtension(std::string_view fileName);
    // ".pro, .chordpro, .chopro, .crd, .cho, .chord"
    static std::string extensionList();

    // The songs of one text: other tools write several in one file, each
    // after a "{new_song}" (or "{ns}") line and with its own header. A text
    // without one is one song, as written; parts with nothing but blanks go.
    static std::vector<std::string> splitSongs(std::string_view text);

    // Header directives become fields, chords are spelled in letter names.
    static ConvertedScore scoreFromText(std::string_view text,
                                        PreferredAccidentals accidentals = PreferredAccidentals::automatic);
    // As scoreFromText, titled by the file name when the text has no title.
    static ConvertedScore scoreForItem(std::string_view text, std::string_view path,
                                       PreferredAccidentals accidentals = PreferredAccidentals::automatic);
    // The same, from what ChordProMetadataParser().extract(text) gave for the
    // text (read once for other needs too).
    static ConvertedScore scoreForItem(const ChordProMetadataResult& metadataOfText, std::string_view path,
                                       PreferredAccidentals accidentals = PreferredAccidentals::automatic);
    // The last path segment (after "/" or "\"), cut before its last "." unless
    // that dot starts the name, trimmed.
    static std::string titleFromFileName(std::string_view path);

    static std::string tagKey(std::string_view text);
    // Title key, U+0000, hash of the normalised body.
    static std::string duplicateKey(std::string_view title, std::string_view body);
    // Normalised title, U+0000, normalised artist.
    static std::string songKey(std::string_view title, const std::optional<std::string>& artist);
    // The lines that carry the song: no "[]" marks, no blank lines, no
    // metadata directives.
    static std::string looseBody(std::string_view text);
    // The text of a version with text content; none for other content.
    static const std::string* textOf(const Score& score);
};

}  // namespace bramet
