// The sheet that asks how to go back to a restore point: the whole library
// ("restore-all") or only some songs ("restore-some").

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/import_sheet_components.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/sync/domain/sync_version_texts.hpp"
#include "features/sync/presentation/restore_flow.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// One icon with its explanation beside it. The icon is aligned to the top so that it stays level
// with the first line when the text wraps over several.
void restoreSheetLine(Gtk::Box& body, const char* icon, const std::string& text) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    image->set_valign(Gtk::ALIGN_START);
    row->pack_start(*image, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    body.pack_start(*row, Gtk::PACK_SHRINK);
}

// `filled` marks the main choice with the theme's suggested-action look. The width is left to the
// layout (-1) and the height is at least 44 px.
Gtk::Button* restoreSheetButton(const std::string& name, const std::string& text, bool filled) {
    auto* button = Gtk::make_managed<Gtk::Button>(text);
    button->set_name(name);
    button->set_hexpand(true);
    button->set_size_request(-1, 44);
    if (filled) button->get_style_context()->add_class("suggested-action");
    // A button made from a text holds a label as its child. Letting that label end in "…" keeps a
    // long text, such as one with a date in it, from forcing the sheet wider. The cast covers a
    // child of another kind.
    if (auto* label = dynamic_cast<Gtk::Label*>(button->get_child())) label->set_ellipsize(Pango::ELLIPSIZE_END);
    return button;
}

}  // namespace

// Opens the sheet and returns at once. The task completes with the button's choice, or with an
// empty optional when the sheet ends without one, so callers must handle both.
Task<std::optional<RestoreChoice>> showRestoreVersionSheet(SheetHost& sheets, const AppLocalizations& l10n,
                                                          const DateTime& now, const SyncVersion& version) {
    const std::string language = pick(l10n, {"en", "es", "it"});
    // Worked out against the given `now` and used in both the title and the main button, so the
    // two name the same moment.
    const std::string when = formatRestoreWhen(language, version, now);
    // Only the opening words differ by language, Spanish needing its "¿" in front; the moment and
    // the closing "?" are added to all three.
    const std::string title = pick(l10n, {"Go back ", "¿Volver ", "Torna "}) + when + "?";
    const std::string subtitle = formatVersionSubtitle(language, version);
    const std::string goBack = pick(l10n, {"Go back ", "Volver ", "Torna "}) + when;
    // Copied into the continuation below, so it still exists when the user answers, after this
    // function has returned.
    Completer<std::optional<RestoreChoice>> chosen;
    // The builder takes the texts by reference, which holds because it runs during this call. What
    // must last longer, the button handlers, captures the sheet handle by value.
    showBrametBottomSheet<RestoreChoice>(sheets, [&](SheetRef<RestoreChoice> sheet) -> Gtk::Widget& {
        auto* frame = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{.title = title, .subtitle = subtitle});
        frame->set_name("restore_version_sheet");
        addImportStyles(*frame);
        auto& body = frame->body();
        body.set_spacing(12);
        restoreSheetLine(body, "phone-symbolic",
                         pick(l10n, {"The library goes back to how it was on all your devices, not just this one.",
                                     "La biblioteca vuelve a como estaba en todos tus dispositivos, no solo en este.",
                                     "La libreria torna com'era quel giorno su tutti i tuoi dispositivi, non solo su "
                                     "questo."}));
        restoreSheetLine(body, "document-open-recent-symbolic",
                         pick(l10n, {"The current one becomes a version too: if you change your mind, you can go "
                                     "back to it.",
                                     "La de ahora también se guarda como versión: si cambias de idea, puedes volver a "
                                     "ella.",
                                     "Quella di adesso diventa una versione anche lei: se cambi idea, ci torni."}));
        auto* all = restoreSheetButton("restore-all", goBack, true);
        all->set_margin_top(8);
        // Closing with a value is what gives the task its answer. The handler's copy of the handle
        // keeps the sheet reachable for as long as the button exists.
        all->signal_clicked().connect([sheet] { sheet->close(RestoreChoice::all); });
        body.pack_start(*all, Gtk::PACK_SHRINK);
        auto* some = restoreSheetButton(
            "restore-some", pick(l10n, {"Take only some songs", "Coger solo algunas canciones", "Prendi solo qualche brano"}),
            false);
        // Picks no songs itself; it reports the choice and leaves the next step to the caller.
        some->signal_clicked().connect([sheet] { sheet->close(RestoreChoice::some); });
        body.pack_start(*some, Gtk::PACK_SHRINK);
        frame->show_all();
        return *frame;
    }).then([chosen](const std::optional<RestoreChoice>& choice) mutable { chosen.complete(choice); });
    return chosen.task();
}

}  // namespace bramet
