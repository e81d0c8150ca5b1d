/*
 * Drives the notifier with an in-memory repository whose reads can be answered at once, failed or
 * parked, so that a test picks the order of the answers. Holder joins it to a map of song texts,
 * an observable of app settings and a list of counted features. The checks then tell which source
 * wins for a field: the stored row, the song text, the app default or what was already on screen.
 * The last part runs queued writes on a SQLite library file.
 */
#include "features/viewer/presentation/providers/viewer_settings_notifier.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "features/songs/data/repository_test_support.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "support/log_capture.hpp"

namespace bramet::test {
namespace {

using Stored = std::optional<ScoreSettings>;

// Settings kept in memory; reads can fail or wait to be answered by hand.
struct FakeSettingsRepository : ScoreSettingsRepository {
    std::map<std::string, ScoreSettings> rows;
    bool failReads = false;
    bool holdReads = false;
    // Parked answers in the order asked, so held[0] is the oldest. Running one does not remove it;
    // a test that reuses the indexes clears the list first.
    std::vector<std::function<void()>> held;
    std::vector<ScoreSettings> saved;

    void getByScoreId(std::string key, Done<Stored> done) override {
        // Key and callback are copied because a parked answer runs after this call has returned.
        // failReads and the row are looked at then too, so their state at that later moment
        // counts.
        auto answer = [this, key, done] {
            if (failReads) return done(Outcome<Stored>(std::make_exception_ptr(std::runtime_error("disk"))));
            auto it = rows.find(key);
            done(it == rows.end() ? Stored{} : Stored{it->second});
        };
        if (holdReads) held.push_back(answer);
        else answer();
    }
    void save(ScoreSettings s, Done<std::monostate> done) override {
        saved.push_back(s);
        rows[s.scoreId] = s;
        done(std::monostate{});
    }
};

Score versionWith(const std::string& uuid, const std::string& text) {
    auto t = std::chrono::system_clock::time_point{};
    return Score({.uuid = uuid, .title = "Song", .content = TextContent{text}, .createdAt = t, .updatedAt = t});
}

// The order of the members matters: the notifier gets the address of app and lambdas holding this,
// so it comes after what they use and is destroyed before it. A Holder must stay where it was
// built, as a copy's lambdas would still point to the first one.
struct Holder {
    std::shared_ptr<FakeSettingsRepository> repo = std::make_shared<FakeSettingsRepository>();
    std::map<std::string, std::string> texts;  // version uuid → ChordPro text
    Observable<AsyncValue<AppSettings>> app{AsyncValue<AppSettings>::data(AppSettings::defaults())};
    std::vector<ViewerFeature> features;
    ViewerSettingsNotifier notifier{{
        .settings = repo,
        .loadVersion =
            [this](std::string uuid, RepositoryDone<std::optional<Score>> done) {
                auto it = texts.find(uuid);
                done(it == texts.end() ? std::optional<Score>{} : std::optional<Score>{versionWith(uuid, it->second)});
            },
        .appSettings = &app,
        .featureUsed = [this](ViewerFeature f) { features.push_back(f); },
    }};
    const ViewerSettings& v() const { return notifier.value(); }
    // Starts from the current app settings, so the changes of several calls add up.
    void setApp(AppSettings::Changes changes) {
        app.set(AsyncValue<AppSettings>::data(app.get().value()->copyWith(changes)));
    }
};

TEST(ViewerSettingsNotifierTest, FirstValueFollowsTheAppDefaults) {
    Holder h;
    h.setApp({.defaultFontSize = 18.0, .defaultDegrees = ChordNotation::nashville});
    EXPECT_EQ(h.v().fontSize, 18.0);
    EXPECT_EQ(h.v().degrees, ChordNotation::nashville);
    // While the app settings are still loading there are no defaults to follow, and those of a
    // plain ViewerSettings apply: the reset takes 30 back to 16.
    Observable<AsyncValue<AppSettings>> loading{AsyncValue<AppSettings>::loading()};
    ViewerSettingsNotifier fresh({.settings = h.repo, .appSettings = &loading});
    EXPECT_EQ(fresh.value(), ViewerSettings{});
    fresh.setFontSize(30);
    fresh.resetFontSize();
    EXPECT_EQ(fresh.value().fontSize, 16.0);
}

TEST(ViewerSettingsNotifierTest, VersionWithoutStoredSettingsKeepsTheLookAndResetsTheRest) {
    Holder h;
    h.notifier.setFontSize(20);
    h.notifier.updateTranspose(3);
    h.notifier.setBpm(100);
    // v has a text but no row. The size of 20 stays, while the transpose of 3 goes back to 0, the
    // bpm of 100 is cleared and the capo comes from the directive.
    h.texts["v"] = "{title: X}\n{capo: 3}\n[C]la";
    h.notifier.loadScoreSettings("v");
    EXPECT_EQ(h.v().fontSize, 20);
    EXPECT_EQ(h.v().transposeOffset, 0);
    EXPECT_EQ(h.v().capo, 3);
    EXPECT_EQ(h.v().instrumentMode, InstrumentMode::keyboard);
    EXPECT_FALSE(h.v().fitToScreen);
    EXPECT_EQ(h.v().bpm, std::nullopt);
    EXPECT_EQ(h.v().autoscrollSpeed, std::nullopt);
    EXPECT_EQ(h.notifier.currentScoreUuid(), "v");
}

TEST(ViewerSettingsNotifierTest, CapoFromStorageOrText) {
    struct Case {
        const char* name;
        // Empty means that no row is written at all. A stored 0 is different: it is a choice, and
        // it hides the directive's 3.
        std::optional<int> stored;
        const char* text;
        int capo;
    };
    const Case cases[] = {
        {"directive, nothing stored", std::nullopt, "{capo: 3}\nla", 3},
        {"stored 0 wins over the text", 0, "{capo: 3}\nla", 0},
        {"directive of 0", std::nullopt, "{capo: 0}\nla", 0},
        {"no directive", std::nullopt, "la", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Holder h;
        h.texts["v"] = c.text;
        if (c.stored) h.repo->rows["v"] = ScoreSettings{.scoreId = "v", .capo = c.stored};
        h.notifier.loadScoreSettings("v");
        EXPECT_EQ(h.v().capo, c.capo);
    }
}

TEST(ViewerSettingsNotifierTest, LastStartedLoadOrApplyWins) {
    Holder h;
    h.repo->rows["a"] = ScoreSettings{.scoreId = "a", .fontSize = 30.0, .capo = 1};
    h.repo->rows["b"] = ScoreSettings{.scoreId = "b", .fontSize = 12.0, .capo = 1};
    h.repo->holdReads = true;
    h.notifier.loadScoreSettings("a");
    h.notifier.loadScoreSettings("b");
    // The newer read answers first and sets 12. The read of a then brings 30, but its load is no
    // longer the last one started and must be dropped.
    h.repo->held[1]();
    h.repo->held[0]();  // the older read answers last
    EXPECT_EQ(h.v().fontSize, 12.0);

    // The two answered reads are still listed; without this, held[0] below would be an old read
    // and not the pending one.
    h.repo->held.clear();
    h.notifier.loadScoreSettings("a");
    // apply needs no read, yet it counts as started after the parked load of a, so neither that
    // row's 30 nor its key may replace 40 and c.
    h.notifier.apply(ViewerSettings{}.copyWith({.fontSize = 40.0}), "c");
    h.repo->held[0]();
    EXPECT_EQ(h.v().fontSize, 40.0);
    EXPECT_EQ(h.notifier.currentScoreUuid(), "c");
}

TEST(ViewerSettingsNotifierTest, StoredDegreesChoice) {
    Holder h;
    h.setApp({.defaultDegrees = ChordNotation::nashville});
    // A stored angloSaxon shows as an empty degrees. degreesOwn tells this choice apart from a
    // version that chose nothing, which takes the app's nashville instead.
    h.repo->rows["letters"] = ScoreSettings{.scoreId = "letters", .chordNotation = ChordNotation::angloSaxon};
    h.repo->rows["roman"] = ScoreSettings{.scoreId = "roman", .chordNotation = ChordNotation::roman};
    h.repo->rows["none"] = ScoreSettings{.scoreId = "none", .fontSize = 18.0};
    h.notifier.loadScoreSettings("letters");
    EXPECT_EQ(h.v().degrees, std::nullopt);
    EXPECT_EQ(h.v().degreesOwn, ChordNotation::angloSaxon);
    h.notifier.loadScoreSettings("roman");
    EXPECT_EQ(h.v().degrees, ChordNotation::roman);
    h.notifier.loadScoreSettings("none");
    EXPECT_EQ(h.v().degrees, ChordNotation::nashville);
    EXPECT_EQ(h.v().degreesOwn, std::nullopt);
    // A change of the app default reaches only a version without its own choice.
    h.setApp({.defaultDegrees = ChordNotation::roman});
    EXPECT_EQ(h.v().degrees, ChordNotation::roman);
    h.notifier.loadScoreSettings("letters");
    h.setApp({.defaultDegrees = ChordNotation::nashville});
    EXPECT_EQ(h.v().degrees, std::nullopt);
}

TEST(ViewerSettingsNotifierTest, SetlistEntryLooksOverTheVersion) {
    Holder h;
    h.repo->rows["sl_x_v"] = ScoreSettings{.scoreId = "sl_x_v", .fontSize = 22.0};
    h.repo->rows["v"] = ScoreSettings{.scoreId = "v", .fontSize = 18.0, .transposeOffset = 4, .capo = 2, .bpm = 90};
    std::optional<ViewerSettings> merged;
    // The fake answers inside the call, so merged is filled when it returns. The size comes from
    // the entry (22 over 18) and the bpm from the version (90), but transpose and capo are 0
    // although the version has 4 and 2.
    h.notifier.settingsForSetlistItem("sl_x_v", "v", [&](ViewerSettings s) { merged = s; });
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->fontSize, 22.0);
    EXPECT_EQ(merged->transposeOffset, 0);
    EXPECT_EQ(merged->capo, 0);
    EXPECT_EQ(merged->bpm, 90);
    EXPECT_EQ(h.v(), ViewerSettings{});  // only computed
    h.notifier.loadScoreSettingsForSetlistItem("sl_x_v", "v");
    EXPECT_EQ(h.v().fontSize, 22.0);
}

TEST(ViewerSettingsNotifierTest, SettersClamp) {
    Holder h;
    struct Case {
        const char* name;
        std::function<void(ViewerSettingsNotifier&)> act;
        std::function<bool(const ViewerSettings&)> holds;
    };
    const Case cases[] = {
        {"font 60 → 48, fit off", [](auto& n) { n.setFontSize(60); },
         [](const auto& s) { return s.fontSize == 48 && !s.fitToScreen; }},
        {"bpm 20 → 30", [](auto& n) { n.setBpm(20); }, [](const auto& s) { return s.bpm == 30; }},
        {"speed 5 → 3", [](auto& n) { n.setAutoscrollSpeed(5); }, [](const auto& s) { return s.autoscrollSpeed == 3.0; }},
        {"47.5 + 1 → 48", [](auto& n) { n.setFontSize(47.5); n.updateFontSize(1); },
         [](const auto& s) { return s.fontSize == 48; }},
        {"10 - 1 → 10", [](auto& n) { n.setFontSize(10); n.updateFontSize(-1); },
         [](const auto& s) { return s.fontSize == 10; }},
        {"transpose 11 + 1 → 11", [](auto& n) { for (int i = 0; i < 12; ++i) n.updateTranspose(1); },
         [](const auto& s) { return s.transposeOffset == 11; }},
        {"transpose -11 - 1 → -11", [](auto& n) { for (int i = 0; i < 30; ++i) n.updateTranspose(-1); },
         [](const auto& s) { return s.transposeOffset == -11; }},
        {"capo 13 → 12", [](auto& n) { n.setCapo(13); }, [](const auto& s) { return s.capo == 12; }},
        {"capo -1 → 0", [](auto& n) { n.setCapo(-1); }, [](const auto& s) { return s.capo == 0; }},
    };
    // The cases share one notifier, so each starts from what the last one left. Twelve steps up
    // from 0 stop at 11; the 30 steps down then start at 11, reach -11 after 22 and stay there for
    // the other 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(h.notifier);
        EXPECT_TRUE(c.holds(h.v()));
    }
    // Every transpose step counts, also at the limit.
    EXPECT_EQ(std::count(h.features.begin(), h.features.end(), ViewerFeature::transpose), 42);
}

TEST(ViewerSettingsNotifierTest, FitToScreen) {
    Holder h;
    int changes = 0;
    h.notifier.state().signalChanged().connect([&](const ViewerSettings&) { ++changes; });
    h.notifier.setFittedFontSize(false, 20);
    EXPECT_EQ(changes, 0);  // fit is off
    h.notifier.toggleFitToScreen();
    EXPECT_EQ(h.features, std::vector<ViewerFeature>{ViewerFeature::fitScreen});
    // Two signals in all: one for turning fit on and one for the first 21.3. The repeated size
    // changes nothing and must stay silent.
    h.notifier.setFittedFontSize(false, 21.3);
    h.notifier.setFittedFontSize(false, 21.3);
    EXPECT_EQ(changes, 2);
    // The step starts from the fitted 21.3 on screen, not from the default size of 16, and it ends
    // the fit.
    h.notifier.updateFontSize(1);
    EXPECT_NEAR(h.v().fontSize, 22.3, 1e-9);
    EXPECT_FALSE(h.v().fitToScreen);
    h.notifier.toggleFitToScreen();
    h.notifier.toggleFitToScreen();  // turning off counts nothing
    EXPECT_EQ(h.features.size(), 2u);
    EXPECT_EQ(h.v().fittedFontSize, std::nullopt);
}

TEST(ViewerSettingsNotifierTest, AppDefaultChangesReachOnlyTheirFields) {
    Holder h;
    h.repo->rows["v"] = ScoreSettings{.scoreId = "v", .fontSize = 30.0, .transposeOffset = 2, .pdfContinuous = true};
    h.notifier.loadScoreSettings("v");
    int changes = 0;
    h.notifier.state().signalChanged().connect([&](const ViewerSettings&) { ++changes; });
    h.setApp({.defaultPdfContinuous = true});
    EXPECT_EQ(changes, 0);
    // Unlike a stored degrees choice, a stored size of 30 gives way to a changed app default; the
    // row's transpose and PDF choice stay.
    h.setApp({.defaultFontSize = 20.0});
    EXPECT_EQ(h.v().fontSize, 20.0);
    EXPECT_EQ(h.v().transposeOffset, 2);
    EXPECT_EQ(h.v().pdfContinuous, true);
}

TEST(ViewerSettingsNotifierTest, ClosedDiagramStrips) {
    Holder h;
    h.notifier.closeChordDiagrams();  // nothing loaded: no key remembered
    EXPECT_TRUE(h.v().chordDiagramsClosed);
    h.notifier.loadScoreSettings("v");
    EXPECT_FALSE(h.v().chordDiagramsClosed);
    // Now v is the current key, and closing is remembered under it. Switching the diagrams off
    // does not forget that, nor does loading w in between.
    h.notifier.closeChordDiagrams();
    h.notifier.setShowChordDiagrams(false);
    EXPECT_TRUE(h.v().chordDiagramsClosed);
    h.notifier.loadScoreSettings("w");
    h.notifier.loadScoreSettings("v");
    EXPECT_TRUE(h.v().chordDiagramsClosed);  // closed for this run
    // Switching the diagrams on forgets the closed key. The reload after it shows that the key is
    // gone and not just the flag on screen.
    h.notifier.setShowChordDiagrams(true);
    EXPECT_FALSE(h.v().chordDiagramsClosed);
    h.notifier.loadScoreSettings("v");
    EXPECT_FALSE(h.v().chordDiagramsClosed);
}

TEST(ViewerSettingsNotifierTest, NoSaveOverSettingsThatCouldNotBeRead) {
    Holder h;
    h.repo->rows["v"] = ScoreSettings{.scoreId = "v", .fontSize = 30.0};
    h.repo->failReads = true;
    LogCapture logs;
    h.notifier.loadScoreSettings("v");
    // After a failed read the size can still change on screen. Only the save is refused, because
    // it would replace stored values that were never read; the row keeps its 30.
    h.notifier.setFontSize(12);
    std::exception_ptr error;
    h.notifier.saveScoreSettings("v", [&](std::exception_ptr e) { error = e; });
    EXPECT_TRUE(error);
    EXPECT_TRUE(h.repo->saved.empty());
    EXPECT_EQ(h.repo->rows["v"].fontSize, 30.0);
    // A read that works lifts the refusal. error still holds the first failure here, so it can
    // only become empty through the second save's callback.
    h.repo->failReads = false;
    h.notifier.loadScoreSettings("v");
    h.notifier.setFontSize(12);
    h.notifier.saveScoreSettings("v", [&](std::exception_ptr e) { error = e; });
    EXPECT_FALSE(error);
    EXPECT_EQ(h.repo->rows["v"].fontSize, 12.0);
}

TEST(ViewerSettingsNotifierTest, AFieldWriteStartedBeforeTheHolderGoesStillLands) {
    // The test keeps its own share of the repository, since the parked answers hold a plain
    // pointer to it and run after the notifier is gone.
    auto repo = std::make_shared<FakeSettingsRepository>();
    repo->holdReads = true;
    auto notifier = std::make_unique<ViewerSettingsNotifier>(ViewerSettingsNotifier::Dependencies{.settings = repo});
    // Starts as an error, so an empty value at the end shows that the callback ran.
    std::exception_ptr error = std::make_exception_ptr(std::runtime_error("not answered"));
    notifier->setPdfContinuous("v", true, [&](std::exception_ptr e) { error = e; });
    ASSERT_EQ(repo->held.size(), 1u);
    notifier.reset();  // the song's screen closed while its read was out
    // The answers are copied out and parking is switched off before they run, so a further read
    // would be answered at once and leave the list being walked alone.
    auto held = repo->held;
    repo->holdReads = false;
    for (auto& answer : held) answer();
    EXPECT_FALSE(error);
    ASSERT_EQ(repo->saved.size(), 1u);
    EXPECT_EQ(repo->saved[0].pdfContinuous, std::optional<bool>(true));
}

// On a library file: the repository of the app, answers on the main loop.
struct DatabaseHolder {
    // Each member is built on the one before and destroyed in reverse, so the notifier and the
    // repository go before the database they use.
    LibraryFile file;
    std::unique_ptr<AppDatabase> db = file.openMain();
    std::shared_ptr<SqliteScoreSettingsRepository> repo = std::make_shared<SqliteScoreSettingsRepository>(*db);
    ViewerSettingsNotifier notifier{{.settings = repo}};

    Stored stored(const std::string& key) {
        return await<Stored>([&](auto done) { repo->getByScoreId(key, std::move(done)); });
    }
    // Pumps the main loop until the call has answered, and fails on an error. The ASSERT macros
    // return from this function alone; the calling test goes on.
    void waitFor(const std::function<void(ViewerSettingsNotifier::Done)>& call) {
        bool finished = false;
        std::exception_ptr error;
        call([&](std::exception_ptr e) {
            error = e;
            finished = true;
        });
        ASSERT_TRUE(pumpUntil(nullptr, [&] { return finished; }));
        ASSERT_FALSE(error);
    }
};

TEST(ViewerSettingsNotifierDatabaseTest, SingleFieldWritesAndWholeSavesKeepEachOther) {
    DatabaseHolder h;
    addSong(*h.db, "s", "v");
    // A version without a row gets one holding only that field.
    h.waitFor([&](auto done) { h.notifier.setDegrees("v", ChordNotation::roman, done); });
    auto row = h.stored("v");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->chordNotation, ChordNotation::roman);
    EXPECT_EQ(row->fontSize, std::nullopt);
    EXPECT_EQ(h.notifier.value().degrees, ChordNotation::roman);
    // Queued one after another: neither write undoes the other.
    h.notifier.setFontSize(21);
    bool first = false;
    h.notifier.setPdfContinuous("v", true, [&](std::exception_ptr) { first = true; });
    h.waitFor([&](auto done) { h.notifier.saveScoreSettings("v", done); });
    EXPECT_TRUE(first);
    row = h.stored("v");
    EXPECT_EQ(row->fontSize, 21.0);
    EXPECT_EQ(row->pdfContinuous, true);
    EXPECT_EQ(row->chordNotation, ChordNotation::roman);
    h.waitFor([&](auto done) { h.notifier.setDegrees("v", ChordNotation::angloSaxon, done); });
    EXPECT_EQ(h.notifier.value().degrees, std::nullopt);
    EXPECT_EQ(h.stored("v")->chordNotation, ChordNotation::angloSaxon);
    // Loading it back gives what was stored.
    h.notifier.setFontSize(40);
    bool loaded = false;
    h.notifier.loadScoreSettings("v", [&] { loaded = true; });
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return loaded; }));
    EXPECT_EQ(h.notifier.value().fontSize, 21.0);
    EXPECT_EQ(h.notifier.value().degreesOwn, ChordNotation::angloSaxon);
}

TEST(IsPinchingNotifierTest, StartsFalse) {
    IsPinchingNotifier pinching;
    EXPECT_FALSE(pinching.value());
    pinching.set(true);
    EXPECT_TRUE(pinching.value());
}

}  // namespace
}  // namespace bramet::test
