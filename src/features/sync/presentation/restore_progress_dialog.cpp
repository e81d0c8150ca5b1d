/*
 * Shows how far a running restore has come, from the sync controller's state. A change of that
 * state or of the app's language leads to the same update(), which writes every text anew. The
 * count line has its own rule in a free function that needs no widget. The opening function
 * returns a closer, and the caller ends the dialog by calling it.
 */
#include "features/sync/presentation/restore_progress_dialog.hpp"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "features/sync/domain/sync_version_texts.hpp"
#include "features/sync/presentation/restore_flow.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// Gives a line such as "Uploading files: 3 of 12", and only when the restore step is one of the
// three below, the activity is an upload and the total is above zero. Any language code but "es"
// and "it" gets the English text.
std::optional<std::string> restoreUploadCountText(std::string_view language, const SyncUiState& state) {
    if (!state.restoreStep || !state.activity) return std::nullopt;
    const auto step = *state.restoreStep;
    const bool inARun =
        step == SyncRestoreStep::waiting || step == SyncRestoreStep::syncing || step == SyncRestoreStep::publishing;
    if (!inARun || state.activity->step != SyncActivityStep::uploading || state.activity->total <= 0) return std::nullopt;
    const std::string done = std::to_string(state.activity->done);
    const std::string total = std::to_string(state.activity->total);
    if (language == "es") return "Subiendo archivos: " + done + " de " + total;
    if (language == "it") return "Carico i file: " + done + " di " + total;
    return "Uploading files: " + done + " of " + total;
}

RestoreProgressDialog::RestoreProgressDialog(SyncController& controller, AppMessages& messages)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), _controller(controller), _messages(messages) {
    set_name("restore_progress_dialog");
    set_margin_start(24);
    set_margin_end(24);
    set_margin_top(24);
    set_margin_bottom(24);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(36, 36);
    spinner->start();
    pack_start(*spinner, Gtk::PACK_SHRINK);
    // Makes and packs one centred label; the calls below therefore fix the order from top to
    // bottom. A null cssClass adds no class.
    auto label = [this](const char* name, const char* cssClass) {
        auto* l = Gtk::make_managed<Gtk::Label>();
        l->set_name(name);
        l->set_use_markup(false);
        l->set_line_wrap(true);
        l->set_justify(Gtk::JUSTIFY_CENTER);
        if (cssClass) l->get_style_context()->add_class(cssClass);
        pack_start(*l, Gtk::PACK_SHRINK);
        return l;
    };
    _step = label("restore-step", "title-medium");
    _count = label("restore-count", "tabular-figures");
    // update() alone decides whether the count shows; without this, show_all() would reveal it
    // empty.
    _count->set_no_show_all(true);
    _warning = label("restore-warning", "bramet-secondary-text");
    // The handlers use this dialog, so their connections are kept in a member and not left to
    // outlive it.
    _subscriptions += _controller.state().signalChanged().connect([this](const SyncUiState&) { update(); });
    _subscriptions += _messages.signalChanged().connect([this](const auto&) { update(); });
    update();
    show_all();
}

// The language is read again on each call, so a change of language also reaches a dialog that is
// already open. Without a restore step the step text is empty, and without a count the line is
// hidden, not left blank.
void RestoreProgressDialog::update() {
    const AppLocalizations& l10n = _messages.current();
    const std::string language = pick(l10n, {"en", "es", "it"});
    const SyncUiState& state = _controller.value();
    _step->set_text(state.restoreStep ? restoreStepText(language, *state.restoreStep) : std::string());
    const auto count = restoreUploadCountText(language, state);
    _count->set_text(count.value_or(""));
    _count->set_visible(count.has_value());
    _warning->set_text(pick(l10n, {"One moment, don't close Bramet.", "Un momento, no cierres Bramet.",
                                   "Un momento, non chiudere Bramet."}));
}

// The builder fills the handle by reference while the sheet is being opened, and the closer then
// takes its own copy. A closer made without a handle does nothing.
std::function<void()> showRestoreProgressDialog(SheetHost& sheets, AppMessages& messages, SyncController& controller) {
    // Held by the closer: nothing else keeps the sheet's handle.
    SheetRef<bool> handle;
    showBrametBottomSheet<bool>(
        sheets,
        [&](SheetRef<bool> sheet) -> Gtk::Widget& {
            handle = sheet;
            return *Gtk::make_managed<RestoreProgressDialog>(controller, messages);
        },
        SheetOptions{.isDismissible = false, .enableDrag = false});
    return [handle] {
        // The value only ends the sheet: nobody here waits for its result.
        if (handle) handle->close(true);
    };
}

}  // namespace bramet
