/*
 * Builds the gallery's scrolling page and opens its sample sheets, all on made-up data. Every
 * builder works through one GalleryContext, which brings the sheet and snack-bar hosts, the
 * timers, the texts, the theme and the shared songs. The page is a column of titled sections, and
 * its buttons call the same open functions that the screenshot run calls directly. Callbacks keep
 * a reference to the context, so it must outlive the page, open sheets and a running save dialog.
 * Most actions are empty, since the widgets are there to be looked at and tried.
 */
#include "gallery_page.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <fstream>

#include "core/presentation/widgets/app_dropdown_menu.hpp"
#include "core/presentation/widgets/app_menu.hpp"
#include "core/presentation/widgets/bottom_sheet_action_card.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/delayed_progress.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/highlighted_text.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "features/songs/presentation/key_badge.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/option_picker_sheet.hpp"
#include "core/presentation/widgets/right_click_as_long_press.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "core/presentation/widgets/selection_bar.hpp"
#include "core/presentation/widgets/selection_picker_sheet.hpp"
#include "core/presentation/widgets/stage_icon_button.hpp"
#include "core/presentation/widgets/style_colors.hpp"
#include "core/data/services/file_hand_off.hpp"
#include "core/providers/app_providers.hpp"
#include "core/services/native_file_chooser.hpp"

namespace bramet::gallery {

namespace {

// Packs the label and an empty box into the page and returns that box, so sections appear in the
// order of the calls and the caller fills each one afterwards.
Gtk::Box* section(Gtk::Box& page, const std::string& name) {
    page.pack_start(*Gtk::make_managed<SettingsSectionLabel>(name), Gtk::PACK_SHRINK);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_margin_bottom(16);
    page.pack_start(*box, Gtk::PACK_SHRINK);
    return box;
}

Gtk::Box* row(int spacing = 8) {
    auto* r = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, spacing);
    return r;
}

// The widget name is separate from the visible label, so a lookup by name does not depend on the
// wording.
Gtk::Button* opener(const std::string& name, const std::string& label, std::function<void()> open) {
    auto* b = Gtk::make_managed<Gtk::Button>(label);
    b->set_name(name);
    b->signal_clicked().connect(std::move(open));
    return b;
}

// Undo has an empty action: the button is there to be seen and pressed, and nothing is restored.
void snack(GalleryContext& c, const std::string& text) {
    showAutoSnackBar(c.snacks, c.timers, SnackBar{.text = text, .actionLabel = "Undo", .onAction = [] {}});
}

}  // namespace

// Nothing here is random, so every run gives the same list and screenshots can be compared. Song 0
// is "Blue Morning 0" by The Lanterns with tag 0; song 1 takes words 7 and 14 and is "Rain Home 1"
// by Mara Vidal with tag 1. The word pairs repeat after 16 songs (song 16 is "Blue Morning 16"),
// so the number at the end is what keeps titles apart. The id equals the position in the list.
std::shared_ptr<const std::vector<PickerSong>> makePickerSongs(int count) {
    static const char* const words[] = {"Blue", "River", "Night", "Morning", "Golden", "Road", "Heart", "Rain",
                                        "Song", "Fire", "Moon", "Train", "Silver", "Wind", "Home", "Dance"};
    static const char* const artists[] = {"The Lanterns", "Mara Vidal", "Giorgio Bassi", "Low Tide", "Ana Ruiz"};
    auto songs = std::make_shared<std::vector<PickerSong>>();
    songs->reserve(count);
    for (int i = 0; i < count; ++i) {
        std::string title = std::string(words[(i * 7) % 16]) + " " + words[(i * 11 + 3) % 16] + " " + std::to_string(i);
        songs->push_back({i, std::move(title), artists[i % 5], i % 4});
    }
    return songs;
}

void openSelectionPicker(GalleryContext& c) {
    using Picker = SelectionPickerSheet<PickerSong, int>;
    // Titles compare as plain text, so "Blue Morning 112" sorts before "Blue Morning 16". Tags run
    // from 0 to 3 but only 0 to 2 have a filter, so a quarter of the songs belongs to none.
    // Confirming completes at once with no value and adds nothing.
    Picker::Config config{
        .title = "Add songs",
        .searchHint = "Search",
        .emptyText = "No songs match",
        .items = c.songs,
        .keyOf = [](const PickerSong& s) { return s.id; },
        .searchTest = [](const PickerSong& s, const std::string& q) {
            // An empty query, or one of spaces alone, matches every song. Otherwise the text must
            // occur in the title or the artist in the same case, as this test does no folding:
            // "Blue" matches "Blue Morning 0", "blue" does not.
            return q.find_first_not_of(' ') == std::string::npos || s.title.find(q) != std::string::npos ||
                   s.artist.find(q) != std::string::npos;
        },
        .less = [](const PickerSong& a, const PickerSong& b) { return a.title < b.title; },
        .confirmLabel = [](std::size_t n) { return "Add " + std::to_string(n); },
        .confirm = [](const std::vector<int>&) { return Pending<std::optional<std::string>>::completed(std::nullopt); },
        .rowName = [](const PickerSong& s) { return s.title + " · " + s.artist; },
        .filters = {{"a", [](const PickerSong& s) { return s.tag == 0; }, "Rock"},
                    {"b", [](const PickerSong& s) { return s.tag == 1; }, "Folk"},
                    {"c", [](const PickerSong& s) { return s.tag == 2; }, "Jazz"}}};
    Picker::show(c.sheets, c.l10n, std::move(config));
}

void openOptionPicker(GalleryContext& c) {
    // The numbers are the options' values and run on across both groups, so one number names one
    // option. The 1 handed to show below is "Do Re Mi". The entries differ in having a
    // description, a badge or neither, to show each layout.
    std::vector<OptionPickerGroup<int>> groups{
        {"Note names", {{0, {.label = "C D E", .description = "Letters"}}, {1, {.label = "Do Re Mi"}}}},
        {"Scale degrees", {{2, {.label = "1 2 3", .description = "Nashville", .badge = "New"}}}}};
    OptionPickerBottomSheet<int>::show(c.sheets, c.l10n, groups, 1, "Chord notation");
}

void openFrameSheet(GalleryContext& c) {
    // The builder receives a reference to its own sheet. The first card copies it into its
    // callback, because the tap comes long after this function has returned.
    showBrametBottomSheet<int>(c.sheets, [&c](SheetRef<int> sheet) -> Gtk::Widget& {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        const auto primary = styleColor(*body, "primary_container");
        const auto onPrimary = styleColor(*body, "on_primary_container");
        // A tap closes the sheet with 1 as its result, which nothing here reads.
        body->pack_start(*Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
                             "document-new-symbolic", "New version", "Start from this one", primary, onPrimary,
                             [sheet] { sheet->close(1); }}),
                         Gtk::PACK_SHRINK);
        // The empty last part leaves this card without an action, to show it beside one that can
        // be tapped.
        body->pack_start(*Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
                             "folder-symbolic", "From a file", "Not available here", primary, onPrimary, {}}),
                         Gtk::PACK_SHRINK);
        return *Gtk::make_managed<BrametBottomSheetFrame>(
            c.l10n, BrametBottomSheetFrame::Parts{.title = "Add a version",
                                                  .subtitle = "Choose where the new version comes from.",
                                                  .body = body,
                                                  .onBack = [] {}});
    });
}

void openConfirm(GalleryContext& c) {
    // The answer is not looked at, so either button just ends the sheet and no songs are touched.
    showConfirmSheet(c.sheets, c.l10n,
                     {.title = "Delete 3 songs?", .message = "They go to the bin.", .confirmLabel = "Delete",
                      .destructive = true});
}

// Writes a small set file and hands it to the user through the real save-as
// dialog; Cancel writes nothing.
void handOffSample(GalleryContext& c, Gtk::Widget& from) {
    // Declared outside the try block because the hand-off below still needs the path. A failure to
    // make the folder or build the path ends in a snack bar, and no dialog opens.
    std::filesystem::path file;
    try {
        file = privateTemporaryFolder() / "My Set.bramet";
        // The stream is a temporary that ends with this statement, which flushes and closes the
        // file before the hand-off reads it.
        std::ofstream(file, std::ios::binary) << "{\"setlist\": \"My Set\", \"songs\": 12}\n";
    } catch (const std::exception& e) {
        snack(c, std::string("Not written: ") + e.what());
        return;
    }
    // For a widget that is in no window, get_toplevel returns the topmost widget it has, which
    // need not be a window. The cast then gives null and the dialog opens without a parent.
    auto* top = dynamic_cast<Gtk::Window*>(from.get_toplevel());
    // Shared because the dialog may still be open when this function returns. The callback below
    // holds a copy, which keeps the chooser alive until the task is done.
    auto chooser = std::make_shared<NativeFileChooser>(top ? top->gobj() : nullptr);
    Task<> handed = handOffFile(*chooser, file, "application/json");
    // The task is captured so that its outcome can be read here: result() throws when the hand-off
    // failed, and the message goes to a snack bar. Cancelling is no failure and takes the first
    // path, hence the double wording.
    handed.onDone([handed, chooser, &c] {
        try {
            handed.result();
            snack(c, "Handed off (or cancelled: nothing written)");
        } catch (const std::exception& e) {
            snack(c, std::string("Not saved: ") + e.what());
        }
    });
}

// Widgets are managed, so each belongs to the container it is packed into, and the page to whoever
// adds it. The context is not owned and must outlive the page.
Gtk::Widget* buildGalleryPage(GalleryContext& c) {
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    page->set_name("gallery_page");
    page->set_margin_start(16);
    page->set_margin_end(16);
    page->set_margin_bottom(24);

    auto* sheets = section(*page, "Sheets, pickers, snack bars");
    // A flow box wraps its buttons onto more lines in a narrow window, where a plain row would
    // force the page wider. Selection is off because the children are buttons, not items to
    // choose.
    auto* openers = Gtk::make_managed<Gtk::FlowBox>();
    openers->set_selection_mode(Gtk::SELECTION_NONE);
    openers->add(*opener("open_picker", "Selection picker (10,000)", [&c] { openSelectionPicker(c); }));
    openers->add(*opener("open_options", "Option picker", [&c] { openOptionPicker(c); }));
    openers->add(*opener("open_frame", "Frame and cards", [&c] { openFrameSheet(c); }));
    openers->add(*opener("open_confirm", "Confirm", [&c] { openConfirm(c); }));
    openers->add(*opener("open_snack", "Snack bar", [&c] { snack(c, "Song deleted"); }));
    // The page is passed so that its window is looked up at the click; while the page is being
    // built it is in no window yet.
    openers->add(*opener("hand_off_file", "Save a file as…", [&c, page] { handOffSample(c, *page); }));
    sheets->pack_start(*openers, Gtk::PACK_SHRINK);

    auto* floating = section(*page, "Floating controls");
    floating->pack_start(*Gtk::make_managed<SubPageAppBar>(c.l10n, "Appearance", [] {}), Gtk::PACK_SHRINK);
    auto* islands = row(12);
    auto* island = Gtk::make_managed<FloatingIsland>();
    island->append(*makeIconButton("g_edit", "document-edit-symbolic", "Edit"));
    island->append(*makeIconButton("g_share", "emblem-shared-symbolic", "Share"));
    island->append(*Gtk::make_managed<StageIconButton>(
        c.timers, StageIconButton::Parts{.iconName = "audio-headphones-symbolic", .tooltip = "Listen"}));
    islands->pack_start(*island, Gtk::PACK_SHRINK);
    islands->pack_start(*Gtk::make_managed<PowerUpHintBubble>("Hold for settings"), Gtk::PACK_SHRINK);
    floating->pack_start(*islands, Gtk::PACK_SHRINK);
    auto* selectionBar = Gtk::make_managed<SelectionAppBar>(
        c.l10n, SelectionAppBar::Parts{.onCancel = [] {},
                                       .actions = {makeIconButton("g_delete", "user-trash-symbolic", "Delete")},
                                       .onToggleAll = [] {}});
    // No list stands behind this bar, so its state is set once by hand, and with empty callbacks
    // nothing changes it later.
    selectionBar->update(3, false);
    floating->pack_start(*selectionBar, Gtk::PACK_SHRINK);


    auto* forms = section(*page, "Forms");
    forms->pack_start(*Gtk::make_managed<BrametSearchField>(c.l10n, BrametSearchField::Parts{.hint = "Search songs"}),
                      Gtk::PACK_SHRINK);
    // The error text is given from the start, so the error look shows without anyone typing.
    forms->pack_start(*Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
                          .label = "Title", .hint = "Song title", .errorText = std::string("A title is needed")}),
                      Gtk::PACK_SHRINK);
    forms->pack_start(*Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
                          .label = "Message", .hint = "Tell us more", .helpText = std::string("Up to 4000 characters"),
                          .minLines = 4, .maxLines = 8, .maxLength = 4000}),
                      Gtk::PACK_SHRINK);
    // A class type rather than a plain int, to try the menu with values of its own kind. The
    // defaulted comparison goes by id, so the separate Instrument{1} passed first equals the entry
    // "Ukulele".
    struct Instrument {
        int id;
        bool operator==(const Instrument&) const = default;
    };
    forms->pack_start(*Gtk::make_managed<AppDropdownMenu<Instrument>>(
                          Instrument{1},
                          std::vector<AppDropdownMenu<Instrument>::Entry>{
                              {{0}, "Guitar"}, {{1}, "Ukulele"}, {{2}, "Piano"}, {{3}, "Mandolin"}},
                          [](const Instrument&) {}),
                      Gtk::PACK_SHRINK);
    auto* highlighted = Gtk::make_managed<HighlightedText>();
    // The sample has a capital T, two t's side by side and a stretch without any, so case,
    // neighbouring matches and plain text all show in one line.
    highlighted->show("Tattoo and aaaa", "t");
    forms->pack_start(*highlighted, Gtk::PACK_SHRINK);
    auto* doubleA = Gtk::make_managed<HighlightedText>();
    // "aa" fits "aaaa" at positions 0, 1 and 2, but only 0 and 2 do not overlap, which makes this
    // a sample for matches that touch.
    doubleA->show("aaaa", "aa");
    forms->pack_start(*doubleA, Gtk::PACK_SHRINK);

    auto* keys = section(*page, "Keys");
    auto* keyRow = Gtk::make_managed<Gtk::FlowBox>();
    keyRow->set_selection_mode(Gtk::SELECTION_NONE);
    for (const char* key : {"C", "C#m", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B", "Gbm", "??"}) {
        keyRow->add(*Gtk::make_managed<KeyBadge>(key, c.theme));
    }
    keys->pack_start(*keyRow, Gtk::PACK_SHRINK);

    auto* tiles = section(*page, "Tiles");
    // The tiles are gathered first because TileGroup takes the whole list at once. They cover a
    // tile with a subtitle, one with a switch in place of a tap action, and one that can be tapped
    // but has its chevron turned off.
    std::vector<GroupedTile*> group;
    group.push_back(Gtk::make_managed<GroupedTile>(
        GroupedTile::Parts{.title = "Appearance", .subtitle = std::string("Theme, font"), .iconName = "preferences-desktop-appearance-symbolic", .onTap = [] {}}));
    group.push_back(Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = "Keep screen on", .iconName = "video-display-symbolic", .trailing = Gtk::make_managed<Gtk::Switch>()}));
    group.push_back(Gtk::make_managed<GroupedTile>(
        GroupedTile::Parts{.title = "Licences", .iconName = "text-x-generic-symbolic", .onTap = [] {}, .chevron = false}));
    tiles->pack_start(*Gtk::make_managed<TileGroup>(group), Gtk::PACK_SHRINK);

    auto* taps = section(*page, "Taps and progress");
    auto* tapRow = row(16);
    auto* menuAnchor = Gtk::make_managed<Gtk::Button>("Right click or press for the menu");
    menuAnchor->set_name("open_menu");
    // One function serves both the click and the right click, so the two open the same menu. It
    // makes new items at each call, and it captures the pointer by value since it outlives this
    // scope.
    auto openMenu = [menuAnchor] {
        showAppMenu(*menuAnchor, {Gtk::make_managed<AccessibleMenuItem>("document-edit-symbolic", "Rename", [] {}),
                                  Gtk::make_managed<AccessibleMenuItem>("edit-copy-symbolic", "Duplicate", [] {}),
                                  Gtk::make_managed<AccessibleMenuItem>("user-trash-symbolic", "Delete", [] {},
                                                                        AccessibleMenuItem::Tone::destructive)});
    };
    menuAnchor->signal_clicked().connect(openMenu);
    // The row packs the widget that comes back from the call, not the button itself.
    tapRow->pack_start(rightClickAsLongPress(*menuAnchor, openMenu), Gtk::PACK_SHRINK);
    auto* progress = Gtk::make_managed<DelayedProgress>(c.timers);
    // The fixed request, without vertical expansion, keeps the indicator at its own size beside
    // the button.
    progress->set_size_request(48, 48);
    progress->set_vexpand(false);
    tapRow->pack_start(*progress, Gtk::PACK_SHRINK);
    taps->pack_start(*tapRow, Gtk::PACK_SHRINK);

    // GTK 3 widgets start hidden, so this comes last, once everything is packed; a widget added
    // later would need its own show.
    page->show_all();
    return page;
}

}  // namespace bramet::gallery
