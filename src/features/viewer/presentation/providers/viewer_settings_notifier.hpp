#pragma once

// Holds the ViewerSettings in effect for the song on screen: built from the
// app defaults (and following their changes), replaced by a version's stored
// settings when it opens (or a setlist entry's merged over them), changed by
// the setters and written back per settings key. One for the whole app: the
// screen that loaded or applied last owns the value. Main thread only.
//
// Writes of one key run one after another in call order, so a field written
// on its own (degrees, PDF paging) and a whole-value save never undo each
// other. After a failed read of a key, whole-value saves of that key are
// refused until a read succeeds: defaults never overwrite stored settings.

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <sigc++/connection.h>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/viewer/presentation/providers/viewer_feature_hook.hpp"
#include "features/viewer/presentation/providers/viewer_settings.hpp"
#include "features/settings/domain/app_settings.hpp"

namespace bramet {

class ViewerSettingsNotifier {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Reads one version for the viewer (the capo written in its text).
    using VersionLoader = std::function<void(std::string uuid, RepositoryDone<std::optional<Score>> done)>;
    using Done = std::function<void(std::exception_ptr error)>;

    struct Dependencies {
        std::shared_ptr<ScoreSettingsRepository> settings;      // main connection
        std::shared_ptr<ScoreSettingsRepository> viewerReader;  // viewer connection, may be none
        VersionLoader loadVersion;
        Observable<AsyncValue<AppSettings>>* appSettings = nullptr;  // none: defaults
        FeatureUsedHook featureUsed = featureUsedNoOp();
        Clock clock = [] { return std::chrono::system_clock::now(); };
    };

    explicit ViewerSettingsNotifier(Dependencies deps);
    ~ViewerSettingsNotifier();
    ViewerSettingsNotifier(const ViewerSettingsNotifier&) = delete;
    ViewerSettingsNotifier& operator=(const ViewerSettingsNotifier&) = delete;

    Observable<ViewerSettings>& state() { return _state; }
    const ViewerSettings& value() const { return _state.get(); }
    const std::optional<std::string>& currentScoreUuid() const { return _currentKey; }
    int loadGeneration() const { return _loadGeneration; }

    // Loads. `done` runs once the state is set (or the load was overtaken).
    void loadScoreSettings(const std::string& scoreUuid, std::function<void()> done = {});
    void settingsForSetlistItem(const std::string& setlistKey, const std::string& scoreUuid,
                                std::function<void(ViewerSettings)> done);
    void loadScoreSettingsForSetlistItem(const std::string& setlistKey, const std::string& scoreUuid,
                                         std::function<void()> done = {});
    void apply(ViewerSettings settings, const std::string& scoreUuid);
    // Writes the current value under the key (a version uuid or a setlist key).
    void saveScoreSettings(const std::string& key, Done done = {});

    double defaultFontSize() const;
    void setFontSize(double size);
    void setFittedFontSize(bool overflows, double size);
    void setBpm(int bpm);
    void setAutoscrollSpeed(double speed);
    void updateFontSize(double step);
    void resetFontSize();
    void toggleFitToScreen();
    void setPreferredAccidentals(PreferredAccidentals accidentals);
    // Also writes the version's own degrees choice.
    void setDegrees(const std::string& scoreUuid, ChordNotation notation, Done done = {});
    void setShowChordDiagrams(bool show);
    void toggleChords();
    void updateTranspose(int step);
    void setCapo(int capo);
    void setInstrumentMode(InstrumentMode mode);
    // Also writes the version's own paging choice (none follows the app default).
    void setPdfContinuous(const std::string& scoreUuid, std::optional<bool> value, Done done = {});
    void togglePinChordDiagrams();
    void closeChordDiagrams();

private:
    using Stored = std::optional<ScoreSettings>;

    AppSettings appSettings() const;
    void rebuild();
    void set(ViewerSettings next);
    void readStored(const std::string& key, std::function<void(Stored)> done);
    ViewerSettings fromStored(const ScoreSettings& stored, int capo, InstrumentMode instrument,
                              const std::string& scoreUuid) const;
    ViewerSettings withoutStored(int capo, InstrumentMode instrument, const std::string& scoreUuid) const;
    void writeField(const std::string& scoreUuid, std::function<ScoreSettings(ScoreSettings)> change, Done done);
    // Runs `job` after every earlier write of the key has finished.
    void enqueueWrite(const std::string& key, std::function<void(std::function<void()> finished)> job);
    void runWrite(const std::string& key);

    Dependencies _deps;
    Observable<ViewerSettings> _state;
    std::optional<ViewerSettings> _lastBuilt;
    std::optional<AppSettings> _lastAppSettings;
    std::set<std::string> _closedDiagramScores;
    std::optional<std::string> _currentKey;
    int _loadGeneration = 0;
    std::set<std::string> _unreadable;
    std::map<std::string, std::deque<std::function<void(std::function<void()>)>>> _writes;
    sigc::connection _appSettingsConnection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Whether a pinch is under way on the viewer. Main thread only.
class IsPinchingNotifier {
public:
    Observable<bool>& state() { return _state; }
    void set(bool pinching) { _state.set(pinching); }
    bool value() const { return _state.get(); }

private:
    Observable<bool> _state{false};
};

}  // namespace bramet
