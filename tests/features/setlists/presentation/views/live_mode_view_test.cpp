// Live mode driven through the real root: the route from the Setlists tab,
// pages turned by keys, strips, swipes and the counter's menu, the pages of
// breaks and notes, focus and peek, the stage note, and what the screen
// holds and lets go of.

#include "features/setlists/presentation/views/live_mode_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cairomm/context.h>
#include <gtkmm/label.h>

#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/services/screen_awake.hpp"
#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "features/songs/presentation/key_badge.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/keys.hpp"
#include "features/app_review/data/key_value_app_review_prompt_store.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"
#include "features/viewer/presentation/widgets/chordpro_sheet_view.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/setlists/presentation/providers/live_index_notifier.hpp"
#include "features/setlists/presentation/widgets/live/live_guest_score_page.hpp"
#include "features/setlists/presentation/widgets/live/live_pager.hpp"
#include "features/setlists/presentation/widgets/live/live_search_card.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "features/setlists/presentation/widgets/live/live_pause_page.hpp"
#include "features/setlists/presentation/widgets/live/live_score_page.hpp"
#include "features/setlists/presentation/widgets/live/stage_note_banner.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "features/setlists/presentation/setlists_root_fixture.hpp"
#include "features/setlists/presentation/views/live_root_fixture.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/score_pdf.hpp"
#include "support/test_paths.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

// A shown window: the buttons are pressed with real clicks through the X server.
using LiveRoot = BasicLiveRoot<Gtk::Window>;

// A button of live mode, pressed with a real click at its place.
void liveViewTap(Gtk::Widget* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(clickAt(*button)) << button->get_name();
    pumpIdle();
}

class LiveModeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "no display";
    }
};

TEST_F(LiveModeViewTest, ASetlistOnStageFromTheSetlistsTab) {
    LiveRoot r;
    r.fiveItems();
    r.show(480, 860);
    auto* tab = findNamedWidget<Gtk::Button>(r.window, "nav_setlists");
    ASSERT_NE(tab, nullptr);
    liveViewTap(tab);
    // The setlist's row, then its Live button, as a person goes.
    SetlistListItem* row = nullptr;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return (row = findNamedWidget<SetlistListItem>(r.window, "setlist_row_" + r.setlist)) != nullptr;
    }));
    liveViewTap(row);
    Gtk::Button* liveButton = nullptr;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        liveButton = findNamedWidget<Gtk::Button>(r.window, "setlist_detail_live");
        return liveButton && liveButton->is_visible() && liveButton->is_sensitive();
    }));
    liveViewTap(liveButton);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        auto* v = r.live();
        return v && v->get_mapped() && v->bodyState() != "loading";
    })) << r.scope.get(appRouterProvider).location();
    pumpIdle();
    auto& view = *r.live();

    // The one-time coaching comes first.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.coachingShown(); }));
    r.shoot("coaching_480x860_light");
    EXPECT_EQ(r.scope.get(syncHoldsProvider).openReasons(), std::vector<std::string>{"modalità live"});
    auto& index = r.scope.get(liveIndexProvider, r.setlist);
    EXPECT_EQ(index.state().get(), 0);
    auto names = r.analytics->names();
    EXPECT_NE(std::find(names.begin(), names.end(), wireName(AnalyticsEvent::liveModeStarted)), names.end());
    auto* done = findNamedWidget<Gtk::Button>(view, "coaching_done");
    ASSERT_NE(done, nullptr);
    liveViewTap(done);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !view.coachingShown() && r.preferences->flags[GestureCoachingOverlay::kLiveKey]; }));
    pumpIdle();

    EXPECT_EQ(view.bodyState(), "items");
    auto* counter = findNamedWidget<Gtk::Button>(view, "live_counter");
    ASSERT_NE(counter, nullptr);
    auto counterText = [&] {
        auto* label = findNamedWidget<Gtk::Label>(*counter, "");
        std::string text;
        std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
            if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && text.empty() && l->get_text().find('/') != Glib::ustring::npos)
                text = l->get_text();
            if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
                for (auto* child : c->get_children()) find(*child);
            }
        };
        (void)label;
        find(*counter);
        return text;
    };
    EXPECT_EQ(counterText(), "1 / 5");

    // The first song: its stage note over the sheet, transposed up two.
    auto* first = view.scorePage(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->viewer(), nullptr);
    EXPECT_TRUE(first->inputs().isActive);
    EXPECT_EQ(first->viewer()->inputs().transposeDelta, 2);
    ASSERT_NE(first->banner(), nullptr);
    ASSERT_NE(first->viewer()->chordPro(), nullptr);
    EXPECT_EQ(first->viewer()->chordPro()->sheet().header(), first->banner());
    // Only the page in view and its neighbour exist, the neighbour from after the first frame.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.pager()->neighboursBuilt(); }, 5));
    EXPECT_EQ(view.pager()->pages().size(), 2u);
    r.shoot("song_480x860_light");

    // Page Down turns the long song's page first, then steps to the break.
    auto& canvas = first->viewer()->chordPro()->sheet().canvas();
    r.key(GDK_KEY_Page_Down);
    EXPECT_GT(canvas.offset(), 0);
    EXPECT_EQ(view.currentIndex(), 0);
    for (int i = 0; i < 10 && view.currentIndex() == 0; ++i) r.key(GDK_KEY_Page_Down);
    ASSERT_EQ(view.currentIndex(), 1);
    EXPECT_EQ(index.state().get(), 1);
    auto* pause = view.pausePage(1);
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->inputs().isActive);
    EXPECT_EQ(pause->inputs().nextSongTitle, "Blue Morning");
    EXPECT_EQ(counterText(), "2 / 5");
    r.shoot("break_480x860_light");
    // Page Up goes back into the song.
    r.key(GDK_KEY_Page_Up);
    EXPECT_EQ(view.currentIndex(), 0);
    // Page Down on the break steps on: it has no pages of its own.
    r.key(GDK_KEY_Page_Down);
    while (view.currentIndex() == 0) r.key(GDK_KEY_Page_Down);
    r.key(GDK_KEY_Page_Down);
    EXPECT_EQ(view.currentIndex(), 2);
    // A pedal action fed through the page's listener acts like its key.
    r.key(GDK_KEY_Page_Down);  // the short song has no second page: next item
    EXPECT_EQ(view.currentIndex(), 3);
    view.pausePage(3)->onPedal(PedalAction::previousSong);
    EXPECT_EQ(view.currentIndex(), 2);

    // The strips: right goes on, left goes back.
    const int width = view.get_allocated_width();
    EXPECT_TRUE(view.edgeTap(width - 10, 400));
    EXPECT_EQ(view.currentIndex(), 3);
    EXPECT_TRUE(view.edgeTap(10, 400));
    EXPECT_EQ(view.currentIndex(), 2);
    EXPECT_FALSE(view.edgeTap(width / 2.0, 400));
    EXPECT_FALSE(view.edgeTap(10, 40));  // above the strips
    // A swipe to the left goes on, one bouncing past the last item stays.
    view.pager()->dragBegin();
    view.pager()->dragUpdate(-width * 0.4);
    view.pager()->dragEnd(0);
    EXPECT_EQ(view.currentIndex(), 3);
    view.jumpToSetlistItem(4);
    EXPECT_EQ(view.currentIndex(), 4);
    EXPECT_EQ(counterText(), "5 / 5");
    view.pager()->dragBegin();
    view.pager()->dragUpdate(-width * 0.9);
    EXPECT_LT(view.pager()->position(), 4.5);  // resisted
    view.pager()->dragEnd(0);
    EXPECT_EQ(view.currentIndex(), 4);
    r.key(GDK_KEY_Page_Down);
    EXPECT_EQ(view.currentIndex(), 4);
    EXPECT_TRUE(view.edgeTap(width - 10, 400));
    EXPECT_EQ(view.currentIndex(), 4);

    // The counter's menu lists the keys as played and jumps.
    view.menu().close();
    liveViewTap(counter);
    pumpIdle();
    ASSERT_TRUE(view.menu().isOpen());
    auto* menu = view.counterAnchor()->menuWidget();
    ASSERT_NE(menu, nullptr);
    auto* hint = findNamedWidget<Gtk::Widget>(*menu, "live_scrub_hint");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        menu = view.counterAnchor()->menuWidget();
        return menu && findNamedWidget<Gtk::Widget>(*menu, "live_scrub_hint") != nullptr;
    }));
    (void)hint;
    EXPECT_EQ(r.preferences->flags[LiveModeView::kScrubHintKey], true);
    auto* key = findNamedWidget<KeyBadge>(*menu, "live_menu_key_0");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->key(), "D");  // C up two
    EXPECT_NE(findNamedWidget<Gtk::Label>(*menu, "live_menu_capo_4"), nullptr);
    r.shoot("menu_480x860_light");
    // The hint goes after 6 s.
    r.timers.advance(std::chrono::milliseconds(6000));
    pumpIdle();
    menu = view.counterAnchor()->menuWidget();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(findNamedWidget<Gtk::Widget>(*menu, "live_scrub_hint"), nullptr);
    view.counterAnchor()->update([&] {
        ScrubMenuInputs unchanged;
        return unchanged;
    }());
    view.menu().close();
    pumpIdle();
    view.jumpToSetlistItem(0);
    EXPECT_EQ(view.currentIndex(), 0);

    // Another screen moving the live index moves live mode.
    index.jumpTo(2);
    pumpIdle();
    EXPECT_EQ(view.currentIndex(), 2);
    view.jumpToSetlistItem(0);

    // Taps: a tap hides the header, a double tap goes to focus, a tap
    // there peeks for 5 s, two quick taps come back to normal.
    ASSERT_TRUE(view.headerShown());
    view.handleSingleTap();
    EXPECT_FALSE(view.headerShown());
    r.now += std::chrono::seconds(1);
    view.handleSingleTap();
    EXPECT_TRUE(view.headerShown());
    view.enterFocusMode();
    EXPECT_EQ(view.uiState().state(), LiveUiState::focus);
    EXPECT_FALSE(view.headerShown());
    EXPECT_FALSE(view.scorePage(0)->inputs().controlsVisible);
    r.now += std::chrono::seconds(1);
    view.handleSingleTap();
    EXPECT_EQ(view.uiState().state(), LiveUiState::peek);
    EXPECT_TRUE(view.headerShown());
    r.shoot("song_peek_480x860_light");
    r.timers.advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(view.uiState().state(), LiveUiState::focus);
    r.shoot("song_focus_480x860_light");
    r.now += std::chrono::seconds(1);
    view.handleSingleTap();
    r.now += std::chrono::milliseconds(299);
    view.handleSingleTap();
    EXPECT_EQ(view.uiState().state(), LiveUiState::normal);
    EXPECT_TRUE(view.headerShown());
    // F11 goes to focus and back.
    r.key(GDK_KEY_F11);
    EXPECT_EQ(view.uiState().state(), LiveUiState::focus);
    r.key(GDK_KEY_F11);
    EXPECT_EQ(view.uiState().state(), LiveUiState::normal);

    // The stage note: edited through its sheet, stored on the entry.
    auto* page = view.scorePage(0);
    ASSERT_NE(page->banner(), nullptr);
    page->editNote();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return r.scope.get(sheetHostProvider).topSheet() != nullptr; }));
    auto* field = findNamedWidget<LabeledTextField>(*r.scope.get(sheetHostProvider).topSheet(), "stage_note_field");
    ASSERT_NE(field, nullptr);
    field->setText("  Count in slowly  ");
    auto* save = findNamedWidget<Gtk::Button>(*r.scope.get(sheetHostProvider).topSheet(), "stage_note_save");
    ASSERT_NE(save, nullptr);
    liveViewTap(save);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return r.items()[0].notes == std::optional<std::string>("Count in slowly"); }));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return view.scorePage(0)->banner() && view.scorePage(0)->banner()->note() == "Count in slowly";
    }));
    // Hidden on this page, the banner leaves the sheet.
    auto* close = findNamedWidget<Gtk::Button>(*view.scorePage(0)->banner(), "stage_note_banner_close");
    ASSERT_NE(close, nullptr);
    liveViewTap(close);
    pumpIdle();
    EXPECT_EQ(view.scorePage(0)->viewer()->chordPro()->sheet().header(), nullptr);

    // Lyrics only, switched on the setlist, hides chords on every page.
    r.lib.await<std::monostate>([&](auto done) { r.store().setLyricsOnly(r.setlist, true, done); });
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.lyricsOnly()->get(); }));
    pumpIdle();
    for (const auto& [i, w] : view.pager()->pages()) {
        if (auto* song = dynamic_cast<LiveModeScorePage*>(w)) {
            EXPECT_TRUE(song->viewer()->inputs().lyricsOnly) << i;
        }
    }
    r.shoot("song_lyrics_only_480x860_light");

    // Esc leaves; everything the screen held is let go.
    r.now += std::chrono::minutes(12);
    r.key(GDK_KEY_Escape);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return r.live() == nullptr; }));
    EXPECT_EQ(r.scope.get(appRouterProvider).location(), "/setlists/" + r.setlist) << "back on the setlist";
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !index.state().get().has_value(); }));
    EXPECT_TRUE(r.scope.get(syncHoldsProvider).openReasons().empty());
    // Twelve minutes and three songs: an outing that counts.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return r.preferences->ints[KeyValueAppReviewPromptStore::kOutingsKey] == 1; }));
}

}  // namespace
}  // namespace bramet::test

namespace bramet::test {
namespace {

// How a person sees it: wide and narrow, light and dark, in Spanish and Italian.
TEST_F(LiveModeViewTest, LooksInEveryFormAndLanguage) {
    struct Shot {
        int width, height;
        const char* locale;
        bool dark;
        const char* name;
        bool covers;
    } shots[] = {{1280, 800, "it", true, "1280x800_it_dark", true}, {480, 860, "es", true, "480x860_es_dark", true},
                 {1280, 800, "en", false, "1280x800_en_light_no_covers", false}};
    for (const auto& shot : shots) {
        LiveRoot r;
        r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
        r.preferences->flags[LiveModeView::kScrubHintKey] = true;
        r.fiveItems();
        // A capo saved with the version shows where the entry has none of its own.
        r.lib.await<std::monostate>([&](auto done) {
            r.scope.get(scoreSettingsRepositoryProvider).save(ScoreSettings{.scoreId = "b", .capo = 3}, done);
        });
        r.show(shot.width, shot.height);
        r.setLook(shot.locale, shot.dark);
        if (!shot.covers) {
            r.scope.get(appSettingsProvider).updateShowCovers(false);
            ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !r.scope.get(appSettingsProvider).showCovers().get(); }));
        }
        liveViewTap(findNamedWidget<Gtk::Button>(r.window, "nav_setlists"));
        pumpIdle();
        auto& view = r.openLive(0);
        EXPECT_FALSE(view.coachingShown());
        r.shoot(std::string("song_") + shot.name);
        view.jumpToSetlistItem(1);
        r.shoot(std::string("break_") + shot.name);
        auto* next = findNamedWidget<Gtk::Label>(view, "live_pause_next");
        ASSERT_NE(next, nullptr);
        const std::string expected = std::string(shot.locale) == "it" ? "Dopo: " : std::string(shot.locale) == "es" ? "Después: " : "Next: ";
        EXPECT_EQ(std::string(next->get_text()).rfind(expected, 0), 0u) << next->get_text();
        view.jumpToSetlistItem(4);
        auto* counter = findNamedWidget<Gtk::Button>(view, "live_counter");
        ASSERT_NE(counter, nullptr);
        liveViewTap(counter);
        pumpIdle();
        ASSERT_TRUE(view.menu().isOpen());
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            auto* menu = view.counterAnchor()->menuWidget();
            return menu && findNamedWidget<Gtk::Label>(*menu, "live_menu_capo_2") != nullptr;
        }));
        EXPECT_EQ(findNamedWidget<Gtk::Label>(*view.counterAnchor()->menuWidget(), "live_menu_capo_2")->get_text(),
                  "Capo 3");
        // Songs show their covers unless covers are switched off; a break has its icon instead.
        auto& menu = *view.counterAnchor()->menuWidget();
        auto* cover = findNamedWidget<CoverArtImage>(menu, "live_menu_cover_2");
        if (shot.covers) {
            ASSERT_NE(cover, nullptr);
            EXPECT_EQ(cover->inputs().size, 36);
            EXPECT_EQ(cover->inputs().seed, "Blue Morning");
        } else {
            EXPECT_EQ(cover, nullptr);
        }
        EXPECT_EQ(findNamedWidget<CoverArtImage>(menu, "live_menu_cover_3"), nullptr);
        r.shoot(std::string("menu_") + shot.name);
        view.menu().close();
    }
}

}  // namespace
}  // namespace bramet::test

namespace bramet::test {
namespace {

// A library song found from the counter's menu plays over the setlist and
// joins it at the end; a song of the setlist found there is jumped to.
TEST_F(LiveModeViewTest, ALibrarySongVisitsTheSetlistAndJoinsIt) {
    LiveRoot r;
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.preferences->flags[LiveModeView::kScrubHintKey] = true;
    r.fiveItems();
    r.addSong("d", "Guest Star", "{title: Guest Star}\n[G]Hello [C]there\n", "G");
    r.show(480, 860);
    auto& view = r.openLive(0);
    auto* counter = findNamedWidget<Gtk::Button>(view, "live_counter");
    ASSERT_NE(counter, nullptr);
    auto openSearch = [&] {
        if (!view.menu().isOpen()) liveViewTap(counter);
        pumpIdle();
        ASSERT_TRUE(view.menu().isOpen());
        view.openLibrarySearch();
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.searchCard() && view.searchCard()->state() == "rows"; }));
    };
    openSearch();
    auto* card = view.searchCard();
    ASSERT_NE(card, nullptr);
    // The whole library by title; songs of the setlist show their place.
    ASSERT_EQ(card->rows().size(), 4u);
    EXPECT_EQ(card->rows()[0]->title(), "Blue Morning");
    EXPECT_EQ(card->badgeOf(*card->rows()[0]), "no. 3");
    EXPECT_EQ(card->badgeOf(*card->rows()[1]), "G");
    r.shoot("search_library_480x860_light");

    // Typing and clearing within the pause starts no search; a query does.
    card->field().set_text("Zzz");
    r.timers.advance(std::chrono::milliseconds(100));
    card->field().set_text("");
    r.timers.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(card->searchesStarted(), 0);
    card->field().set_text("Guest");
    r.timers.advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return card->state() == "rows" && card->rows().size() == 1; }));
    EXPECT_EQ(card->searchesStarted(), 1);
    EXPECT_EQ(card->rows()[0]->title(), "Guest Star");
    card->field().set_text("Nothing like it");
    r.timers.advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return card->state() == "empty"; }));
    EXPECT_EQ(card->message(), "No songs found.");
    card->field().set_text("Guest");
    r.timers.advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return card->state() == "rows" && card->rows().size() == 1; }));

    // The guest covers the setlist: back to the entry in view, add, settings; no strips.
    card->activate(0);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.guestPage() && view.guestPage()->viewer(); }));
    EXPECT_FALSE(view.menu().isOpen());
    EXPECT_FALSE(view.scorePage(0)->inputs().isActive);
    EXPECT_FALSE(view.edgeTap(view.get_allocated_width() - 10, 400));
    auto* back = findNamedWidget<Gtk::Button>(view, "live_back_to_setlist");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->is_visible());
    EXPECT_FALSE(counter->is_visible() && counter->get_mapped());
    ASSERT_NE(findNamedWidget<Gtk::Button>(view, "live_add_to_setlist"), nullptr);
    r.shoot("guest_480x860_light");
    liveViewTap(back);
    pumpIdle();
    EXPECT_EQ(view.guest(), nullptr);
    EXPECT_TRUE(view.scorePage(0)->inputs().isActive);

    // Added: the setlist has it at the end, the player stays where he was.
    openSearch();
    card = view.searchCard();
    ASSERT_NE(card, nullptr);
    card->field().set_text("Guest");
    r.timers.advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return card->state() == "rows" && card->rows().size() == 1; }));
    card->activate(0);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.guest() != nullptr; }));
    liveViewTap(findNamedWidget<Gtk::Button>(view, "live_add_to_setlist"));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.items().size() == 6u && view.guest() == nullptr; }));
    EXPECT_EQ(r.items().back().scoreUuid, std::optional<std::string>("d"));
    EXPECT_EQ(view.currentIndex(), 0);
    EXPECT_EQ(r.scope.get(snackBarHostProvider).currentText(), "Guest Star added to the setlist");

    // A song of the setlist found there is jumped to, at its later place.
    openSearch();
    card = view.searchCard();
    ASSERT_NE(card, nullptr);
    card->field().set_text("Guest");
    r.timers.advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return card->state() == "rows" && card->rows().size() == 1; }));
    EXPECT_EQ(card->badgeOf(*card->rows()[0]), "no. 6");
    card->activate(0);
    pumpIdle();
    EXPECT_EQ(view.currentIndex(), 5);
    EXPECT_EQ(view.guest(), nullptr);

    // While the search field has the focus a peek never ends.
    view.enterFocusMode();
    r.now += std::chrono::seconds(1);
    view.handleSingleTap();
    ASSERT_EQ(view.uiState().state(), LiveUiState::peek);
    openSearch();
    view.handleSearchFocusChanged(true);
    r.timers.advance(std::chrono::milliseconds(20000));
    EXPECT_EQ(view.uiState().state(), LiveUiState::peek);
    view.handleSearchFocusChanged(false);
    r.timers.advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(view.uiState().state(), LiveUiState::focus);
}

}  // namespace
}  // namespace bramet::test

namespace bramet::test {
namespace {

// The header's Listen acts on the song in view: after a step it is the
// next song's listening that opens, not the first song's. The first song
// has two recordings (a choice of them opens), the second none (the sheet
// that adds one opens).
TEST_F(LiveModeViewTest, ListenAfterAStepIsTheNewSongs) {
    LiveRoot r;
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.setlist = r.lib.await<Setlist>([&](auto done) { r.store().createSetlist("Friday", {}, done); }).uuid;
    r.addSong("a", "Harbour Lights", "{title: Harbour Lights}\n[C]One [G]line\n");
    r.addSong("b", "Night Ferry", "{title: Night Ferry}\n[D]Two [A]lines\n");
    for (int position : {0, 1}) {
        r.lib.insert(
            "INSERT INTO song_media_links (song_id, kind, url, label, position, created_at) "
            "SELECT id, 'localAudio', ?, ?, ?, ? FROM songs WHERE uuid = 'a'",
            {"/data/audio/take" + std::to_string(position) + ".m4a", "Take " + std::to_string(position),
             std::int64_t{position}, stamp(1'000)});
    }
    r.addItem("a");
    r.addItem("b");
    r.show(480, 860);
    auto& view = r.openLive();
    for (int i = 0; i < 10 && view.currentIndex() == 0; ++i) r.key(GDK_KEY_Page_Down);
    ASSERT_EQ(view.currentIndex(), 1);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !view.pager()->animating(); }));
    settleLayout(r.window);
    liveViewTap(findNamedWidget<Gtk::Widget>(view, "live_listen_bar"));
    auto& sheets = r.scope.get(sheetHostProvider);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return sheets.topSheet() != nullptr; }));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return findNamedWidget<Gtk::Widget>(*sheets.topSheet(), "media_links_paste") != nullptr;
    })) << "the first song's choice of recordings opened";
    r.shoot("listen_after_step_480x860_light");
    // The sheet goes before the screen does.
    focusWindowOf(r.window);
    pressKey(GDK_KEY_Escape);
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return !sheets.hasOpenSheet(); }));
}

// An index past the end shows the last entry; a setlist without entries
// says so and leads back; the background ends the song's session.
TEST_F(LiveModeViewTest, TheEdgesOfASetlist) {
    LiveRoot r;
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.fiveItems();
    r.show(480, 860);
    auto& view = r.openLive(7);
    EXPECT_EQ(view.currentIndex(), 4);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.pager()->page() == 4; }));
    EXPECT_EQ(r.scope.get(liveIndexProvider, r.setlist).state().get(), 4);
    EXPECT_TRUE(view.scorePage(4)->inputs().isActive);
    r.scope.get(appRouterProvider).pop();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return r.live() == nullptr; }));

    r.setlist = r.lib.await<Setlist>([&](auto done) { r.store().createSetlist("Empty", {}, done); }).uuid;
    auto& empty = r.openLive(0);
    EXPECT_EQ(empty.bodyState(), "empty");
    auto* text = findNamedWidget<Gtk::Label>(empty, "live_empty_text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_text(), "No songs in this setlist.");
    r.setLook("it", false);
    EXPECT_EQ(text->get_text(), "Nessun brano in questa scaletta.");
    r.shoot("empty_480x860_it_light");
    liveViewTap(findNamedWidget<Gtk::Button>(empty, "live_empty_back"));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return r.live() == nullptr; }));
}

}  // namespace
}  // namespace bramet::test

namespace bramet::test {
namespace {

// A desktop without a touch screen swipes with the mouse: pressed on the
// sheet and dragged sideways, the pages follow the pointer and turn; a
// drag straight up scrolls the sheet and stays on the page, and so does a click.
TEST_F(LiveModeViewTest, AMouseDragTurnsThePage) {
    LiveRoot r;
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.fiveItems();
    r.show(480, 860);
    auto& view = r.openLive(2);
    ASSERT_EQ(view.currentIndex(), 2);
    auto& pager = *view.pager();
    guint32 time = 1000;
    // The pointer moves over the screen while the pages slide beneath it:
    // each event goes to the sheet under it, in the sheet's coordinates then.
    auto at = [&](int index, GdkEventType type, double x, double y) {
        auto* page = view.scorePage(index);
        ASSERT_NE(page, nullptr);
        auto& canvas = page->viewer()->chordPro()->sheet().canvas();
        int cx = 0, cy = 0;
        ASSERT_TRUE(pager.translate_coordinates(canvas, static_cast<int>(x), static_cast<int>(y), cx, cy));
        time += 16;
        if (type == GDK_MOTION_NOTIFY) {
            sendDragMotion(canvas, cx, cy, time);
        } else {
            sendButton(canvas, type, cx, cy, 1, time);
        }
    };
    auto drag = [&](int index, double fromX, double fromY, double toX, double toY) {
        at(index, GDK_BUTTON_PRESS, fromX, fromY);
        for (int step = 1; step <= 10; ++step) {
            at(index, GDK_MOTION_NOTIFY, fromX + (toX - fromX) * step / 10, fromY + (toY - fromY) * step / 10);
        }
        at(index, GDK_BUTTON_RELEASE, toX, toY);
    };
    // The window laid out at its full size first: the drag is measured in it.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return pager.get_allocated_width() >= 400 && pager.get_allocated_height() >= 600;
    }));
    const double width = pager.get_allocated_width();
    const double y = pager.get_allocated_height() / 2.0;
    // Sideways to the left, two fifths of the width: the pages follow, then the next entry.
    // These go to the pager's own window, which stays put while the pages
    // slide: the pager's capturing drag sees them just as it sees the sheet's.
    std::vector<double> followed;
    time += 16;
    sendButton(pager, GDK_BUTTON_PRESS, width * 0.8, y, 1, time);
    for (int step = 1; step <= 10; ++step) {
        time += 16;
        sendDragMotion(pager, width * 0.8 - width * 0.04 * step, y, time);
        followed.push_back(pager.position());
    }
    EXPECT_GT(followed.back(), 2.3);
    EXPECT_LT(followed.back(), 2.5);
    EXPECT_TRUE(std::is_sorted(followed.begin(), followed.end()));
    time += 16;
    sendButton(pager, GDK_BUTTON_RELEASE, width * 0.4, y, 1, time);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.currentIndex() == 3 && !pager.animating(); }));
    EXPECT_EQ(pager.position(), 3.0);
    EXPECT_EQ(r.scope.get(liveIndexProvider, r.setlist).state().get(), 3);

    // Straight up on the long song: the sheet scrolls, the page stays.
    view.jumpToSetlistItem(0);
    pumpIdle();
    auto& sheet = view.scorePage(0)->viewer()->chordPro()->sheet().canvas();
    drag(0, width / 2, y + 150, width / 2, y - 150);
    pumpIdle();
    EXPECT_GT(sheet.offset(), 100);
    EXPECT_EQ(pager.position(), 0.0);
    EXPECT_EQ(view.currentIndex(), 0);

    // A click is no swipe.
    at(0, GDK_BUTTON_PRESS, width * 0.3, y);
    at(0, GDK_BUTTON_RELEASE, width * 0.3, y);
    pumpIdle();
    EXPECT_EQ(pager.position(), 0.0);
    EXPECT_EQ(view.currentIndex(), 0);
}

}  // namespace
}  // namespace bramet::test

namespace bramet::test {
namespace {

// One play session per song in view, kept with its length when it closes;
// breaks, notes and the app leaving the front close it, and the screen's
// wake lock follows the app in and out of the front.
TEST_F(LiveModeViewTest, PlaySessionsFollowTheSongInViewAndTheApp) {
    LiveRoot r;
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.fiveItems();
    r.addSong("d", "Guest Star", "{title: Guest Star}\n[G]Hello [C]there\n", "G");
    r.show(480, 860);
    auto& tracker = r.scope.get(playSessionTrackerProvider);
    auto& lifecycle = r.scope.get(appLifecycleProvider);
    lifecycle.focusChanged(true);
    auto& view = r.openLive(0);
    auto& awake = r.scope.get(screenAwakeProvider);
    auto stored = [&] {
        return r.lib.rows("SELECT score_uuid, duration_sec, source, setlist_uuid FROM play_sessions ORDER BY id");
    };
    auto t = std::chrono::system_clock::time_point{};
    auto guest = std::make_shared<const Score>(Score({.uuid = "d", .title = "Guest Star", .artist = "The Band",
                                                      .content = TextContent{"{title: Guest Star}\n[G]Hello\n"},
                                                      .createdAt = t, .updatedAt = t}));

    const struct Step {
        const char* what;
        std::chrono::seconds played;  // on the wall clock before the step
        std::function<void()> act;
        std::optional<std::string> open;  // the version of the open session
        bool sameSession;                 // the session before it goes on
        std::optional<std::pair<std::string, int>> kept;  // the session stored by the step
    } steps[] = {
        {"a song opens one", std::chrono::seconds(0), [] {}, "a", false, std::nullopt},
        {"taps keep it", std::chrono::seconds(20), [&] {
             view.handleSingleTap();
             r.now += std::chrono::seconds(1);
             view.handleSingleTap();
         }, "a", true, std::nullopt},
        {"a break ends it", std::chrono::seconds(100), [&] { view.jumpToSetlistItem(1); }, std::nullopt, false,
         std::make_pair(std::string("a"), 120)},
        {"the next song opens its own", std::chrono::seconds(0), [&] { view.jumpToSetlistItem(2); }, "b", false,
         std::nullopt},
        {"a note ends it", std::chrono::seconds(45), [&] { view.jumpToSetlistItem(3); }, std::nullopt, false,
         std::make_pair(std::string("b"), 45)},
        {"too short to keep", std::chrono::seconds(0), [&] { view.jumpToSetlistItem(4); }, "c", false, std::nullopt},
        {"a guest plays in its own", std::chrono::seconds(10), [&] { view.openGuestScore(guest); }, "d", false,
         std::nullopt},
        {"back to the entry, a new one", std::chrono::seconds(60), [&] { view.returnToSetlist(); }, "c", false,
         std::make_pair(std::string("d"), 60)},
    };
    std::optional<std::string> before;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t keptBefore = stored().size();
        r.wallNow += step.played;
        step.act();
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            const bool openMatches = step.open ? tracker.open() && tracker.open()->versionUuid == *step.open
                                               : !tracker.open().has_value();
            return openMatches && stored().size() == keptBefore + (step.kept ? 1 : 0);
        }));
        if (tracker.open()) {
            EXPECT_EQ(tracker.open()->source, PlaySource::live);
            EXPECT_EQ(tracker.open()->setlistUuid, std::optional<std::string>(r.setlist));
            if (step.sameSession) {
                EXPECT_EQ(tracker.open()->uuid, before);
            } else {
                EXPECT_NE(tracker.open()->uuid, before);
            }
            before = tracker.open()->uuid;
        } else {
            before.reset();
        }
        if (step.kept) {
            auto row = stored().back();
            EXPECT_EQ(row.readText("score_uuid"), step.kept->first);
            EXPECT_EQ(row.readInt("duration_sec"), step.kept->second);
            EXPECT_EQ(row.readText("source"), "live");
            EXPECT_EQ(row.readText("setlist_uuid"), r.setlist);
        }
    }
    // Each version coming into view counts as opened, the guest's too and
    // the entry's again after it; the outing played four.
    const auto opened = std::count_if(r.analytics->events.begin(), r.analytics->events.end(),
                                      [](const RecordedEvent& e) { return e.event == AnalyticsEvent::songOpened; });
    EXPECT_EQ(opened, 5);
    EXPECT_EQ(view.playedUuids(), (std::set<std::string>{"a", "b", "c", "d"}));

    // Out of the front and back, with the menu open: it closes, the session
    // ends, the wake lock goes; coming back takes the lock and opens anew.
    const struct Away {
        const char* what;
        std::function<void()> leave, come;
    } aways[] = {
        {"another window in front", [&] { lifecycle.focusChanged(false); }, [&] { lifecycle.focusChanged(true); }},
        {"iconified", [&] { lifecycle.iconifiedChanged(true); }, [&] { lifecycle.iconifiedChanged(false); }},
    };
    for (const auto& away : aways) {
        SCOPED_TRACE(away.what);
        ASSERT_TRUE(awake.isHeld());
        ASSERT_EQ(tracker.open()->versionUuid, "c");
        const auto session = tracker.open()->uuid;
        view.menu().close();
        liveViewTap(findNamedWidget<Gtk::Button>(view, "live_counter"));
        pumpIdle();
        ASSERT_TRUE(view.menu().isOpen());
        away.leave();
        pumpIdle();
        EXPECT_FALSE(view.menu().isOpen());
        EXPECT_FALSE(tracker.open().has_value());
        EXPECT_FALSE(awake.isHeld());
        // A page turned while away opens nothing.
        view.jumpToSetlistItem(2);
        pumpIdle();
        EXPECT_FALSE(tracker.open().has_value());
        view.jumpToSetlistItem(4);
        away.come();
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return tracker.open().has_value(); }));
        EXPECT_TRUE(awake.isHeld());
        EXPECT_EQ(tracker.open()->versionUuid, "c");
        EXPECT_NE(tracker.open()->uuid, session);
    }

    // Leaving closes the last one and lets the lock go.
    r.wallNow += std::chrono::seconds(90);
    r.key(GDK_KEY_Escape);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return r.live() == nullptr && !tracker.open(); }));
    EXPECT_FALSE(awake.isHeld());
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return stored().size() == 4u; }));
    EXPECT_EQ(stored().back().readText("score_uuid"), "c");
    EXPECT_EQ(stored().back().readInt("duration_sec"), 90);
}

}  // namespace
}  // namespace bramet::test

namespace bramet::test {
namespace {

// A PDF has no sheet to carry a stage note: its entry's note shows no
// banner there, while the ChordPro song after it shows its own; the PDF's
// pages still turn and step on like any song's.
TEST_F(LiveModeViewTest, APdfSongWithAStageNoteShowsNoBanner) {
    LiveRoot r;
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    TempDir dir;
    const auto pdf = writeScorePdf(dir.path() / "harbour.pdf", 2);
    r.setlist = r.lib.await<Setlist>([&](auto done) { r.store().createSetlist("Friday", {}, done); }).uuid;
    auto song = r.lib.addSong({.uuid = "p", .title = "Harbour Lights", .artist = std::string("The Band")});
    r.lib.addVersion(song, VersionSpec{.uuid = "p", .type = "pdf", .pdfPath = pdf.string()});
    r.addSong("b", "Blue Morning", "{title: Blue Morning}\n[D]Short [A]one\n", "D");
    for (const char* version : {"p", "b"}) {
        auto item = r.addItem(version);
        item.notes = std::string("Capo on 3 for ") + version;
        r.update(item);
    }
    r.show(480, 860);
    r.setLook("en", true);
    auto& view = r.openLive(0);
    auto* page = view.scorePage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return page->viewer() && page->viewer()->pdfView(); }));
    EXPECT_EQ(page->viewer()->chordPro(), nullptr);
    // The page keeps the note, but nothing places it on screen.
    auto placed = [](LiveModeScorePage& p) { return p.banner() && p.banner()->get_parent(); };
    EXPECT_FALSE(placed(*page));
    auto shownBanner = [&](Gtk::Widget& root) {
        auto* banner = findNamedWidget<StageNoteBanner>(root, "stage_note_banner");
        return banner && banner->get_mapped() ? banner : nullptr;
    };
    EXPECT_EQ(shownBanner(*page), nullptr);
    const auto pdfOpened = std::count_if(r.analytics->events.begin(), r.analytics->events.end(), [](const RecordedEvent& e) {
        return e.event == AnalyticsEvent::songOpened &&
               std::find(e.properties.begin(), e.properties.end(), std::make_pair(AnalyticsKey::kind, std::string("pdf"))) !=
                   e.properties.end();
    });
    EXPECT_EQ(pdfOpened, 1);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        auto* pdfView = page->viewer()->pdfView();
        return pdfView->ready() && pdfView->pageSharp(0);
    }));
    r.shoot("pdf_with_note_480x860_dark");

    // The note edited elsewhere still shows nothing on the PDF.
    auto first = r.items()[0];
    first.notes = std::string("Count in slowly");
    r.update(first);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return view.scorePage(0) && view.scorePage(0)->inputs().item.notes == std::optional<std::string>("Count in slowly");
    }));
    pumpIdle();
    EXPECT_EQ(shownBanner(*view.scorePage(0)), nullptr);
    EXPECT_FALSE(placed(*view.scorePage(0)));

    // Page Down walks the PDF's pages, then steps to the next song and its banner.
    for (int i = 0; i < 10 && view.currentIndex() == 0; ++i) r.key(GDK_KEY_Page_Down);
    ASSERT_EQ(view.currentIndex(), 1);
    auto* next = view.scorePage(1);
    ASSERT_NE(next->banner(), nullptr);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return shownBanner(*next) != nullptr; }));
    EXPECT_TRUE(placed(*next));
    EXPECT_EQ(next->banner()->note(), "Capo on 3 for b");
    r.shoot("pdf_then_song_with_note_480x860_dark");
}

// The sheet on stage takes the app's colours: dark when the app turns dark
// while live mode is open, light again when it turns back.
TEST_F(LiveModeViewTest, TheSheetFollowsTheTheme) {
    LiveRoot r;
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.preferences->flags[LiveModeView::kScrubHintKey] = true;
    r.fiveItems();
    r.show(480, 860);
    auto& view = r.openLive(0);
    auto* page = view.scorePage(0);
    ASSERT_NE(page, nullptr);
    auto* canvas = findNamedWidget<Gtk::Widget>(*page, "sheet_canvas");
    ASSERT_NE(canvas, nullptr);
    // The sheet's own paint, near its bottom right corner, away from any text.
    auto luminance = [&] {
        settleLayout(r.window);
        const int w = canvas->get_allocated_width(), h = canvas->get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(canvas->gobj(), cr->cobj());
        surface->flush();
        const auto* row = surface->get_data() + (h - 3) * surface->get_stride();
        const auto pixel = reinterpret_cast<const std::uint32_t*>(row)[w - 3];
        return 0.2126 * ((pixel >> 16) & 0xff) + 0.7152 * ((pixel >> 8) & 0xff) + 0.0722 * (pixel & 0xff);
    };
    ASSERT_GT(canvas->get_allocated_width(), 10);
    EXPECT_GT(luminance(), 160.0);
    r.setLook("en", true);
    EXPECT_LT(luminance(), 80.0);
    r.shoot("song_theme_switched_480x860_dark");
    r.setLook("en", false);
    EXPECT_GT(luminance(), 160.0);
}

}  // namespace
}  // namespace bramet::test
