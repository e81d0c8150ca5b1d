/*
 * Turns each press on the sheet into a call on the settings holder or, in setlist mode, into a
 * change of the entry's own transposition, capo and note. Font size and transposition steps, and
 * capo steps in setlist mode, wait in one of two delayed slots run by restart(); the other
 * controls hand their change over at once. Shown values are computed from the holder or the entry
 * on each call, so there is no second copy to refresh. close() empties both slots first and only
 * then clears _open, which turns the controls into no-ops.
 */
#include "features/viewer/presentation/settings_sheet/viewer_settings_sheet_state.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <unicode/locid.h>

#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

// The whole-number test runs before rounding: 18.0 gives "18", 17.5 gives "17.5" or "17,5", and
// 17.96 gives "18.0".
std::string formatFontSize(double size, std::string_view localeName) {
    if (std::floor(size) == size) return fmt::format("{}", static_cast<long long>(size));
    std::string text = fmt::format("{:.1f}", size);
    // Legacy codes are mapped first, so only a real English locale gets the point.
    const icu::Locale canonical = icu::Locale::createCanonical(std::string(localeName).c_str());
    // fmt writes a point here whatever the process locale is, so swapping that one character is
    // enough.
    if (std::string_view(canonical.getLanguage()) != "en") std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

ViewerSettingsSheetState::ViewerSettingsSheetState(Dependencies deps, ViewerSheetInputs inputs)
    : _deps(std::move(deps)), _inputs(std::move(inputs)) {
    _saveKey = _inputs.setlistSettingsKey.value_or(_inputs.scoreUuid);
    // An entry without its own transposition or capo starts at 0. The entry as passed in is also
    // the first fallback, so even the first write can be undone when it fails.
    if (_inputs.setlistItem) {
        _itemTransposition = _inputs.setlistItem->transposition.value_or(0);
        _itemCapo = _inputs.setlistItem->capo.value_or(0);
        _stageNote = _inputs.setlistItem->notes;
        _storedItem = _inputs.setlistItem;
    }
    _continuous->set(effectiveContinuous());
    // The flag follows the holder when another version's paging is loaded.
    _settingsConnection = _deps.settings.state().signalChanged().connect(
        [this, last = _deps.settings.value().pdfContinuous](const ViewerSettings& s) mutable {
            // Other settings changes end here and leave the flag alone. The optionals are
            // compared, so going from no choice to an explicit one recomputes the flag even if the
            // value in effect stays the same.
            if (s.pdfContinuous == last) return;
            last = s.pdfContinuous;
            _continuous->set(effectiveContinuous());
        });
}

ViewerSettingsSheetState::~ViewerSettingsSheetState() {
    // close() comes first because it may start a last entry write that still uses this object.
    // Only then does _alive turn false, which makes a later answer to that write return before it
    // touches a member.
    close();
    *_alive = false;
    _settingsConnection.disconnect();
}

// With a settings key but no store callback this is false: transposition and capo then come from
// the holder, while whole-value saves still go under the setlist key.
bool ViewerSettingsSheetState::isSetlistMode() const {
    return _inputs.setlistItem && _inputs.setlistSettingsKey && _inputs.onItemUpdated;
}

const std::string& ViewerSettingsSheetState::saveKey() const { return _saveKey; }

AppSettings ViewerSettingsSheetState::appSettings() const {
    // Without a source, or while it holds no value yet, the defaults stand in, so callers need no
    // loading case.
    if (_deps.appSettings) {
        if (const auto& value = _deps.appSettings->get().value()) return *value;
    }
    return AppSettings::defaults();
}

bool ViewerSettingsSheetState::effectiveContinuous() const {
    return settings().pdfContinuous.value_or(appSettings().defaultPdfContinuous);
}

int ViewerSettingsSheetState::shownTransposition() const {
    return isSetlistMode() ? _itemTransposition : settings().transposeOffset;
}

int ViewerSettingsSheetState::shownCapo() const { return isSetlistMode() ? _itemCapo : settings().capo; }

bool ViewerSettingsSheetState::showsCapo() const {
    auto mode = settings().instrumentMode;
    return mode == InstrumentMode::guitar || mode == InstrumentMode::ukulele;
}

namespace {

std::optional<std::string> movedKey(const std::optional<std::string>& key, int shift, const ViewerSettings& s) {
    // An empty key counts as none, which keeps empty brackets out of the shown texts.
    if (!key || key->empty()) return std::nullopt;
    auto accidentals = ChordTransposer::forKey(s.preferredAccidentals, *key, shift);
    return ChordTransposer::transposeChord(*key, shift, s.chordNotation, accidentals);
}

std::string withKey(std::string value, const std::optional<std::string>& key) {
    if (key) value += " (" + *key + ")";
    return value;
}

}  // namespace

std::optional<std::string> ViewerSettingsSheetState::soundingKey(const std::optional<std::string>& key) const {
    return movedKey(key, shownTransposition(), settings());
}

std::optional<std::string> ViewerSettingsSheetState::shapeKey(const std::optional<std::string>& key) const {
    // With key G, transposition 2 and capo 2 the shift is 0: the song sounds in A and the fingers
    // play G. With key C, transposition 0 and capo 3 the shift is -3, so the shapes are those of
    // A.
    return movedKey(key, shownTransposition() - shownCapo(), settings());
}

std::string ViewerSettingsSheetState::transposeText(const std::optional<std::string>& key) const {
    int t = shownTransposition();
    // Only the plus has to be added: to_string already writes the minus, and 0 stays bare.
    return withKey((t >= 1 ? "+" : "") + std::to_string(t), soundingKey(key));
}

std::string ViewerSettingsSheetState::capoText(const std::optional<std::string>& key) const {
    return withKey(std::to_string(shownCapo()), shapeKey(key));
}

double ViewerSettingsSheetState::shownFontSize() const {
    const auto& s = settings();
    if (s.fitToScreen && s.fittedFontSize) return *s.fittedFontSize;
    return s.fontSize;
}

bool ViewerSettingsSheetState::canResetFontSize() const {
    const auto& s = settings();
    // Looks at the stored size, not the fitted one; fit alone enables the reset even when the
    // stored size is the default.
    return s.fontSize != _deps.settings.defaultFontSize() || s.fitToScreen;
}

std::vector<LookDeviation> ViewerSettingsSheetState::lookDeviations() const {
    const auto& s = settings();
    const AppSettings app = appSettings();
    std::vector<LookDeviation> out;
    // With chords hidden, diagrams and chord numbers have no visible effect, so their deviations
    // are left out. Accidentals are still compared below.
    if (!s.showChords) {
        out.push_back(LookDeviation::noChords);
    } else {
        if (s.showChordDiagrams != app.defaultShowChordDiagrams) {
            out.push_back(s.showChordDiagrams ? LookDeviation::withDiagrams : LookDeviation::noDiagrams);
        }
        // No degrees means letters. If the app default is roman and this version has none, the
        // summary says letters; a notation other than the two named here adds nothing.
        if (s.degrees != app.defaultDegrees) {
            if (!s.degrees) out.push_back(LookDeviation::letters);
            else if (*s.degrees == ChordNotation::roman) out.push_back(LookDeviation::roman);
            else if (*s.degrees == ChordNotation::nashville) out.push_back(LookDeviation::nashville);
        }
    }
    if (s.preferredAccidentals != app.defaultAccidentals) {
        switch (s.preferredAccidentals) {
            case PreferredAccidentals::flat: out.push_back(LookDeviation::flats); break;
            case PreferredAccidentals::sharp: out.push_back(LookDeviation::sharps); break;
            case PreferredAccidentals::automatic: out.push_back(LookDeviation::automatic); break;
        }
    }
    return out;
}

ViewerSettingsNotifier::Done ViewerSettingsSheetState::reportFailure() const {
    // Copied: the write may answer after the sheet has gone.
    return [report = _deps.onSaveFailed](std::exception_ptr error) {
        // A null error means the write went through and is not reported.
        if (error && report) report(error);
    };
}

// Only the key is passed, not the values, so the holder's setter has to run before this.
void ViewerSettingsSheetState::saveNow() { _deps.settings.saveScoreSettings(_saveKey, reportFailure()); }

void ViewerSettingsSheetState::saveItemNow() {
    if (!isSetlistMode()) return;
    // Starts from the entry as it was at opening, so its other fields pass through unchanged. The
    // three values travel together: saving a note also stores a capo step still waiting for its
    // delay.
    SetlistItem item = *_inputs.setlistItem;
    item.transposition = _itemTransposition;
    item.capo = _itemCapo;
    item.notes = _stageNote;
    _inputs.onItemUpdated(item, [this, alive = _alive, item](bool stored) {
        if (!*alive) return;
        if (stored) {
            _storedItem = item;
            return;
        }
        // While a newer change waits, the shown values are left alone, since falling back would
        // wipe out the user's latest presses.
        if (_entryPending || !_storedItem) return;
        _itemTransposition = _storedItem->transposition.value_or(0);
        _itemCapo = _storedItem->capo.value_or(0);
        _stageNote = _storedItem->notes;
        _changed.emit();
    });
}

// Each call replaces the waiting save and starts the delay again. Presses at 0, 100 and 200 ms
// give one write at 500 ms.
void ViewerSettingsSheetState::restart(std::unique_ptr<TimerHandle>& timer, std::function<void()>& pending,
                                       std::function<void()> save) {
    if (!_open) return;
    if (timer) timer->cancel();
    pending = std::move(save);
    timer = _deps.timers.startOneShot(saveDelay, [this, &timer, &pending] {
        // The slot is emptied before the save runs; otherwise a failed entry write would take this
        // very save for a newer change and skip the fallback. The local copy also survives the
        // timer's reset.
        auto run = std::move(pending);
        pending = nullptr;
        timer.reset();
        if (run) run();
    });
}

void ViewerSettingsSheetState::chooseInstrument(InstrumentMode mode) {
    if (!_open) return;
    _deps.settings.setInstrumentMode(mode);
    saveNow();
}

void ViewerSettingsSheetState::stepCapo(int step) {
    if (!_open) return;
    if (isSetlistMode()) {
        _itemCapo = std::clamp(_itemCapo + step, 0, kMaxCapo);
        _changed.emit();
        // Capo and transposition share one slot, so quick changes to both end in a single write
        // holding both values.
        restart(_entryTimer, _entryPending, [this] { saveItemNow(); });
        return;
    }
    _deps.settings.setCapo(settings().capo + step);
    saveNow();
}

void ViewerSettingsSheetState::stepTranspose(int step) {
    if (!_open) return;
    if (isSetlistMode()) {
        _itemTransposition = std::clamp(_itemTransposition + step, -kMaxTranspose, kMaxTranspose);
        _changed.emit();
        restart(_entryTimer, _entryPending, [this] { saveItemNow(); });
        return;
    }
    _deps.settings.updateTranspose(step);
    // The holder has already changed and the song follows; only the write is delayed.
    restart(_entryTimer, _entryPending, [this] { saveNow(); });
}

void ViewerSettingsSheetState::stepFontSize(double step) {
    if (!_open) return;
    _deps.settings.updateFontSize(step);
    restart(_fontTimer, _fontPending, [this] { saveNow(); });
}

void ViewerSettingsSheetState::resetFontSize() {
    if (!_open) return;
    _deps.settings.resetFontSize();
    restart(_fontTimer, _fontPending, [this] { saveNow(); });
}

void ViewerSettingsSheetState::toggleFitToScreen() {
    if (!_open) return;
    _deps.settings.toggleFitToScreen();
    saveNow();
}

void ViewerSettingsSheetState::setShowChords(bool show) {
    // The holder can only flip this value, so a call that repeats the current state must stop here
    // or it would do the opposite.
    if (!_open || settings().showChords == show) return;
    _deps.settings.toggleChords();
    saveNow();
}

void ViewerSettingsSheetState::setChordDiagrams(bool show) {
    if (!_open) return;
    _deps.settings.setShowChordDiagrams(show);
    saveNow();
}

void ViewerSettingsSheetState::chooseDegrees(ChordNotation notation) {
    if (!_open) return;
    _deps.settings.setDegrees(_inputs.scoreUuid, notation, reportFailure());
}

void ViewerSettingsSheetState::chooseAccidentals(PreferredAccidentals accidentals) {
    if (!_open) return;
    _deps.settings.setPreferredAccidentals(accidentals);
    saveNow();
}

void ViewerSettingsSheetState::togglePdfContinuous() {
    if (!_open) return;
    const bool next = !_continuous->get();
    // Set before the holder is told, so when the holder's change comes back through the
    // constructor's handler it computes this same value.
    _continuous->set(next);
    // Equal to the app default: the version keeps no choice and follows the default.
    std::optional<bool> stored;
    if (next != appSettings().defaultPdfContinuous) stored = next;
    _deps.settings.setPdfContinuous(_inputs.scoreUuid, stored, reportFailure());
}

void ViewerSettingsSheetState::setStageNote(const std::string& text) {
    if (!_open || !isSetlistMode()) return;
    _stageNote = text.empty() ? std::nullopt : std::optional<std::string>(text);
    _changed.emit();
    saveItemNow();
}

void ViewerSettingsSheetState::close() {
    if (!_open) return;
    // Pending saves run now with the values of this moment, then nothing more.
    for (auto* slot : {&_fontPending, &_entryPending}) {
        // Emptied before it runs, for the same reason as in restart(), and run while _open is
        // still true. A timer body that finds its slot empty does nothing.
        auto run = std::move(*slot);
        *slot = nullptr;
        if (run) run();
    }
    _fontTimer.reset();
    _entryTimer.reset();
    _open = false;
}

}  // namespace bramet
