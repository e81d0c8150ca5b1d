/*
 * Chains the optional choice of a place, the controller's enable() and a snack bar picked by the
 * result's status. Both possible texts are resolved before the first wait, so the message set
 * isn't needed after it.
 */
#include "features/sync/presentation/turn_on_library_online.hpp"

#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/pick.hpp"

namespace bramet {

Task<void> turnOnLibraryOnline(SyncController& controller, SnackBarHost& snackBars, TimerSource& timers,
                               const AppLocalizations& l10n, LibraryServiceChooser choose) {
    const std::string refused = pick(l10n, {"Permission was not granted, so nothing was turned on.",
                                            "No se concedió el permiso, así que no se activó nada.",
                                            "Il permesso non è stato concesso: non è stato acceso niente."});
    const std::string failed = pick(l10n, {"Couldn't turn it on. Nothing has changed.",
                                           "No he podido activarlo. No ha cambiado nada.",
                                           "Non sono riuscito ad accenderla. Non è cambiato niente."});
    // Holds the controller through both waits, as the caller passed only a reference.
    auto keep = controller.shared_from_this();
    // Without a chooser the question is skipped. A dismissed choice ends the flow silently, before
    // enable() is called.
    if (choose) {
        auto choosing = choose();
        const auto chosen = co_await choosing;
        if (!chosen) co_return;
    }
    // Google Drive is the only place: the choice is not passed on.
    auto enabling = keep->enable();
    const SyncRunResult result = co_await enabling;
    // A declined permission has its own text, while failed and notAuthorized share one; done and
    // disabled show nothing here.
    switch (result.status) {
        case SyncRunStatus::cancelled: showAutoSnackBar(snackBars, timers, SnackBar{.text = refused}); break;
        case SyncRunStatus::failed:
        case SyncRunStatus::notAuthorized: showAutoSnackBar(snackBars, timers, SnackBar{.text = failed}); break;
        case SyncRunStatus::done:
        case SyncRunStatus::disabled: break;
    }
}

}  // namespace bramet
