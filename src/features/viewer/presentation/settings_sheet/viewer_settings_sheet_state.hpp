#pragma once

// What the viewer settings sheet does, without its widgets: each control's
// call on the viewer settings holder, when the change is stored and under
// which key, the setlist-entry mode with its own transposition, capo and
// stage note, the shown texts (keys, font size, deviations of the look) and
// the two 300 ms save delays. One per opening of the sheet. Main thread only.
//
// Setlist mode needs the entry, its settings key and onItemUpdated together;
// then transposition and capo belong to the entry (the holder's stay as
// they are) and are handed to onItemUpdated 300 ms after the last press.
// A write that fails puts the entry's shown values back to the last stored
// ones (unless a newer change is on its way), so the sheet never shows as
// set what the next opening will not find.
// Whole-value saves go to the save key: the setlist settings key when given,
// else the version uuid. Chord numbers and PDF paging always go to the
// version's own row (the holder writes those itself).
//
// close() hands every pending delayed save over at once (a change made just
// before closing is stored, not dropped); after it the state writes nothing.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/timer_source.hpp"
#include "features/viewer/presentation/providers/viewer_settings_notifier.hpp"
#include "features/settings/domain/app_settings.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace bramet {

// Stores a changed entry, then answers whether it was stored.
using SetlistItemStore = std::function<void(const SetlistItem&, std::function<void(bool stored)>)>;

struct ViewerSheetInputs {
    std::string scoreUuid;
    std::optional<std::string> setlistSettingsKey;
    std::optional<SetlistItem> setlistItem;
    SetlistItemStore onItemUpdated;
};

// One item of the look section's summary, in the order shown.
enum class LookDeviation { noChords, withDiagrams, noDiagrams, roman, nashville, letters, flats, sharps, automatic };

// A font size as the sheet shows it: whole numbers without decimals, any
// other size with one decimal, written with "." when the canonical language
// of `localeName` is English and "," otherwise.
std::string formatFontSize(double size, std::string_view localeName);

class ViewerSettingsSheetState {
public:
    static constexpr std::chrono::milliseconds saveDelay{300};
    static constexpr int kMaxTranspose = 11;
    static constexpr int kMaxCapo = 12;

    struct Dependencies {
        ViewerSettingsNotifier& settings;
        Observable<AsyncValue<AppSettings>>* appSettings = nullptr;  // none: the defaults
        TimerSource& timers;
        // A failed write (already logged by the caller's hook); may run after close.
        std::function<void(std::exception_ptr)> onSaveFailed;
    };

    ViewerSettingsSheetState(Dependencies deps, ViewerSheetInputs inputs);
    ~ViewerSettingsSheetState();
    ViewerSettingsSheetState(const ViewerSettingsSheetState&) = delete;
    ViewerSettingsSheetState& operator=(const ViewerSettingsSheetState&) = delete;

    bool isSetlistMode() const;
    const std::string& saveKey() const;
    const std::string& scoreUuid() const { return _inputs.scoreUuid; }
    bool isOpen() const { return _open; }

    const ViewerSettings& settings() const { return _deps.settings.value(); }
    AppSettings appSettings() const;

    // The shown transposition and capo: the entry's in setlist mode, else the holder's.
    int shownTransposition() const;
    int shownCapo() const;
    bool canTransposeDown() const { return shownTransposition() >= -(kMaxTranspose - 1); }
    bool canTransposeUp() const { return shownTransposition() < kMaxTranspose; }
    bool canCapoDown() const { return shownCapo() > 0; }
    bool canCapoUp() const { return shownCapo() < kMaxCapo; }
    bool showsCapo() const;
    // The key the song sounds in, and the key the fingers play (transposition
    // minus capo); none without a key.
    std::optional<std::string> soundingKey(const std::optional<std::string>& key) const;
    std::optional<std::string> shapeKey(const std::optional<std::string>& key) const;
    // "+2 (D)", "-1", "0 (C)".
    std::string transposeText(const std::optional<std::string>& key) const;
    // "2 (A)", "0".
    std::string capoText(const std::optional<std::string>& key) const;

    // The fitted size while fit is on and one is known, else the font size.
    double shownFontSize() const;
    bool canResetFontSize() const;

    std::vector<LookDeviation> lookDeviations() const;

    // The continuous-paging value in effect (the version's, else the app's).
    const std::shared_ptr<Observable<bool>>& continuous() const { return _continuous; }
    const std::optional<std::string>& stageNote() const { return _stageNote; }

    // Controls.
    void chooseInstrument(InstrumentMode mode);
    void stepCapo(int step);
    void stepTranspose(int step);
    void stepFontSize(double step);
    void resetFontSize();
    void toggleFitToScreen();
    void setShowChords(bool show);
    void setChordDiagrams(bool show);
    void chooseDegrees(ChordNotation notation);
    void chooseAccidentals(PreferredAccidentals accidentals);
    void togglePdfContinuous();
    // The stage note sheet's answer: an empty text clears the note. Stored at once.
    void setStageNote(const std::string& text);

    // Hands pending saves over now; later calls change nothing stored.
    void close();

    // The entry's own values changed (the holder's changes come through its state).
    sigc::signal<void()>& signalChanged() { return _changed; }

private:
    void saveNow();
    void saveItemNow();
    void restart(std::unique_ptr<TimerHandle>& timer, std::function<void()>& pending, std::function<void()> save);
    ViewerSettingsNotifier::Done reportFailure() const;
    bool effectiveContinuous() const;

    Dependencies _deps;
    ViewerSheetInputs _inputs;
    std::string _saveKey;
    int _itemTransposition = 0;
    int _itemCapo = 0;
    std::optional<std::string> _stageNote;
    // The entry as last stored: what a failed write goes back to.
    std::optional<SetlistItem> _storedItem;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::shared_ptr<Observable<bool>> _continuous = std::make_shared<Observable<bool>>(false);
    std::unique_ptr<TimerHandle> _fontTimer;
    std::unique_ptr<TimerHandle> _entryTimer;
    // What a timer would run, so close() can run it at once.
    std::function<void()> _fontPending;
    std::function<void()> _entryPending;
    bool _open = true;
    sigc::connection _settingsConnection;
    sigc::signal<void()> _changed;
};

}  // namespace bramet
