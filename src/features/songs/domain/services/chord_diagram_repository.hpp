#pragma once

// Chord shapes of the fretted instruments: the shape data of the app's assets,
// looked up by chord with a fallback to simpler chords, together with the song's
// own shape and the user's custom shapes. One repository serves the whole app;
// each instrument's data is loaded once and kept. Any thread: loads and lookups
// may run side by side.

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/asset_bundle.hpp"
#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"
#include "features/songs/domain/models/musical_chord.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

// The fretted instrument of an instrument mode: none for keyboard and bass.
std::optional<FrettedInstrument> frettedInstrument(InstrumentMode mode);

// How far a match is from the chord asked for.
enum class ChordDiagramFallback { none, simplifiedQuality, droppedBassNote, simplifiedQualityAndDroppedBass };

// Custom voicings by shape id, in the order they are offered.
using CustomVoicings = std::vector<std::pair<std::string, ChordVoicing>>;

// Every voicing offered for one chord. Index scheme: the song's own shape at 0
// when present, then the data positions, then the custom shapes.
struct ChordDiagramMatch {
    std::vector<ChordVoicing> voicings;
    std::string root;                        // sharp letter name
    std::string requestedSuffix;
    std::string usedSuffix;
    std::optional<std::string> droppedBass;  // sharp letter name the data shapes leave out
    bool hasAuthored = false;
    std::vector<std::string> customShapeIds;

    int datasetCount() const;
    int customStart() const;
    ChordDiagramFallback fallback() const;

    // The index to show first: a saved custom shape still offered, else the saved
    // data position clamped into the data range, else 0.
    int indexFor(std::optional<int> position, std::optional<std::string_view> shapeId = std::nullopt) const;
    std::optional<std::string> shapeIdAt(int index) const;
    // The data position to save when the user picks `index`; none outside the data range.
    std::optional<int> savedFor(int index) const;

    std::string toString() const;
    bool operator==(const ChordDiagramMatch&) const = default;
};

class ChordDiagramRepository {
public:
    explicit ChordDiagramRepository(std::shared_ptr<const AssetBundle> assets);
    ~ChordDiagramRepository();

    // Reads and stores the instrument's shape data; nothing for a loaded instrument.
    // Throws AssetError or ChordAssetError; then nothing is stored and a later load
    // tries again. Slow (file and JSON): call it off the UI thread.
    void load(FrettedInstrument instrument);
    bool isLoaded(FrettedInstrument instrument) const;
    // The data's string count, or 6 before the instrument is loaded.
    int stringCount(FrettedInstrument instrument) const;

    // The key of stored choices of a chord: sharp root, suffix (empty for major),
    // "/" and the sharp bass. Stored in the database: its form must not change.
    static std::optional<std::string> preferenceKey(const MusicalChord& chord);
    // The sharp letter name of the root text's pitch class, in any naming system.
    static std::optional<std::string> canonicalRoot(std::string_view root);

    std::optional<ChordDiagramMatch> lookup(FrettedInstrument instrument, const MusicalChord& chord,
                                            const std::optional<ChordVoicing>& authored = std::nullopt,
                                            const CustomVoicings& custom = {}) const;

    struct InstrumentChords;

private:
    std::shared_ptr<const InstrumentChords> dataFor(FrettedInstrument instrument) const;
    std::optional<ChordDiagramMatch> lookupDataset(FrettedInstrument instrument, const MusicalChord& chord) const;

    std::shared_ptr<const AssetBundle> _assets;
    mutable std::mutex _mutex;
    std::array<std::shared_ptr<const InstrumentChords>, 2> _data;
};

}  // namespace bramet
