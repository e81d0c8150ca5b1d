/*
 * Draws one entry of a setlist and turns presses on it into a tap or a long press. The constructor
 * sorts the item into song, missing song or non-song, and the matching build method creates the
 * row and records its title, details and drag handle. The gestures then ask onHandle() whether a
 * press lies on that handle and leave it alone if so. Other presses reach tap() or longPress(),
 * which call the owner's callbacks; without a tap callback, a song opens the live view. The
 * content is read once, at construction.
 */
#include "features/setlists/presentation/widgets/setlist_item_tile.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/reorderable_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/setlists/domain/setlist_timing.hpp"
#include "features/setlists/presentation/utils/setlist_labels.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Adds the plus sign that to_string() leaves out: 2 gives "+2", -3 gives "-3".
std::string signedNumber(int value) { return value > 0 ? "+" + std::to_string(value) : std::to_string(value); }

// Long texts are cut with an ellipsis, so a long title does not force the row wider.
Gtk::Label* label(const std::string& text, const char* cssClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_lines(1);
    l->get_style_context()->add_class(cssClass);
    return l;
}

}  // namespace

// Joins artist, length and the item's own changes. A transposition of 2 with capo 3 yields "+2 -
// Capo: 3" after the artist and length; with the capo alone it is "Capo: 3". An unset value and 0
// count the same, and neither is shown.
std::string setlistSongDetails(const AppLocalizations& l10n, const SetlistItem& item) {
    std::string artist;
    // An item without a score and a score without a known artist both end up with the "Unknown
    // Artist" text below.
    if (item.score) artist = item.score->knownArtist().value_or("");
    if (artist.empty()) artist = pick(l10n, {"Unknown Artist", "Artista desconocido", "Artista sconosciuto"});
    if (const auto seconds = effectiveDurationSec(item)) artist += " \u00b7 " + formatDuration(*seconds);
    std::string overrides;
    const int transposition = item.transposition.value_or(0);
    const int capo = item.capo.value_or(0);
    if (transposition != 0) overrides = signedNumber(transposition);
    if (capo != 0) overrides += (overrides.empty() ? "" : " - ") + std::string("Capo: ") + std::to_string(capo);
    return overrides.empty() ? artist : artist + " - " + overrides;
}

// A label of nothing but spaces counts as none, and the default title of the item's kind is used.
std::string setlistNonSongTitle(const AppLocalizations& l10n, const SetlistItem& item) {
    const std::string own = item.label ? text::trim(*item.label) : std::string();
    return own.empty() ? defaultItemTitle(l10n, item.kind) : own;
}

// `parts` is moved into _parts first, so the body reads from the member. The kind is settled
// before the build call, and the build call sets _handle before the gestures can ask for it.
SetlistItemTile::SetlistItemTile(ProviderScope& scope, Parts parts) : _scope(scope), _parts(std::move(parts)) {
    set_visible_window(false);
    set_name("setlist_item_" + _parts.item.uuid);
    get_style_context()->add_class("setlist-item-tile");
    const AppLocalizations& l10n = scope.get(appMessagesProvider).current();
    if (_parts.item.kind != SetlistItemKind::song) {
        _kind = Kind::nonSong;
    } else {
        // A song item without a score is a missing song. This check is what lets buildSong() use
        // the score without testing it.
        _kind = _parts.item.score ? Kind::song : Kind::missingSong;
    }
    Gtk::Widget* body = _kind == Kind::nonSong       ? buildNonSong(l10n)
                        : _kind == Kind::missingSong ? buildMissing(l10n)
                                                     : buildSong(l10n);
    // A non-song item is a card and stands alone; songs and missing songs get a divider line
    // below.
    if (_kind == Kind::nonSong) {
        add(*body);
    } else {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        column->pack_start(*body, Gtk::PACK_SHRINK);
        auto* divider = Gtk::make_managed<Gtk::Box>();
        divider->get_style_context()->add_class("setlist-item-divider");
        divider->set_margin_start(16);
        divider->set_margin_end(16);
        column->pack_start(*divider, Gtk::PACK_SHRINK);
        add(*column);
    }

    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::TOUCH_MASK);
    _press = Gtk::GestureMultiPress::create(*this);
    _press->set_button(GDK_BUTTON_PRIMARY);
    // Cleared at each new press, so a hold whose release never arrived cannot swallow the next
    // tap.
    _press->signal_pressed().connect([this](int, double, double) { _held = false; });
    _press->signal_released().connect([this](int presses, double x, double y) {
        // The hold has already run longPress(), so its release only clears the flag. Without this,
        // a long press would also count as a tap.
        if (_held) {
            _held = false;
            return;
        }
        // The second release of a double click arrives with a count of 2 and is ignored, so a
        // double click taps once.
        if (presses == 1 && !onHandle(x, y)) tap();
    });
    _secondary = Gtk::GestureMultiPress::create(*this);
    _secondary->set_button(GDK_BUTTON_SECONDARY);
    // A right click does the same as a long press, and acts on the press without waiting for the
    // release.
    _secondary->signal_pressed().connect([this](int presses, double x, double y) {
        if (presses == 1 && !onHandle(x, y)) longPress();
    });
    // A finger or the mouse held still: both select, as on a phone.
    _hold = Gtk::GestureLongPress::create(*this);
    _hold->set_touch_only(false);
    _hold->set_button(GDK_BUTTON_PRIMARY);
    _hold->signal_pressed().connect([this](double x, double y) {
        if (onHandle(x, y)) return;
        // The release that ends a long press is no tap.
        _held = true;
        longPress();
    });
    signal_realize().connect([this] { installSetlistCss(*this); });
    show_all();
}

// Needs an item with a score, since it is dereferenced at once; the constructor calls it only for
// Kind::song.
Gtk::Widget* SetlistItemTile::buildSong(const AppLocalizations& l10n) {
    const Score& score = *_parts.item.score;
    _title = score.title();
    _details = setlistSongDetails(l10n, _parts.item);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->get_style_context()->add_class("setlist-item-song");
    // Selection wins over the live mark: a row that is both gets only the "selected" class.
    if (_parts.isSelected) {
        row->get_style_context()->add_class("selected");
    } else if (_parts.isLive) {
        row->get_style_context()->add_class("live");
    }
    // The check mark sits on top of the cover. With covers switched off there is neither, and a
    // selected row is told apart by its class alone.
    if (_scope.get(appSettingsProvider).showCovers().get()) {
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        overlay->set_valign(Gtk::ALIGN_CENTER);
        const auto updated = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 score.updatedAt().time_since_epoch())
                                 .count();
        auto* cover = Gtk::make_managed<CoverArtImage>(
            _scope.get(coverCacheProvider), _scope.get(themeDataProvider),
            CoverArtInputs{.coverPath = score.coverArtPath(), .size = 56, .seed = score.title(), .updatedAtMs = updated});
        cover->set_size_request(56, 56);
        overlay->add(*cover);
        if (_parts.isSelected) {
            auto* check = Gtk::make_managed<Gtk::Box>();
            check->set_name("setlist_item_check");
            check->get_style_context()->add_class("setlist-row-check");
            check->set_center_widget(*Gtk::make_managed<AppIcon>("check", 28));
            overlay->add_overlay(*check);
        }
        row->pack_start(*overlay, Gtk::PACK_SHRINK);
    }
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->pack_start(*label(_title, "title"), Gtk::PACK_SHRINK);
    texts->pack_start(*label(_details, "details"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    // Kept as a member, because onHandle() measures this widget to tell a drag from a tap.
    _handle = ReorderableList::dragHandle();
    _handle->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*_handle, Gtk::PACK_SHRINK);
    return row;
}

// Stands in for a song whose score is gone. It has no cover or live mark, but it can still be
// selected and dragged like the other rows.
Gtk::Widget* SetlistItemTile::buildMissing(const AppLocalizations& l10n) {
    _title = pick(l10n, {"Song not found", "Canci\u00f3n no encontrada", "Brano non trovato"});
    _details = pick(l10n, {"The original score has been deleted", "La partitura original ha sido eliminada",
                           "Lo spartito originale \u00e8 stato eliminato"});
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->get_style_context()->add_class("setlist-item-song");
    row->get_style_context()->add_class("missing");
    if (_parts.isSelected) row->get_style_context()->add_class("selected");
    auto* icon = Gtk::make_managed<AppIcon>("error", 28);
    icon->get_style_context()->add_class("warning-icon");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->pack_start(*label(_title, "title"), Gtk::PACK_SHRINK);
    texts->pack_start(*label(_details, "details"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    _handle = ReorderableList::dragHandle();
    _handle->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*_handle, Gtk::PACK_SHRINK);
    return row;
}

// A pause gets the coffee icon, and the other non-song kinds share the note icon.
Gtk::Widget* SetlistItemTile::buildNonSong(const AppLocalizations& l10n) {
    const bool isBreak = _parts.item.kind == SetlistItemKind::pause;
    _title = setlistNonSongTitle(l10n, _parts.item);
    // Without a duration _details stays empty, and the length label below is left out.
    if (_parts.item.durationSec) _details = formatPauseLength(*_parts.item.durationSec);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->get_style_context()->add_class("setlist-item-card");
    if (_parts.isSelected) card->get_style_context()->add_class("selected");
    card->pack_start(*Gtk::make_managed<AppIcon>(isBreak ? "coffee" : "sticky_note_2", 22), Gtk::PACK_SHRINK);
    card->pack_start(*label(_title, "title"), Gtk::PACK_EXPAND_WIDGET);
    if (!_details.empty()) card->pack_start(*label(_details, "length"), Gtk::PACK_SHRINK);
    _handle = ReorderableList::dragHandle();
    _handle->set_size_request(40, 36);
    card->pack_end(*_handle, Gtk::PACK_SHRINK);
    return card;
}

// Takes a point in the tile's coordinates. A handle that is not on screen is never hit.
bool SetlistItemTile::onHandle(double x, double y) {
    // The tile's own gestures see presses that began on the handle too: those
    // belong to the drag (or to nothing), never to a tap.
    if (!_handle || !_handle->get_mapped()) return false;
    int hx = 0;
    int hy = 0;
    // The handle's top left corner is brought into the tile's coordinates, where x and y are
    // given. If that fails, the press is treated as outside the handle.
    if (!_handle->translate_coordinates(*this, 0, 0, hx, hy)) return false;
    // The right and bottom edges are outside: a handle 40 wide that starts at 300 covers 300 up to
    // but not including 340.
    return x >= hx && y >= hy && x < hx + _handle->get_allocated_width() && y < hy + _handle->get_allocated_height();
}

// The owner's callback comes first and applies to all kinds of item. Without it only a song does
// something; a missing song or a card ignores the tap.
void SetlistItemTile::tap() {
    if (_parts.onTap) {
        _parts.onTap();
        return;
    }
    if (_kind != Kind::song) return;
    // The start index travels as std::any, so the receiver must cast it to exactly the type stored
    // here. An item without a live index starts at 0.
    _scope.get(appRouterProvider)
        .push("/setlists/" + _parts.item.setlistUuid + "/live", std::any(_parts.liveIndex.value_or(0)));
}

// Reached from both the hold and the right click. Without a callback nothing happens.
void SetlistItemTile::longPress() {
    if (_parts.onLongPress) _parts.onLongPress();
}

}  // namespace bramet
