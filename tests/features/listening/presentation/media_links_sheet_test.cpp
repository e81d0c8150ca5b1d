/*
 * Checks the sheet that edits the media links of a song, from its text rules and its model up to
 * the real widgets. The first tests cover card titles, address cleaning and the slots that
 * remember removed links. The others show the sheet in a window, press its buttons by widget name
 * and read the answer it gives on closing. Everything the sheet wants from outside, such as the
 * clipboard, the audio chooser or title lookup, comes through a services object that each test
 * fills with fakes before opening it.
 */
#include "features/listening/presentation/score_media_links_sheet.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <stdexcept>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/listening/presentation/media_links_sheet_model.hpp"
#include "l10n/app_messages.hpp"
#include "support/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// Label and position can be left out, which gives a link without a name in first place.
ScoreMediaLink link(ScoreMediaKind kind, std::string url, std::optional<std::string> label = std::nullopt,
                    int position = 0) {
    return {.kind = kind, .url = std::move(url), .label = std::move(label), .position = position};
}

TEST(MediaLinkTextsTest, TitlesAndSubtitlesOfCards) {
    AppMessages messages("en");
    const auto& l10n = messages.current();
    struct Case {
        ScoreMediaLink link;
        std::string title, subtitle;
    };
    const Case cases[] = {
        {link(ScoreMediaKind::youtube, "https://www.youtube.com/watch?v=abc123&t=4"), "YouTube",
         "youtube.com/watch?v=abc123"},
        {link(ScoreMediaKind::spotify, "https://open.spotify.com/track/9", "Blue in green"), "Blue in green", "Spotify"},
        {link(ScoreMediaKind::localAudio, "/data/audio/x1.mp3", "take 2.mp3"), "take 2.mp3", "Audio file"},
        {link(ScoreMediaKind::localAudio, "/data/audio/x1.mp3"), "x1.mp3", "Audio file"},
        {link(ScoreMediaKind::other, "https://band.example.org/demo", "Demo"), "Demo", "band.example.org"},
        {link(ScoreMediaKind::other, "https://band.example.org/demo"), "band.example.org", "band.example.org/demo"},
        {link(ScoreMediaKind::other, "  not a link  ", "Note"), "Note", "Link"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.link.displayLabel(), c.title) << c.link.url;
        EXPECT_EQ(mediaLinkSubtitle(c.link, l10n), c.subtitle) << c.link.url;
    }
    AppMessages spanish("es");
    EXPECT_EQ(mediaLinkSubtitle(link(ScoreMediaKind::localAudio, "/a/b.ogg", "Ensayo"), spanish.current()),
              "Archivo de audio");
}

TEST(MediaLinkTextsTest, TypedAddressesAndSearchQuery) {
    struct Case {
        std::string typed;
        std::optional<std::string> address;
        std::optional<ScoreMediaKind> kind;
    };
    // Blanks around the address and tracking parameters are dropped, while parameters that select
    // content stay: "utm_source=x&id=3" becomes "id=3". An address without a scheme or with ftp is
    // refused, and then there is no kind either.
    const Case cases[] = {
        {" https://example.org/page?utm_source=x&id=3 ", "https://example.org/page?id=3", ScoreMediaKind::other},
        {"https://open.spotify.com/track/9?si=abc", "https://open.spotify.com/track/9", ScoreMediaKind::spotify},
        {"https://www.youtube.com/watch?v=abc&si=1&feature=share", "https://www.youtube.com/watch?v=abc",
         ScoreMediaKind::youtube},
        {"ftp://example.org/song.mp3", std::nullopt, std::nullopt},
        {"example.org/song", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto check = checkTypedLink(c.typed);
        EXPECT_EQ(check.address, c.address) << c.typed;
        EXPECT_EQ(check.kind, c.kind) << c.typed;
    }
    // Title and artist are trimmed separately and joined by one space. If both are blank there is
    // no query at all, instead of an empty one.
    EXPECT_EQ(mediaSearchQuery("  Autumn Leaves ", " Bill Evans"), "Autumn Leaves Bill Evans");
    EXPECT_EQ(mediaSearchQuery("", "Bill Evans"), "Bill Evans");
    EXPECT_EQ(mediaSearchQuery(" ", ""), std::nullopt);
}

TEST(MediaLinksSheetModelTest, RemoveUndoAndAddKeepOrder) {
    MediaLinksSheetModel model({link(ScoreMediaKind::youtube, "https://youtu.be/a", "A", 0),
                                link(ScoreMediaKind::spotify, "https://open.spotify.com/track/b", "B", 1),
                                link(ScoreMediaKind::other, "https://c.example/", "C", 2)});
    model.setRemoved(1, true);
    model.setRemoved(0, true);
    model.setRemoved(0, false);  // undone: back in its old place
    // A and C are kept, so the new link gets position 2, the number of kept links; the removed B
    // does not count. It has the same address as C and is still added as a link of its own.
    const auto index = model.add(link(ScoreMediaKind::other, "https://c.example/"));
    EXPECT_EQ(model.slots()[index].link.position, 2) << "placed after the kept links";
    // The index counts slots, removed ones included. It stays valid after removals because slots
    // do not move.
    model.name(index, "Found title");
    std::vector<std::string> labels;
    for (const auto& l : model.keptLinks()) labels.push_back(l.displayLabel());
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "C", "Found title"}));
    EXPECT_TRUE(model.slots()[1].removed) << "a removed slot stays in place until the sheet closes";
}

// The sheet on a shown window with the app's theme, pressed through the X server.
struct Screen {
    // Fonts and theme are set up before the window is shown, so the first layout already uses
    // them. The fixed size keeps click positions and screenshots comparable between runs.
    explicit Screen(bool dark = false, const char* language = "en") : messages(language) {
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        AppearanceInputs appearance;
        appearance.mode = dark ? AppThemeMode::dark : AppThemeMode::light;
        scope.get(themeControllerProvider).apply(appearance);
        window.set_size_request(560, 720);
        window.resize(560, 720);
        window.add(host);
        window.show_all();
        test::settle();
    }
    // The services are handed over here, so a test has to fill them in before calling this.
    Pending<std::optional<MediaLinksSheetResult>> open(std::vector<ScoreMediaLink> links,
                                                       std::optional<std::string> query, bool playOnAdd = false) {
        auto result = ScoreMediaLinksBottomSheet::show(host, messages.current(),
                                                       {std::move(links), std::move(query), playOnAdd, {}}, services);
        test::settle();
        return result;
    }
    // Gives null when no such widget is found, which the tests also use to check that something is
    // not shown.
    Gtk::Widget* find(const std::string& name) { return test::findByName(host, name); }
    // A failed ASSERT leaves only this function, not the test that called it. The widget name in
    // the message tells which press went wrong.
    void click(const std::string& name) {
        auto* w = find(name);
        ASSERT_NE(w, nullptr) << name;
        ASSERT_TRUE(test::clickAt(*w)) << name;
        test::settle();
    }
    // Walks the widget tree depth first, so the result follows the order of the children. Unmapped
    // widgets are left out, so parts of the sheet that are not showing are not counted.
    std::vector<Gtk::Widget*> all(const std::string& name) {
        std::vector<Gtk::Widget*> found;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (w.get_name() == name && w.get_mapped()) found.push_back(&w);
            if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
                for (auto* child : c->get_children()) walk(*child);
            }
        };
        walk(host);
        return found;
    }
    int count(const std::string& name) { return static_cast<int>(all(name).size()); }
    // Null when there are fewer than i + 1 such widgets, so callers check before they press.
    Gtk::Widget* nth(const std::string& name, std::size_t i) {
        auto found = all(name);
        return i < found.size() ? found[i] : nullptr;
    }

    // Members are destroyed in reverse order: the host goes before the window that holds it, and
    // the messages and the scope outlive both.
    ProviderScope scope;
    AppMessages messages;
    Gtk::Window window;
    SheetHost host;
    MediaLinksSheetServices services;
};

// The first link has no name and the second has one. The title lookup test depends on that
// difference.
const std::vector<ScoreMediaLink> kTwoLinks = {
    link(ScoreMediaKind::youtube, "https://www.youtube.com/watch?v=abc123", std::nullopt, 0),
    link(ScoreMediaKind::localAudio, "/data/audio/r1.m4a", "Rehearsal, March", 1)};

TEST(ScoreMediaLinksSheetTest, EmptySongOpensOnTheChoices) {
    BRAMET_REQUIRE_GTK();
    for (bool withQuery : {true, false}) {
        Screen screen;
        // The video chooser is there in both rounds, so the query alone decides whether the search
        // button appears.
        screen.services.pickYoutubeVideo = [](const std::string&, auto) {};
        auto result = screen.open({}, withQuery ? std::optional<std::string>("Autumn Leaves") : std::nullopt);
        EXPECT_EQ(screen.find("media_links_search") != nullptr, withQuery);
        EXPECT_NE(screen.find("media_links_paste"), nullptr);
        EXPECT_NE(screen.find("media_links_audio"), nullptr);
        EXPECT_EQ(screen.find("media_links_add"), nullptr);
        // Escape is sent here as a real key press, so a widget inside the sheet gets the focus
        // first, and then the window.
        screen.find("media_links_paste")->grab_focus();
        test::focusWindowOf(screen.window);
        test::pressKey(GDK_KEY_Escape);
        test::settle();
        ASSERT_TRUE(result.isComplete());
        // Closing with Escape still gives an answer, one with an empty list of links, and not an
        // empty optional.
        ASSERT_TRUE(result.result()->has_value());
        EXPECT_TRUE((*result.result())->links.empty());
    }
}

TEST(ScoreMediaLinksSheetTest, RemovedLinksLeaveOnCloseUndoKeepsThem) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        std::vector<std::string> taps;  // names of buttons, the first found each time
        std::vector<std::string> kept;  // urls
    };
    const Case cases[] = {
        {"nothing changed", {}, {kTwoLinks[0].url, kTwoLinks[1].url}},
        {"remove one", {"media_link_remove"}, {kTwoLinks[1].url}},
        {"remove all", {"media_link_remove", "media_link_remove"}, {}},
        {"remove and undo", {"media_link_remove", "media_link_undo"}, {kTwoLinks[0].url, kTwoLinks[1].url}},
    };
    for (const auto& c : cases) {
        Screen screen;
        auto result = screen.open(kTwoLinks, "Autumn Leaves");
        // Once a card is removed its remove button is no longer the first one found, so a second
        // "media_link_remove" presses the next card. That is how "remove all" empties the list.
        for (const auto& tap : c.taps) screen.click(tap);
        // A removed card changes its look but keeps its place until the sheet closes, so the two
        // kinds together always make two in these cases.
        EXPECT_EQ(screen.count("media_link_card") + screen.count("media_link_card_removed"), 2) << c.name;
        // Escape here is an ordinary close that applies the removals, not a cancel that brings the
        // links back.
        screen.host.handleEscape();
        test::settle();
        ASSERT_TRUE(result.isComplete()) << c.name;
        std::vector<std::string> urls;
        for (const auto& l : (*result.result())->links) urls.push_back(l.url);
        EXPECT_EQ(urls, c.kept) << c.name;
        EXPECT_FALSE((*result.result())->play.has_value());
    }
}

TEST(ScoreMediaLinksSheetTest, EscFromTheChoicesGoesBackThenCloses) {
    BRAMET_REQUIRE_GTK();
    Screen screen;
    auto result = screen.open(kTwoLinks, std::nullopt);
    // Opens the choices over the list. The first Escape then only returns to the cards and leaves
    // the answer open; the second one closes the sheet.
    screen.click("media_links_add");
    EXPECT_NE(screen.find("media_links_paste"), nullptr);
    EXPECT_EQ(screen.find("media_link_card"), nullptr);
    screen.host.handleEscape();
    test::settle();
    EXPECT_FALSE(result.isComplete());
    EXPECT_EQ(screen.count("media_link_card"), 2);
    screen.host.handleEscape();
    test::settle();
    ASSERT_TRUE(result.isComplete());
    EXPECT_EQ((*result.result())->links.size(), 2u);
}

TEST(ScoreMediaLinksSheetTest, PastedLinkPrefillsAndPlaysOnAdd) {
    BRAMET_REQUIRE_GTK();
    Screen screen;
    screen.services.readClipboardText = [](auto answer) {
        // The address stands in the middle of other text. The sheet has to pick it out and clean
        // it, so "utm_medium=mail" goes and "take=2" stays.
        answer("listen to https://band.example.org/demo?utm_medium=mail&take=2 tonight");
    };
    // The last argument turns on playOnAdd, which makes adding a link finish the sheet.
    auto result = screen.open(kTwoLinks, std::nullopt, true);
    screen.click("media_links_add");
    screen.click("media_links_paste");
    auto* address = dynamic_cast<LabeledTextField*>(screen.find("add_link_address"));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->text(), "https://band.example.org/demo?take=2");
    auto* chip = dynamic_cast<Gtk::Label*>(screen.find("media_kind_chip_label"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->get_text(), "Link");
    screen.click("add_link_give_name");
    dynamic_cast<LabeledTextField*>(screen.find("add_link_name"))->setText("  Demo take  ");
    screen.click("add_link_add");
    // Adding has completed the answer by itself; no Escape was sent.
    ASSERT_TRUE(result.isComplete());
    const auto& given = **result.result();
    ASSERT_EQ(given.links.size(), 3u);
    // The blanks around the typed name are gone, and position 2 follows the two links that were
    // already there.
    const ScoreMediaLink expected = link(ScoreMediaKind::other, "https://band.example.org/demo?take=2", "Demo take", 2);
    EXPECT_EQ(given.links.back(), expected);
    EXPECT_EQ(given.play, expected);
}

TEST(ScoreMediaLinksSheetTest, AddLinkRefusesWhatIsNoWebAddress) {
    BRAMET_REQUIRE_GTK();
    Screen screen;
    // A clipboard without text answers with nothing. The address field then starts empty and
    // adding is not possible yet.
    screen.services.readClipboardText = [](auto answer) { answer(std::nullopt); };
    auto result = screen.open({}, std::nullopt);
    screen.click("media_links_paste");
    auto* address = dynamic_cast<LabeledTextField*>(screen.find("add_link_address"));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->text(), "");
    EXPECT_FALSE(screen.find("add_link_add")->get_sensitive());
    for (const char* typed : {"ftp://example.org/a.mp3", "example.org"}) {
        // A refused address neither enables the add button nor shows a kind, the same rule
        // checkTypedLink() follows.
        address->setText(typed);
        test::settle();
        EXPECT_FALSE(screen.find("add_link_add")->get_sensitive()) << typed;
        EXPECT_EQ(screen.find("media_kind_chip"), nullptr) << typed;
    }
    // This one is accepted, and it is stored without its "si" parameter, as the last check shows.
    address->setText("https://open.spotify.com/track/7?si=x");
    test::settle();
    EXPECT_TRUE(screen.find("add_link_add")->get_sensitive());
    screen.click("add_link_add");
    EXPECT_FALSE(result.isComplete()) << "without playOnAdd the sheet stays";
    EXPECT_EQ(screen.count("media_link_card"), 1);
    screen.host.handleEscape();
    test::settle();
    ASSERT_TRUE(result.isComplete());
    EXPECT_EQ((*result.result())->links, (std::vector{link(ScoreMediaKind::spotify, "https://open.spotify.com/track/7")}));
}

// Follows answers that arrive at different times: a title given after the sheet is open, a copy
// that fails, one that succeeds at once, and one that finishes after the sheet has closed. It also
// checks which copied files are given up, since a copy without a kept link would be left behind.
TEST(ScoreMediaLinksSheetTest, AudioCopiesTitlesAndLateAnswers) {
    BRAMET_REQUIRE_GTK();
    Screen screen;
    std::vector<std::string> messages, discarded;
    std::vector<std::function<void()>> pending;
    int picks = 0;
    screen.services.pickAudio = [&](auto done) {
        ++picks;
        if (picks == 1) return done(std::nullopt, std::make_exception_ptr(std::runtime_error("disk full")));
        if (picks == 2) return done(PickedAudioResult{"/data/audio/n1.wav", "Backing.wav"}, nullptr);
        // Kept for later instead of answered. The callback is captured by value because this
        // function has long returned when it runs.
        pending.push_back([done] { done(PickedAudioResult{"/data/audio/n2.wav", "Late.wav"}, nullptr); });
    };
    screen.services.showMessage = [&](const std::string& m) { messages.push_back(m); };
    screen.services.discardAudioCopy = [&](const std::string& p) { discarded.push_back(p); };
    std::vector<ScoreMediaLink> asked;
    MediaLinksSheetServices::TextAnswer titleAnswer;
    screen.services.needsTitle = [](const ScoreMediaLink& l) { return !l.label; };
    // Stores the callback so that the test can answer when it wants, after open() has returned.
    screen.services.titleOf = [&](const ScoreMediaLink& l, auto answer) {
        asked.push_back(l);
        titleAnswer = answer;
    };
    auto result = screen.open(kTwoLinks, std::nullopt);
    // The rehearsal recording already has a name, so needsTitle turns it down and the YouTube link
    // alone is asked about.
    ASSERT_EQ(asked.size(), 1u) << "only the link without a name is looked up";
    titleAnswer("Autumn Leaves (live)");
    test::settle();
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(screen.find("media_link_title"))->get_text(), "Autumn Leaves (live)");

    screen.click("media_links_add");
    screen.click("media_links_audio");
    // The user sees a general message; the text of the exception, "disk full", is not shown.
    EXPECT_EQ(messages, (std::vector<std::string>{"I cannot copy this file."}));
    screen.click("media_links_add");
    screen.click("media_links_audio");
    EXPECT_EQ(screen.count("media_link_card"), 3);
    // A third chooser still open when the sheet closes; the second copy removed again.
    screen.click("media_links_add");
    screen.click("media_links_audio");
    // Index 2 is the third card, the copy "n1.wav" added just before. find() would give the first
    // button and remove the wrong link.
    auto* third = screen.nth("media_link_remove", 2);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(test::clickAt(*third));
    test::settle();
    screen.host.handleEscape();
    test::settle();
    ASSERT_TRUE(result.isComplete());
    ASSERT_EQ(pending.size(), 1u);
    // The third copy arrives with the sheet already closed. It must not change the answer that was
    // given, so the link is not added and its file is discarded.
    pending.front()();
    EXPECT_EQ((*result.result())->links.size(), 2u);
    EXPECT_EQ((*result.result())->links.front().label, "Autumn Leaves (live)");
    // The first file goes because its link was removed, the second because it came too late. The
    // recording "r1.m4a" is still linked and does not appear here.
    EXPECT_EQ(discarded, (std::vector<std::string>{"/data/audio/n1.wav", "/data/audio/n2.wav"}));
}

TEST(ScoreMediaLinksSheetTest, Screenshots) {
    BRAMET_REQUIRE_GTK();
    struct Shot {
        bool dark;
        const char* language;
    };
    // Covers both themes and three languages. The suffix, such as "dark_it", keeps each round from
    // overwriting the pictures of another.
    for (const Shot shot : {Shot{false, "en"}, Shot{true, "en"}, Shot{false, "es"}, Shot{true, "it"}}) {
        const std::string suffix = std::string(shot.dark ? "dark" : "light") + "_" + shot.language;
        {
            // Each picture set has its own block, so this window is destroyed before the next one
            // opens.
            Screen screen(shot.dark, shot.language);
            screen.services.pickYoutubeVideo = [](const std::string&, auto) {};
            screen.open({}, "Autumn Leaves");
            test::writeWindowPng(screen.window, "media_links", "empty_" + suffix);
        }
        {
            Screen screen(shot.dark, shot.language);
            // A copy, because the shared list is const and a third link is added for the picture.
            auto links = kTwoLinks;
            links.push_back(link(ScoreMediaKind::spotify, "https://open.spotify.com/track/9", "Blue in Green", 2));
            screen.open(links, "Autumn Leaves");
            screen.click("media_link_remove");
            test::writeWindowPng(screen.window, "media_links", "removed_row_" + suffix);
            screen.click("media_links_add");
            test::writeWindowPng(screen.window, "media_links", "choices_" + suffix);
        }
        {
            Screen screen(shot.dark, shot.language);
            screen.services.readClipboardText = [](auto answer) { answer("https://youtu.be/abc123?si=x"); };
            screen.open({}, std::nullopt);
            screen.click("media_links_paste");
            screen.click("add_link_give_name");
            test::writeWindowPng(screen.window, "media_links", "add_link_chip_" + suffix);
            // An address without a scheme is refused, which brings the sheet into the error state
            // for the second picture.
            dynamic_cast<LabeledTextField*>(screen.find("add_link_address"))->setText("www.example");
            test::settle();
            test::writeWindowPng(screen.window, "media_links", "add_link_error_" + suffix);
        }
    }
}

}  // namespace
}  // namespace bramet
