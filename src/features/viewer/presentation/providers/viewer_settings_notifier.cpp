/*
 * Keeps one settings value current while app defaults change, stored rows arrive through callbacks
 * and the user edits. Changes go through set, which also records the base that rebuild later
 * patches. Loads take a generation number and may publish only while it is still the latest; apply
 * takes one too, which overtakes loads still waiting. Rows are written through a queue per key,
 * and a key whose read failed stays marked so that a whole-value save can't overwrite it.
 * Repository callbacks share the _alive flag, which tells them whether this object still exists.
 */
#include "features/viewer/presentation/providers/viewer_settings_notifier.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/logging/app_logger.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"

namespace bramet {

namespace {

// An empty optional equals neither member, so it counts as no degrees, just as angloSaxon does.
bool isDegrees(std::optional<ChordNotation> n) {
    return n == ChordNotation::nashville || n == ChordNotation::roman;
}

// Members not named here keep their own initialisers: transposition and capo 0, no tempo, fit off.
ViewerSettings fromDefaults(const AppSettings& a) {
    return ViewerSettings{
        .fontSize = a.defaultFontSize,
        .showChords = a.defaultShowChords,
        .preferredAccidentals = a.defaultAccidentals,
        .chordNotation = a.defaultChordNotation,
        .instrumentMode = a.defaultInstrumentMode,
        .showSectionHeaders = a.defaultShowSectionHeaders,
        .showChorusBar = a.defaultShowChorusBar,
        .showMetadata = a.defaultShowMetadata,
        .showChordDiagrams = a.defaultShowChordDiagrams,
        .pinChordDiagrams = a.defaultPinChordDiagrams,
        .degrees = a.defaultDegrees,
    };
}

// Refused whole-value saves of a key whose stored row could not be read.
struct UnreadSettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

ViewerSettingsNotifier::ViewerSettingsNotifier(Dependencies deps) : _deps(std::move(deps)) {
    // Built before subscribing, so there is a full value even when no app settings source was
    // given.
    rebuild();
    if (_deps.appSettings) {
        _appSettingsConnection = _deps.appSettings->signalChanged().connect(
            [this](const AsyncValue<AppSettings>&) { rebuild(); });
    }
}

// Pending callbacks own a copy of the pointer, so they can still read the flag after this object
// is gone. The signal's slot captures a bare this and has to be disconnected.
ViewerSettingsNotifier::~ViewerSettingsNotifier() {
    *_alive = false;
    _appSettingsConnection.disconnect();
}

AppSettings ViewerSettingsNotifier::appSettings() const {
    if (_deps.appSettings && _deps.appSettings->get().hasData()) return *_deps.appSettings->get().value();
    return AppSettings::defaults();
}

void ViewerSettingsNotifier::set(ViewerSettings next) {
    // Copied before next is moved from. As user edits come through here too, the next rebuild
    // starts from them and not from the last defaults.
    _lastBuilt = next;
    _state.set(std::move(next));
}

// Carries over only the defaults that changed. With the size set by hand to 22, switching the
// default for chords leaves 22 alone, but moving the default size from 16 to 18 replaces it with
// 18.
void ViewerSettingsNotifier::rebuild() {
    AppSettings now = appSettings();
    // Stores the new defaults and hands back the old ones in one step, so the next change is
    // compared with these.
    auto previous = std::exchange(_lastAppSettings, now);
    if (!_lastBuilt || !previous) {
        set(fromDefaults(now));
        return;
    }
    const AppSettings& was = *previous;
    ViewerSettings v = *_lastBuilt;
    // NaN on either side counts as a change.
    if (!(was.defaultFontSize == now.defaultFontSize)) v.fontSize = now.defaultFontSize;
    if (was.defaultShowChords != now.defaultShowChords) v.showChords = now.defaultShowChords;
    if (was.defaultAccidentals != now.defaultAccidentals) v.preferredAccidentals = now.defaultAccidentals;
    if (was.defaultChordNotation != now.defaultChordNotation) v.chordNotation = now.defaultChordNotation;
    if (was.defaultInstrumentMode != now.defaultInstrumentMode) v.instrumentMode = now.defaultInstrumentMode;
    // A version with its own choice, "letters" included, doesn't follow the app default.
    if (was.defaultDegrees != now.defaultDegrees && !v.degreesOwn) v.degrees = now.defaultDegrees;
    if (was.defaultShowSectionHeaders != now.defaultShowSectionHeaders) {
        v.showSectionHeaders = now.defaultShowSectionHeaders;
    }
    if (was.defaultShowChorusBar != now.defaultShowChorusBar) v.showChorusBar = now.defaultShowChorusBar;
    if (was.defaultShowMetadata != now.defaultShowMetadata) v.showMetadata = now.defaultShowMetadata;
    if (was.defaultShowChordDiagrams != now.defaultShowChordDiagrams) {
        v.showChordDiagrams = now.defaultShowChordDiagrams;
    }
    if (was.defaultPinChordDiagrams != now.defaultPinChordDiagrams) {
        v.pinChordDiagrams = now.defaultPinChordDiagrams;
    }
    set(std::move(v));
}

// Tries the viewer connection first and the main one if that is absent or fails. done gets an
// empty value both for a missing row and for a failed read; only _unreadable keeps the two apart.
// done doesn't run once this object is gone, so callers may use this inside it.
void ViewerSettingsNotifier::readStored(const std::string& key, std::function<void(Stored)> done) {
    auto alive = _alive;
    auto fromMain = [this, alive, key, done] {
        _deps.settings->getByScoreId(key, [this, alive, key, done](Outcome<Stored> o) {
            if (!*alive) return;
            if (o.ok()) {
                _unreadable.erase(key);
                done(o.value());
                return;
            }
            AppLogger::error("Impostazioni del brano " + key + " illeggibili: " + o.errorMessage());
            // Only a failure on the main connection marks the key, since a failed viewer read
            // still has this one to fall back on.
            _unreadable.insert(key);
            done(std::nullopt);
        });
    };
    if (!_deps.viewerReader) {
        fromMain();
        return;
    }
    _deps.viewerReader->getByScoreId(key, [this, alive, key, done, fromMain](Outcome<Stored> o) {
        if (!*alive) return;
        if (o.ok()) {
            _unreadable.erase(key);
            done(o.value());
            return;
        }
        AppLogger::error("Impostazioni del brano " + key +
                         ": ripiego sulla connessione principale: " + o.errorMessage());
        fromMain();
    });
}

// For a song with no row: what belongs to one song is reset, while members not listed, such as
// font size and chord visibility, carry over from the value on screen. The std::nullopt entries
// are given values that clear the member; leaving them out would keep the previous song's tempo or
// speed.
ViewerSettings ViewerSettingsNotifier::withoutStored(int capo, InstrumentMode instrument,
                                                     const std::string& scoreUuid) const {
    return value().copyWith({
        .transposeOffset = 0,
        .instrumentMode = instrument,
        .capo = capo,
        .autoscrollSpeed = std::nullopt,
        .bpm = std::nullopt,
        .fitToScreen = false,
        .pdfContinuous = std::nullopt,
        .fittedFontSize = std::nullopt,
        .fitOverflows = false,
        .chordDiagramsClosed = _closedDiagramScores.contains(scoreUuid),
        .degrees = appSettings().defaultDegrees,
        .degreesOwn = std::nullopt,
    });
}

ViewerSettings ViewerSettingsNotifier::fromStored(const ScoreSettings& st, int capo, InstrumentMode instrument,
                                                  const std::string& scoreUuid) const {
    const auto& cur = value();
    AppSettings app = appSettings();
    // No stored choice follows the app default, and nashville or roman is used as it is. A stored
    // angloSaxon leaves this empty so that letters show, while degreesOwn still records that the
    // version chose them.
    std::optional<ChordNotation> degrees;
    if (!st.chordNotation) degrees = app.defaultDegrees;
    else if (isDegrees(st.chordNotation)) degrees = st.chordNotation;
    return ViewerSettings{
        .fontSize = st.fontSize.value_or(cur.fontSize),
        // Never the song read before's: a row holding only the capo would carry its transposition over.
        .transposeOffset = st.transposeOffset.value_or(0),
        .showChords = st.showChords.value_or(cur.showChords),
        .preferredAccidentals = st.preferredAccidentals.value_or(app.defaultAccidentals),
        .chordNotation = cur.chordNotation,
        .instrumentMode = instrument,
        .capo = capo,
        .autoscrollSpeed = st.autoscrollSpeed,
        .bpm = st.bpm,
        .showSectionHeaders = cur.showSectionHeaders,
        .showChorusBar = cur.showChorusBar,
        .showMetadata = cur.showMetadata,
        .showChordDiagrams = st.showChordDiagrams.value_or(app.defaultShowChordDiagrams),
        .pinChordDiagrams = cur.pinChordDiagrams,
        .fitToScreen = st.fitToScreen.value_or(false),
        .pdfContinuous = st.pdfContinuous,
        .fittedFontSize = std::nullopt,
        .fitOverflows = false,
        .chordDiagramsClosed = _closedDiagramScores.contains(scoreUuid),
        .degrees = degrees,
        .degreesOwn = st.chordNotation,
        .nashvilleMinor = cur.nashvilleMinor,
        .nashvilleKey = std::nullopt,
    };
}

// The capo comes from the stored row, else from the song's text, else it is 0. A stored 0 counts
// as a choice: with a capo of 3 in the text, the result is still 0.
void ViewerSettingsNotifier::loadScoreSettings(const std::string& scoreUuid, std::function<void()> done) {
    // If load 5 is still waiting when load 6 starts, its answer finds 6 here and doesn't set the
    // state, though its done still runs.
    int generation = ++_loadGeneration;
    _currentKey = scoreUuid;
    auto alive = _alive;
    readStored(scoreUuid, [this, alive, generation, scoreUuid, done](Stored stored) {
        // Has no check of _alive itself: readStored makes it on the direct path, and the version
        // callback makes it before calling.
        auto finish = [this, generation, scoreUuid, done, stored](int capo) {
            InstrumentMode instrument =
                stored && stored->instrumentMode ? *stored->instrumentMode : appSettings().defaultInstrumentMode;
            if (generation == _loadGeneration) {
                set(stored ? fromStored(*stored, capo, instrument, scoreUuid)
                           : withoutStored(capo, instrument, scoreUuid));
            }
            if (done) done();
        };
        if (stored && stored->capo) {
            finish(*stored->capo);
            return;
        }
        if (!_deps.loadVersion) {
            finish(0);
            return;
        }
        _deps.loadVersion(scoreUuid, [alive, finish](Outcome<std::optional<Score>> o) {
            if (!*alive) return;
            int capo = 0;
            // A failed load, a missing version, content without ChordPro text or a capo that isn't
            // positive all leave 0, so the settings still get set.
            if (o.ok() && o.value()) {
                if (const auto* text = chordProTextOf(o.value()->content())) {
                    auto written = ChordProParser::extractCapo(*text);
                    if (written && *written > 0) capo = *written;
                }
            }
            finish(capo);
        });
    });
}

// Only computes the value and hands it to done; the state and the load generation stay as they
// are. The two rows are read one after the other, the entry's first.
void ViewerSettingsNotifier::settingsForSetlistItem(const std::string& setlistKey, const std::string& scoreUuid,
                                                    std::function<void(ViewerSettings)> done) {
    auto alive = _alive;
    readStored(setlistKey, [this, alive, scoreUuid, done](Stored entry) {
        readStored(scoreUuid, [this, scoreUuid, done, entry](Stored version) {
            Stored merged;
            if (entry && version) {
                const auto& e = *entry;
                const auto& v = *version;
                // The entry's value wins and the version fills its gaps: sizes 20 and 18 give 20,
                // none and 18 give 18. Degrees, speed, tempo and paging are taken from the version
                // even where it has none, which clears the entry's.
                merged = e.copyWith({
                    .fontSize = e.fontSize ? e.fontSize : v.fontSize,
                    .showChords = e.showChords ? e.showChords : v.showChords,
                    .showChordDiagrams = e.showChordDiagrams ? e.showChordDiagrams : v.showChordDiagrams,
                    .preferredAccidentals = e.preferredAccidentals ? e.preferredAccidentals : v.preferredAccidentals,
                    .chordNotation = v.chordNotation,
                    .instrumentMode = e.instrumentMode ? e.instrumentMode : v.instrumentMode,
                    .autoscrollSpeed = v.autoscrollSpeed,
                    .bpm = v.bpm,
                    .fitToScreen = e.fitToScreen ? e.fitToScreen : v.fitToScreen,
                    .pdfContinuous = v.pdfContinuous,
                });
            } else {
                // With one row there is nothing to merge; with none, merged stays empty and the
                // defaults path below is taken.
                merged = entry ? entry : version;
            }
            InstrumentMode instrument =
                merged && merged->instrumentMode ? *merged->instrumentMode : appSettings().defaultInstrumentMode;
            if (!merged) {
                done(withoutStored(0, instrument, scoreUuid));
                return;
            }
            // The entry's own transposition and capo travel with the entry.
            done(fromStored(merged->copyWith({.transposeOffset = 0, .capo = 0}), 0, instrument, scoreUuid)
                     .copyWith({.transposeOffset = 0}));
        });
    });
}

void ViewerSettingsNotifier::loadScoreSettingsForSetlistItem(const std::string& setlistKey,
                                                             const std::string& scoreUuid,
                                                             std::function<void()> done) {
    int generation = ++_loadGeneration;
    // The version's uuid and not the setlist key, so diagrams closed here stay closed when the
    // same version is opened outside the setlist.
    _currentKey = scoreUuid;
    settingsForSetlistItem(setlistKey, scoreUuid, [this, generation, done](ViewerSettings s) {
        if (generation == _loadGeneration) set(std::move(s));
        if (done) done();
    });
}

void ViewerSettingsNotifier::apply(ViewerSettings settings, const std::string& scoreUuid) {
    // Makes a load still under way stale, so its late answer can't replace the settings applied
    // here.
    ++_loadGeneration;
    _currentKey = scoreUuid;
    set(std::move(settings));
}

// A job must call finished exactly once, on failure too, because that call removes it from the
// queue and starts the next.
void ViewerSettingsNotifier::enqueueWrite(const std::string& key,
                                          std::function<void(std::function<void()> finished)> job) {
    auto& queue = _writes[key];
    queue.push_back(std::move(job));
    // A running job keeps its slot at the front until it finishes, so a size of 1 means that
    // nothing else was running or waiting.
    if (queue.size() == 1) runWrite(key);  // else it runs when the one before finishes
}

void ViewerSettingsNotifier::runWrite(const std::string& key) {
    // Moved out first: a job may finish (and start the next) before it returns.
    auto job = std::move(_writes[key].front());
    auto alive = _alive;
    job([this, alive, key] {
        if (!*alive) return;
        auto& rest = _writes[key];
        rest.pop_front();
        // Dropping the empty queue keeps the map down to keys with work in hand; enqueueWrite
        // creates it again on demand.
        if (rest.empty()) {
            _writes.erase(key);
            return;
        }
        runWrite(key);
    });
}

void ViewerSettingsNotifier::saveScoreSettings(const std::string& key, Done done) {
    const auto& s = value();
    // The row is taken now, not when its turn comes, so changes made while it waits, or another
    // song being opened, don't slip into it.
    ScoreSettings row{
        .scoreId = key,
        .fontSize = s.fontSize,
        .transposeOffset = s.transposeOffset,
        .showChords = s.showChords,
        .showChordDiagrams = s.showChordDiagrams,
        .preferredAccidentals = s.preferredAccidentals,
        .chordNotation = s.degreesOwn,
        .instrumentMode = s.instrumentMode,
        .capo = s.capo,
        .autoscrollSpeed = s.autoscrollSpeed,
        .bpm = s.bpm,
        .fitToScreen = s.fitToScreen,
        .pdfContinuous = s.pdfContinuous,
        .updatedAt = _deps.clock(),
    };
    auto alive = _alive;
    enqueueWrite(key, [this, alive, key, row, done](std::function<void()> finished) {
        // Tested when the job runs, because an earlier write in the queue may have read the row
        // successfully and lifted the mark.
        if (_unreadable.contains(key)) {
            AppLogger::warning("Impostazioni del brano " + key + " non salvate: la lettura precedente era fallita");
            if (done) {
                done(std::make_exception_ptr(UnreadSettingsError("stored settings of " + key + " were not read")));
            }
            finished();
            return;
        }
        _deps.settings->save(row, [alive, done, finished](Outcome<std::monostate> o) {
            if (done) done(o.error());
            finished();
        });
    });
}

// Changes part of a row by reading it, applying change and saving the result. The read happens
// inside the queued job, so it sees what earlier writes of the key have saved. Other settings
// changed on screen are not written.
void ViewerSettingsNotifier::writeField(const std::string& scoreUuid,
                                        std::function<ScoreSettings(ScoreSettings)> change, Done done) {
    auto alive = _alive;
    enqueueWrite(scoreUuid, [this, alive, scoreUuid, change, done](std::function<void()> finished) {
        // The read may come back after the song's screen (and this holder) went:
        // the write still lands, through what it holds itself.
        auto settings = _deps.settings;
        auto clock = _deps.clock;
        settings->getByScoreId(scoreUuid, [this, alive, settings, clock, scoreUuid, change, done,
                                           finished](Outcome<Stored> o) {
            // Without the stored row, saving would replace its other columns with blanks, so the
            // error is passed on and nothing is written.
            if (!o.ok()) {
                if (done) done(o.error());
                finished();
                return;
            }
            // The mark belongs to this object, so it is lifted only while the object exists; the
            // rest uses captured copies.
            if (*alive) _unreadable.erase(scoreUuid);
            auto now = clock();
            // A missing row starts with just its key and time, leaving the other settings unset so
            // that they still follow their fallbacks.
            ScoreSettings base = o.value() ? *o.value() : ScoreSettings{.scoreId = scoreUuid, .updatedAt = now};
            ScoreSettings next = change(base).copyWith({.updatedAt = now});
            settings->save(next, [done, finished](Outcome<std::monostate> saved) {
                if (done) done(saved.error());
                finished();
            });
        });
    });
}

double ViewerSettingsNotifier::defaultFontSize() const { return appSettings().defaultFontSize; }

// Choosing a size by hand leaves fit mode. Sizes are held to 10 to 48, so 60 becomes 48.
void ViewerSettingsNotifier::setFontSize(double size) {
    set(value().copyWith({.fontSize = std::clamp(size, 10.0, 48.0), .fitToScreen = false}));
}

void ViewerSettingsNotifier::setFittedFontSize(bool overflows, double size) {
    const auto& v = value();
    // A measurement that arrives after fit was switched off is dropped.
    if (!v.fitToScreen) return;
    // Avoids publishing an unchanged state. An empty fitted size equals no number, so the first
    // measurement gets through.
    if (v.fittedFontSize == size && v.fitOverflows == overflows) return;
    set(v.copyWith({.fittedFontSize = size, .fitOverflows = overflows}));
}

void ViewerSettingsNotifier::setBpm(int bpm) { set(value().copyWith({.bpm = std::clamp(bpm, 30, 350)})); }

void ViewerSettingsNotifier::setAutoscrollSpeed(double speed) {
    set(value().copyWith({.autoscrollSpeed = std::clamp(speed, 0.5, 3.0)}));
}

void ViewerSettingsNotifier::updateFontSize(double step) {
    const auto& v = value();
    // Steps from the size actually shown: with a font size of 16 fitted to 21, a step of 2 gives
    // 23, not 18.
    double base = v.fitToScreen && v.fittedFontSize ? *v.fittedFontSize : v.fontSize;
    set(v.copyWith({.fontSize = std::clamp(base + step, 10.0, 48.0), .fitToScreen = false}));
}

void ViewerSettingsNotifier::resetFontSize() {
    set(value().copyWith({.fontSize = defaultFontSize(), .fitToScreen = false}));
}

void ViewerSettingsNotifier::toggleFitToScreen() {
    const auto& v = value();
    // Reported only when fit is being switched on. The fitted size is cleared either way, so an
    // old measurement isn't reused.
    if (!v.fitToScreen) _deps.featureUsed(ViewerFeature::fitScreen);
    set(v.copyWith({.fitToScreen = !v.fitToScreen, .fittedFontSize = std::nullopt, .fitOverflows = false}));
}

void ViewerSettingsNotifier::setPreferredAccidentals(PreferredAccidentals accidentals) {
    set(value().copyWith({.preferredAccidentals = accidentals}));
}

// Updates the screen at once and queues the write, whose failure reaches done but doesn't undo the
// change. Choosing letters empties degrees yet is stored as a choice, so a later change of the app
// default doesn't override it.
void ViewerSettingsNotifier::setDegrees(const std::string& scoreUuid, ChordNotation notation, Done done) {
    std::optional<ChordNotation> degrees;
    if (isDegrees(notation)) degrees = notation;
    set(value().copyWith({.degrees = degrees, .degreesOwn = notation}));
    writeField(
        scoreUuid, [notation](ScoreSettings s) { return s.copyWith({.chordNotation = notation}); }, std::move(done));
}

void ViewerSettingsNotifier::setShowChordDiagrams(bool show) {
    auto v = value();
    if (show) {
        // The closed mark has to go as well, or the diagrams would stay hidden despite show.
        // Hiding them leaves the mark in place.
        if (_currentKey) _closedDiagramScores.erase(*_currentKey);
        v.chordDiagramsClosed = false;
    }
    v.showChordDiagrams = show;
    set(std::move(v));
}

void ViewerSettingsNotifier::toggleChords() { set(value().copyWith({.showChords = !value().showChords})); }

// Held to 11 semitones either way, so 10 plus 3 stops at 11. The use is reported even when the
// limit leaves the offset unchanged.
void ViewerSettingsNotifier::updateTranspose(int step) {
    _deps.featureUsed(ViewerFeature::transpose);
    set(value().copyWith({.transposeOffset = std::clamp(value().transposeOffset + step, -11, 11)}));
}

void ViewerSettingsNotifier::setCapo(int capo) { set(value().copyWith({.capo = std::clamp(capo, 0, 12)})); }

void ViewerSettingsNotifier::setInstrumentMode(InstrumentMode mode) {
    set(value().copyWith({.instrumentMode = mode}));
}

// An empty value is written as well, which clears the version's stored choice.
void ViewerSettingsNotifier::setPdfContinuous(const std::string& scoreUuid, std::optional<bool> pdfContinuous,
                                              Done done) {
    set(value().copyWith({.pdfContinuous = pdfContinuous}));
    writeField(
        scoreUuid, [pdfContinuous](ScoreSettings s) { return s.copyWith({.pdfContinuous = pdfContinuous}); },
        std::move(done));
}

// Not part of the row that saveScoreSettings writes; it carries over from song to song until the
// app default changes.
void ViewerSettingsNotifier::togglePinChordDiagrams() {
    set(value().copyWith({.pinChordDiagrams = !value().pinChordDiagrams}));
}

// Remembered per version in memory only, and applied again by fromStored and withoutStored when
// that version is reopened. Before any song is loaded there is no key, and only the current value
// changes.
void ViewerSettingsNotifier::closeChordDiagrams() {
    if (_currentKey) _closedDiagramScores.insert(*_currentKey);
    set(value().copyWith({.chordDiagramsClosed = true}));
}

}  // namespace bramet
