/*
 * Shows a warning card exactly while sync is enabled. The constructor subscribes to the sync state
 * and applies the current value once; update() then creates or removes the card, and the _card
 * pointer doubles as the record of whether it exists.
 */
#include "features/backup/presentation/cloud/restore_sync_notice.hpp"

#include "core/presentation/widgets/import_sheet_components.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/pick.hpp"

namespace bramet {

RestoreSyncNotice::RestoreSyncNotice(SyncController& sync, std::function<const AppLocalizations&()> l10n)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _l10n(std::move(l10n)) {
    set_name("restore_sync_notice");
    // Keeps a show_all() from the surrounding sheet from revealing the empty box while sync is
    // off.
    set_no_show_all(true);
    _subscriptions.add(sync.state().signalChanged().connect([this](const SyncUiState& s) { update(s.enabled); }));
    update(sync.value().enabled);
}

void RestoreSyncNotice::update(bool syncOn) {
    // Does nothing when the card already matches the switch. Sync state changes for other reasons
    // too, and without this test each of them would add another card.
    if (syncOn == (_card != nullptr)) return;
    if (!syncOn) {
        // Removal releases the managed card, so the pointer is cleared at once.
        remove(*_card);
        _card = nullptr;
        hide();
        return;
    }
    auto* card = Gtk::make_managed<ImportNoticeCard>(
        std::vector<std::string>{pick(_l10n(), {"Sync is on: the library will change on your other connected devices too.",
                                           "La sincronización está activada: la biblioteca cambiará también en tus "
                                           "otros dispositivos conectados.",
                                           "Il sync è acceso: la libreria cambierà anche sugli altri dispositivi "
                                           "collegati."})},
        "dialog-warning-symbolic");
    card->set_name("restore_preview_sync_on");
    card->set_margin_top(16);
    pack_start(*card, Gtk::PACK_SHRINK);
    _card = card;
    show();
}

}  // namespace bramet
