/*
 * Asks the user, at most once per key, whether to turn sync on, and runs the caller's turn-on flow
 * after a yes. The guarded flow reads the key's flag, checks the sync state, stores the flag,
 * opens the sheet and acts on the answer, in that order. The calling screen can go away during a
 * wait, so mounted is asked again after each one that has more work behind it. The sheet part
 * knows nothing of keys or flags and only reports a bool.
 */
#include "features/sync/presentation/sync_invite_sheet.hpp"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/import_sheet_components.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

enum class SyncInviteAnswer { yes, no };

}  // namespace

Task<bool> showSyncInviteSheet(SheetHost& sheets, const AppLocalizations& l10n) {
    const std::string title = pick(l10n, {"Next time it gets there on its own", "La próxima vez llega sola",
                                          "La prossima volta arriva da sola"});
    const std::string text = pick(
        l10n, {"Sync your library: every device on the same account has the same songs and setlists, with no files "
               "to move.",
               "Sincroniza la biblioteca: en cada dispositivo con la misma cuenta tienes las mismas canciones y listas, "
               "sin archivos que mover.",
               "Sincronizza la libreria: su ogni dispositivo con lo stesso account trovi gli stessi brani e le stesse "
               "scalette, senza file da spostare."});
    const std::string accept =
        pick(l10n, {"Sync your library", "Sincroniza la biblioteca", "Sincronizza la libreria"});
    const std::string decline = pick(l10n, {"Not now", "Ahora no", "Non ora"});
    // Turns the sheet's callback into a Task: the callback below keeps its own copy of the
    // completer, because the answer comes after this function has returned.
    Completer<bool> answered;
    showBrametBottomSheet<SyncInviteAnswer>(sheets, [&](SheetRef<SyncInviteAnswer> sheet) -> Gtk::Widget& {
        auto* frame = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{.title = title, .subtitle = text});
        frame->set_name("sync_invite_sheet");
        addImportStyles(*frame);
        auto* turnOn = Gtk::make_managed<Gtk::Button>();
        turnOn->set_name("sync-invite-turn-on");
        turnOn->get_style_context()->add_class("suggested-action");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_halign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("send-to-symbolic", Gtk::ICON_SIZE_BUTTON);
        row->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>(accept);
        // The translated text is shown literally, so a character such as & or < in it can't be
        // read as markup.
        label->set_use_markup(false);
        row->pack_start(*label, Gtk::PACK_SHRINK);
        turnOn->add(*row);
        turnOn->set_size_request(-1, 48);
        // The sheet handle is captured by value, since the click comes long after the builder's
        // own parameter is gone.
        turnOn->signal_clicked().connect([sheet] { sheet->close(SyncInviteAnswer::yes); });
        auto* notNow = Gtk::make_managed<Gtk::Button>(decline);
        notNow->set_name("sync-invite-not-now");
        notNow->set_relief(Gtk::RELIEF_NONE);
        notNow->signal_clicked().connect([sheet] { sheet->close(SyncInviteAnswer::no); });
        frame->body().set_spacing(8);
        frame->body().pack_start(*turnOn, Gtk::PACK_SHRINK);
        frame->body().pack_start(*notNow, Gtk::PACK_SHRINK);
        frame->show_all();
        return *frame;
    }).then([answered](const std::optional<SyncInviteAnswer>& answer) mutable {
        // A dismissed sheet gives an empty optional, which compares unequal to yes, so it
        // completes with false just as the "no" button does.
        answered.complete(answer == SyncInviteAnswer::yes);
    });
    return answered.task();
}

Task<void> maybeShowSyncInvite(SyncInviteServices services, std::string key) {
    // The services hold the controller only by reference; this shared pointer keeps it alive
    // across the waits below.
    auto keep = services.controller.shared_from_this();
    auto reading = services.memory.loadInviteShown(key);
    const bool shown = co_await reading;
    if (services.mounted && !services.mounted()) co_return;
    // Read after the wait, so the checks see the current state and not the one from before the
    // flag was loaded.
    const SyncUiState& state = keep->value();
    // An empty driveAvailable counts as "not available", whereas an empty mounted counts as "still
    // there".
    const bool drive = services.driveAvailable && services.driveAvailable();
    // Not yet, not now: the flag stays unset so a later call can still show it.
    if (!state.loaded || state.enabled || !drive) co_return;
    if (shown) co_return;
    // Saved first: an invite whose sheet never opens still counts as shown.
    auto saving = services.memory.saveInviteShown(key);
    co_await saving;
    if (services.mounted && !services.mounted()) co_return;
    auto asking = showSyncInviteSheet(services.sheets, *services.l10n);
    const bool yes = co_await asking;
    // A yes from a screen that has since gone starts nothing, and the flag saved above stays set.
    if (!yes || (services.mounted && !services.mounted())) co_return;
    if (services.turnOn) {
        auto turning = services.turnOn();
        co_await turning;
    }
}

}  // namespace bramet
