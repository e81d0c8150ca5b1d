// The song field sheets in a real window (run under Xvfb): each opened by
// its show, driven by synthesized keys and clicks, closing with the value a
// person expects; pictures of each in light, dark and ink.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <atkmm/object.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <set>
#include <vector>

#include "features/songs/presentation/fields/duration_input_sheet.hpp"
#include "features/songs/presentation/fields/key_selection_sheet.hpp"
#include "features/songs/presentation/fields/song_details_sheet.hpp"
#include "features/songs/presentation/fields/time_signature_sheet.hpp"
#include "features/songs/presentation/fields/field_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

using test::FieldWindow;
using test::Look;

// A real click through the X server at the button's place.
void press(FieldWindow& w, const std::string& name) {
    EXPECT_TRUE(test::clickAt(w.find(name))) << name;
    test::settle();
}

// A key through the X server to the focused widget of `widget`'s window.
void fieldSheetKey(Gtk::Widget& widget, guint keyval) {
    // Keys go to the window that has the X focus, and there to its focused widget, so `widget`
    // only picks the window.
    test::focusWindowOf(widget);
    test::pressKey(keyval);
    test::settle();
}

// Text typed key by key through the X server into the focused field.
void fieldSheetType(Gtk::Widget& widget, const std::string& text) {
    test::focusWindowOf(widget);
    test::typeText(text);
    test::settle();
}

// GTK counts the parents too: a button inside a disabled container is reported as insensitive.
bool sensitive(FieldWindow& w, const std::string& name) { return w.find(name).is_sensitive(); }

// The name a tile shows, as a screen reader hears it.
std::string tileText(FieldWindow& w, int i) {
    auto& tile = dynamic_cast<Gtk::Button&>(w.find("key_tile_" + std::to_string(i)));
    return tile.get_accessible()->get_name();
}

KeySelectionBottomSheet& keySheet(FieldWindow& w) {
    return dynamic_cast<KeySelectionBottomSheet&>(w.find("key_selection_sheet"));
}

bool active(FieldWindow& w, const std::string& name) {
    return dynamic_cast<Gtk::ToggleButton&>(w.find(name)).get_active();
}

AppSettings withNotation(ChordNotation notation) {
    AppSettings s = AppSettings::defaults();
    s.defaultChordNotation = notation;
    return s;
}

constexpr const char* kSong = "{title: Test}\n[Em]Hello [C]there [G]my [D]friend\n[Em]again [C]and [D]again";

TEST(KeySelectionSheet, OpensOnTheGivenKeyAndApplies) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        const char* given;
        ChordNotation notation;
        std::vector<std::string> presses;  // widget names clicked in order; "Esc" for the key
        std::optional<std::string> result;
    };
    // Tiles are numbered in semitones from C, so tile 4 is E and tile 1 is C# or Db. Two endings
    // must stay apart: an empty text means that the key was removed, while none means that the
    // sheet was dismissed, even if a tile had been chosen before.
    const Case cases[] = {
        {"Bbm applies unchanged", "Bbm", ChordNotation::angloSaxon, {"key_apply"}, "Bbm"},
        {"Cb shows and returns B", "Cb", ChordNotation::angloSaxon, {"key_apply"}, "B"},
        {"Cmaj7 is C major", "Cmaj7", ChordNotation::angloSaxon, {"key_apply"}, "C"},
        {"a tile and minor", "", ChordNotation::angloSaxon, {"key_tile_4", "key_mode_minor", "key_apply"}, "Em"},
        {"sharps to flats keeps the root", "", ChordNotation::angloSaxon,
         {"key_tile_1", "key_accidentals_flats", "key_apply"}, "Db"},
        {"latin flats", "", ChordNotation::latin, {"key_tile_1", "key_accidentals_flats", "key_apply"}, "REb"},
        {"remove gives the empty key", "G", ChordNotation::angloSaxon, {"key_remove"}, ""},
        {"cancel gives none", "G", ChordNotation::angloSaxon, {"key_tile_2", "key_cancel"}, std::nullopt},
        {"Esc gives none", "G", ChordNotation::angloSaxon, {"Esc"}, std::nullopt},
    };
    for (const auto& c : cases) {
        FieldWindow w("en", withNotation(c.notation));
        auto result = KeySelectionBottomSheet::show(w.deps(), c.given, kSong);
        test::settle();
        for (const auto& name : c.presses) {
            if (name == "Esc") {
                fieldSheetKey(w.find("key_tile_0"), GDK_KEY_Escape);
                test::settle();
            } else {
                press(w, name);
            }
        }
        // The result is read only once it is complete, so this check has to stop the test before
        // the dereference below.
        ASSERT_TRUE(result.isComplete()) << c.name;
        EXPECT_EQ(*result.result(), c.result) << c.name;
    }
}

TEST(KeySelectionSheet, WhatItShowsForAGivenKey) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w;
    auto result = KeySelectionBottomSheet::show(w.deps(), " Am ", kSong);
    test::settle();
    EXPECT_TRUE(w.has("key_badge"));
    EXPECT_EQ(keySheet(w).badgeText(), "Am");
    EXPECT_TRUE(active(w, "key_mode_minor"));
    EXPECT_TRUE(active(w, "key_accidentals_sharps"));
    // Tile 9 is the root A. The minor mode read from the given text applies to the other tiles as
    // well, so tile 1 reads C#m.
    EXPECT_EQ(tileText(w, 9), "Am");
    EXPECT_EQ(tileText(w, 1), "C#m");
    // The notation changes while the sheet is open: the tiles follow at once.
    w.settings.updateChordReading(ChordNotation::latin);
    test::settle();
    // The root is still 9; only its name changes, from Am to LAm, in the tile and in the badge.
    EXPECT_EQ(tileText(w, 9), "LAm");
    EXPECT_EQ(keySheet(w).badgeText(), "LAm");
    w.sheets.handleEscape();
    test::settle();
}

TEST(KeySelectionSheet, NoRootNoBadgeAndDisabledActions) {
    BRAMET_REQUIRE_GTK();
    for (const char* given : {"", "xyz"}) {
        FieldWindow w;
        auto result = KeySelectionBottomSheet::show(w.deps(), given, "   \n ");
        test::settle();
        EXPECT_FALSE(w.has("key_badge")) << given;
        EXPECT_FALSE(sensitive(w, "key_apply")) << given;
        EXPECT_FALSE(sensitive(w, "key_remove")) << given;
        // A blank song text has nothing to detect from.
        EXPECT_FALSE(w.has("key_detect")) << given;
        w.sheets.handleEscape();
        test::settle();
        // Escape completes the result with none, even when there was nothing to apply.
        EXPECT_EQ(*result.result(), std::nullopt);
    }
}

TEST(KeySelectionSheet, GermanNamesAreLetters) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w("en", withNotation(ChordNotation::german));
    auto result = KeySelectionBottomSheet::show(w.deps(), "", kSong);
    test::settle();
    EXPECT_EQ(tileText(w, 11), "B");
    // With no key given the sheet starts on sharps, so tile 10 is A# until flats are pressed.
    EXPECT_EQ(tileText(w, 10), "A#");
    press(w, "key_accidentals_flats");
    EXPECT_EQ(tileText(w, 10), "Bb");
    w.sheets.handleEscape();
    test::settle();
}

TEST(KeySelectionSheet, DetectionSelectsTheKeyAndSaysSo) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        ChordNotation notation;
        const char* text;
        const char* snack;
        std::optional<std::string> result;  // after Apply; none when Apply stays disabled
    };
    // The message names the key in letters even in the Latin notation, while the returned value
    // follows the notation: Ebm is announced and MIbm is returned. Text without chords selects
    // nothing.
    const Case cases[] = {
        {"latin Ebm", ChordNotation::latin, "[Ebm]One [Gb]two [Db]three [Ebm]four [Ab]five [Bbm]six [Ebm]end",
         "Detected key: Ebm", "MIbm"},
        {"letters G", ChordNotation::angloSaxon, "[G]One [C]two [D]three [G]four [Em]five [D]six [G]end",
         "Detected key: G", "G"},
        {"no chords", ChordNotation::angloSaxon, "Just words here", "No chords detected in the text",
         std::nullopt},
    };
    for (const auto& c : cases) {
        FieldWindow w("en", withNotation(c.notation));
        auto result = KeySelectionBottomSheet::show(w.deps(), "", c.text);
        test::settle();
        press(w, "key_detect");
        EXPECT_EQ(w.snackBars.currentText(), c.snack) << c.name;
        ASSERT_FALSE(result.isComplete()) << c.name << ": detection leaves the sheet open";
        // When no chords are found there is still no root, so Apply stays disabled.
        EXPECT_EQ(sensitive(w, "key_apply"), c.result.has_value()) << c.name;
        if (c.result) {
            press(w, "key_apply");
            EXPECT_EQ(*result.result(), c.result) << c.name;
        }
    }
}

TEST(KeySelectionSheet, ArrowKeysMoveAndEnterTakesTheTile) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w;
    auto result = KeySelectionBottomSheet::show(w.deps(), "", kSong);
    test::settle();
    auto& first = w.find("key_tile_0");
    first.grab_focus();
    test::settle();
    // Right goes from tile 0 to 1 and Down from 1 to 5, so a row holds four tiles. `first` only
    // names the window here; the second key goes to the tile that has the focus by then.
    fieldSheetKey(first, GDK_KEY_Right);
    fieldSheetKey(first, GDK_KEY_Down);
    test::settle();
    EXPECT_TRUE(w.find("key_tile_5").has_focus());
    // Enter chooses the focused tile and closes the sheet at once, with no press on Apply. Tile 5
    // is F.
    fieldSheetKey(first, GDK_KEY_Return);
    test::settle();
    ASSERT_TRUE(result.isComplete());
    EXPECT_EQ(*result.result(), std::optional<std::string>("F"));
}

// The tile's picture as drawn on the screen, pixel by pixel.
std::vector<unsigned char> tilePixels(FieldWindow& w, int i) {
    auto& tile = w.find("key_tile_" + std::to_string(i));
    // A new image surface starts out transparent, so what a tile leaves unpainted is the same in
    // each picture.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, tile.get_allocated_width(),
                                               tile.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    // Lets the widget paint into the memory surface instead of grabbing the window, so nothing
    // lying over it can change the picture.
    gtk_widget_draw(GTK_WIDGET(tile.gobj()), cr->cobj());
    // Cairo asks for a flush before the bytes are read directly; without it, drawing may still be
    // pending.
    surface->flush();
    const unsigned char* data = surface->get_data();
    // Copies the bytes, since they belong to the surface, which is released on return. A row takes
    // stride bytes, so the size is stride times height.
    return {data, data + static_cast<std::size_t>(surface->get_stride()) * surface->get_height()};
}

// The tiles draw their names themselves: twelve names, twelve pictures, and
// a renamed tile shows its new name.
TEST(KeySelectionSheet, EachTileDrawsItsName) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w;
    auto result = KeySelectionBottomSheet::show(w.deps(), "", kSong);
    test::settle();
    // A set keeps equal pictures once, so two tiles that draw the same would leave fewer than
    // twelve.
    std::set<std::vector<unsigned char>> pictures;
    for (int i = 0; i < 12; ++i) pictures.insert(tilePixels(w, i));
    EXPECT_EQ(pictures.size(), 12u);
    const auto sharp = tilePixels(w, 1);
    press(w, "key_accidentals_flats");
    EXPECT_EQ(tileText(w, 1), "Db");
    EXPECT_NE(tilePixels(w, 1), sharp);
    // The new picture must match none of the first twelve, so a tile that shows another tile's old
    // name fails as well.
    EXPECT_EQ(pictures.count(tilePixels(w, 1)), 0u);
    w.sheets.handleEscape();
    test::settle();
}

TEST(DurationInputSheet, TypedDigitByDigit) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w;
    auto result = DurationInputSheet::show(w.deps(), std::nullopt);
    test::settle();
    // The sheet object is needed for its fields and its error state. With no sheet open the
    // pointer is null, and the check below stops the test.
    auto* sheet = dynamic_cast<DurationInputSheet*>(w.sheets.topSheet() ? test::findByName(*w.sheets.topSheet(),
                                                                                            "duration_input_sheet")
                                                                        : nullptr);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(w.has("duration_remove"));
    EXPECT_FALSE(sensitive(w, "duration_confirm"));
    EXPECT_TRUE(sheet->minutesField().has_focus());
    fieldSheetType(sheet->minutesField(), "1a2");  // the letter is refused
    EXPECT_EQ(sheet->minutesField().get_text(), "12");
    // Two digits: the seconds take over.
    EXPECT_TRUE(sheet->secondsField().has_focus());
    // The field takes 90 although seconds end at 59; the value is judged only when Enter submits
    // it.
    fieldSheetType(sheet->secondsField(), "90");
    fieldSheetKey(sheet->secondsField(), GDK_KEY_Return);
    test::settle();
    EXPECT_FALSE(result.isComplete());
    EXPECT_TRUE(sheet->showsError());
    EXPECT_TRUE(w.has("duration_error"));
    fieldSheetKey(sheet->secondsField(), GDK_KEY_BackSpace);
    fieldSheetKey(sheet->secondsField(), GDK_KEY_BackSpace);
    test::settle();
    EXPECT_FALSE(sheet->showsError()) << "typing clears the error";
    fieldSheetType(sheet->secondsField(), "34");
    fieldSheetKey(sheet->secondsField(), GDK_KEY_Return);
    test::settle();
    ASSERT_TRUE(result.isComplete());
    // 12 * 60 + 34 = 754.
    EXPECT_EQ(*result.result(), std::optional<int>(754));
}

TEST(DurationInputSheet, GivenDurations) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        std::optional<int> given;
        const char* press;
        std::optional<int> result;
    };
    // 7200 is more than the fields can hold, so the sheet opens on 99:00 and confirming returns 99
    // * 60 = 5940 even without an edit. Remove returns 0, a value of its own that differs from the
    // none of a cancel.
    const Case cases[] = {
        {"245 applies unchanged", 245, "duration_confirm", 245},
        {"7200 is cut to 99:00", 7200, "duration_confirm", 5940},
        {"remove gives 0", 245, "duration_remove", 0},
        {"cancel gives none", 245, "duration_cancel", std::nullopt},
    };
    for (const auto& c : cases) {
        FieldWindow w;
        auto result = DurationInputSheet::show(w.deps(), c.given);
        test::settle();
        press(w, c.press);
        ASSERT_TRUE(result.isComplete()) << c.name;
        EXPECT_EQ(*result.result(), c.result) << c.name;
    }
}

TEST(DurationInputSheet, ZeroIsRefused) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w;
    auto result = DurationInputSheet::show(w.deps(), std::nullopt);
    test::settle();
    auto& minutes = dynamic_cast<Gtk::Entry&>(w.find("duration_minutes"));
    auto& seconds = dynamic_cast<Gtk::Entry&>(w.find("duration_seconds"));
    // The texts are set directly, as typing is not what is tested here. Filled fields enable the
    // button, and the zero total is refused only on the press.
    minutes.set_text("0");
    seconds.set_text("00");
    press(w, "duration_confirm");
    EXPECT_FALSE(result.isComplete());
    EXPECT_TRUE(w.has("duration_error"));
    // Emptying the fields disables the button again and also clears the error, as the last check
    // confirms.
    seconds.set_text("");
    minutes.set_text("");
    test::settle();
    EXPECT_FALSE(sensitive(w, "duration_confirm"));
    // Submitting blank seconds does nothing.
    fieldSheetKey(seconds, GDK_KEY_Return);
    test::settle();
    EXPECT_FALSE(result.isComplete());
    EXPECT_FALSE(w.has("duration_error"));
}

TEST(TimeSignatureSheet, ChipsAndTheCustomField) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        std::optional<std::string> current;
        const char* typed;   // into the custom field, replacing it; null: leave it
        const char* press;   // then this control
        std::optional<std::string> result;
    };
    // A chip returns its signature at once, while the custom field needs a confirm. The given 11/8
    // opens in that field and can be applied from there. The typed 06 / 08 comes back as 6/8,
    // without blanks and leading zeros. On cancel the typed text is dropped.
    const Case cases[] = {
        {"a chip closes at once", std::string("6/8"), nullptr, "time_signature_3/4", "3/4"},
        {"a given custom one applies unchanged", std::string("11/8"), nullptr, "time_signature_confirm", "11/8"},
        {"blanks and zeros are normalised", std::nullopt, "06 / 08", "time_signature_confirm", "6/8"},
        {"4/4 typed by hand", std::nullopt, "4/4", "time_signature_confirm", "4/4"},
        {"remove gives the empty text", std::string("3/4"), nullptr, "time_signature_remove", ""},
        {"cancel gives none", std::string("3/4"), "7/8", "time_signature_cancel", std::nullopt},
    };
    for (const auto& c : cases) {
        FieldWindow w;
        auto result = TimeSignatureSheet::show(w.deps(), c.current);
        test::settle();
        auto& field = dynamic_cast<Gtk::Entry&>(w.find("time_signature_field"));
        // A null text leaves the field as the sheet filled it, which the 11/8 case relies on.
        if (c.typed) field.set_text(c.typed);
        test::settle();
        press(w, c.press);
        ASSERT_TRUE(result.isComplete()) << c.name;
        EXPECT_EQ(*result.result(), c.result) << c.name;
    }
}

TEST(TimeSignatureSheet, WhatOpensAndWhatIsRefused) {
    BRAMET_REQUIRE_GTK();
    {
        FieldWindow w;
        auto result = TimeSignatureSheet::show(w.deps(), std::string("6/8"));
        test::settle();
        EXPECT_TRUE(w.find("time_signature_6/8").get_style_context()->has_class("selected"));
        EXPECT_FALSE(w.find("time_signature_4/4").get_style_context()->has_class("selected"));
        // A signature that has a chip is shown by the chip alone, and the custom field stays
        // empty.
        EXPECT_EQ(dynamic_cast<Gtk::Entry&>(w.find("time_signature_field")).get_text(), "");
        w.sheets.handleEscape();
        test::settle();
    }
    FieldWindow w;
    auto result = TimeSignatureSheet::show(w.deps(), std::nullopt);
    test::settle();
    EXPECT_FALSE(w.has("time_signature_remove"));
    EXPECT_FALSE(sensitive(w, "time_signature_confirm"));
    auto& field = dynamic_cast<Gtk::Entry&>(w.find("time_signature_field"));
    field.grab_focus();
    // Four ways to be refused: a lower number that is not allowed, an upper number too large, an
    // upper zero, and a wrong separator.
    for (const char* bad : {"7/9", "33/4", "0/4", "4-4"}) {
        field.set_text(bad);
        fieldSheetKey(field, GDK_KEY_Return);
        test::settle();
        EXPECT_FALSE(result.isComplete()) << bad;
        EXPECT_TRUE(w.has("field_error")) << bad;
        EXPECT_EQ(dynamic_cast<Gtk::Label&>(w.find("field_error")).get_text(), "Write it like 3/4 or 6/8");
        // A lone 7 is not a signature either, but the text is judged on Enter, so the error goes
        // as soon as the text changes.
        field.set_text("7");
        test::settle();
        EXPECT_FALSE(w.has("field_error")) << bad << ": typing hides the error";
    }
    // Then a custom 7/8 typed key by key and confirmed with Enter.
    field.set_text("");
    field.grab_focus();
    fieldSheetType(field, "7/8");
    fieldSheetKey(field, GDK_KEY_Return);
    test::settle();
    ASSERT_TRUE(result.isComplete());
    EXPECT_EQ(*result.result(), std::optional<std::string>("7/8"));
}

// Finds the label through the field's parent, because the labels of the rows share one name and a
// search of the whole window could return another row's. The result is empty when there is no
// label.
std::string labelAbove(FieldWindow& w, const std::string& fieldName) {
    auto* box = w.find(fieldName).get_parent();
    auto* label = test::findByName(*box, "field_label");
    return label ? dynamic_cast<Gtk::Label*>(label)->get_text() : "";
}

TEST(SongDetailsSheet, RowsChipsAndApply) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w;
    // The rows are numbered in the order given, 0 to 2, and added rows go on from 3. CCLI is not
    // one of the offered keys, so its label is the name itself.
    auto result = SongDetailsSheet::show(w.deps(), {{"composer", "Ann"}, {"year", "1999"}, {"CCLI", "77"}});
    test::settle();
    EXPECT_EQ(labelAbove(w, "song_detail_0"), "Composer");
    EXPECT_EQ(labelAbove(w, "song_detail_1"), "Year");
    EXPECT_EQ(labelAbove(w, "song_detail_2"), "CCLI");
    EXPECT_FALSE(w.has("song_detail_name_2")) << "a given name cannot be edited";
    // Composer and year already have rows, so their chips are gone; the one for a name of one's
    // own is still offered.
    for (const char* key : {"lyricist", "arranger", "album", "copyright", "subtitle", "other"}) {
        EXPECT_TRUE(w.has(std::string("song_detail_add_") + key)) << key;
    }
    EXPECT_FALSE(w.has("song_detail_add_composer"));
    EXPECT_FALSE(w.has("song_detail_add_year"));

    press(w, "song_detail_add_album");
    test::settle();
    EXPECT_FALSE(w.has("song_detail_add_album"));
    EXPECT_TRUE(w.find("song_detail_3").has_focus()) << "the newest row takes the focus";
    fieldSheetType(w.find("song_detail_3"), "Blue");

    // This adds a row with two fields, and the name comes first, so it takes the focus.
    press(w, "song_detail_add_other");
    test::settle();
    EXPECT_TRUE(w.find("song_detail_name_4").has_focus());
    EXPECT_EQ(labelAbove(w, "song_detail_4"), "Value");
    // The blanks around the name are part of the test: both the label and the returned pair show
    // it trimmed.
    fieldSheetType(w.find("song_detail_name_4"), " ISWC ");
    EXPECT_EQ(labelAbove(w, "song_detail_4"), "ISWC") << "the value's label follows the name";
    dynamic_cast<Gtk::Entry&>(w.find("song_detail_4")).set_text(" T-1 ");
    // A row of one's own left without a name is not returned.
    press(w, "song_detail_add_other");
    dynamic_cast<Gtk::Entry&>(w.find("song_detail_5")).set_text("lost");
    // An emptied value is not a removed row: year comes back with an empty text.
    dynamic_cast<Gtk::Entry&>(w.find("song_detail_1")).set_text("");
    press(w, "song_details_apply");
    ASSERT_TRUE(result.isComplete());
    // The given rows come first and the added ones after them, in the order they were added. The
    // row holding "lost" is missing because it has no name.
    EXPECT_EQ(*result.result(), (std::optional<std::vector<DirectivePair>>(std::vector<DirectivePair>{
                                    {"composer", "Ann"}, {"year", ""}, {"CCLI", "77"}, {"album", "Blue"}, {"ISWC", "T-1"}})));
}

TEST(SongDetailsSheet, EmptyListAndDismissal) {
    BRAMET_REQUIRE_GTK();
    FieldWindow w;
    auto applied = SongDetailsSheet::show(w.deps(), {});
    test::settle();
    for (const char* key : {"composer", "lyricist", "arranger", "album", "year", "copyright", "subtitle", "other"}) {
        EXPECT_TRUE(w.has(std::string("song_detail_add_") + key)) << key;
    }
    press(w, "song_details_apply");
    // Applying without rows returns an empty list, which is not the same as the none of the
    // dismissed sheet below.
    EXPECT_EQ(*applied.result(), std::optional<std::vector<DirectivePair>>(std::vector<DirectivePair>{}));
    auto dismissed = SongDetailsSheet::show(w.deps(), {{"year", "2000"}});
    test::settle();
    w.sheets.handleEscape();
    test::settle();
    ASSERT_TRUE(dismissed.isComplete());
    EXPECT_EQ(*dismissed.result(), std::nullopt);
}

// Pictures of every sheet as a person sees them.
TEST(FieldSheetPictures, EverySheetInEveryLook) {
    BRAMET_REQUIRE_GTK();
    struct Shot {
        const char* locale;
        Look look;
        int width;
        const char* suffix;
    };
    // The suffix becomes part of each picture's name, so it has to differ between shots, or two
    // pictures would share one name.
    const Shot shots[] = {
        {"en", Look::light, 420, "narrow_light"}, {"en", Look::dark, 900, "wide_dark"},
        {"en", Look::ink, 420, "narrow_ink"},     {"es", Look::light, 420, "narrow_es"},
        {"it", Look::dark, 900, "wide_it"},
    };
    for (const auto& s : shots) {
        FieldWindow w(s.locale, AppSettings::defaults(), s.width, 820);
        w.setLook(s.look);
        const std::string suffix = s.suffix;
        {
            auto r = KeySelectionBottomSheet::show(w.deps(), "Bbm", kSong);
            w.shoot("key_" + suffix);
            // Each sheet is closed before the next one opens, so a picture holds one sheet only.
            w.sheets.handleEscape();
            test::settle();
        }
        {
            auto r = DurationInputSheet::show(w.deps(), 245);
            test::settle();
            // 75 seconds are refused on confirm, which brings up the error that this picture is
            // meant to show.
            dynamic_cast<Gtk::Entry&>(w.find("duration_seconds")).set_text("75");
            press(w, "duration_confirm");
            w.shoot("duration_error_" + suffix);
            w.sheets.handleEscape();
            test::settle();
        }
        {
            auto r = TimeSignatureSheet::show(w.deps(), std::string("6/8"));
            w.shoot("time_signature_" + suffix);
            w.sheets.handleEscape();
            test::settle();
        }
        {
            auto r = SongDetailsSheet::show(w.deps(), {{"composer", "Ann Lee"}, {"year", "1999"}});
            test::settle();
            // Adds an unnamed row, so the picture has both kinds: rows with a fixed label and one
            // with a name field.
            press(w, "song_detail_add_other");
            w.shoot("details_" + suffix);
            w.sheets.handleEscape();
            test::settle();
        }
    }
}

}  // namespace
}  // namespace bramet
