/*
 * Answers which shapes a chord diagram can show, and holds the flags around the diagrams. A lookup
 * goes first to the cache, then to the shape data, whose first request starts a detached load and
 * returns nothing yet. When the load ends, the main loop emits the loaded signal, cached matches
 * of that instrument are dropped, and a later lookup can succeed. Changed position choices drop
 * entries the same way. Callbacks posted to the main loop share an alive flag with their holder
 * and do nothing once it is destroyed.
 */
#include "features/viewer/presentation/providers/chord_diagram_providers.hpp"

#include <tuple>

#include "core/logging/app_logger.hpp"
#include "core/providers/post_back.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/utils/asset_bundle.hpp"
#include "core/utils/enum_names.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {

namespace {
constexpr const char* kChordDiagramProvidersTag = "ChordDiagrams";
}

LoadedChordDiagrams::LoadedChordDiagrams(std::shared_ptr<ChordDiagramRepository> repository)
    : _repository(std::move(repository)) {}

// A load may still be running here. The flag is shared with its callback, which then returns
// before it touches a member; the repository itself is kept by the worker's own shared pointer.
LoadedChordDiagrams::~LoadedChordDiagrams() { *_alive = false; }

const ChordDiagramRepository* LoadedChordDiagrams::ready(FrettedInstrument instrument) {
    if (_repository->isLoaded(instrument)) return _repository.get();
    // A failed instrument stays in the failed set, so it is not loaded again by this holder, and a
    // running load is not started twice.
    if (_loading.contains(instrument) || _failed.contains(instrument)) return nullptr;
    _loading.insert(instrument);
    // The asset is a file and JSON: read it away from the main loop.
    runDetached([repository = _repository, instrument, alive = _alive, this] {
        // Carries the failure from the worker to the main loop as text; empty means the load
        // succeeded. Only the main loop callback changes the sets and emits the signal.
        std::string error;
        try {
            repository->load(instrument);
        } catch (const std::exception& e) {
            error = e.what();
        }
        postToMainLoop([alive, this, instrument, error] {
            if (!*alive) return;
            _loading.erase(instrument);
            if (!error.empty()) {
                _failed.insert(instrument);
                AppLogger::warning("Chord shapes not loaded: " + error, kChordDiagramProvidersTag);
            }
            // Emitted after a failure as well, with the sets already updated, so a listener that
            // asks ready() or failed() sees the final state.
            _loaded.emit(instrument);
        });
    });
    return nullptr;
}

// The choices present now are copied as the baseline that the first change is compared with.
ChordVoicings::ChordVoicings(LoadedChordDiagrams& data, ChordPositionChoices& choices)
    : _data(data), _choices(choices), _seen(choices.state().get()) {
    // Only the instrument whose choices changed is looked up again.
    _choicesConnection = _choices.state().signalChanged().connect([this](const ChordPositionChoices::Value& value) {
        for (auto instrument : {FrettedInstrument::guitar, FrettedInstrument::ukulele}) {
            auto before = _seen.find(instrument);
            auto after = value.find(instrument);
            // The same when both sides lack the instrument or both hold equal choices. Guitar
            // absent before and present now differs, so the guitar matches are dropped and the
            // ukulele ones stay. The check for a missing entry comes before either iterator is
            // read.
            bool same = (before == _seen.end()) == (after == value.end()) &&
                        (before == _seen.end() || before->second == after->second);
            if (same) continue;
            std::erase_if(_cache, [instrument](const auto& entry) { return entry.first.instrument == instrument; });
        }
        // Must follow the loop, which still compares against the old value.
        _seen = value;
    });
    _loadedConnection = _data.signalLoaded().connect([this](FrettedInstrument instrument) {
        std::erase_if(_cache, [instrument](const auto& entry) { return entry.first.instrument == instrument; });
    });
}

// Orders by instrument, then chord name, then authored shape. The leading flag puts a key without
// an authored shape before those with one; two shapes are the same key when frets, fingers, base
// fret and barres all match.
bool ChordVoicings::Key::operator<(const Key& o) const {
    auto shape = [](const std::optional<ChordVoicing>& v) {
        return v ? std::make_tuple(true, v->frets, v->fingers, v->baseFret, v->barres)
                 : std::make_tuple(false, std::vector<int>{}, std::vector<int>{}, 0, std::vector<int>{});
    };
    return std::tie(instrument, chord) < std::tie(o.instrument, o.chord) ||
           (std::tie(instrument, chord) == std::tie(o.instrument, o.chord) && shape(authored) < shape(o.authored));
}

// Both handlers capture this object, and the two holders they listen to are only referenced, so
// they can live longer than it does.
ChordVoicings::~ChordVoicings() {
    _choicesConnection.disconnect();
    _loadedConnection.disconnect();
}

// Null means the data is not there (loading or failed); a pointer to an empty optional means the
// lookup ran without a match. The pointer stays good while other entries are added, but not after
// its own entry is dropped by a load or a changed choice, so use it at once.
const std::optional<ChordDiagramMatch>* ChordVoicings::lookup(const Key& key) {
    if (auto it = _cache.find(key); it != _cache.end()) return &it->second;
    const auto* data = _data.ready(key.instrument);
    // Nothing is cached here, so the next call asks for the data again.
    if (!data) return nullptr;
    std::optional<ChordDiagramMatch> match;
    try {
        // A chord name that cannot be parsed leaves the match empty, and that is cached too, so it
        // is not parsed again on each call.
        match = _choices.choicesFor(key.instrument).lookup(*data, key.instrument, ChordParser::parse(key.chord),
                                                           key.authored);
    } catch (const InvalidChordSymbolError&) {
    }
    return &_cache.emplace(key, std::move(match)).first->second;
}

BassRootOnly::~BassRootOnly() { *_alive = false; }

BassRootOnly::BassRootOnly(PreferencesStore* store) : _store(store) {
    if (!_store) return;
    // Read after the holder is handed out, so a toggle made first can win.
    postToMainLoop([this, store, alive = _alive] {
        // The alive flag is tested first because _toggled belongs to an object that may be gone.
        if (!*alive || _toggled) return;
        try {
            if (auto stored = store->getBool(kBassRootOnlyKey)) _state.set(*stored);
        } catch (const std::exception&) {
            // An unreadable store leaves the flag as it is.
        }
    });
}

void BassRootOnly::toggle() {
    // Set before anything else, so a stored value still waiting to be read cannot replace the
    // user's choice.
    _toggled = true;
    _state.set(!_state.get());
    if (!_store) return;
    try {
        // If storing fails, the new value still holds in memory and only a warning is logged.
        _store->setBool(kBassRootOnlyKey, _state.get());
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("Bass root-only not stored: ") + e.what(), kChordDiagramProvidersTag);
    }
}

const Provider<ChordDiagramRepository> chordDiagramRepositoryProvider{
    "chordDiagramRepository",
    [](ProviderScope&) { return std::make_shared<ChordDiagramRepository>(std::make_shared<FileAssetBundle>()); }};

const Provider<LoadedChordDiagrams> loadedChordDiagramsProvider{
    "loadedChordDiagrams", [](ProviderScope& scope) {
        return std::make_shared<LoadedChordDiagrams>(scope.share(chordDiagramRepositoryProvider));
    }};

const Provider<ChordPositionChoices> chordPositionChoiceProvider{
    "chordPositionChoices", [](ProviderScope& scope) {
        return std::make_shared<ChordPositionChoices>(scope.share(chordVoicingPreferenceRepositoryProvider),
                                                      scope.share(customChordShapeRepositoryProvider));
    }};

// The result keeps plain references to both holders, so they must exist for as long as lookups are
// made.
const Provider<ChordVoicings> chordVoicingsProvider{"chordVoicings", [](ProviderScope& scope) {
    return std::make_shared<ChordVoicings>(scope.get(loadedChordDiagramsProvider), scope.get(chordPositionChoiceProvider));
}};

const Provider<BassRootOnly> bassRootOnlyProvider{"bassRootOnly", [](ProviderScope& scope) {
                                                      PreferencesStore* store = nullptr;
                                                      // A scope without a preferences store is allowed:
                                                      // the pointer stays null, and the flag starts false
                                                      // and is neither read from nor written to storage.
                                                      try {
                                                          store = &scope.get(preferencesStoreProvider);
                                                      } catch (const ProviderError&) {
                                                      }
                                                      return std::make_shared<BassRootOnly>(store);
                                                  }};

const Provider<Observable<bool>> chordStripExpandedProvider{
    "chordStripExpanded", [](ProviderScope&) { return std::make_shared<Observable<bool>>(false); }};

}  // namespace bramet
