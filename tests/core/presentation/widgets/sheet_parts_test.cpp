/*
 * Checks the pieces that fill sheets and pages: the frame with its title row, the action card, the
 * confirm sheet and the floating app bar. Some stand alone in a window; others go through a
 * SheetHost, where the host's sizing and closing take part. The tests vary which Parts are given,
 * then check what is shown, how large it is and which callbacks ran. Child widgets are looked up
 * by name, so names such as "sheet_back" and "confirm_ok" must stay in step with the widgets. The
 * last test draws a whole sheet to a picture.
 */
#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <cairomm/surface.h>
#include <cstdlib>

#include "core/presentation/widgets/bottom_sheet_action_card.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "l10n/app_messages.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// False both for a part that was never made and for one that is hidden, so a frame may do either.
// get_visible() reads the widget's own flag: a visible part inside a hidden parent still counts as
// shown.
bool shown(Gtk::Widget& root, const std::string& name) {
    auto* w = test::findByName(root, name);
    return w && w->get_visible();
}

TEST(BottomSheetFrameTest, HeaderPartsFollowTheTitle) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("en");
    struct Case {
        const char* name;
        bool title;
        bool back;
        bool header, backShown, subtitleShown;
    };
    const Case cases[] = {
        {"no title: only the body, even with the rest given", false, true, false, false, false},
        {"title without back action", true, false, true, false, true},
        {"title with back action", true, true, true, true, true},
    };
    for (const auto& c : cases) {
        int backs = 0;
        auto* body = Gtk::make_managed<Gtk::Label>("Body");
        body->set_name("the_body");
        // Subtitle and trailing button are given in every case, so the case without a title proves
        // that they go away with the header.
        BrametBottomSheetFrame::Parts parts{.subtitle = "Sub", .trailing = Gtk::make_managed<Gtk::Button>("T"),
                                            .body = body};
        if (c.title) parts.title = "Title";
        // The back button depends on two things, this action and the title: the first case gives
        // the action alone and must show no button.
        if (c.back) parts.onBack = [&] { ++backs; };
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(messages.current(), parts);
        Gtk::Window window;
        window.add(*frame);
        // show_all() would bring back a child that was merely hidden before, so the parts that
        // must stay away have to withstand it.
        window.show_all();
        EXPECT_EQ(shown(*frame, "sheet_title_row"), c.header) << c.name;
        EXPECT_EQ(shown(*frame, "sheet_back"), c.backShown) << c.name;
        EXPECT_EQ(shown(*frame, "sheet_subtitle"), c.subtitleShown) << c.name;
        EXPECT_TRUE(shown(*frame, "the_body")) << c.name;
        if (c.backShown) {
            auto* back = dynamic_cast<Gtk::Button*>(test::findByName(*frame, "sheet_back"));
            EXPECT_EQ(back->get_tooltip_text(), "Back");
            ASSERT_TRUE(test::clickAt(*back)) << c.name;
            EXPECT_EQ(backs, 1) << c.name;
        }
    }
}

// The sheet host sizes a sheet by the frame's height for the sheet's width: a
// wrapping row of chips must be measured at that width, not one chip a line.
TEST(BottomSheetFrameTest, WrappingContentIsMeasuredAtTheSheetsWidth) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("en");
    auto* chips = Gtk::make_managed<Gtk::FlowBox>();
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    // The limit is above the 12 chips, so the width alone decides where the lines break.
    chips->set_max_children_per_line(30);
    for (int i = 0; i < 12; ++i) chips->add(*Gtk::make_managed<Gtk::Button>("Chip " + std::to_string(i)));
    auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(messages.current(),
                                                            BrametBottomSheetFrame::Parts{.title = "Filter", .body = chips});
    Gtk::Window window;
    window.add(*frame);
    window.show_all();
    int chipsMinimum = 0, chipsNatural = 0;
    // A frame 600 wide leaves 552 to its body, so the chips are measured at that width to compare
    // like with like.
    chips->get_preferred_height_for_width(600 - 48, chipsMinimum, chipsNatural);
    int oneALine = 0, unused = 0;
    // Asked without a width, the flow box answers for its narrowest form. That natural height is
    // what the frame would report if it forgot the width it was given.
    chips->get_preferred_height(unused, oneALine);
    int minimum = 0, natural = 0;
    // The natural height must lie between the chips' own height at 552 and that height plus 120,
    // and stay below the height of one chip a line.
    frame->get_preferred_height_for_width(600, minimum, natural);
    EXPECT_GE(natural, chipsNatural);
    EXPECT_LT(natural, chipsNatural + 120) << "title row and margins only";
    EXPECT_LT(natural, oneALine);
    EXPECT_LE(minimum, natural);
}

TEST(BottomSheetFrameTest, BackInASheetRunsItsActionAndKeepsTheSheetOpen) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("it");
    Gtk::Window window;
    SheetHost host;
    window.set_default_size(800, 600);
    // The host is the window's only child here and stays shown from the start; there is no page
    // under it to return to.
    window.add(host);
    window.show_all();
    int backs = 0;
    Gtk::Button* back = nullptr;
    auto result = showBrametBottomSheet<int>(host, [&](SheetRef<int>) -> Gtk::Widget& {
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            messages.current(), BrametBottomSheetFrame::Parts{.title = "Titolo", .body = Gtk::make_managed<Gtk::Label>("x"),
                                                              .onBack = [&] { ++backs; }});
        // The button is looked up from the frame, which is not in the window yet at this point.
        // The pointer is used after the builder has returned, while the sheet keeps the frame
        // alive.
        back = dynamic_cast<Gtk::Button*>(test::findByName(*frame, "sheet_back"));
        return *frame;
    });
    test::settle();
    ASSERT_NE(back, nullptr);
    // The tooltip comes from the messages passed to the frame, Italian here, and not from its
    // Parts.
    EXPECT_EQ(back->get_tooltip_text(), "Indietro");
    ASSERT_TRUE(test::clickAt(*back));
    test::settle();
    EXPECT_EQ(backs, 1);
    // The builder ignores its SheetRef, so the click could only end the sheet if the frame or the
    // host closed it by itself. Going back is left to onBack.
    EXPECT_FALSE(result.isComplete());
    EXPECT_TRUE(host.hasOpenSheet());
}

// A sheet on a narrow window wraps its text onto more lines: the frame must
// ask for the height of its content at that width, or the sheet host makes
// it too short and the last rows fall off the window.
TEST(BottomSheetFrameTest, ANarrowSheetIsAsTallAsItsWrappedContent) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("es");
    Gtk::Window window;
    SheetHost host;
    window.set_default_size(400, 760);
    window.add(host);
    window.show_all();
    Gtk::Label* last = nullptr;
    auto result = showBrametBottomSheet<int>(host, [&](SheetRef<int>) -> Gtk::Widget& {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        for (int i = 0; i < 3; ++i) {
            auto* text = Gtk::make_managed<Gtk::Label>(
                "Mantén pulsado el botón de modo para volver a verlo cuando quieras elegir otra forma de editar");
            // Each text is too long for one line at 400, so the height the body needs depends on
            // the width it is measured at.
            text->set_line_wrap(true);
            body->pack_start(*text, Gtk::PACK_SHRINK);
            // After the loop this is the third text, the lowest row and the first to fall off a
            // sheet that is too short.
            last = text;
        }
        last->set_name("last_row");
        return *Gtk::make_managed<BrametBottomSheetFrame>(
            messages.current(), BrametBottomSheetFrame::Parts{.title = "Dos formas de editar", .body = body});
    });
    test::settle();
    ASSERT_NE(last, nullptr);
    int x = 0, y = 0;
    last->translate_coordinates(window, 0, 0, x, y);
    // A row without any height would pass the check below although nobody could read it.
    EXPECT_GT(last->get_allocated_height(), 0);
    // Top plus height is the row's lower edge in window coordinates; it may touch the window's
    // bottom but not pass it.
    EXPECT_LE(y + last->get_allocated_height(), window.get_allocated_height());
}

TEST(BottomSheetActionCardTest, EnabledOnlyWithATapAction) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        bool withAction;
    };
    for (const Case c : {Case{"enabled", true}, Case{"disabled", false}}) {
        int taps = 0;
        BrametBottomSheetActionCard::Parts parts{.iconName = "document-new-symbolic",
                                                 .title = "From a file",
                                                 .subtitle = "Import a ChordPro or PDF file."};
        // Left empty, onTap is what makes the card insensitive; there is no separate flag for it.
        if (c.withAction) parts.onTap = [&] { ++taps; };
        BrametBottomSheetActionCard card(parts);
        Gtk::Window window;
        window.add(card);
        window.show_all();
        test::settle();
        EXPECT_EQ(card.get_sensitive(), c.withAction) << c.name;
        // A screen reader gets title and subtitle as one name, joined by a full stop and a space,
        // also when the card is disabled.
        EXPECT_EQ(card.get_accessible()->get_name(), "From a file. Import a ChordPro or PDF file.") << c.name;
        EXPECT_GE(card.get_allocated_height(), 72) << c.name;
        // The click itself must succeed in both cases. On the disabled card it lands and changes
        // nothing, so taps stays 0.
        ASSERT_TRUE(test::clickAt(card)) << c.name;
        EXPECT_EQ(taps, c.withAction ? 1 : 0) << c.name;
    }
}

TEST(ConfirmSheetTest, OnlyTheConfirmButtonSaysYes) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("es");
    struct Case {
        const char* name;
        const char* press;  // a button name, or none for Esc
        bool answer;
    };
    const Case cases[] = {
        {"confirm", "confirm_ok", true},
        {"cancel", "confirm_cancel", false},
        {"Esc", nullptr, false},
    };
    for (const auto& c : cases) {
        Gtk::Window window;
        SheetHost host;
        window.set_default_size(800, 600);
        window.add(host);
        window.show_all();
        // Unlike a plain sheet, this one completes with a bool: Esc gives false just as Cancel
        // does, so a caller has no third outcome to handle.
        auto answer = showConfirmSheet(host, messages.current(),
                                       {.title = "¿Borrar?", .message = "", .confirmLabel = "Borrar", .destructive = true});
        test::settle();
        auto* cancel = dynamic_cast<Gtk::Button*>(test::findByName(host, "confirm_cancel"));
        ASSERT_NE(cancel, nullptr);
        // The caller passes only the confirm label; the cancel label comes from the messages,
        // Spanish here.
        EXPECT_EQ(cancel->get_label(), "Cancelar");
        if (c.press) {
            ASSERT_TRUE(test::clickAt(*test::findByName(host, c.press))) << c.name;
        } else {
            // A click finds its widget by position, but a key goes to the window that has the
            // keyboard, so the window is given it first.
            test::focusWindowOf(window);
            test::pressKey(GDK_KEY_Escape);
        }
        test::settle();
        ASSERT_TRUE(answer.isComplete()) << c.name;
        EXPECT_EQ(*answer.result(), c.answer) << c.name;
    }
}

TEST(FloatingScaffoldTest, BarsFloatOverTheBodyWithoutShiftingIt) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("en");
    int backs = 0;
    auto* body = Gtk::make_managed<Gtk::Label>("Body");
    // Managed, so the bar belongs to the scaffold once it is put there; the pointer stays good for
    // the checks below as long as the scaffold lives.
    auto* bar = Gtk::make_managed<SubPageAppBar>(messages.current(), "Settings", [&] { ++backs; });
    FloatingScaffold scaffold(*body, bar);
    Gtk::Window window;
    window.set_default_size(600, 400);
    window.add(scaffold);
    window.show_all();
    test::settle();
    // The full 400 of the window: a bar that took its own row would leave the body less.
    EXPECT_EQ(body->get_allocated_height(), 400) << "the body takes the whole page";
    int x = 0, y = 0;
    bar->translate_coordinates(window, 0, 0, x, y);
    // The bar floats 8 below the window's top edge while the body behind it starts at the edge.
    EXPECT_EQ(y, 8);
    auto* back = dynamic_cast<Gtk::Button*>(test::findByName(*bar, "sub_page_back"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(test::clickAt(*back));
    EXPECT_EQ(backs, 1);
    auto* title = dynamic_cast<Gtk::Label*>(test::findByName(*bar, "sub_page_title"));
    int tx = 0, ty = 0;
    title->translate_coordinates(window, 0, 0, tx, ty);
    // The middle of a window 600 wide is 300. The back button takes room in the bar, yet must not
    // push the title off that middle; the tolerance of 1 covers halves lost to whole pixels.
    EXPECT_NEAR(tx + title->get_allocated_width() / 2.0, 300, 1) << "the title is centred over the whole width";
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

// Looked at by a person: a sheet with a frame and two cards over a page.
TEST(SheetScreenshotTest, SheetOverAPage) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("en");
    Gtk::Window window;
    Gtk::Overlay overlay;
    Gtk::Label page("The page under the sheet");
    SheetHost host;
    window.set_default_size(900, 600);
    overlay.add(page);
    overlay.add_overlay(host);
    window.add(overlay);
    window.show_all();
    // The result is dropped because nothing closes this sheet: it has to be open still when the
    // window is drawn.
    showBrametBottomSheet<int>(host, [&](SheetRef<int> sheet) -> Gtk::Widget& {
        auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        Gdk::RGBA bg("#d8e2ff"), fg("#001a41");
        // These Parts are filled by position: icon, title, subtitle, two colours, tap action. A
        // field added or moved in the struct changes what each value here means.
        cards->pack_start(*Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
            "document-open-symbolic", "From a file", "Import a ChordPro or PDF file.", bg, fg, [sheet] { sheet->close(1); }}));
        // No tap action, so the picture shows a disabled card beside an enabled one.
        cards->pack_start(*Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
            "web-browser-symbolic", "From the web", "Not available offline.", bg, fg, nullptr}));
        // The back action does nothing, but giving one is what puts the back button in the title
        // row.
        return *Gtk::make_managed<BrametBottomSheetFrame>(
            messages.current(), BrametBottomSheetFrame::Parts{.title = "New version",
                                                              .subtitle = "Where does the new version come from?",
                                                              .body = cards,
                                                              .onBack = [] {}});
    });
    // The window needs its final layout first, since its allocated size becomes the size of the
    // picture.
    test::settle();
    // Without the variable the picture goes under the current directory.
    const char* dir = std::getenv("BRAMET_BINARY_DIR");
    const std::string out = std::string(dir ? dir : ".") + "/screenshots";
    // Makes missing parent directories as well, and a directory that is already there is no error.
    g_mkdir_with_parents(out.c_str(), 0755);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(), window.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    // Has the window draw itself onto the surface instead of copying the screen, so other windows
    // lying over it do not show.
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
    surface->write_to_png(out + "/sheet_over_page.png");
    // Only the open sheet is checked here; how the picture looks is not compared with anything.
    EXPECT_TRUE(host.hasOpenSheet());
}

}  // namespace
}  // namespace bramet
