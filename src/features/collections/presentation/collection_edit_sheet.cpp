/*
 * Builds the bottom sheet that creates, edits or deletes a collection, and the snack bar that
 * offers to undo a deletion. Opened without a collection the sheet creates one, otherwise it edits
 * the one given. Saving and deleting go to the repository, whose answer arrives in a callback:
 * success ends the sheet, while failure shows a message in it and leaves it open. _busy keeps a
 * second request from starting while one runs, and _alive tells a late callback whether the widget
 * still exists.
 */
#include "features/collections/presentation/collection_edit_sheet.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/collections/presentation/collection_texts.hpp"
#include "core/presentation/widgets/retry_snack_bar.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

Pending<std::optional<CollectionEditResult>> CollectionEditSheet::show(ProviderScope& scope,
                                                                       std::optional<Collection> collection) {
    // The builder captures the local collection by reference, so it has to run before this method
    // returns. The widget then keeps its own copy.
    return showBrametBottomSheet<CollectionEditResult>(
        scope.get(sheetHostProvider), [&scope, &collection](SheetRef<CollectionEditResult> sheet) -> Gtk::Widget& {
            return *Gtk::make_managed<CollectionEditSheet>(scope, sheet, collection);
        });
}

// The action can run long after this call, so the snack bar host, timers, messages and repository
// must outlive the snack bar. The deletion record is copied into the action and needs no such
// care.
std::shared_ptr<SnackBarController> CollectionEditSheet::showDeleted(SnackBarHost& snackBars, TimerSource& timers,
                                                                     AppMessages& messages,
                                                                     CollectionRepository& repository,
                                                                     const CollectionDeleted& deleted) {
    // Without the action the deletion simply stays; there is nothing to commit.
    return showAutoSnackBar(
        snackBars, timers,
        {.text = deleted.message,
         .actionLabel = pick(messages.current(), collection_texts::kUndo),
         .onAction =
             [&snackBars, &timers, &messages, &repository, pending = deleted.pending] {
                 runWithRetry({snackBars, timers, messages, collection_texts::kUndoCollectionDeleteFailed, "Collections"},
                              [&repository, pending](auto done) {
                                  // The record is passed as a copy and not moved out, so a retry
                                  // sends the same data again.
                                  repository.undoCollectionDeletion(pending, std::move(done));
                              });
             },
         .duration = std::chrono::seconds(6)});
}

// _l10n is a reference into the object that _l10nHold keeps alive, so the sheet stays in the
// language it was opened in, even for errors shown later.
CollectionEditSheet::CollectionEditSheet(ProviderScope& scope, SheetRef<CollectionEditResult> sheet,
                                         std::optional<Collection> collection)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _scope(scope),
      _sheet(std::move(sheet)),
      _collection(std::move(collection)),
      _l10nHold(scope.get(appMessagesProvider).get()),
      _l10n(*_l10nHold) {
    set_name("collection_edit_sheet");
    const AppLocalizations& l = _l10n;
    const bool creating = !_collection;
    const bool isDefault = _collection && _collection->isDefault();

    // A new collection has nothing to delete and the default one must stay, so neither gets the
    // button.
    if (_collection && !isDefault) {
        _delete = Gtk::make_managed<Gtk::Button>();
        _delete->set_name("collection_delete");
        _delete->add(*Gtk::make_managed<AppIcon>("delete", 24));
        _delete->set_tooltip_text(pick(l, collection_texts::kDelete));
        _delete->get_style_context()->add_class("bramet-text-button");
        _delete->get_style_context()->add_class("bramet-error-text");
        _delete->set_valign(Gtk::ALIGN_CENTER);
        _delete->signal_clicked().connect([this] { remove(); });
    }

    _name = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(l, collection_texts::kName),
        .hint = pick(l, isDefault ? collection_texts::kDefaultNameHint : collection_texts::kNameHint),
        .autofocus = creating,
        .onChanged = [this](const std::string&) { refresh(); },
        .onSubmit = [this](const std::string&) { save(); },
    });
    _name->field().set_name("collection_name_field");
    // An unnamed default collection leaves the field empty so that the hint shows. Filling in the
    // displayed name would store it on the next save and tie it to one language.
    if (_collection && _collection->name()) _name->setText(*_collection->name());

    auto* switchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* switchTitle = Gtk::make_managed<Gtk::Label>(pick(l, collection_texts::kNumbered));
    switchTitle->set_xalign(0);
    auto* switchSubtitle = Gtk::make_managed<Gtk::Label>(pick(l, collection_texts::kNumberedSubtitle));
    switchSubtitle->set_xalign(0);
    switchSubtitle->set_line_wrap(true);
    switchSubtitle->get_style_context()->add_class("dim-label");
    texts->pack_start(*switchTitle, Gtk::PACK_SHRINK);
    texts->pack_start(*switchSubtitle, Gtk::PACK_SHRINK);
    _numbered = Gtk::make_managed<Gtk::Switch>();
    _numbered->set_name("collection_numbered_switch");
    _numbered->set_valign(Gtk::ALIGN_CENTER);
    _numbered->set_active(_collection && _collection->numbered());
    _numbered->get_accessible()->set_name(pick(l, collection_texts::kNumbered));
    switchRow->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    switchRow->pack_start(*_numbered, Gtk::PACK_SHRINK);

    _error = Gtk::make_managed<Gtk::Label>();
    _error->set_xalign(0);
    _error->set_line_wrap(true);
    _error->get_style_context()->add_class("bramet-error-text");
    // Without this the show_all() below would reveal the empty label, and errorText() goes by its
    // visibility.
    _error->set_no_show_all(true);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body->pack_start(*_name, Gtk::PACK_SHRINK);
    body->pack_start(*switchRow, Gtk::PACK_SHRINK);
    body->pack_start(*_error, Gtk::PACK_SHRINK);

    auto actions = buildFieldSheetActions(l, false, {"", "collection_cancel", "collection_save"});
    _cancel = actions.cancel;
    _confirm = actions.apply;
    _cancel->set_label(pick(l, collection_texts::kCancel));
    _confirm->set_label(pick(l, creating ? collection_texts::kCreate : collection_texts::kSave));
    _cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    _confirm->signal_clicked().connect([this] { save(); });

    pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{.title = pick(l, creating ? collection_texts::kNewTitle : collection_texts::kEditTitle),
                                                    .trailing = _delete,
                                                    .body = body}),
               Gtk::PACK_EXPAND_WIDGET);
    pack_start(*actions.row, Gtk::PACK_SHRINK);
    signal_realize().connect([this] { installFieldSheetCss(*this); });
    show_all();
    // Sets the confirm button's first state: a new collection starts with an empty name, so it
    // begins disabled.
    refresh();
}

// Callbacks hold their own copy of the _alive pointer, so they can still read the flag after the
// widget is gone. They must check it before using any member.
CollectionEditSheet::~CollectionEditSheet() { *_alive = false; }

// Only the default collection may have a blank name, since it has a built-in one to fall back on.
// For the others a name of nothing but white space counts as blank.
bool CollectionEditSheet::valid() const {
    if (_collection && _collection->isDefault()) return true;
    return !text::trim(_name->text()).empty();
}

std::string CollectionEditSheet::errorText() const { return _error->get_visible() ? _error->get_text() : ""; }

void CollectionEditSheet::refresh() {
    // The name field is built before the buttons, so the null check covers a refresh that comes
    // before the confirm button exists.
    if (_confirm) _confirm->set_sensitive(valid() && !_busy);
}

void CollectionEditSheet::fail(const std::string& message) {
    // Busy clears so the user can try again; the typed name stays.
    _busy = false;
    _error->set_text(message);
    _error->show();
    refresh();
}

// Submitting from the text field also ends up here, past the disabled button, so validity and busy
// state are checked again.
void CollectionEditSheet::save() {
    if (!valid() || _busy) return;
    _busy = true;
    _error->hide();
    refresh();
    auto& repository = _scope.get(collectionRepositoryProvider);
    const std::string name = _name->text();
    const bool numbered = _numbered->get_active();
    if (!_collection) {
        // The callback may outlive the widget. The sheet handle is therefore captured by itself,
        // and only the error display, which uses members, depends on alive; the log entry is
        // written either way.
        repository.createCollection(name, numbered, [this, alive = _alive, sheet = _sheet](Outcome<Collection> done) {
            if (!done.ok()) {
                AppLogger::error("could not create a collection: " + done.errorMessage(), "Collections");
                if (*alive) fail(pick(_l10n, collection_texts::kSaveFailed));
                return;
            }
            sheet->close(CollectionCreated{done.value()});
        });
        return;
    }
    // The store keeps no name for the default collection when this one is
    // blank, so the default name (in the app's language) shows again.
    repository.updateCollection(_collection->uuid(), name, numbered,
                                [this, alive = _alive, sheet = _sheet](Outcome<std::monostate> done) {
                                    if (!done.ok()) {
                                        AppLogger::error("could not save a collection: " + done.errorMessage(),
                                                         "Collections");
                                        if (*alive) fail(pick(_l10n, collection_texts::kSaveFailed));
                                        return;
                                    }
                                    // An edit ends just as Cancel does, without a result, so the
                                    // caller learns of the change from the repository and not from
                                    // the sheet. _busy stays set because the sheet is finished.
                                    sheet->dismiss();
                                });
}

// Runs two requests in a row: the first reads the collections to learn the default one's present
// name, the second deletes. If the read fails, nothing is deleted. The checks at the top repeat
// the rule that hides the button.
void CollectionEditSheet::remove() {
    if (!_collection || _collection->isDefault() || _busy) return;
    _busy = true;
    _error->hide();
    refresh();
    auto& repository = _scope.get(collectionRepositoryProvider);
    // A copy, because both callbacks need the uuid or name at a time when the widget and its
    // _collection may be gone.
    const Collection collection = *_collection;
    // Held, so a language switch meanwhile cannot free the texts in use.
    auto l10n = _scope.get(appMessagesProvider).get();
    // Shared by both steps and carrying its own alive flag, so neither callback has to touch the
    // widget directly.
    auto failed = [this, alive = _alive](const std::string& why) {
        AppLogger::error("could not delete a collection: " + why, "Collections");
        if (*alive) fail(pick(_l10n, collection_texts::kDeleteFailed));
    };
    // The repository is captured by reference and used again in the callback, so it must outlive
    // the first request.
    repository.getCollections([&repository, l10n, collection, failed, sheet = _sheet](
                                  Outcome<std::vector<Collection>> live) {
        if (!live.ok()) return failed(live.errorMessage());
        const AppLocalizations& l = *l10n;
        // The target is named as the user sees it now, their own name included.
        std::string target = defaultCollectionName(l.localeName());
        for (const Collection& c : live.value()) {
            if (c.isDefault()) target = collectionDisplayName(l.localeName(), c);
        }
        repository.deleteCollection(
            collection.uuid(), [l10n, collection, target, failed, sheet](Outcome<PendingCollectionDeletion> done) {
                if (!done.ok()) return failed(done.errorMessage());
                const AppLocalizations& l = *l10n;
                // The result carries the undo record and the finished message, which is what
                // showDeleted needs after the sheet has closed.
                sheet->close(CollectionDeleted{
                    done.value(),
                    collection_texts::deletedMessage(l, collectionDisplayName(l.localeName(), collection), target)});
            });
    });
}

}  // namespace bramet
