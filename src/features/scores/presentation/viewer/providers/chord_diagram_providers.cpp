/*
 * Holds the state behind the chord diagrams: shapes loaded on demand, the positions chosen per
 * instrument, and the bass root-only flag. Slow or later work comes back through callbacks, which
 * test a shared alive flag before they touch their object, since it may be gone by then. Choices
 * made in the session change the observable state first and are stored afterwards, so a failed
 * write is logged but does not undo what the user sees. The providers at the end join these
 * holders to their repositories and the preferences store.
 */
#include "features/scores/presentation/viewer/providers/chord_diagram_providers.hpp"

#include <thread>

#include "core/logging/app_logger.hpp"
#include "core/providers/post_back.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/utils/asset_bundle.hpp"
#include "core/utils/enum_names.hpp"

namespace bramet {

namespace {
constexpr const char* kTag = "ChordDiagrams";
}

LoadedChordDiagrams::LoadedChordDiagrams(std::shared_ptr<ChordDiagramRepository> repository)
    : _repository(std::move(repository)) {}

// Callbacks still waiting hold their own share of the flag, so they can read it after this object
// is destroyed.
LoadedChordDiagrams::~LoadedChordDiagrams() { *_alive = false; }

// Returns null while shapes are missing and starts a load at most once at a time per instrument.
// Callers should ask again after _loaded fires. An instrument that failed stays in _failed, so
// this object does not retry it.
const ChordDiagramRepository* LoadedChordDiagrams::ready(FrettedInstrument instrument) {
    if (_repository->isLoaded(instrument)) return _repository.get();
    if (_loading.contains(instrument) || _failed.contains(instrument)) return nullptr;
    // Marked before the thread starts, so a second call during the load does not start another.
    _loading.insert(instrument);
    // The asset is a file and JSON: read it away from the main loop.
    std::thread([repository = _repository, instrument, alive = _alive, this] {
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
                AppLogger::warning("Chord shapes not loaded: " + error, kTag);
            }
            // Emitted after a failure too, so listeners must call ready again and still expect
            // null.
            _loaded.emit(instrument);
        });
    }).detach();
    return nullptr;
}

ChordPositionChoices::ChordPositionChoices(std::shared_ptr<ChordVoicingPreferenceRepository> preferences,
                                           std::shared_ptr<CustomChordShapeRepository> shapes)
    : _preferences(std::move(preferences)), _shapes(std::move(shapes)) {
    // Both instruments are read at once; until their reads end, choicesFor gives empty choices for
    // them.
    load(FrettedInstrument::guitar);
    load(FrettedInstrument::ukulele);
}

ChordPositionChoices::~ChordPositionChoices() { *_alive = false; }

// Returns a copy, so callers can edit it without changing the observable state.
ChordChoices ChordPositionChoices::choicesFor(FrettedInstrument instrument) const {
    auto it = _state.get().find(instrument);
    return it == _state.get().end() ? ChordChoices{} : it->second;
}

// Chains three reads: positions, then shape choices, then custom shapes. Each callback passes its
// result on to the next, and the state is set once at the end. If one read fails, a warning is
// logged and nothing from the others is applied.
void ChordPositionChoices::load(FrettedInstrument instrument) {
    std::string name(enumName(instrument));
    auto alive = _alive;
    _preferences->getAll(name, [this, alive, instrument, name](Outcome<std::map<std::string, int>> positions) {
        if (!*alive) return;
        if (!positions.ok()) return AppLogger::warning("Chord positions not read: " + positions.errorMessage(), kTag);
        _preferences->getShapeChoices(name, [this, alive, instrument, name, positions = positions.value()](
                                                Outcome<std::map<std::string, std::string>> choices) {
            if (!*alive) return;
            if (!choices.ok()) return AppLogger::warning("Chord shape choices not read: " + choices.errorMessage(), kTag);
            _shapes->getAll(name, [this, alive, instrument, positions, choices = choices.value()](
                                      Outcome<std::vector<CustomChordShape>> shapes) {
                if (!*alive) return;
                if (!shapes.ok()) return AppLogger::warning("Chord shapes not read: " + shapes.errorMessage(), kTag);
                // With nothing stored, the state is left alone and observers are not told of a
                // change.
                if (positions.empty() && choices.empty() && shapes.value().empty()) return;
                ChordCustomShapes grouped;
                // One chord may have several custom shapes; they keep the order in which they were
                // read.
                for (const auto& s : shapes.value()) grouped[s.chord].push_back(s);
                auto current = choicesFor(instrument);
                // What the user chose while this read ran wins over the stored value.
                ChordPositions p(positions.begin(), positions.end());
                for (const auto& [k, v] : current.positions) p[k] = v;
                ChordShapeChoices c(choices.begin(), choices.end());
                for (const auto& [k, v] : current.shapeChoices) c[k] = v;
                for (const auto& [k, v] : current.shapes) grouped[k] = v;
                // The whole map is copied, changed for one instrument and set back, so the other
                // instrument's choices survive.
                auto value = _state.get();
                value[instrument] = ChordChoices{std::move(p), std::move(c), std::move(grouped)};
                _state.set(std::move(value));
            });
        });
    });
}

// Sets a position for one chord and publishes it before the save begins, so the diagram need not
// wait for storage.
void ChordPositionChoices::choose(FrettedInstrument instrument, const std::string& chordKey, int position) {
    auto choices = choicesFor(instrument);
    choices.positions[chordKey] = position;
    // A position and a custom shape choice for the same chord exclude each other here, so the
    // older shape choice goes.
    choices.shapeChoices.erase(chordKey);
    auto value = _state.get();
    value[instrument] = std::move(choices);
    _state.set(std::move(value));
    // The callback captures nothing from this object, so it needs no alive test.
    _preferences->save(std::string(enumName(instrument)), chordKey, position, [](Outcome<std::monostate> done) {
        if (!done.ok()) AppLogger::warning("Chord position not stored: " + done.errorMessage(), kTag);
    });
}

BassRootOnly::~BassRootOnly() { *_alive = false; }

BassRootOnly::BassRootOnly(PreferencesStore* store) : _store(store) {
    // Without a store the flag still works, but lasts only as long as this object.
    if (!_store) return;
    // Read after the holder is handed out, so a toggle made first can win.
    postToMainLoop([this, store, alive = _alive] {
        // Once the user has toggled, the stored value is older than the flag and must not
        // overwrite it.
        if (!*alive || _toggled) return;
        try {
            // A key with no stored value leaves the flag unchanged.
            if (auto stored = store->getBool(kBassRootOnlyKey)) _state.set(*stored);
        } catch (const std::exception&) {
            // An unreadable store leaves the flag as it is.
        }
    });
}

void BassRootOnly::toggle() {
    // Set before anything else, so a read still waiting in the main loop gives way to this change.
    _toggled = true;
    _state.set(!_state.get());
    if (!_store) return;
    try {
        // Writes the flag after the flip; if that throws, the new value still holds for this
        // session.
        _store->setBool(kBassRootOnlyKey, _state.get());
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("Bass root-only not stored: ") + e.what(), kTag);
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

const Provider<BassRootOnly> bassRootOnlyProvider{"bassRootOnly", [](ProviderScope& scope) {
                                                      PreferencesStore* store = nullptr;
                                                      // A scope that cannot provide the store leaves the
                                                      // pointer null, and the holder then works in memory.
                                                      // The pointer is not owned, so the store must
                                                      // outlive the holder.
                                                      try {
                                                          store = &scope.get(preferencesStoreProvider);
                                                      } catch (const ProviderError&) {
                                                      }
                                                      return std::make_shared<BassRootOnly>(store);
                                                  }};

// Starts collapsed and is not written to the preferences.
const Provider<Observable<bool>> chordStripExpandedProvider{
    "chordStripExpanded", [](ProviderScope&) { return std::make_shared<Observable<bool>>(false); }};

}  // namespace bramet
