#pragma once

// Everything the ChordPro sheet derives from one version and the settings in
// effect before it lays anything out: the transposition and capo that apply,
// the song key and its degree label, the settings each line is drawn with,
// the chords of the strip, the lines the reader sees and where key-change
// proposals stand. Recomputed whenever an input changes. Pure; main thread
// (the proposal cache is not shared between threads).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/songs/domain/models/chordpro_document.hpp"
#include "features/songs/domain/models/key_change_proposal.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/visible_score_line.hpp"
#include "features/viewer/presentation/layout/sheet_scope.hpp"
#include "features/viewer/presentation/providers/viewer_settings.hpp"

namespace bramet {

// What the sheet is asked to show beyond the version itself.
struct SheetRequest {
    std::optional<double> fitFontSize;
    int columns = 1;
    bool measuring = false;
    std::optional<int> itemTransposition;  // a setlist entry's, on top of the settings'
    std::optional<int> itemCapo;           // a setlist entry's, instead of the settings'
    bool offerKeyChanges = false;
    bool lyricsOnly = false;
    bool operator==(const SheetRequest&) const = default;
};

// A proposal anchored above a visible line.
struct ProposalAnchor {
    int visibleIndex = 0;
    int documentLine = 0;
    KeyChangeProposal proposal;
    bool operator==(const ProposalAnchor&) const = default;
};

struct SheetComposition {
    ChordProDocument document;
    ViewerSettings base;           // the settings in effect (lyrics-only applied)
    int effectiveTransposition = 0;
    int capoInEffect = 0;
    bool capoInstrument = false;   // guitar or ukulele
    int shapeTransposition = 0;    // chords as the shapes played above the capo
    std::optional<std::string> storedKey;  // the version's key field, trimmed, when not blank
    std::optional<std::string> songKey;
    std::optional<std::string> degreeTonic;
    ViewerSettings lineSettings;
    PreferredAccidentals keyAccidentals = PreferredAccidentals::automatic;
    std::optional<std::string> degreeLabel;
    std::vector<std::string> stripChords;
    std::vector<std::optional<std::string>> keysPerLine;  // only while degrees are shown
    std::map<std::string, std::string> diagramNames;
    std::vector<VisibleScoreLine> lines;
    std::vector<ProposalAnchor> proposals;

    bool degreesShown() const { return lineSettings.nashvilleKey.has_value(); }
    // The settings of one visible line: degrees count from the key in effect there.
    ViewerSettings settingsForLine(const VisibleScoreLine& line) const;
    // The divider text of a key-change line, empty when the key has no tonic.
    std::string keyChangeText(const std::optional<std::string>& key, SectionLanguage language) const;
    // Degree label as drawn → chord name its diagram is looked up under, for
    // the lines in `key` (none: the lines before any change).
    std::map<std::string, std::string> nashvilleNamesFor(const std::optional<std::string>& key) const;
};

SheetComposition composeSheet(const Score& score, const ViewerSettings& settings, const SheetRequest& request);

// "Bb" → "B♭", "F#m" → "F♯m", "Sib" → "Si♭"; anything else unchanged.
std::string prettyKey(std::string_view key);

// The key badge: the degree label, else the stored key moved and named, then
// " (+N)" when transposed; none when metadata is hidden or there is no key.
std::optional<std::string> keyBadgeText(const SheetComposition& sheet);

// What a proposal banner shows: the proposed key as the reader sees it, the
// step in semitones (-5..+6) and the degree badge ("1 = A?").
struct ProposalBannerText {
    std::string keyName;
    int step = 0;
    std::string badge;
    bool operator==(const ProposalBannerText&) const = default;
};
ProposalBannerText proposalBannerOf(const SheetComposition& sheet, const KeyChangeProposal& proposal);

// (document line, proposal) pairs for a text and its stored key; cached for
// the run (emptied past 16 entries).
const std::vector<std::pair<int, KeyChangeProposal>>& proposalsFor(const std::string& text,
                                                                   const std::optional<std::string>& musicalKey);

// The three-language texts of the sheet, by the section-label language.
struct SheetWords {
    std::string_view en, es, it;
    std::string_view in(SectionLanguage language) const {
        return language == SectionLanguage::spanish ? es : language == SectionLanguage::italian ? it : en;
    }
};

}  // namespace bramet
