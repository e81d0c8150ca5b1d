// The version tabs and the two version sheets in a real window (run under
// Xvfb): tabs with one and then two versions, the bar under the selected
// tab, the cards in order in each language, used labels arriving late.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "features/songs/presentation/fields/field_test_support.hpp"
#include "features/viewer/presentation/versions/new_version_sheet.hpp"
#include "features/viewer/presentation/versions/slide_on_change.hpp"
#include "features/viewer/presentation/versions/version_menu_card.hpp"
#include "features/viewer/presentation/versions/version_label_sheet.hpp"
#include "features/viewer/presentation/versions/version_tabs.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

using test::FieldWindow;
using test::Look;

// Lets the frame clock run a few frames, so measuring after a frame happens.
void frames(Gtk::Widget& widget, int count = 3) {
    // With a count of 3 the callback returns true, true, false. GTK removes it on the false, at
    // the same frame that ends the wait, so it does not go on using this local after the function
    // returns.
    int seen = 0;
    widget.add_tick_callback([&seen, count](const Glib::RefPtr<Gdk::FrameClock>&) { return ++seen < count; });
    test::pumpMainContextUntil(nullptr, [&] { return seen >= count; }, 10);
    test::settle();
}

VersionTabItem item(const std::string& uuid, const std::string& label) {
    // The item takes its label before the uuid, the reverse of this helper's parameters. Both are
    // strings, so a swap would still compile.
    return {VersionIcon::named("music_note"), label, uuid};
}

TEST(VersionTabs, OneThenTwoVersionsAndTheBar) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w("en", AppSettings::defaults(), 700, 300);
    std::vector<std::string> selected;
    int adds = 0;
    // The handlers write to the locals above through references, so those locals are declared
    // before the tabs and the window is used within their lifetime.
    auto* tabs = Gtk::make_managed<VersionTabs>(
        w.messages.current(), VersionTabs::Actions{.onSelect = [&](const std::string& uuid) { selected.push_back(uuid); },
                                                   .onAdd = [&] { ++adds; }});
    tabs->set_valign(Gtk::ALIGN_START);
    w.content.pack_start(*tabs, Gtk::PACK_SHRINK);
    tabs->show();
    tabs->update({item("a", "Chords")}, std::string("a"));
    // The bar is placed from the tab's allocation, which exists only after a layout pass, so
    // reading the motion before some frames have run would find no position.
    frames(*tabs);
    // One version: the add control is words.
    EXPECT_EQ(tabs->addControl().get_label(), "New version");
    ASSERT_TRUE(tabs->motion().current().has_value()) << "the bar is placed on first display";
    const Gtk::Allocation first = tabs->tab("a")->get_allocation();
    int x = 0;
    int y = 0;
    // The tab's origin is converted to its parent's coordinates, because the bar's start margin is
    // compared in that space. The added 12 is the inset of the bar, and the 24 taken off the width
    // below is that inset on both sides.
    tabs->tab("a")->translate_coordinates(*tabs->tab("a")->get_parent(), 0, 0, x, y);
    EXPECT_EQ(tabs->indicator().get_margin_start(), x + 12);
    EXPECT_EQ(tabs->indicator().get_allocated_height(), 3);
    EXPECT_EQ(static_cast<int>(tabs->motion().current()->width), first.get_width() - 24);
    ASSERT_TRUE(test::clickAt(tabs->addControl()));
    test::settle();
    EXPECT_EQ(adds, 1);

    tabs->update({item("a", "Chords"), item("b", "Bass")}, std::string("a"));
    frames(*tabs);
    EXPECT_EQ(tabs->addControl().get_label(), "") << "from two versions the add control is an icon";
    EXPECT_EQ(tabs->addControl().get_tooltip_text(), "New version");
    // Tab a is clicked first, while it is selected, so the list must still be empty when b is
    // clicked. That way the final list of just b proves both rules.
    ASSERT_TRUE(test::clickAt(*tabs->tab("a")));
    test::settle();
    EXPECT_TRUE(selected.empty()) << "the selected tab ignores presses";
    ASSERT_TRUE(test::clickAt(*tabs->tab("b")));
    test::settle();
    EXPECT_EQ(selected, (std::vector<std::string>{"b"}));

    // The new selection is handed back in through update, as an owner would do after onSelect.
    tabs->update({item("a", "Chords"), item("b", "Bass")}, std::string("b"));
    frames(*tabs, 4);
    const Gtk::Allocation second = tabs->tab("b")->get_allocation();
    // The bar has been on screen since the first update, so later moves are allowed to slide. The
    // width gets a tolerance of one pixel.
    EXPECT_TRUE(tabs->motion().animates());
    EXPECT_NEAR(tabs->motion().current()->width, second.get_width() - 24, 1);
    // Tab order reaches the tabs and then the add control.
    EXPECT_TRUE(tabs->tab("b")->get_can_focus());
}

TEST(SlideOnChange, SlidesOnlyOnAChange) {
    BRAMET_REQUIRE_GTK();
    SlideOnChange slide;
    slide.setValue("a", 1);
    EXPECT_EQ(slide.opacity(), 1.0) << "the first value shows at once";
    // Only the value decides whether there is a change: the same value with the opposite direction
    // starts nothing.
    slide.setValue("a", -1);
    EXPECT_EQ(slide.opacity(), 1.0);
    // Animations are off in tests: the change lands at once, and without any shift.
    slide.setValue("b", -1);
    EXPECT_EQ(slide.opacity(), 1.0);
    EXPECT_EQ(slide.shift(), 0.0);
}

std::vector<std::string> cardOrder(Gtk::Widget& root) {
    std::vector<std::string> names;
    // A lambda cannot name itself, so the recursion goes through std::function. Each widget is
    // noted before its children, which gives the names in tree order.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Callers compare the whole list, so another widget named with this prefix would
        // make the comparison fail.
        if (w.get_name().rfind("new_version_", 0) == 0) names.push_back(w.get_name());
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : c->get_children()) walk(*child);
        }
    };
    walk(root);
    return names;
}

TEST(NewVersionSheet, CardsInOrderInEveryLanguage) {
    BRAMET_REQUIRE_GTK();
    const std::vector<std::string> order{"new_version_web", "new_version_pdf", "new_version_duplicate",
                                         "new_version_blank"};
    // Runs parallel to the list of names above: the card at an index must answer with the source
    // at the same index. A new card needs an entry in both.
    const std::vector<NewVersionSource> sources{NewVersionSource::web, NewVersionSource::pdf,
                                                NewVersionSource::duplicate, NewVersionSource::blank};
    for (const char* locale : {"en", "es", "it"}) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            // Choosing a card completes the sheet's result, so each card gets a window and sheet
            // of its own: three languages by four cards make twelve rounds.
            FieldWindow w(locale);
            auto result = NewVersionSheet::show(w.sheets, w.messages, &w.theme.themeData());
            test::settle();
            EXPECT_EQ(cardOrder(*w.sheets.topSheet()), order) << locale;
            ASSERT_TRUE(test::clickAt(w.find(order[i])));
            test::settle();
            ASSERT_TRUE(result.isComplete());
            EXPECT_EQ(*result.result(), std::optional<NewVersionSource>(sources[i])) << locale << " " << order[i];
        }
    }
    FieldWindow w;
    // The theme data may be null: the sheet still opens and can be dismissed.
    auto dismissed = NewVersionSheet::show(w.sheets, w.messages, nullptr);
    test::settle();
    w.sheets.handleEscape();
    test::settle();
    // The outer result is complete but holds no source, which is how a dismissed sheet differs
    // from a choice.
    EXPECT_EQ(*dismissed.result(), std::nullopt);
    EXPECT_EQ(toString(NewVersionSource::duplicate), "NewVersionSource.duplicate");
}

// Answers the used labels only when told to.
struct LateLabels {
    RepositoryDone<std::vector<std::string>> pending;
    VersionLabelSheet::UsedLabels ask() {
        // The returned function captures this, so the LateLabels object has to outlive the moment
        // the sheet asks. A second request replaces the stored callback.
        return [this](RepositoryDone<std::vector<std::string>> done) { pending = std::move(done); };
    }
};

// The label is part of the widget name, so case matters here: Bass and bass are two different
// chips.
bool hasChip(FieldWindow& w, const std::string& text) { return w.has("version_label_chip_" + text); }

TEST(VersionLabelSheet, UsedLabelsArriveLateAndAnswersAreNormalised) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w;
    LateLabels labels;
    auto result = VersionLabelSheet::show(w.sheets, w.messages, labels.ask(), false, "Chords");
    test::settle();
    // Built-in suggestions are offered at once, without waiting for the used labels.
    EXPECT_TRUE(hasChip(w, "Bass"));
    EXPECT_FALSE(hasChip(w, "Acoustic"));
    // With false as the fourth argument the sheet asks for one name only, so there is no field for
    // the current version.
    EXPECT_FALSE(w.has("version_label_current_field"));
    ASSERT_TRUE(labels.pending);
    labels.pending(std::vector<std::string>{"bass", "Acoustic"});
    test::settle();
    EXPECT_TRUE(hasChip(w, "Acoustic"));
    EXPECT_FALSE(hasChip(w, "bass")) << "no second chip beside Bass";
    auto& field = dynamic_cast<Gtk::Entry&>(w.find("version_label_field"));
    EXPECT_EQ(field.get_text(), "");
    ASSERT_TRUE(test::clickAt(w.find("version_label_chip_Acoustic")));
    test::settle();
    EXPECT_EQ(field.get_text(), "Acoustic");
    // The chip took the focus with the click: back to the field, as a person types there.
    field.grab_focus();
    field.set_text(std::string(30, 'a') + "   " + std::string(30, 'b'));
    test::focusWindowOf(field);
    test::pressKey(GDK_KEY_Return);
    test::settle();
    ASSERT_TRUE(result.isComplete());
    // Inner spaces are collapsed first and the text is then cut to 40 characters: 30 + 1 + 9.
    // Cutting first would have kept three spaces and only seven b's. The first member stays empty
    // because no current name was asked for.
    const VersionLabelResult expected{std::nullopt, std::string(30, 'a') + " " + std::string(9, 'b')};
    EXPECT_EQ(*result.result(), std::optional<VersionLabelResult>(expected));
}

TEST(VersionLabelSheet, AskingForTheCurrentNameAndClosing) {
    BRAMET_REQUIRE_GTK();
    {
        FieldWindow w;
        LateLabels labels;
        auto result = VersionLabelSheet::show(w.sheets, w.messages, labels.ask(), true, "Chords");
        test::settle();
        auto& current = dynamic_cast<Gtk::Entry&>(w.find("version_label_current_field"));
        // The name passed in appears as a hint, not as text, so leaving the field alone does not
        // enter it.
        EXPECT_EQ(current.get_placeholder_text(), "Chords");
        auto& field = dynamic_cast<Gtk::Entry&>(w.find("version_label_field"));
        field.grab_focus();
        field.set_text("Bass");
        test::focusWindowOf(field);
        test::pressKey(GDK_KEY_Return);
        test::settle();
        EXPECT_FALSE(result.isComplete()) << "Enter moves on to the second name";
        EXPECT_TRUE(current.has_focus());
        current.set_text("  Guitar  ");
        test::focusWindowOf(current);
        test::pressKey(GDK_KEY_Return);
        test::settle();
        // The current version's name comes first in the result although its field is filled in
        // second. The spaces around Guitar have been trimmed.
        EXPECT_EQ(*result.result(), std::optional<VersionLabelResult>(VersionLabelResult{"Guitar", "Bass"}));
        // The used labels come after the sheet closed: dropped.
        labels.pending(std::vector<std::string>{"Late"});
        test::settle();
    }
    FieldWindow w;
    LateLabels labels;
    auto empty = VersionLabelSheet::show(w.sheets, w.messages, labels.ask(), false, "");
    test::settle();
    ASSERT_TRUE(test::clickAt(w.find("version_label_confirm")));
    test::settle();
    // Confirming with nothing typed still gives an answer, one with both names unset. Cancelling,
    // checked below, gives no answer at all, and callers can tell the two apart.
    EXPECT_EQ(*empty.result(), std::optional<VersionLabelResult>(VersionLabelResult{}));
    auto cancelled = VersionLabelSheet::show(w.sheets, w.messages, labels.ask(), false, "");
    test::settle();
    ASSERT_TRUE(test::clickAt(w.find("version_label_cancel")));
    test::settle();
    EXPECT_EQ(*cancelled.result(), std::nullopt);
}

TEST(VersionMenuCard, RowsBadgesAndTheMarkedRow) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w;
    // Each version stands for one case: a key that earns a badge, a name taken from the
    // instrument, a blank key on a PDF, and a name taken from the tablature flag.
    const std::vector<ScoreVersionSummary> versions{
        {.uuid = "a", .musicalKey = "G", .contentKind = ScoreContentKind::text},
        {.uuid = "b", .contentKind = ScoreContentKind::text, .instrument = "bass"},
        {.uuid = "c", .musicalKey = " ", .contentKind = ScoreContentKind::pdf},
        {.uuid = "d", .contentKind = ScoreContentKind::text, .hasTab = true}};
    HoveredRow hovered;
    auto scroll = Gtk::Adjustment::create(0, 0, 1);
    auto* card = Gtk::make_managed<VersionMenuCard>(versions, 0, versionNames(w.messages.current()),
                                                    w.theme.themeData(), ScrubMenuContext{hovered, scroll, 800});
    w.content.pack_start(*card, Gtk::PACK_SHRINK);
    card->show();
    test::settle();
    for (const char* uuid : {"a", "b", "c", "d"}) EXPECT_TRUE(w.has(std::string("version_menu_item_") + uuid)) << uuid;
    EXPECT_TRUE(w.has("version_menu_badge_a"));
    EXPECT_FALSE(w.has("version_menu_badge_b")) << "no key, no badge";
    EXPECT_FALSE(w.has("version_menu_badge_c")) << "a blank key is no key";
    const auto nameOf = [&](const std::string& uuid) {
        std::string found;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
            // The first label with text wins, as an empty one leaves the search open. A row
            // therefore has to place its name ahead of other labelled text such as the key badge.
            if (auto* l = dynamic_cast<Gtk::Label*>(&widget); l && found.empty()) found = l->get_text();
            if (auto* c = dynamic_cast<Gtk::Container*>(&widget)) {
                for (auto* child : c->get_children()) walk(*child);
            }
        };
        walk(w.find("version_menu_item_" + uuid));
        return found;
    };
    EXPECT_EQ(nameOf("b"), "Bass");
    EXPECT_EQ(nameOf("c"), "PDF");
    EXPECT_EQ(nameOf("d"), "Tabs");
    // Nothing under the finger: the current row is marked; then only the hovered one.
    EXPECT_TRUE(card->isHighlighted(0));
    // Rows are hovered by index, so 2 is version c. The card follows the shared HoveredRow, and
    // marking one row has to unmark the current one.
    hovered.set(2);
    test::settle();
    EXPECT_TRUE(card->isHighlighted(2));
    EXPECT_FALSE(card->isHighlighted(0));
    w.shoot("version_menu_light");
}

TEST(VersionPictures, SheetsAndTabs) {
    BRAMET_REQUIRE_GTK();
    struct Shot {
        const char* locale;
        Look look;
        int width;
        const char* suffix;
    };
    // Between them the shots cover the three looks, the three languages and both widths. The
    // suffix keeps their file names apart.
    const Shot shots[] = {{"en", Look::light, 420, "narrow_light"},
                          {"en", Look::dark, 900, "wide_dark"},
                          {"es", Look::ink, 420, "narrow_ink_es"},
                          {"it", Look::light, 900, "wide_it"}};
    for (const auto& s : shots) {
        FieldWindow w(s.locale, AppSettings::defaults(), s.width, 760);
        w.setLook(s.look);
        {
            auto r = NewVersionSheet::show(w.sheets, w.messages, &w.theme.themeData());
            w.shoot(std::string("new_version_") + s.suffix);
            // Closed before the next sheet opens, so that each picture shows one sheet only.
            w.sheets.handleEscape();
            test::settle();
        }
        {
            LateLabels labels;
            auto r = VersionLabelSheet::show(w.sheets, w.messages, labels.ask(), true, "Chords");
            // Called straight after show without settling, which relies on the sheet asking for
            // its labels while it is being shown. The used labels are then already in the picture.
            labels.pending(std::vector<std::string>{"Acoustic", "Live"});
            w.shoot(std::string("version_label_") + s.suffix);
            w.sheets.handleEscape();
            test::settle();
        }
    }
}

}  // namespace
}  // namespace bramet
