#pragma once

// What the chord diagrams keep for the run: the shape data of guitar and
// ukulele (each read on a worker once, then kept), the positions the user
// chose per chord (stored, and what was chosen while they load wins), the
// bass root-only flag (stored in the preferences) and whether the strip
// shows every chord. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "core/data/preferences/preferences_store.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/observable.hpp"
#include "features/songs/data/chord_shape_repositories.hpp"
#include "features/songs/domain/models/chord_diagram/chord_choices.hpp"
#include "features/songs/domain/services/chord_diagram_repository.hpp"
#include "features/viewer/presentation/chords/chord_position_choices.hpp"

namespace bramet {

class LoadedChordDiagrams {
public:
    explicit LoadedChordDiagrams(std::shared_ptr<ChordDiagramRepository> repository);
    ~LoadedChordDiagrams();

    // The data when the instrument is loaded; else none, and the load starts.
    const ChordDiagramRepository* ready(FrettedInstrument instrument);
    bool failed(FrettedInstrument instrument) const { return _failed.contains(instrument); }
    // An instrument finished loading (or failed).
    sigc::signal<void(FrettedInstrument)>& signalLoaded() { return _loaded; }

private:
    std::shared_ptr<ChordDiagramRepository> _repository;
    std::set<FrettedInstrument> _loading;
    std::set<FrettedInstrument> _failed;
    sigc::signal<void(FrettedInstrument)> _loaded;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// A chord's match of shapes, kept per (song shape, chord, instrument) and
// looked up again once that instrument's data loads or its choices change.
class ChordVoicings {
public:
    ChordVoicings(LoadedChordDiagrams& data, ChordPositionChoices& choices);
    ~ChordVoicings();

    struct Key {
        std::optional<ChordVoicing> authored;
        std::string chord;  // the diagram name
        FrettedInstrument instrument = FrettedInstrument::guitar;
        bool operator<(const Key& other) const;
    };
    // None while the data loads, when it failed, or when nothing is found.
    const std::optional<ChordDiagramMatch>* lookup(const Key& key);

private:
    LoadedChordDiagrams& _data;
    ChordPositionChoices& _choices;
    std::map<Key, std::optional<ChordDiagramMatch>> _cache;
    ChordPositionChoices::Value _seen;
    sigc::connection _choicesConnection;
    sigc::connection _loadedConnection;
};

// A stored flag of the preferences; a toggle before the stored value
// arrives wins over it.
class BassRootOnly {
public:
    explicit BassRootOnly(PreferencesStore* store);
    ~BassRootOnly();
    Observable<bool>& state() { return _state; }
    bool value() const { return _state.get(); }
    void toggle();

private:
    PreferencesStore* _store;
    Observable<bool> _state{false};
    bool _toggled = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

inline constexpr const char* kBassRootOnlyKey = "bass_diagram_root_only";

extern const Provider<ChordDiagramRepository> chordDiagramRepositoryProvider;
extern const Provider<LoadedChordDiagrams> loadedChordDiagramsProvider;
extern const Provider<ChordPositionChoices> chordPositionChoiceProvider;
extern const Provider<ChordVoicings> chordVoicingsProvider;
extern const Provider<BassRootOnly> bassRootOnlyProvider;
// Every chord of the strip shown (kept for the run only).
extern const Provider<Observable<bool>> chordStripExpandedProvider;

}  // namespace bramet
