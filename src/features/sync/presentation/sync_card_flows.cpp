/*
 * Runs the questions behind renaming this device, disconnecting another one and turning sync off
 * here. Each flow is a coroutine that shows a sheet, waits for the answer and calls the controller
 * only after a clear yes or a usable text. The two disconnecting flows ask twice, first with a
 * tile in a sheet and then with a confirm sheet, and check in between that the card is still
 * mounted. Small helpers turn the sheets' callbacks into tasks that can be awaited. What a flow
 * needs after a wait lives in its own frame, since the card may be rebuilt meanwhile.
 */
#include "features/sync/presentation/sync_card_flows.hpp"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/text/text.hpp"
#include "features/sync/presentation/library_card_status.hpp"
#include "features/sync/presentation/sync_device_chip.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// One step above the application priority, these rules win over those installed at that priority,
// whatever their selectors.
void syncFlowStyles(Gtk::Widget& widget) {
    installScreenCss(widget, "bramet-sync-card-flows-css",
                     ".sync-danger label#tile_title, .sync-danger label#tile_subtitle, .sync-danger image"
                     " { color: @error; }\n"
                     ".sync-forget-icon { background-color: @surface_container_highest; border-radius: 12px;"
                     " min-width: 44px; min-height: 44px; }\n",
                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

// The tile is a managed widget, so the container it is packed into takes ownership. Its error
// colour comes from the sync-danger class and shows only once syncFlowStyles has installed the
// rules.
GroupedTile* syncDangerTile(const std::string& name, const std::string& title, std::optional<std::string> subtitle,
                            std::function<void()> onTap) {
    auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{.title = title,
                                                                   .subtitle = std::move(subtitle),
                                                                   .iconName = "network-offline-symbolic",
                                                                   .onTap = std::move(onTap),
                                                                   .chevron = false});
    tile->set_name(name);
    tile->get_style_context()->add_class("sync-danger");
    return tile;
}

// A missing flag counts as not mounted, so the flow ends instead of opening another sheet.
bool syncFlowMounted(const SyncCardFlowServices& services) { return services.mounted && *services.mounted; }

// Bridges the sheet's callback to a task that a flow can await. A sheet closed without a value
// gives none, which becomes false, so only an explicit close(true) lets the flow go on.
Task<bool> syncFlowAskSheet(SheetHost& sheets, std::function<Gtk::Widget&(SheetRef<bool>)> build) {
    Completer<bool> answer;
    showBrametBottomSheet<bool>(sheets, build).then([answer](const std::optional<bool>& yes) mutable {
        answer.complete(yes.value_or(false));
    });
    return answer.task();
}

// The same bridge for the confirm sheet, whose answer is already a plain bool and needs no
// fallback.
Task<bool> syncFlowConfirm(SheetHost& sheets, const AppLocalizations& l10n, ConfirmSheet question) {
    Completer<bool> answer;
    showConfirmSheet(sheets, l10n, std::move(question)).then([answer](bool yes) mutable { answer.complete(yes); });
    return answer.task();
}

// Shared by the account tile and both confirm buttons, so their wording stays the same. The texts
// handed to pick stand in the order English, Spanish, Italian, here and below.
std::string syncFlowDisconnectLabel(const AppLocalizations& l10n) {
    return pick(l10n, {"Disconnect", "Desvincular", "Scollega"});
}

}  // namespace

// Gives none when the sheet is dismissed, otherwise the field's text exactly as typed, which may
// be empty or padded with spaces. Judging it is left to the caller.
Task<std::optional<std::string>> showRenameDeviceSheet(SheetHost& sheets, const AppLocalizations& l10n,
                                                      const std::string& currentName) {
    Completer<std::optional<std::string>> entered;
    showBrametBottomSheet<std::string>(sheets, [&](SheetRef<std::string> sheet) -> Gtk::Widget& {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        body->set_name("library-device-rename-dialog");
        auto* field = Gtk::make_managed<Gtk::Entry>();
        field->set_name("library-device-rename-field");
        // Characters, as the counter shows them.
        field->set_max_length(static_cast<int>(kDeviceNameLimit));
        field->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_SENTENCES);
        // Set after the length limit, so a longer name comes in cut to kDeviceNameLimit characters
        // and the counter never starts above it.
        field->set_text(currentName);
        // Enter is taken by the field's own activate handler further down, not by a default button
        // of the window.
        field->set_activates_default(false);
        body->pack_start(*field, Gtk::PACK_SHRINK);
        auto* count = Gtk::make_managed<Gtk::Label>();
        count->set_name("library-device-rename-count");
        count->set_xalign(1);
        count->get_style_context()->add_class("bramet-secondary-text");
        // Captures the widget pointers by value, because the signal keeps a copy of this lambda
        // after the builder has returned. The length is in characters, not bytes: "Café" counts as
        // 4 although it takes 5 bytes in UTF-8.
        auto showCount = [field, count] {
            count->set_text(std::to_string(field->get_text_length()) + "/" + std::to_string(kDeviceNameLimit));
        };
        // Called once by hand, since the text was set before the signal was connected.
        showCount();
        field->signal_changed().connect(showCount);
        body->pack_start(*count, Gtk::PACK_SHRINK);
        auto* note = Gtk::make_managed<Gtk::Label>(
            pick(l10n, {"Your other devices and the backups made from here will show it.",
                        "Lo verán tus otros dispositivos y las copias de seguridad que hagas desde aquí.",
                        "Lo vedono i tuoi altri dispositivi e i backup che fai da qui."}));
        note->set_line_wrap(true);
        note->set_xalign(0);
        note->get_style_context()->add_class("bramet-secondary-text");
        body->pack_start(*note, Gtk::PACK_SHRINK);
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_halign(Gtk::ALIGN_END);
        buttons->set_margin_top(8);
        auto* cancel = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Cancel", "Cancelar", "Annulla"}));
        cancel->set_name("library-device-rename-cancel");
        // Dismissing hands over no text, so the caller can tell Cancel from saving an empty field.
        cancel->signal_clicked().connect([sheet] { sheet->dismiss(); });
        auto* save = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Save", "Guardar", "Salva"}));
        save->set_name("library-device-rename-save");
        save->get_style_context()->add_class("suggested-action");
        save->signal_clicked().connect([sheet, field] { sheet->close(field->get_text()); });
        // Enter is "Save".
        field->signal_activate().connect([sheet, field] { sheet->close(field->get_text()); });
        buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
        buttons->pack_start(*save, Gtk::PACK_SHRINK);
        body->pack_start(*buttons, Gtk::PACK_SHRINK);
        // The field takes the focus as the dialog opens, the text ready to type over.
        field->signal_map().connect([field] { field->grab_focus(); });
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l10n, BrametBottomSheetFrame::Parts{
                      .title = pick(l10n, {"Name of this device", "Nombre de este dispositivo", "Nome di questo dispositivo"}),
                      .body = body});
        // GTK 3 widgets start out hidden, so the whole tree has to be shown here or the sheet
        // would open without its contents.
        frame->show_all();
        return *frame;
    }).then([entered](const std::optional<std::string>& text) mutable { entered.complete(text); });
    // The task is still open at this point; it completes when the sheet closes.
    return entered.task();
}

// The services and the name are taken by value, so they live in the coroutine's frame while the
// sheet is open. No mounted check follows the wait, because only the controller is used after it.
Task<void> showRenameDeviceDialog(SyncCardFlowServices services, std::string currentName) {
    auto keep = services.controller;
    auto asking = showRenameDeviceSheet(services.sheets, services.messages.current(), currentName);
    const auto entered = co_await asking;
    // None means the sheet was dismissed. A blank text such as three spaces also ends the flow,
    // and the old name stays.
    if (!entered || text::isBlank(*entered)) co_return;
    // The controller trims and ignores the current name.
    auto renaming = keep->renameDevice(*entered);
    co_await renaming;
}

// Two questions come before anything changes; then the device is forgotten and a snack bar offers
// the way back. The time passed in serves only to word the last contact.
Task<void> forgetSyncDevice(SyncCardFlowServices services, SyncDeviceEntry entry, DateTime now) {
    // Taken first: the snack bar shows even when the card was rebuilt meanwhile.
    const auto messages = services.messages.get();
    // This reference points into what messages holds, so messages must stay in the frame as long
    // as texts are still picked.
    const AppLocalizations& l10n = *messages;
    auto controller = services.controller;
    SnackBarHost& snackBars = services.snackBars;
    TimerSource& timers = services.timers;
    const std::string name = syncDeviceDisplayName(l10n, entry.name);
    const std::string undo = pick(l10n, {"Undo", "Deshacer", "Annulla"});
    // The suffixes begin with a space because they are joined to the name: "Tablet" gives "Tablet
    // disconnected".
    const std::string disconnected = name + pick(l10n, {" disconnected", " desvinculado", " scollegato"});

    // The builder captures by reference. That holds because the locals it reads sit in the
    // coroutine's frame, which outlasts the wait for this sheet.
    auto sheetAnswer = syncFlowAskSheet(services.sheets, [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        auto* icon = Gtk::make_managed<Gtk::EventBox>();
        icon->set_name("library-forget-icon");
        // An event box paints its CSS background only when it has a visible window; without one
        // the rounded square behind the icon would be missing.
        icon->set_visible_window(true);
        icon->get_style_context()->add_class("sync-forget-icon");
        icon->set_size_request(44, 44);
        // Centred, so that the box keeps its square shape instead of being stretched to the height
        // it is given.
        icon->set_valign(Gtk::ALIGN_CENTER);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(syncDeviceIcon(entry.kind), Gtk::ICON_SIZE_LARGE_TOOLBAR);
        icon->add(*image);
        std::optional<std::string> subtitle;
        // A device without a recorded contact gets no subtitle at all, rather than a label with
        // nothing after it.
        if (entry.lastSeen) {
            subtitle = pick(l10n, {"Last contact: ", "Último contacto: ", "Ultimo contatto: "}) +
                       formatDeviceContact(l10n, *entry.lastSeen, now);
        }
        auto* frame = Gtk::make_managed<ImportSheetFrame>(
            ImportSheetFrame::Options{.title = name, .subtitle = subtitle, .trailing = icon});
        frame->set_name("library_forget_sheet");
        addImportStyles(*frame);
        syncFlowStyles(*frame);
        // Pressing this tile is the only thing in the sheet's contents that answers true.
        auto* tile = syncDangerTile(
            "library-forget",
            pick(l10n, {"Disconnect this device", "Desvincular este dispositivo", "Scollega questo dispositivo"}),
            std::nullopt, [sheet] { sheet->close(true); });
        frame->body().pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{tile}), Gtk::PACK_SHRINK);
        frame->show_all();
        return *frame;
    });
    // The mounted flag is read after the wait, so it tells whether the card survived the time the
    // sheet was open. It has to be checked before the services are used for a second sheet.
    if (!(co_await sheetAnswer) || !syncFlowMounted(services)) co_return;

    // The name stands inside the sentence and Spanish needs an opening mark, so the title is put
    // together per language. Any locale other than "it" and "es" gets the English form, for
    // example "Disconnect «Tablet»?".
    const std::string title = l10n.localeName() == "it"   ? "Scollegare «" + name + "»?"
                              : l10n.localeName() == "es" ? "¿Desvincular «" + name + "»?"
                                                          : "Disconnect «" + name + "»?";
    auto confirming = syncFlowConfirm(
        services.sheets, l10n,
        ConfirmSheet{.title = title,
                     .message = pick(l10n, {"It will no longer match your other devices. Its library stays on that "
                                            "device, and what has already arrived here stays. You can connect it "
                                            "again from there whenever you want.",
                                            "Ya no se alinea con los demás dispositivos. Su biblioteca se queda en ese "
                                            "dispositivo, y lo que ya ha llegado aquí se queda. Puedes volver a "
                                            "vincularlo desde allí cuando quieras.",
                                            "Non si allinea più con gli altri dispositivi. La sua libreria resta su "
                                            "quel dispositivo, e quello che è già arrivato qui resta. Puoi "
                                            "ricollegarlo da lì quando vuoi."}),
                     .confirmLabel = syncFlowDisconnectLabel(l10n),
                     .cancelLabel = pick(l10n, {"Cancel", "Cancelar", "Annulla"}),
                     .destructive = true,
                     .name = "library-forget-dialog",
                     .confirmName = "library-forget-confirm"});
    // From here on the card is no longer needed, so a yes is carried out even if the card has gone
    // in the meantime.
    if (!(co_await confirming)) co_return;

    auto forgetting = controller->forgetDevice(entry.id);
    // Awaited first, so the snack bar does not announce the disconnection before the controller's
    // call has finished.
    co_await forgetting;
    const std::string id = entry.id;
    // The undo action owns copies of the controller handle and the id, because it can be pressed
    // after this coroutine has ended and its frame is gone. The offer lasts kForgetUndoTime.
    showAutoSnackBar(snackBars, timers,
                     SnackBar{.text = disconnected,
                              .actionLabel = undo,
                              .onAction = [controller, id] { controller->undoForgetDevice(id); },
                              .duration = kForgetUndoTime});
}

// Turns sync off on this device after two questions. Unlike forgetting another device, it ends
// without a snack bar or an undo.
Task<void> disconnectSyncAccount(SyncCardFlowServices services, std::optional<SyncAccount> account) {
    const auto messages = services.messages.get();
    const AppLocalizations& l10n = *messages;
    auto controller = services.controller;
    auto sheetAnswer = syncFlowAskSheet(services.sheets, [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        // With an account the address is the title and the service name stands below it. Without
        // one the service name moves up and there is no subtitle.
        auto* frame = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{
            .title = account ? account->emailAddress : std::string("Google Drive"),
            .subtitle = account ? std::optional<std::string>("Google Drive") : std::nullopt});
        frame->set_name("library_account_sheet");
        addImportStyles(*frame);
        syncFlowStyles(*frame);
        auto* tile = syncDangerTile("library-disconnect", syncFlowDisconnectLabel(l10n),
                                    pick(l10n, {"Stop syncing this device's library.",
                                                "Deja de sincronizar la biblioteca de este dispositivo.",
                                                "Smetti di sincronizzare la libreria di questo dispositivo."}),
                                    [sheet] { sheet->close(true); });
        frame->body().pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{tile}), Gtk::PACK_SHRINK);
        frame->show_all();
        return *frame;
    });
    // Ends here when the sheet was dismissed or the card went away while it was open; nothing has
    // been changed yet.
    if (!(co_await sheetAnswer) || !syncFlowMounted(services)) co_return;
    auto confirming = syncFlowConfirm(
        services.sheets, l10n,
        ConfirmSheet{.title = pick(l10n, {"Disconnect this device?", "¿Desvincular este dispositivo?",
                                          "Scollegare questo dispositivo?"}),
                     .message = pick(l10n, {"The library stays here as it is, but it will no longer match your "
                                            "other devices. You can connect again whenever you want.",
                                            "La biblioteca se queda aquí como está, pero ya no se igualará con tus "
                                            "otros dispositivos. Puedes volver a vincularlo cuando quieras.",
                                            "La libreria resta qui com'è, ma non si allinea più con gli altri "
                                            "dispositivi. Puoi ricollegarlo quando vuoi."}),
                     .confirmLabel = syncFlowDisconnectLabel(l10n),
                     .cancelLabel = pick(l10n, {"Cancel", "Cancelar", "Annulla"}),
                     .destructive = true,
                     .name = "library-disconnect-dialog",
                     .confirmName = "library-disconnect-confirm"});
    if (!(co_await confirming)) co_return;
    // Once the controller's state reports sync as off, SyncAutoRunner drops its scheduler by way
    // of onSwitch, so this flow does not have to stop automatic runs itself.
    auto disabling = controller->disable();
    co_await disabling;
}

}  // namespace bramet
