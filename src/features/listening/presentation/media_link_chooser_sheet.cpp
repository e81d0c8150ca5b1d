/*
 * Builds a bottom sheet of tappable link cards and completes with the link of the tapped card. The
 * column is filled once from the holder's current list, then emptied and refilled in place
 * whenever the holder signals a new one. Each card carries its own copy of its link, so the answer
 * does not depend on the list that is current when the tap comes.
 */
#include "features/listening/presentation/media_link_chooser_sheet.hpp"

#include <gdkmm/rgba.h>
#include <gtkmm/box.h>

#include <cstdio>

#include "core/presentation/widgets/bottom_sheet_action_card.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "features/listening/presentation/listening_texts.hpp"
#include "features/listening/presentation/media_links_sheet_model.hpp"

namespace bramet {

namespace {

// Reads red, green and blue from the low 24 bits and scales each to 0..1; the top byte is ignored
// and the result is opaque. 0xFF336699 gives 0.2, 0.4, 0.6.
Gdk::RGBA rgbaOf(color::Argb argb) {
    Gdk::RGBA rgba;
    rgba.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, 1.0);
    return rgba;
}

// The cards draw themed icons, not the badge's font glyphs: one the desktop
// theme has for each kind of link.
const char* cardIconName(ScoreMediaKind kind) {
    switch (kind) {
        case ScoreMediaKind::youtube:
            return "video-x-generic-symbolic";
        case ScoreMediaKind::youtubeMusic:
            return "multimedia-player-symbolic";
        case ScoreMediaKind::spotify:
            return "media-optical-symbolic";
        case ScoreMediaKind::appleMusic:
            return "folder-music-symbolic";
        case ScoreMediaKind::localAudio:
            return "audio-x-generic-symbolic";
        // Leaves the switch for the general link icon below, which also serves a value outside the
        // enum.
        case ScoreMediaKind::other:
            break;
    }
    return "insert-link-symbolic";
}

void fill(Gtk::Box& column, const std::vector<ScoreMediaLink>& links, const AppLocalizations& l10n,
          MediaBadgeStyle style, const SheetRef<ScoreMediaLink>& sheet) {
    // get_children returns a separate list, so the column may shrink during the loop. The comma
    // keeps both steps in the loop body: detach first, then delete.
    for (auto* child : column.get_children()) column.remove(*child), delete child;
    for (const auto& link : links) {
        const auto [background, foreground] = mediaLinkColors(link.kind, style.brightness, style.ink);
        // The tap comes long after this loop, so the handler captures `sheet` and `link` by value.
        auto* card = Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
            .iconName = cardIconName(link.kind),
            .title = link.displayLabel(),
            .subtitle = mediaLinkSubtitle(link, l10n),
            .accentBackground = rgbaOf(background),
            .accentForeground = rgbaOf(foreground),
            .onTap = [sheet, link] { sheet->close(link); }});
        card->set_name("media_link_choice");
        column.pack_start(*card, false, false);
    }
    // GTK 3 widgets start hidden: without this, cards added by a refill would stay invisible.
    column.show_all();
}

}  // namespace

// The change handler keeps `l10n` by reference, so it must outlive the sheet.
Pending<std::optional<ScoreMediaLink>> MediaLinkChooserSheet::show(SheetHost& host, const AppLocalizations& l10n,
                                                                   std::shared_ptr<MediaLinksHolder> links,
                                                                   MediaBadgeStyle style) {
    return showBrametBottomSheet<ScoreMediaLink>(host, [&](SheetRef<ScoreMediaLink> sheet) -> Gtk::Widget& {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        column->set_name("media_link_chooser");
        fill(*column, links->get(), l10n, style, sheet);
        // The column goes with the sheet, and the connection with it.
        links->signalChanged().connect(sigc::track_obj(
            [column, &l10n, style, sheet](const std::vector<ScoreMediaLink>& now) {
                fill(*column, now, l10n, style, sheet);
            },
            *column));
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l10n, BrametBottomSheetFrame::Parts{.title = listening_texts::chooserTitle(l10n), .body = column});
        return *frame;
    });
}

}  // namespace bramet
