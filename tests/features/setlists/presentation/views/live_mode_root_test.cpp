// Live mode on the real root in a shown window, pressed and clicked through
// the X server as a person does: the road from the stage back to the
// settings, pedals on the pages, and what a change of form keeps.

#include <gtest/gtest.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <stdexcept>
#include <tuple>

#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "core/presentation/widgets/scrub_menu.hpp"
#include "features/pedals/domain/midi_trigger.hpp"
#include "features/settings/domain/pedal_bindings.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/widgets/chordpro_sheet_view.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/setlists/presentation/views/live_root_fixture.hpp"
#include "features/setlists/presentation/widgets/live/live_pager.hpp"
#include "features/setlists/presentation/widgets/live/live_pause_page.hpp"
#include "features/setlists/presentation/widgets/live/live_score_page.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

using ShownLiveRoot = BasicLiveRoot<Gtk::Window>;

// Tests on this fixture need a display. The skip in SetUp keeps the test body from running at all,
// so the bodies use windows and clicks without checking again.
class LiveModeRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "no display";
    }
};

// Twelve entries, the seventh a break.
void twelveWithABreak(ShownLiveRoot& r) {
    // createSetlist answers through a callback, and await turns that into a plain return value.
    // The uuid is kept in r.setlist before the loop, as addItem and addOther are given no setlist
    // of their own.
    r.setlist = r.lib.await<Setlist>([&](auto done) { r.store().createSetlist("Saturday", {}, done); }).uuid;
    for (int i = 0; i < 12; ++i) {
        // Index 6 is the seventh entry. The break takes the place of a song there, so no "song6"
        // exists and the later songs keep uuids that match their entry index.
        if (i == 6) {
            r.addOther(SetlistItemKind::pause, 900, std::nullopt);
            continue;
        }
        // The uuid counts from 0 and the title from 1: entry index 7 holds "song7", titled "Song
        // 8".
        const std::string uuid = "song" + std::to_string(i);
        const std::string title = "Song " + std::to_string(i + 1);
        r.addSong(uuid, title, "{title: " + title + "}\n[C]Line [G]one\n", "C");
        r.addItem(uuid);
    }
}

// The library's setlist store, refusing entry writes once told to.
class EntryRefusingStore : public SqliteSetlistRepository {
public:
    using SqliteSetlistRepository::SqliteSetlistRepository;
    // Starts false so that a test can prepare its entries through the same store and turn the
    // refusal on afterwards.
    bool refuse = false;
    void updateSetlistItem(SetlistItem item, Done done) override {
        if (!refuse) return SqliteSetlistRepository::updateSetlistItem(std::move(item), std::move(done));
        // The failure arrives from an idle callback, after this call has returned, as an answer
        // from an asynchronous store would. The callback is moved into the lambda because the
        // parameter is gone by the time the idle handler runs.
        Glib::signal_idle().connect_once([done = std::move(done)] {
            done(Outcome<std::monostate>(std::make_exception_ptr(std::runtime_error("disk I/O error"))));
        });
    }
};

// Pumps the main loop until the condition holds, then lets the work already queued run. The result
// is the one from before that last pump, so false means that the condition was not met in the
// wait.
bool waitUntil(const std::function<bool()>& done) {
    const bool met = pumpMainContextUntil(nullptr, done);
    pumpIdle();
    return met;
}

// One long walk through a single root: break, counter menu, last song, home, settings, language.
// The steps depend on each other, so the ASSERTs stop the test at the first one that fails.
TEST_F(LiveModeRootTest, TheLanguageChangesAfterLeavingTheStageFromTheLastSongOfASetWithABreak) {
    ShownLiveRoot r;
    twelveWithABreak(r);
    // Marks the one-time coaching as already seen. Without it the overlay would come up first when
    // live mode opens, so this has to be set before openLive.
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.show(480, 860);
    auto& view = r.openLive(6);
    // The page may not be built yet, so the pointer is tested before it is asked whether it is
    // mapped.
    ASSERT_TRUE(waitUntil([&] { return view.pausePage(6) && view.pausePage(6)->get_mapped(); }));
    ASSERT_EQ(view.currentIndex(), 6);
    r.shoot("road_break_480x860_light");

    // The counter's menu, then its last row.
    auto* counter = findNamedWidget<Gtk::Button>(view, "live_counter");
    ASSERT_NE(counter, nullptr);
    ASSERT_TRUE(clickAt(*counter));
    Gtk::Widget* last = nullptr;
    // The menu and its row are looked up afresh on every poll, so last points into the menu as it
    // stands when the wait ends.
    ASSERT_TRUE(waitUntil([&] {
        auto* menu = view.counterAnchor()->menuWidget();
        last = menu ? findNamedWidget<Gtk::Widget>(*menu, "scrub_row_11") : nullptr;
        return last && last->get_mapped();
    }));
    // The last row lies below the menu's fold: the wheel brings it up.
    ASSERT_TRUE(scrollAt(*view.counterAnchor()->menuWidget(), 10));
    r.shoot("road_menu_480x860_light");
    ASSERT_TRUE(clickAt(*last));
    // The index alone could already read 11 while the pages are still sliding. Waiting for the
    // animation too means the next click meets a screen at rest.
    ASSERT_TRUE(waitUntil([&] { return view.currentIndex() == 11 && !view.pager()->animating(); }))
        << "at entry " << view.currentIndex() + 1;
    // The jump from index 6 to 11 leaves the break far from the page in view, so its page must be
    // gone before the language changes.
    EXPECT_EQ(view.pausePage(6), nullptr);

    // Leave, then Settings, Language, Español.
    auto* back = findNamedWidget<Gtk::Widget>(view, "live_back");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(clickAt(*back));
    // Once live() is null the screen behind view no longer counts as open, so the lookups from
    // here on start at the window.
    ASSERT_TRUE(waitUntil([&] { return r.live() == nullptr; })) << r.scope.get(appRouterProvider).location();
    Gtk::Widget* settings = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        settings = findNamedWidget<Gtk::Widget>(r.window, "home_settings");
        return settings && settings->get_mapped();
    }));
    ASSERT_TRUE(clickAt(*settings));
    Gtk::Widget* language = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        language = findNamedWidget<Gtk::Widget>(r.window, "settings-language");
        return language && language->get_mapped();
    }));
    ASSERT_TRUE(clickAt(*language));
    Gtk::Widget* spanish = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        spanish = findNamedWidget<Gtk::Widget>(r.window, "language_es");
        return spanish && spanish->get_mapped();
    }));
    ASSERT_TRUE(clickAt(*spanish));
    ASSERT_TRUE(waitUntil([&] { return r.scope.get(appMessagesProvider).current().localeName() == "es"; }));
    // Ten more rounds let work queued by the change of language run while the window is still up,
    // before the stored settings are read.
    for (int i = 0; i < 10; ++i) pumpIdle();
    const auto& stored = r.scope.get(appSettingsProvider).state().get().value();
    ASSERT_TRUE(stored);
    // The messages already speak Spanish at this point; this checks separately that the choice
    // reached the settings.
    EXPECT_EQ(stored->localeCode, std::optional<std::string>("es"));
    r.shoot("road_language_480x860_es");
}

// The window crossing between its narrow and wide form keeps live mode at
// its entry, both ways, and keeps an open setlist open.
TEST_F(LiveModeRootTest, LiveModeAndAnOpenSetlistKeepTheirPlaceAcrossTheWidthOfTheWindow) {
    ShownLiveRoot r;
    twelveWithABreak(r);
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.show(480, 860);
    // The size request is the window's minimum, so it has to change along with the size: going
    // from 1280 back to 480, a minimum left at 1280 would keep the window wide.
    auto resize = [&](int width, int height) {
        r.window.set_size_request(width, height);
        r.window.resize(width, height);
        waitUntil([&] { return r.window.get_allocated_width() == width; });
        for (int i = 0; i < 5; ++i) pumpIdle();
    };
    auto& first = r.openLive();
    // To the eighth entry by the counter's menu.
    auto* counter = findNamedWidget<Gtk::Button>(first, "live_counter");
    ASSERT_NE(counter, nullptr);
    ASSERT_TRUE(clickAt(*counter));
    Gtk::Widget* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto* menu = first.counterAnchor()->menuWidget();
        row = menu ? findNamedWidget<Gtk::Widget>(*menu, "scrub_row_7") : nullptr;
        return row && row->get_mapped();
    }));
    ASSERT_TRUE(scrollAt(*first.counterAnchor()->menuWidget(), 10));
    // The row as it is after the scroll: the menu may have been built anew meanwhile.
    ASSERT_TRUE(waitUntil([&] {
        auto* menu = first.counterAnchor()->menuWidget();
        row = menu ? findNamedWidget<Gtk::Widget>(*menu, "scrub_row_7") : nullptr;
        return row && row->get_mapped();
    }));
    ASSERT_TRUE(clickAt(*row));
    ASSERT_TRUE(waitUntil([&] { return first.currentIndex() == 7 && !first.pager()->animating(); }));

    // The window starts at 480, so wide first and narrow second makes both rounds a real crossing.
    for (const auto& [width, height, form] : {std::tuple{1280, 800, "wide"}, std::tuple{480, 860, "narrow"}}) {
        SCOPED_TRACE(form);
        resize(width, height);
        // The view is asked for anew after each resize, since a change of form may put another
        // LiveModeView in place of the one that first refers to.
        LiveModeView* live = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            live = r.live();
            return live && live->get_mapped() && live->bodyState() == "items" &&
                   r.scope.get(appRouterProvider).location().find("/live") != std::string::npos;
        })) << r.scope.get(appRouterProvider).location();
        EXPECT_TRUE(waitUntil([&] { return r.live() && r.live()->currentIndex() == 7; }))
            << "live mode came back at entry " << r.live()->currentIndex() + 1;
        r.shoot(std::string("across_forms_live_") + form);
    }

    // Leave live mode: the setlist stays open in either form.
    auto* back = findNamedWidget<Gtk::Widget>(*r.live(), "live_back");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(clickAt(*back));
    // Live mode must be gone as well as the detail mapped; the detail alone would not show that
    // the stage was left.
    auto detailShown = [&] {
        auto* detail = findNamedWidget<Gtk::Widget>(r.window, "setlist_detail_view");
        return r.live() == nullptr && detail && detail->get_mapped();
    };
    ASSERT_TRUE(waitUntil(detailShown)) << r.scope.get(appRouterProvider).location();
    // The loop above ended in the narrow form, so this one crosses both ways again, now without
    // live mode.
    for (const auto& [width, height, form] : {std::tuple{1280, 800, "wide"}, std::tuple{480, 860, "narrow"}}) {
        SCOPED_TRACE(form);
        resize(width, height);
        EXPECT_TRUE(waitUntil(detailShown)) << r.scope.get(appRouterProvider).location();
        // The route must still carry this setlist's uuid, which a mapped detail view alone would
        // not prove.
        EXPECT_NE(r.scope.get(appRouterProvider).location().find(r.setlist), std::string::npos)
            << r.scope.get(appRouterProvider).location();
        r.shoot(std::string("across_forms_setlist_") + form);
    }
}

// A learned MIDI pedal on stage: CC 64 turns forward and CC 65 back, on a
// song's pages and on a break, as the song screen takes them.
TEST_F(LiveModeRootTest, AMidiPedalTurnsPagesAndSongsOnStage) {
    ShownLiveRoot r;
    r.setlist = r.lib.await<Setlist>([&](auto done) { r.store().createSetlist("Friday", {}, done); }).uuid;
    // The first song is long so that it has a page to turn before the pedal leaves it. The entries
    // are then 0 the song, 1 the break, 2 the short song.
    r.addSong("a", "Harbour Lights", longSong("Harbour Lights"), "C");
    r.addSong("c", "Last Call", "{title: Last Call}\n[Em]End\n", "Em");
    r.addItem("a");
    r.addOther(SetlistItemKind::pause, 600, std::nullopt);
    r.addItem("c");
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.show(480, 860);
    // Builds the key under which a controller number is bound, on channel 0. It has to agree with
    // the key made from the incoming message, so the channel here and in the status byte below
    // must match.
    const auto cc = [](int number) { return MidiTrigger{MidiTriggerKind::controlChange, 0, number}.id(); };
    // The lists are indexed by the value of PedalAction. The three actions not set here keep empty
    // lists and answer to no pedal.
    std::array<PedalBindings::KeyList, 5> keys{};
    keys[static_cast<std::size_t>(PedalAction::forward)] = {cc(64)};
    keys[static_cast<std::size_t>(PedalAction::back)] = {cc(65)};
    r.scope.get(appSettingsProvider).updatePedalBindings(PedalBindings(keys));
    // The new bindings are waited for in the settings state; a pedal pressed before they arrive
    // would find no action.
    ASSERT_TRUE(waitUntil([&] {
        const auto& value = r.scope.get(appSettingsProvider).state().get().value();
        return value && value->pedalBindings.actionForKey(cc(64)) == PedalAction::forward;
    }));
    auto& view = r.openLive();
    auto* first = view.scorePage(0);
    ASSERT_TRUE(first && first->viewer() && first->viewer()->chordPro());
    focusWindowOf(view);
    auto pedal = [&](int number) {
        r.now += std::chrono::seconds(1);  // apart by more than a bouncing pedal's 200 ms
        // A MIDI control change: 0xB0 is the status for channel 0, then the controller number,
        // then the value 127 for a pedal pressed down.
        nlohmann::json data = nlohmann::json::array({0xB0, number, 127});
        ASSERT_TRUE(r.scope.get(platformChannelsProvider)
                        .deliverIncoming("app.bramet/midi", {"onMidi", {{"data", data}, {"device", "FS-1"}}}));
        for (int i = 0; i < 3; ++i) pumpIdle();
        // The slide is allowed to end before the lambda returns, so the index and offset checks
        // after each press see a settled page.
        waitUntil([&] { return !view.pager()->animating(); });
    };

    // The long song turns its page first.
    auto& canvas = first->viewer()->chordPro()->sheet().canvas();
    ASSERT_EQ(canvas.offset(), 0);
    pedal(64);
    EXPECT_GT(canvas.offset(), 0);
    EXPECT_EQ(view.currentIndex(), 0);
    // The number of pages depends on the layout, so the pedal is pressed until the entry changes.
    // The limit of ten keeps a pedal that does nothing from looping forever.
    for (int i = 0; i < 10 && view.currentIndex() == 0; ++i) pedal(64);
    ASSERT_EQ(view.currentIndex(), 1);
    ASSERT_NE(view.pausePage(1), nullptr);
    r.shoot("midi_break_480x860_light");
    // On the break: on to the next song, and back.
    pedal(64);
    // A break has no pages of its own, so a single press is enough to leave it.
    EXPECT_EQ(view.currentIndex(), 2);
    pedal(65);
    EXPECT_EQ(view.currentIndex(), 1);
    pedal(65);
    EXPECT_EQ(view.currentIndex(), 0);
}

// A transposition changed in the live settings sheet that the store refuses:
// the error is said over the sheet and the sheet shows the stored value again.
TEST_F(LiveModeRootTest, AnEntryChangeTheStoreRefusesIsSaidAndUndoneInTheSheet) {
    // Filled by the override when the repository is first built, and null until then. It is
    // declared before the root because the override captures it by reference and the root must be
    // destroyed first.
    std::shared_ptr<EntryRefusingStore> store;
    ShownLiveRoot r({setlistRepositoryProvider.overrideWith([&store](ProviderScope& scope) {
        store = std::make_shared<EntryRefusingStore>(scope.get(appDatabaseProvider));
        return store;
    })});
    r.setlist = r.lib.await<Setlist>([&](auto done) { r.store().createSetlist("Friday", {}, done); }).uuid;
    r.addSong("a", "Harbour Lights", "{title: Harbour Lights}\n[C]One [G]line\n", "C");
    auto entry = r.addItem("a");
    // Stored while the store still accepts writes, so +2 is the value that the sheet has to come
    // back to.
    entry.transposition = 2;
    r.update(entry);
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.show(480, 860);
    auto& view = r.openLive();
    // Turned on once live mode is open, so the refusal meets the change made in the sheet and not
    // the preparation.
    store->refuse = true;

    auto* settings = findNamedWidget<Gtk::Widget>(view, "live_settings");
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(clickAt(*settings));
    auto& sheets = r.scope.get(sheetHostProvider);
    Gtk::Widget* up = nullptr;
    Gtk::Label* value = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto* top = sheets.topSheet();
        up = top ? findNamedWidget<Gtk::Widget>(*top, "viewer_transpose_up") : nullptr;
        value = top ? findNamedWidget<Gtk::Label>(*top, "viewer_transpose_value") : nullptr;
        return up && value && up->get_mapped();
    }));
    // A copy of the whole text, since the label changes with the click. rfind with position 0
    // tests how the text starts, so whatever follows "+2" does not matter to the check.
    const std::string stored = value->get_text();
    ASSERT_EQ(stored.rfind("+2", 0), 0u) << stored;
    ASSERT_TRUE(clickAt(*up));
    // The sheet shows +3 at once, before the store has answered.
    EXPECT_EQ(value->get_text().rfind("+3", 0), 0u) << value->get_text();
    // No real time passes here: the test's own timers are moved on 300 ms, and then the error is
    // waited for.
    r.timers.advance(std::chrono::milliseconds(300));
    auto& snackBars = r.scope.get(snackBarHostProvider);
    ASSERT_TRUE(waitUntil([&] { return !snackBars.currentText().empty(); }));
    EXPECT_EQ(snackBars.currentText().rfind("Error: ", 0), 0u) << snackBars.currentText();
    EXPECT_EQ(value->get_text(), stored) << "the sheet shows what is stored";
    EXPECT_TRUE(sheets.hasOpenSheet());
    EXPECT_TRUE(snackBars.get_mapped());
    r.shoot("entry_refused_480x860_light");
    // The entry itself is read back too: the sheet went from +2 to +3 and back, while the stored
    // value stayed 2 throughout.
    EXPECT_EQ(r.items().at(0).transposition, std::optional<int>(2));
}

}  // namespace
}  // namespace bramet::test
