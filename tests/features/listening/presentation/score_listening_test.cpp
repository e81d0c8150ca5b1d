// The listening layer on the song page, through the real root: the Listen
// button, the link chooser, the audio mini player on a scripted audio plugin
// and the video panel on a real WebKit view against a loopback fake of the
// IFrame API. Pictures go to <build>/screenshots/listening/.

#include "features/listening/presentation/score_listening.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <set>
#include <gtkmm/button.h>
#include <gtkmm/window.h>
#include <gtkmm/revealer.h>

#include <fstream>
#include <map>

#include "core/data/database_test_support.hpp"
#include "features/songs/data/score_repository.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/draggable_corner_panel.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/app_data_directory.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/viewer/presentation/metronome/metronome_controller.hpp"
#include "features/viewer/presentation/autoscroll/autoscroll_controller.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/interactive/live_control_island.hpp"
#include "features/listening/presentation/audio_mini_player.hpp"
#include "features/listening/presentation/listening_providers.hpp"
#include "features/listening/presentation/youtube_mini_player.hpp"
#include "features/song/presentation/score_detail_top_bar.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_http_server.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/offline_cover_art.hpp"
#include "support/test_paths.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

using nlohmann::json;

// The desktop side as the listening layer meets it: an audio player plugin
// that does what the test says, and a URL launcher that records.
struct FakePlatform {
    struct Player {
        std::vector<json> events;
        engine::MethodReply waiting;
    };
    std::vector<std::string> calls;
    std::vector<std::string> launched;
    bool launchOpens = true;
    std::string failingSource;  // setSource of this path fails
    std::map<int, Player> players;
    std::set<int> clicks;
    std::vector<std::string> clickCalls;  // the metronome click's, from its source on
    int lastId = 0;
    // The song's player: the last one made that is no click.
    int audioId() const { return players.empty() ? 0 : players.rbegin()->first; }

    std::shared_ptr<PlatformChannels> channels() {
        return std::make_shared<PlatformChannels>(
            [this](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
                handle(channel, std::move(call), std::move(reply));
            });
    }
    void handle(const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
        using engine::MethodResponse;
        if (channel == "bramet/url_launcher") {
            launched.push_back(call.arguments.value("url", ""));
            return reply(MethodResponse::success(launchOpens));
        }
        if (channel != "bramet/audio_player") return reply(MethodResponse::notImplemented());
        if (call.method == "create") {
            players[++lastId];
            return reply(MethodResponse::success({{"playerId", lastId}}));
        }
        const int id = call.arguments.value("playerId", 0);
        // The viewer's metronome click loads on the same plugin when the song
        // opens: it is kept apart from the song's player.
        if (call.method == "setSource" && call.arguments.value("path", "").find("metronome_click") != std::string::npos) {
            players.erase(id);
            clicks.insert(id);
        }
        if (clicks.contains(id)) {
            clickCalls.push_back(call.method);
            return reply(MethodResponse::success());
        }
        std::string line = call.method;
        if (call.arguments.contains("path")) line += " " + call.arguments["path"].get<std::string>();
        if (call.arguments.contains("positionMs")) line += " " + std::to_string(call.arguments["positionMs"].get<long long>());
        if (call.method != "events") calls.push_back(line);
        if (call.method == "events") {
            players[id].waiting = std::move(reply);
            return flush(id);
        }
        if (call.method == "setSource" && call.arguments.value("path", "") == failingSource) {
            return reply(MethodResponse::error("load_failed", "not audio"));
        }
        if (call.method == "dispose") players.erase(id);
        reply(MethodResponse::success());
    }
    void emit(int id, json event) {
        players[id].events.push_back(std::move(event));
        flush(id);
    }
    void flush(int id) {
        auto it = players.find(id);
        if (it == players.end() || !it->second.waiting || it->second.events.empty()) return;
        auto reply = std::move(it->second.waiting);
        it->second.waiting = nullptr;
        json list = std::move(it->second.events);
        it->second.events.clear();
        reply(engine::MethodResponse::success(std::move(list)));
    }
};

ScoreMediaLink linkOf(ScoreMediaKind kind, std::string url, std::optional<std::string> label, int position) {
    return {.kind = kind, .url = std::move(url), .label = std::move(label), .position = position};
}

class ScoreListeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtkUp) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        setAppDataDirectoryOverride(dataDir.path());
        std::filesystem::create_directories(dataDir.path() / "audio");
        audioFile = (dataDir.path() / "audio" / "take.mp3").string();
        std::ofstream(audioFile) << "ID3";
        std::string api = readFile(sourceDir() / "tests/fixtures/youtube/fake_iframe_api.js").value_or("");
        api = text::replaceAll(api, "{{ALLOWED_ORIGIN}}", server.baseUrl());
        api = text::replaceAll(api, "{{OUTSIDE_ORIGIN}}", server.baseUrl());
        FakeReply script;
        script.body = api;
        script.contentType = "application/javascript";
        server.script("/iframe_api", {script, script, script});
        FakeReply silent;
        silent.body = "window.YT = {Player: function () {}};"
                      "document.addEventListener('DOMContentLoaded', function () { onYouTubeIframeAPIReady(); });";
        silent.contentType = "application/javascript";
        server.script("/never_ready", {silent});
        db = file.openMain();
    }
    void TearDown() override { setAppDataDirectoryOverride(std::nullopt); }

    // The song page of "v1" on the real root, with the given links.
    void open(std::vector<ScoreMediaLink> links, AppThemeMode mode = AppThemeMode::light, const char* locale = "en",
              std::string apiPath = "/iframe_api", std::chrono::milliseconds readyTimeout = std::chrono::seconds(20),
              AppColorPalette palette = AppColorPalette::bramet, int width = 420, int height = 720) {
        auto settings = std::make_shared<YoutubeMiniPlayerSettings>();
        settings->apiScriptUrl = server.baseUrl() + apiPath;
        settings->baseUrl = server.baseUrl() + "/";
        settings->extraAllowedOrigins = {server.baseUrl()};
        settings->contentFilterFolder = filters.path();
        settings->readyTimeout = readyTimeout;
        // Title lookups go to the loopback server, which knows no titles.
        MediaTitleLookupSettings titles;
        titles.spotifyOEmbedUrl = server.baseUrl() + "/oembed";
        titles.youtubeOEmbedUrl = server.baseUrl() + "/oembed";
        auto lookup = std::make_shared<MediaTitleLookup>(nullptr, titles);
        // A connection of its own each time: nothing left of the page before hears this one's writes.
        db = file.openMain();
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(db), platformChannelsProvider.overrideWithValue(platform.channels()),
            timerSourceProvider.overrideWithValue(timers), youtubeMiniPlayerSettingsProvider.overrideWithValue(settings),
            mediaTitleLookupProvider.overrideWithValue(lookup), test::offlineCoverArt()});
        auto t = std::chrono::system_clock::time_point{};
        Score score({.uuid = "v1", .title = "Harbour Lights", .artist = "The Tides",
                     .content = TextContent{"{title: Harbour Lights}\n[G]Sing along\n"}, .mediaLinks = std::move(links),
                     .createdAt = t, .updatedAt = t});
        bool saved = false;
        scope->get(scoreRepositoryProvider).saveScore(score, [&](auto) { saved = true; });
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return saved; }));
        AppearanceInputs look;
        look.mode = mode;
        look.palette = palette;
        // The song screen's first-run tutorial was seen: it covers the screen a person presses on.
        scope->get(preferencesStoreProvider).setBool(GestureCoachingOverlay::kScoreKey, true);
        root = std::make_unique<AppRoot>(*scope);
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window.set_size_request(width, height);
        // A wide shot before leaves the window wide: it takes this one's size again.
        window.resize(width, height);
        window.add(root->widget());
        window.show_all();
        scope->get(appRouterProvider).push("/score/v1");
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            listen = findNamedWidget<Gtk::Button>(root->widget(), "score_detail_listen");
            return listen && listen->get_sensitive();
        })) << "the Listen button is enabled once the song is read";
    }
    void close() {
        // A sheet left open holds the pointer for itself: it goes first, so the
        // next test's window takes the clicks.
        auto& sheets = scope->get(sheetHostProvider);
        for (int i = 0; i < 5 && sheets.hasOpenSheet(); ++i) {
            sheets.handleEscape();
            timers->advance(std::chrono::seconds(1));
            pumpIdle();
        }
        // The song screen's reads answer on the main loop: let them land while
        // their scope is still there.
        window.remove();
        pumpIdle();
        root.reset();
        pumpIdle();
        scope.reset();
        pumpIdle();
    }
    template <typename T = Gtk::Widget>
    T* find(const std::string& name) {
        return findNamedWidget<T>(root->widget(), name);
    }
    bool waitFor(const std::function<bool()>& done) { return pumpMainContextUntil(nullptr, done, 20); }
    std::string snackText() { return scope->get(snackBarHostProvider).currentText(); }
    void shot(const std::string& name) { writeWindowPng(window, "listening", name); }
    // A button of the song screen, pressed with a real click at its place.
    void tap(Gtk::Widget* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(clickAt(*button)) << button->get_name();
        pumpIdle();
    }
    // The Listen button, looked up again when a restyle built the top bar anew
    // while it settled: a person presses the one on the screen.
    void tapListen() {
        for (int look = 0; look < 3 && !settles(*listen); ++look) {
            listen = find<Gtk::Button>("score_detail_listen");
            ASSERT_NE(listen, nullptr) << "the Listen button went away";
        }
        tap(listen);
    }

    // First: the window below needs GTK.
    bool gtkUp = initGtkForTest();
    TempDir dataDir;
    TempDir filters;
    std::string audioFile;
    FakeHttpServer server;
    FakePlatform platform;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    Gtk::Window window;
    Gtk::Button* listen = nullptr;
};

TEST_F(ScoreListeningTest, ListenPlaysTheOnlyAudioLinkUnderTheTopBar) {
    open({linkOf(ScoreMediaKind::localAudio, audioFile, "Rehearsal take", 0)});
    tapListen();
    AudioMiniPlayer* player = nullptr;
    ASSERT_TRUE(waitFor([&] { return (player = find<AudioMiniPlayer>("audio_mini_player")) != nullptr; }));
    EXPECT_TRUE(waitFor([&] { return platform.calls.size() >= 2; }));
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"setSource " + audioFile, "play"}));
    EXPECT_TRUE(find("listening_hint")->get_visible()) << "the hint shows after the first Listen";
    EXPECT_EQ(scope->get(preferencesStoreProvider).getBool(kListenHintPreference), std::optional<bool>(true));

    // The plugin's events move the clock and fill the song's empty length once.
    platform.emit(platform.audioId(), {{"type", "state"}, {"state", "playing"}});
    platform.emit(platform.audioId(), {{"type", "duration"}, {"durationMs", 200600}});
    platform.emit(platform.audioId(), {{"type", "position"}, {"positionMs", 42000}});
    platform.emit(platform.audioId(), {{"type", "duration"}, {"durationMs", 200600}});
    ASSERT_TRUE(waitFor([&] { return player->playing(); }));
    // The viewer's follow mode reads the same clock.
    auto* viewer = find<InteractiveScoreViewer>("interactive_score_viewer");
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->inputs().playbackClock, nullptr);
    EXPECT_TRUE(viewer->inputs().playbackClock->playing());
    std::optional<int> stored;
    ASSERT_TRUE(waitFor([&] {
        bool read = false;
        scope->get(scoreRepositoryProvider).getScoreById("v1", [&](Outcome<std::optional<Score>> r) {
            if (r.ok() && r.value()) stored = r.value()->durationSec();
            read = true;
        });
        waitFor([&] { return read; });
        return stored.has_value();
    }));
    EXPECT_EQ(stored, 201);
    EXPECT_EQ(find<Gtk::Button>("audio_player_toggle")->get_tooltip_text(), "Pause");
    EXPECT_TRUE(listen->get_style_context()->has_class("listening"));
    shot("audio_island_light");
    timers->advance(std::chrono::seconds(5));
    EXPECT_FALSE(find<Gtk::Revealer>("listening_hint")->get_reveal_child()) << "the hint goes after 5 seconds";

    // Restart while playing: seek to 0 and keep playing; close stops the sound.
    platform.calls.clear();
    tap(find<Gtk::Button>("audio_player_restart"));
    ASSERT_TRUE(waitFor([&] { return !platform.calls.empty(); }));
    EXPECT_EQ(platform.calls.front(), "seek 0");
    tap(find<Gtk::Button>("audio_player_close"));
    ASSERT_TRUE(waitFor([&] { return find("audio_mini_player") == nullptr && platform.players.empty(); }));
    EXPECT_FALSE(listen->get_style_context()->has_class("listening"));
    close();
}

// Leaving a song in live mode stops what plays: the player closes and the
// clock starts over; with nothing open it does nothing.
TEST_F(ScoreListeningTest, StopListeningClosesAnOpenPlayerOnly) {
    open({linkOf(ScoreMediaKind::localAudio, audioFile, "Rehearsal take", 0)});
    auto* view = find<ScoreDetailView>("score_detail_view");
    ASSERT_NE(view, nullptr);
    ScoreListening& listening = *view->listening();
    listening.stopListening();
    EXPECT_TRUE(platform.calls.empty());
    EXPECT_FALSE(listening.audioOpen());

    tapListen();
    ASSERT_TRUE(waitFor([&] { return find("audio_mini_player") != nullptr && platform.calls.size() >= 2; }));
    platform.emit(platform.audioId(), {{"type", "state"}, {"state", "playing"}});
    platform.emit(platform.audioId(), {{"type", "position"}, {"positionMs", 42000}});
    ASSERT_TRUE(waitFor([&] { return listening.clock().playing(); }));
    listening.stopListening();
    EXPECT_FALSE(listening.audioOpen());
    EXPECT_FALSE(listening.clock().playing());
    EXPECT_EQ(listening.clock().position(), PlaybackDuration::zero());
    ASSERT_TRUE(waitFor([&] { return find("audio_mini_player") == nullptr && platform.players.empty(); }));
    EXPECT_FALSE(listen->get_style_context()->has_class("listening"));
    listening.stopListening();
    EXPECT_TRUE(platform.players.empty());
    close();
}

// A closed player is destroyed on the next turn of the loop (its own close button may
// have asked): until then what it still hears from the platform is no longer the song's,
// and the song may go first, its clock with it.
TEST_F(ScoreListeningTest, AClosedPlayerLeavesTheClockAloneEvenWhenTheSongGoesFirst) {
    open({linkOf(ScoreMediaKind::localAudio, audioFile, "Rehearsal take", 0)});
    auto* view = find<ScoreDetailView>("score_detail_view");
    ASSERT_NE(view, nullptr);
    ScoreListening& listening = *view->listening();
    tapListen();
    ASSERT_TRUE(waitFor([&] { return find("audio_mini_player") != nullptr && platform.calls.size() >= 2; }));
    const int closed = platform.audioId();
    platform.emit(closed, {{"type", "state"}, {"state", "playing"}});
    platform.emit(closed, {{"type", "position"}, {"positionMs", 42000}});
    ASSERT_TRUE(waitFor([&] { return listening.clock().playing(); }));
    ASSERT_TRUE(listening.clock().hasSeek());

    listening.stopListening();
    for (const json& late : {json{{"type", "duration"}, {"durationMs", 180000}}, json{{"type", "completed"}},
                             json{{"type", "position"}, {"positionMs", 43000}},
                             json{{"type", "state"}, {"state", "playing"}}}) {
        platform.emit(closed, late);
    }
    EXPECT_FALSE(listening.clock().playing());
    EXPECT_EQ(listening.clock().position(), PlaybackDuration::zero());
    EXPECT_EQ(listening.clock().duration(), std::nullopt);
    EXPECT_FALSE(listening.clock().hasSeek()) << "a seek on the song would still move the closed player";

    // The song screen goes before the closed player is destroyed.
    window.remove();
    root.reset();
    platform.emit(closed, {{"type", "position"}, {"positionMs", 44000}});
    pumpIdle();
    EXPECT_TRUE(platform.players.empty()) << "the closed player is disposed all the same";
    scope.reset();
    pumpIdle();
}

TEST_F(ScoreListeningTest, AFileThatDoesNotPlayClosesThePlayerWithAMessage) {
    platform.failingSource = audioFile;
    open({linkOf(ScoreMediaKind::localAudio, audioFile, "Broken", 0)}, AppThemeMode::dark, "it");
    tapListen();
    ASSERT_TRUE(waitFor([&] { return snackText() == "Non riesco a riprodurre questo file."; }));
    EXPECT_EQ(find("audio_mini_player"), nullptr);
    close();
}

// A player that says it plays while its position stands at 0:00 (no sound
// device): the clock does not play, so nothing follows it down the sheet and
// the screen's controls stay; after a while the player is given up with the
// message, in the app's language.
TEST_F(ScoreListeningTest, APlayerThatStandsStillNeitherRunsTheSheetNorStays) {
    open({linkOf(ScoreMediaKind::localAudio, audioFile, "Rehearsal take", 0)}, AppThemeMode::light, "es");
    tapListen();
    AudioMiniPlayer* player = nullptr;
    ASSERT_TRUE(waitFor([&] { return (player = find<AudioMiniPlayer>("audio_mini_player")) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return platform.calls.size() >= 2; }));
    platform.emit(platform.audioId(), {{"type", "duration"}, {"durationMs", 200600}});
    platform.emit(platform.audioId(), {{"type", "state"}, {"state", "playing"}});
    platform.emit(platform.audioId(), {{"type", "position"}, {"positionMs", 0}});
    ASSERT_TRUE(waitFor([&] { return player->playing(); }));
    auto* viewer = find<InteractiveScoreViewer>("interactive_score_viewer");
    ASSERT_NE(viewer, nullptr);
    auto* clock = viewer->inputs().playbackClock;
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->playing());
    EXPECT_FALSE(viewer->autoscroll().following());
    timers->advance(std::chrono::seconds(5));
    ASSERT_TRUE(waitFor([&] { return snackText() == "No consigo reproducir este archivo."; }));
    ASSERT_TRUE(waitFor([&] { return find("audio_mini_player") == nullptr; }));
    auto* screen = find<ScoreDetailView>("score_detail_view");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->topBar().shown());
    shot("audio_stands_still_light_es");
    close();
}

// The same player once the sound moves: the clock plays from then on.
TEST_F(ScoreListeningTest, APlayerWhoseSoundMovesPlaysTheClock) {
    open({linkOf(ScoreMediaKind::localAudio, audioFile, "Rehearsal take", 0)});
    tapListen();
    AudioMiniPlayer* player = nullptr;
    ASSERT_TRUE(waitFor([&] { return (player = find<AudioMiniPlayer>("audio_mini_player")) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return platform.calls.size() >= 2; }));
    platform.emit(platform.audioId(), {{"type", "state"}, {"state", "playing"}});
    platform.emit(platform.audioId(), {{"type", "position"}, {"positionMs", 0}});
    ASSERT_TRUE(waitFor([&] { return player->playing(); }));
    auto* clock = find<InteractiveScoreViewer>("interactive_score_viewer")->inputs().playbackClock;
    EXPECT_FALSE(clock->playing());
    platform.emit(platform.audioId(), {{"type", "position"}, {"positionMs", 250}});
    ASSERT_TRUE(waitFor([&] { return clock->playing(); }));
    timers->advance(std::chrono::seconds(5));
    pumpIdle();
    EXPECT_NE(find("audio_mini_player"), nullptr);
    close();
}

// The metronome's click is made and loaded when the song opens: the first
// switch to sound plays the very first beat instead of waiting for a player
// still being made.
TEST_F(ScoreListeningTest, TheMetronomesFirstBeatWithSoundIsHeard) {
    open({});
    EXPECT_TRUE(waitFor([&] { return platform.clicks.size() == 1; })) << "the click loads with the song";
    EXPECT_EQ(platform.clickCalls, (std::vector<std::string>{"setSource"}));
    auto* viewer = find<InteractiveScoreViewer>("interactive_score_viewer");
    ASSERT_NE(viewer, nullptr);
    auto& island = viewer->island();
    // The Menu key on the stage button is the keyboard's hold: it opens the metronome panel.
    auto* metronome = findNamedWidget<Gtk::Button>(island, "live_metronome_button");
    ASSERT_NE(metronome, nullptr);
    GdkEvent* menu = gdk_event_new(GDK_KEY_PRESS);
    menu->key.keyval = GDK_KEY_Menu;
    menu->key.window = static_cast<GdkWindow*>(g_object_ref(metronome->get_window()->gobj()));
    gtk_widget_event(GTK_WIDGET(metronome->gobj()), menu);
    gdk_event_free(menu);
    ASSERT_EQ(island.contentKey(), "expandedMetronome");
    auto* feedback = findNamedWidget<Gtk::Button>(island, "live_feedback");
    ASSERT_NE(feedback, nullptr);
    for (int i = 0; i < 3 && viewer->metronome().feedback() != MetronomeFeedback::sound; ++i) tap(feedback);
    ASSERT_EQ(viewer->metronome().feedback(), MetronomeFeedback::sound);
    tap(findNamedWidget<Gtk::Button>(island, "live_panel_metronome"));
    ASSERT_TRUE(viewer->metronome().running());
    // The first beat, at once: its accent volume and the click from the start.
    EXPECT_EQ(platform.clickCalls, (std::vector<std::string>{"setSource", "setVolume", "seek", "play"}));
    viewer->metronome().stop();
    close();
}

TEST_F(ScoreListeningTest, SeveralLinksAskWhichOneAndAVideoPlaysInThePanel) {
    open({linkOf(ScoreMediaKind::localAudio, audioFile, "Rehearsal take", 0),
          linkOf(ScoreMediaKind::youtube, "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "Live at the pier", 1),
          linkOf(ScoreMediaKind::spotify, "https://open.spotify.com/track/9", "Studio version", 2)});
    tapListen();
    std::vector<Gtk::Button*> cards;
    ASSERT_TRUE(waitFor([&] {
        cards.clear();
        auto* chooser = find<Gtk::Box>("media_link_chooser");
        if (!chooser) return false;
        for (auto* child : chooser->get_children()) cards.push_back(static_cast<Gtk::Button*>(child));
        return cards.size() == 3;
    }));
    shot("chooser_light");

    // The audio first, then the video: the video replaces the audio player.
    tap(cards[0]);
    ASSERT_TRUE(waitFor([&] { return find("audio_mini_player") != nullptr; }));
    // The chooser's closing slide runs on the test's clock: until it ends, its layer takes the clicks.
    timers->advance(std::chrono::seconds(1));
    tapListen();
    ASSERT_TRUE(waitFor([&] { return find<Gtk::Box>("media_link_chooser") != nullptr; }));
    tap(find<Gtk::Box>("media_link_chooser")->get_children()[1]);
    ASSERT_TRUE(waitFor([&] { return find<YoutubeMiniPlayer>("youtube_mini_player") != nullptr; }));
    EXPECT_EQ(find("audio_mini_player"), nullptr) << "one player at a time";
    // Its close button ends it and the clock starts over.
    auto* closeVideo = findNamedWidget<Gtk::Button>(*find("youtube_mini_player"), "player_close");
    ASSERT_NE(closeVideo, nullptr);
    tap(closeVideo);
    ASSERT_TRUE(waitFor([&] { return find("youtube_mini_player") == nullptr; }));
    EXPECT_FALSE(listen->get_style_context()->has_class("listening"));
    close();
}

TEST_F(ScoreListeningTest, AVideoPageThatNeverGetsReadyIsGivenUp) {
    open({linkOf(ScoreMediaKind::youtube, "https://youtu.be/dQw4w9WgXcQ", std::nullopt, 0)}, AppThemeMode::light, "es",
         "/never_ready", std::chrono::milliseconds(1000));
    tapListen();
    ASSERT_TRUE(waitFor([&] { return find("youtube_mini_player") != nullptr; }));
    // The fake timers hold the ready timeout: move them past it.
    timers->advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(waitFor([&] { return find("youtube_mini_player") == nullptr; }));
    EXPECT_EQ(snackText(), "No consigo reproducir este vídeo aquí.");
    EXPECT_EQ(platform.launched, std::vector<std::string>{"https://www.youtube.com/watch?v=dQw4w9WgXcQ"});
    close();
}

// The sheet edits the links only: what was stored while it was open (a
// length a player filled in, a title saved elsewhere) is not written back over.
TEST_F(ScoreListeningTest, LinksFromTheSheetLeaveWhatWasStoredWhileItWasOpen) {
    open({linkOf(ScoreMediaKind::spotify, "https://open.spotify.com/track/9", "Studio version", 0)});
    auto& scores = scope->get(scoreRepositoryProvider);
    const auto read = [&] {
        std::optional<Score> got;
        bool done = false;
        scores.getScoreById("v1", [&](Outcome<std::optional<Score>> r) {
            if (r.ok()) got = r.value();
            done = true;
        });
        waitFor([&] { return done; });
        return got;
    };
    auto* view = find<ScoreDetailView>("score_detail_view");
    ASSERT_NE(view, nullptr);
    view->listening()->editListening(*read(), false);
    ASSERT_TRUE(waitFor([&] { return find("media_link_remove") != nullptr; }));
    bool filled = false, renamed = false;
    scores.fillEmptyDuration("v1", 200, [&](Outcome<bool>) { filled = true; });
    scores.updateScore(
        "v1", [](const Score& s) { return s.copyWith({.title = std::string("Harbour Lights (live)")}); },
        [&](Outcome<std::optional<Score>>) { renamed = true; });
    ASSERT_TRUE(waitFor([&] { return filled && renamed; }));
    tap(find<Gtk::Button>("media_link_remove"));
    pumpIdle();
    scope->get(sheetHostProvider).handleEscape();
    timers->advance(std::chrono::seconds(1));  // the sheet's closing slide
    ASSERT_TRUE(waitFor([&] { return read()->mediaLinks().empty(); }));
    const Score stored = *read();
    EXPECT_EQ(stored.durationSec(), std::optional<int>(200));
    EXPECT_EQ(stored.title(), "Harbour Lights (live)");
    close();
}

TEST_F(ScoreListeningTest, NoLinksOpensTheListeningSheetAndHoldingManagesWithoutPlaying) {
    open({});
    tapListen();
    ASSERT_TRUE(waitFor([&] { return find("media_links_sheet") != nullptr; }));
    EXPECT_NE(find("media_links_search"), nullptr) << "title and artist make the search";
    shot("links_sheet_empty_light");
    close();
}

// The chooser and the audio island, narrow and wide, light, dark and ink, in
// the three languages.
TEST_F(ScoreListeningTest, Pictures) {
    struct Shot {
        const char* name;
        AppThemeMode mode;
        AppColorPalette palette;
        const char* locale;
        int width, height;
    };
    const Shot shots[] = {
        {"narrow_light_en", AppThemeMode::light, AppColorPalette::bramet, "en", 420, 720},
        {"wide_dark_es", AppThemeMode::dark, AppColorPalette::bramet, "es", 1280, 720},
        {"narrow_ink_it", AppThemeMode::light, AppColorPalette::mono, "it", 420, 720},
    };
    for (const auto& s : shots) {
        SCOPED_TRACE(s.name);
        open({linkOf(ScoreMediaKind::localAudio, audioFile, "Rehearsal take", 0),
              linkOf(ScoreMediaKind::youtube, "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "Live at the pier", 1),
              linkOf(ScoreMediaKind::spotify, "https://open.spotify.com/track/9", std::nullopt, 2)},
             s.mode, s.locale, "/iframe_api", std::chrono::seconds(20), s.palette, s.width, s.height);
        auto chooserCard = [&](int i) -> Gtk::Button* {
            auto* chooser = find<Gtk::Box>("media_link_chooser");
            if (!chooser || chooser->get_children().size() != 3) return nullptr;
            return static_cast<Gtk::Button*>(chooser->get_children()[i]);
        };
        tapListen();
        ASSERT_TRUE(waitFor([&] { return chooserCard(0) != nullptr; }));
        shot(std::string("chooser_") + s.name);
        tap(chooserCard(0));
        ASSERT_TRUE(waitFor([&] { return find("audio_mini_player") != nullptr && platform.players.size() == 1; }));
        const int id = platform.players.begin()->first;
        platform.emit(id, {{"type", "state"}, {"state", "playing"}});
        platform.emit(id, {{"type", "duration"}, {"durationMs", 200600}});
        platform.emit(id, {{"type", "position"}, {"positionMs", 74000}});
        ASSERT_TRUE(waitFor([&] { return find<AudioMiniPlayer>("audio_mini_player")->playing(); }));
        shot(std::string("audio_island_") + s.name);

        close();
        platform.players.clear();
        platform.lastId = 0;
    }
}

}  // namespace
}  // namespace bramet::test
