/*
 * Checks the logic behind the viewer settings sheet without any window: which row or setlist entry
 * a change is written to, whether at once or after a delay, and which texts and limits the
 * controls show. A small harness joins a real settings notifier, a fake repository, fake timers
 * and the sheet's state. Steps on the state change the notifier's value or the setlist entry, and
 * saves reach the repository or the entry callback, where the tests count them. Time stands still
 * until a test advances the timers, so a delayed save can be caught before and after it happens.
 */
#include "features/viewer/presentation/settings_sheet/viewer_settings_sheet_state.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "features/songs/data/score_settings_repository.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_look_section.hpp"
#include "l10n/app_localizations.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;
using SheetStored = std::optional<ScoreSettings>;

// Keeps two records: rows is what a load reads back, saved is the log of writes in order,
// including repeated ones for a key. Both methods answer inside the call, so the tests need no
// main loop.
struct FakeSheetSettingsRepository : ScoreSettingsRepository {
    std::map<std::string, ScoreSettings> rows;
    std::vector<ScoreSettings> saved;
    bool failSaves = false;

    void getByScoreId(std::string key, Done<SheetStored> done) override {
        // An unknown key is a successful answer without a row, not an error.
        auto it = rows.find(key);
        done(it == rows.end() ? SheetStored{} : SheetStored{it->second});
    }
    void save(ScoreSettings s, Done<std::monostate> done) override {
        // A failed save leaves both records untouched and passes on an error whose text a test can
        // compare.
        if (failSaves) return done(Outcome<std::monostate>(std::make_exception_ptr(std::runtime_error("disk full"))));
        saved.push_back(s);
        // The key is whatever the row carries, so a song and its setlist key have separate rows.
        rows[s.scoreId] = s;
        done(std::monostate{});
    }
    std::vector<std::string> savedKeys() const {
        std::vector<std::string> keys;
        for (const auto& s : saved) keys.push_back(s.scoreId);
        return keys;
    }
};

// The holder, the app settings and the sheet's state of one opening.
struct Sheet {
    // Declared in order of dependence: the notifier takes the repository and the address of app,
    // and the state takes the notifier, app and timers by reference.
    std::shared_ptr<FakeSheetSettingsRepository> repo = std::make_shared<FakeSheetSettingsRepository>();
    Observable<AsyncValue<AppSettings>> app{AsyncValue<AppSettings>::data(AppSettings::defaults())};
    ViewerSettingsNotifier notifier{{.settings = repo, .appSettings = &app}};
    FakeTimerSource timers;
    std::vector<SetlistItem> itemUpdates;
    std::vector<std::string> failures;
    // Last, so it is destroyed first. Going away it may still store a waiting change, and
    // everything it writes to has to be alive then.
    std::unique_ptr<ViewerSettingsSheetState> state;

    explicit Sheet(ViewerSheetInputs inputs = {.scoreUuid = "v1"}) { open(std::move(inputs)); }
    void open(ViewerSheetInputs inputs) {
        // Replaces a callback that was given with one that records here. One that is missing stays
        // missing, so the state still sees the difference between the two kinds of opening.
        if (inputs.onItemUpdated) inputs.onItemUpdated = [this](const SetlistItem& item, auto) { itemUpdates.push_back(item); };
        state = std::make_unique<ViewerSettingsSheetState>(
            ViewerSettingsSheetState::Dependencies{
                .settings = notifier,
                .appSettings = &app,
                .timers = timers,
                .onSaveFailed = [this](std::exception_ptr e) {
                    // An exception_ptr cannot be looked into directly. Throwing it again is the
                    // way to its message.
                    try {
                        std::rethrow_exception(e);
                    } catch (const std::exception& x) {
                        failures.push_back(x.what());
                    }
                }},
            std::move(inputs));
    }
    // Builds on the present app settings, so fields not named in the changes keep their values.
    void setApp(AppSettings::Changes changes) {
        app.set(AsyncValue<AppSettings>::data(app.get().value()->copyWith(changes)));
    }
};

// The values sit close to the limits on purpose: from 10 the second step up would be 12, past the
// highest of 11, and from 1 the second capo step down would be below 0.
SetlistItem entry() {
    SetlistItem item;
    item.uuid = "i1";
    item.setlistUuid = "s1";
    item.scoreUuid = "v1";
    item.transposition = 10;
    item.capo = 1;
    item.notes = "Count in";
    return item;
}

// The empty callback just has to be there. Opening the sheet swaps it for the recording one.
ViewerSheetInputs setlistInputs() {
    return {.scoreUuid = "v1", .setlistSettingsKey = "sl_s1_v1", .setlistItem = entry(),
            .onItemUpdated = [](const SetlistItem&, auto) {}};
}

TEST(ViewerSettingsSheetStateTest, QuickFontStepsStoreOnceAfterTheLastUnderTheSaveKey) {
    struct Case {
        const char* name;
        ViewerSheetInputs inputs;
        const char* key;
    };
    // The font size goes to the setlist key whenever there is one, with or without an entry, and
    // otherwise to the version.
    const Case cases[] = {
        {"version", {.scoreUuid = "v1"}, "v1"},
        {"setlist key without an entry", {.scoreUuid = "v1", .setlistSettingsKey = "sl_s1_v1"}, "sl_s1_v1"},
        {"setlist mode", setlistInputs(), "sl_s1_v1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s(c.inputs);
        // Half a second passes over the five steps without a save, so each step starts the wait
        // anew. A wait counted from the first step would have ended inside the loop.
        for (int i = 0; i < 5; ++i) {
            s.state->stepFontSize(1.0);
            s.timers.advance(100ms);
        }
        EXPECT_TRUE(s.repo->saved.empty());
        // Together with the last 100 ms of the loop this makes 300 ms since the final step. The
        // size is then 16 + 5 = 21.
        s.timers.advance(200ms);
        ASSERT_EQ(s.repo->savedKeys(), std::vector<std::string>{c.key});
        EXPECT_EQ(s.repo->saved[0].fontSize, 21.0);
        s.timers.advance(1s);
        EXPECT_EQ(s.repo->saved.size(), 1u);
    }
}

TEST(ViewerSettingsSheetStateTest, EachControlStoresAtOnceOrAfterItsDelay) {
    struct Case {
        const char* name;
        std::function<void(ViewerSettingsSheetState&)> act;
        std::size_t savedAtOnce;
        std::size_t savedAfterDelay;
    };
    // Choices and the capo are saved at once, while transposition and font size wait. Setting
    // chords to the value they already have saves nothing, but a font reset saves even from the
    // default size.
    const Case cases[] = {
        {"fit to screen", [](auto& st) { st.toggleFitToScreen(); }, 1, 1},
        {"instrument", [](auto& st) { st.chooseInstrument(InstrumentMode::guitar); }, 1, 1},
        {"capo", [](auto& st) { st.stepCapo(1); }, 1, 1},
        {"show chords", [](auto& st) { st.setShowChords(false); }, 1, 1},
        {"show chords unchanged", [](auto& st) { st.setShowChords(true); }, 0, 0},
        {"accidentals", [](auto& st) { st.chooseAccidentals(PreferredAccidentals::flat); }, 1, 1},
        {"transposition", [](auto& st) { st.stepTranspose(1); }, 0, 1},
        {"font reset", [](auto& st) { st.resetFontSize(); }, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        c.act(*s.state);
        EXPECT_EQ(s.repo->saved.size(), c.savedAtOnce);
        s.timers.advance(300ms);
        EXPECT_EQ(s.repo->saved.size(), c.savedAfterDelay);
    }
}

TEST(ViewerSettingsSheetStateTest, SetlistModeWritesTheEntryNotTheSong) {
    // The entry starts at transposition 10 and capo 1, and the song at 0 for both.
    Sheet s(setlistInputs());
    ASSERT_TRUE(s.state->isSetlistMode());
    s.state->stepTranspose(1);
    s.state->stepTranspose(1);  // 12 is past the limit: stays 11
    s.state->stepCapo(-1);
    s.state->stepCapo(-1);  // below 0: stays 0
    EXPECT_EQ(s.state->shownTransposition(), 11);
    EXPECT_EQ(s.state->shownCapo(), 0);
    EXPECT_EQ(s.notifier.value().transposeOffset, 0);
    EXPECT_EQ(s.notifier.value().capo, 0);
    EXPECT_TRUE(s.itemUpdates.empty());
    s.timers.advance(300ms);
    // Transposition and capo wait together, so four presses make one update holding the final
    // values of both.
    ASSERT_EQ(s.itemUpdates.size(), 1u);
    EXPECT_EQ(s.itemUpdates[0].uuid, "i1");
    EXPECT_EQ(s.itemUpdates[0].transposition, 11);
    EXPECT_EQ(s.itemUpdates[0].capo, 0);
    EXPECT_EQ(s.itemUpdates[0].notes, "Count in");
    EXPECT_TRUE(s.repo->saved.empty());

    // Chord numbers always go to the version's own row.
    s.state->chooseDegrees(ChordNotation::nashville);
    ASSERT_EQ(s.repo->savedKeys(), std::vector<std::string>{"v1"});
    EXPECT_EQ(s.repo->saved[0].chordNotation, ChordNotation::nashville);

    // An empty note clears it and stores the entry at once, with the current values.
    s.state->setStageNote("");
    ASSERT_EQ(s.itemUpdates.size(), 2u);
    EXPECT_EQ(s.itemUpdates[1].notes, std::nullopt);
    EXPECT_EQ(s.itemUpdates[1].transposition, 11);
    EXPECT_EQ(s.state->stageNote(), std::nullopt);
}

TEST(ViewerSettingsSheetStateTest, ClosingStoresWhatWaitedAndThenNothing) {
    Sheet s;
    s.state->stepFontSize(1.0);
    s.state->stepTranspose(1);
    s.state->close();
    // The font size and the transposition waited separately, so closing writes twice. The last row
    // holds both changes, 16 + 1 = 17 among them.
    ASSERT_EQ(s.repo->saved.size(), 2u);
    EXPECT_EQ(s.repo->saved.back().transposeOffset, 1);
    EXPECT_EQ(s.repo->saved.back().fontSize, 17.0);
    s.timers.advance(1s);
    // A step after closing must not start a new wait, or a save could come from a sheet that is
    // gone.
    s.state->stepFontSize(1.0);
    s.timers.advance(1s);
    EXPECT_EQ(s.repo->saved.size(), 2u);

    Sheet live(setlistInputs());
    live.state->stepCapo(1);
    // Destroying the state without calling close stores the waiting change too: capo 1 + 1 = 2.
    live.state.reset();  // the sheet goes away with a change still waiting
    ASSERT_EQ(live.itemUpdates.size(), 1u);
    EXPECT_EQ(live.itemUpdates[0].capo, 2);
}

TEST(ViewerSettingsSheetStateTest, ContinuousIsStoredAsNoneWhenItEqualsTheDefault) {
    Sheet s;
    EXPECT_FALSE(s.state->continuous()->get());
    s.state->togglePdfContinuous();
    EXPECT_TRUE(s.state->continuous()->get());
    ASSERT_EQ(s.repo->saved.size(), 1u);
    EXPECT_EQ(s.repo->saved[0].pdfContinuous, true);
    s.state->togglePdfContinuous();
    // Back at the app's default the song keeps no choice of its own, so the row holds none instead
    // of false.
    EXPECT_EQ(s.repo->saved.back().pdfContinuous, std::nullopt);
    EXPECT_EQ(s.notifier.value().pdfContinuous, std::nullopt);

    // The flag follows the held value when another version's paging arrives.
    s.repo->rows["v2"] = ScoreSettings{.scoreId = "v2", .pdfContinuous = true};
    // Loading happens on the notifier, not through the sheet, yet the observable the sheet handed
    // out has to change with it.
    s.notifier.loadScoreSettings("v2");
    EXPECT_TRUE(s.state->continuous()->get());
}

TEST(ViewerSettingsSheetStateTest, AFailedSaveIsReported) {
    Sheet s;
    s.repo->failSaves = true;
    // This control saves at once, so the failure is reported before the call returns and no timer
    // is needed.
    s.state->toggleFitToScreen();
    ASSERT_EQ(s.failures.size(), 1u);
    EXPECT_EQ(s.failures[0], "disk full");
    EXPECT_TRUE(s.notifier.value().fitToScreen);  // the held value keeps the change
}

TEST(ViewerSettingsSheetStateTest, KeysNextToTransposeAndCapo) {
    struct Case {
        const char* name;
        std::optional<std::string> key;
        int transpose;
        int capo;
        const char* transposeText;
        const char* capoText;
    };
    // The transposed key is the song's key plus the steps, and the capo key is that minus the
    // capo: Am up 1 is Bbm, and with capo 3 it is played as Gm. Without a key, or with an empty
    // one, the number stands alone.
    const Case cases[] = {
        {"up two, capo two", "C", 2, 2, "+2 (D)", "2 (C)"},
        {"down one in a flat key", "F", -1, 0, "-1 (E)", "0 (E)"},
        {"no key", std::nullopt, 3, 1, "+3", "1"},
        {"empty key", "", 0, 0, "0", "0"},
        {"minor key", "Am", 1, 3, "+1 (Bbm)", "3 (Gm)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        // The capo is for fretted instruments, so one is chosen before the capo is set.
        s.notifier.setInstrumentMode(InstrumentMode::guitar);
        s.notifier.updateTranspose(c.transpose);
        s.notifier.setCapo(c.capo);
        EXPECT_EQ(s.state->transposeText(c.key), c.transposeText);
        EXPECT_EQ(s.state->capoText(c.key), c.capoText);
    }
}

TEST(ViewerSettingsSheetStateTest, StepLimitsEnableTheButtons) {
    Sheet s;
    s.notifier.updateTranspose(-10);
    EXPECT_TRUE(s.state->canTransposeDown());
    // The call adds to the present value: -10 - 1 = -11 is the lower limit, and 22 more gives 11,
    // the upper one.
    s.notifier.updateTranspose(-1);
    EXPECT_FALSE(s.state->canTransposeDown());
    s.notifier.updateTranspose(22);
    EXPECT_FALSE(s.state->canTransposeUp());
    EXPECT_FALSE(s.state->canCapoDown());
    s.notifier.setCapo(12);
    EXPECT_FALSE(s.state->canCapoUp());
    EXPECT_FALSE(s.state->showsCapo());
    s.notifier.setInstrumentMode(InstrumentMode::ukulele);
    EXPECT_TRUE(s.state->showsCapo());
    EXPECT_FALSE(s.state->canResetFontSize());
    // The font size itself is still the default here. Fitting to the screen alone is enough to
    // make a reset possible.
    s.notifier.toggleFitToScreen();
    EXPECT_TRUE(s.state->canResetFontSize());
}

TEST(ViewerSettingsSheetStateTest, FontSizeText) {
    struct Case {
        double size;
        const char* locale;
        const char* text;
    };
    const Case cases[] = {
        {16.0, "en", "16"}, {16.5, "en", "16.5"}, {16.5, "es", "16,5"}, {16.5, "it", "16,5"},
        {16.3, "en_GB", "16.3"}, {21.3, "de", "21,3"}, {48.0, "es", "48"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFontSize(c.size, c.locale), c.text) << c.size << " " << c.locale;
    // 16.25 lies halfway between two decimals, so the test fixes the length and leaves open
    // whether it rounds to 16.2 or 16.3.
    const std::string quarter = formatFontSize(16.25, "en");
    EXPECT_EQ(quarter.size(), 4u) << quarter;  // one decimal only
}

TEST(ViewerSettingsSheetStateTest, LookSummaryNamesWhatDiffersFromTheDefaults) {
    struct Case {
        const char* name;
        AppSettings::Changes app;
        std::function<void(ViewerSettingsNotifier&)> change;
        std::vector<LookDeviation> deviations;
        const char* english;
        const char* italian;
    };
    // Degrees and accidentals are named when they differ from the app's defaults, so plain letters
    // count under a Nashville default. Hidden chords are named even when hiding is the default,
    // and then stand alone, because the other choices have nothing to show.
    const Case cases[] = {
        {"nothing", {}, [](auto&) {}, {}, "Chords", "Accordi"},
        {"chords hidden, as the default", {.defaultShowChords = false}, [](auto&) {},
         {LookDeviation::noChords}, "No chords", "Senza accordi"},
        {"no diagrams, roman, flats", {},
         [](auto& n) {
             n.setShowChordDiagrams(false);
             n.setDegrees("v1", ChordNotation::roman);
             n.setPreferredAccidentals(PreferredAccidentals::flat);
         },
         {LookDeviation::noDiagrams, LookDeviation::roman, LookDeviation::flats},
         "No diagrams · Roman numerals · Flats", "Senza diagrammi · Numeri romani · Bemolle"},
        {"letters over a nashville default, auto over sharps",
         {.defaultAccidentals = PreferredAccidentals::sharp, .defaultDegrees = ChordNotation::nashville},
         [](auto& n) {
             n.setDegrees("v1", ChordNotation::angloSaxon);
             n.setPreferredAccidentals(PreferredAccidentals::automatic);
         },
         {LookDeviation::letters, LookDeviation::automatic}, "Letters · Auto", "Lettere · Auto"},
        {"hidden chords hide the degrees", {},
         [](auto& n) {
             n.setDegrees("v1", ChordNotation::nashville);
             n.toggleChords();
         },
         {LookDeviation::noChords}, "No chords", "Senza accordi"},
    };
    auto en = lookupAppLocalizations("en");
    auto it = lookupAppLocalizations("it");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        // The defaults come first and the song's own changes after them, so each change is
        // measured against the defaults of its case.
        s.setApp(c.app);
        c.change(s.notifier);
        auto deviations = s.state->lookDeviations();
        EXPECT_EQ(deviations, c.deviations);
        EXPECT_EQ(lookSummary(deviations, *en), c.english);
        EXPECT_EQ(lookSummary(deviations, *it), c.italian);
    }
}

}  // namespace
}  // namespace bramet::test
