/*
 * Turns the setlist's entries into the rows of a scrub menu that also offers a search action.
 * dropdownCardInputs packs the entries and a row builder into the base card's inputs; the builder
 * then makes a row for an index on request, through songRow for songs and otherRow for the rest.
 * The builder owns the entries, the texts and the capo lookup, while the theme and the cover cache
 * are only referred to and must outlive the card.
 */
#include "features/setlists/presentation/widgets/live/live_setlist_dropdown.hpp"

#include <chrono>

#include <glibmm/markup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "features/songs/presentation/key_badge.hpp"
#include "core/theme/app_icon.hpp"
#include "features/setlists/domain/live_mode_logic.hpp"
#include "features/setlists/presentation/utils/setlist_labels.hpp"
#include "features/setlists/presentation/widgets/live/live_texts.hpp"

namespace bramet {

namespace {

// Takes Pango markup, not plain text: callers escape titles and labels first, since a stray
// ampersand or angle bracket would make the markup invalid.
Gtk::Label* dropdownLine(const std::string& markup, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_name(name);
    label->set_markup(markup);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(1);
    return label;
}

// Needs `item.score` to be set; the row builder checks this before it calls.
Gtk::Widget& songRow(const SetlistItem& item, int index, bool highlighted, ThemeDataHolder& theme,
                     std::optional<int> savedCapo, CoverCache* covers) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_name("live_menu_row_" + std::to_string(index));
    row->set_margin_start(16);
    row->set_margin_end(16);
    const Score& score = *item.score;
    // Without a picture the title serves as the seed of the cover, so an entry with neither gets
    // none. A null `covers` leaves the cover out of every row.
    if (covers && (score.coverArtPath() || !score.title().empty())) {
        const auto updated =
            std::chrono::duration_cast<std::chrono::milliseconds>(score.updatedAt().time_since_epoch()).count();
        // Decoded off the main thread by the shared cache, as in the library's rows.
        auto* cover = Gtk::make_managed<CoverArtImage>(
            *covers, theme,
            CoverArtInputs{.coverPath = score.coverArtPath(), .size = 36, .seed = score.title(), .updatedAtMs = updated,
                           .cornerRadius = 8});
        cover->set_name("live_menu_cover_" + std::to_string(index));
        cover->set_size_request(36, 36);
        cover->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*cover, Gtk::PACK_SHRINK);
    }
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    const std::string title = Glib::Markup::escape_text(score.title());
    // The bold tags go around the title after it is escaped; the other way round they would show
    // as text.
    auto* titleLabel = dropdownLine(highlighted ? "<b>" + title + "</b>" : title, "live_menu_title");
    if (highlighted) titleLabel->get_style_context()->add_class("live-primary-text");
    texts->pack_start(*titleLabel, Gtk::PACK_SHRINK);
    if (score.artist() && !score.artist()->empty()) {
        auto* artist = dropdownLine(Glib::Markup::escape_text(*score.artist()), "live_menu_artist");
        artist->get_style_context()->add_class("bramet-secondary-text");
        texts->pack_start(*artist, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (auto key = liveKeyShown(item)) {
        auto* badge = Gtk::make_managed<KeyBadge>(*key, theme);
        badge->set_name("live_menu_key_" + std::to_string(index));
        badge->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*badge, Gtk::PACK_SHRINK);
    }
    if (auto capo = liveCapoShown(item, savedCapo)) {
        // Built from a fixed word and a number, so it needs no escaping before it goes into
        // markup.
        const std::string text = "Capo " + std::to_string(*capo);
        auto* chip = Gtk::make_managed<Gtk::Label>();
        chip->set_name("live_menu_capo_" + std::to_string(index));
        chip->set_markup(highlighted ? "<b>" + text + "</b>" : text);
        chip->set_valign(Gtk::ALIGN_CENTER);
        chip->get_style_context()->add_class("live-capo-chip");
        row->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    return *row;
}

// Takes every entry that is not a song. Just the note kind gets the note icon and label; anything
// else is shown as a break.
Gtk::Widget& otherRow(const AppLocalizations& l10n, const SetlistItem& item, int index, bool highlighted) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_name("live_menu_row_" + std::to_string(index));
    row->set_margin_start(16);
    row->set_margin_end(16);
    const bool note = item.kind == SetlistItemKind::note;
    auto* icon = Gtk::make_managed<AppIcon>(note ? "sticky_note_2" : "local_cafe", 24);
    // As wide as a song's cover, so the texts of both sorts of row start at 16 + 36 + 12 = 64. The
    // -1 leaves the height to the icon.
    icon->set_size_request(36, -1);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    // The entry's own label wins; the translated word for a note or a break stands in when it has
    // none.
    const std::string label = Glib::Markup::escape_text(
        pauseLabelOf(item).value_or(pick(l10n, note ? live_texts::stageNote : live_texts::breakLabel)));
    auto* labelLine = dropdownLine(highlighted ? "<b><i>" + label + "</i></b>" : "<i>" + label + "</i>", "live_menu_title");
    if (highlighted) labelLine->get_style_context()->add_class("live-primary-text");
    texts->pack_start(*labelLine, Gtk::PACK_SHRINK);
    // A missing length and a length of 0 both leave the line out.
    if (item.durationSec && *item.durationSec > 0) {
        auto* length = dropdownLine(Glib::Markup::escape_text(formatPauseLength(*item.durationSec)), "live_menu_length");
        length->get_style_context()->add_class("bramet-secondary-text");
        texts->pack_start(*length, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    return *row;
}

// A free function because its result goes to the base class constructor, which runs before the
// card's own members and body.
ScrubMenuCard::Inputs dropdownCardInputs(std::shared_ptr<const AppLocalizations> l10n, ThemeDataHolder& theme,
                                 LiveSetlistDropdownCard::Inputs in, double screenHeight) {
    ScrubMenuCard::Inputs inputs;
    // The count is read here because the entries are moved into the row builder further down,
    // which leaves `in.items` without them.
    inputs.itemCount = static_cast<int>(in.items.size());
    inputs.currentIndex = in.currentIndex;
    inputs.rowHeight = LiveSetlistDropdownCard::kRowHeight;
    inputs.screenHeight = screenHeight;
    inputs.action = ScrubMenuAction{.icon = "search", .label = pick(*l10n, live_texts::searchLibrary),
                                    .onTap = in.onOpenSearch};
    // The builder outlives this call, so it takes the entries and the capo lookup by move and
    // shares the texts. The theme is captured by reference and `covers` as a plain pointer.
    inputs.rowBuilder = [l10n, &theme, items = std::move(in.items), savedCapo = std::move(in.savedCapo),
                         covers = in.covers](int index, bool highlighted) -> Gtk::Widget& {
        // The index is not checked: it has to lie between 0 and itemCount - 1.
        const SetlistItem& item = items[static_cast<std::size_t>(index)];
        if (item.kind != SetlistItemKind::song) return otherRow(*l10n, item, index, highlighted);
        // A song without its score still gets a row, empty but named like the others, so the rows
        // keep matching the entries' indexes.
        if (!item.score) {
            auto* blank = Gtk::make_managed<Gtk::Box>();
            blank->set_name("live_menu_row_" + std::to_string(index));
            return *blank;
        }
        // Stays empty when there is no lookup or the entry names no score; liveCapoShown then has
        // just the entry to go by.
        std::optional<int> saved;
        if (savedCapo && item.scoreUuid) saved = savedCapo(*item.scoreUuid);
        return songRow(item, index, highlighted, theme, saved, covers);
    };
    return inputs;
}

}  // namespace

// The inputs are moved into the row builder while the base is being constructed, so the body must
// not read them.
LiveSetlistDropdownCard::LiveSetlistDropdownCard(std::shared_ptr<const AppLocalizations> l10n, ThemeDataHolder& theme, Inputs inputs,
                                                 const ScrubMenuContext& context)
    : ScrubMenuCard(dropdownCardInputs(l10n, theme, std::move(inputs), context.screenHeight), context.hovered,
                    context.scroll) {
    set_name("live_setlist_dropdown");
}

}  // namespace bramet
