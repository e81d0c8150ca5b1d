/*
 * Builds the sheet that edits a copy of a setlist and sends it back to the repository in one
 * update. Name, description and venue stay in their fields until edited() reads them, while the
 * date, the tags and a newly chosen collection are kept in members. save() blocks itself through
 * _busy, closes the sheet with true on success, and on failure shows the error and enables the
 * button again. The answer may come after the sheet is destroyed, so the callback tests its copy
 * of _alive before it touches members.
 */
#include "features/setlists/presentation/views/edit_setlist_sheet.hpp"

#include <gtkmm/button.h>
#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/label.h>

#include "core/data/database/app_database.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/text/text.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/collections/presentation/editor_collection_pill.hpp"
#include "features/collections/presentation/move_to_collection_sheet.hpp"
#include "features/setlists/domain/folder_icons.hpp"
#include "features/setlists/domain/setlist_dates.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/widgets/setlist_date_picker.hpp"
#include "features/setlists/presentation/widgets/setlist_optional_fields.hpp"
#include "features/setlists/presentation/widgets/setlist_tags_editor.hpp"
#include "l10n/app_messages_provider.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Text made only of spaces gives none, so no blank description or venue is passed on.
std::optional<std::string> editTrimmedOrNone(const std::string& text) {
    auto t = text::trim(text);
    if (t.empty()) return std::nullopt;
    return t;
}

// Takes the names known at this moment; the signal handler in the constructor brings later changes
// to the editor.
std::vector<std::string> folderNames(ProviderScope& scope) {
    std::vector<std::string> names;
    for (const auto& t : scope.get(allSetlistTagsProvider).state().get()) names.push_back(t.name);
    return names;
}

}  // namespace

Pending<std::optional<bool>> EditSetlistSheet::show(ProviderScope& scope, Setlist setlist) {
    SheetOptions options;
    return showBrametBottomSheet<bool>(
        scope.get(sheetHostProvider),
        [&](SheetRef<bool> sheet) -> Gtk::Widget& {
            return *Gtk::make_managed<EditSetlistSheet>(scope, std::move(setlist), sheet);
        },
        options);
}

// _date and _tags are copied from the member _setlist, because the parameter has already been
// moved from. Members are initialized in the order of their declaration, so _setlist must stay
// declared before both.
EditSetlistSheet::EditSetlistSheet(ProviderScope& scope, Setlist setlist, SheetRef<bool> sheet)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _scope(scope),
      _setlist(std::move(setlist)),
      _sheet(std::move(sheet)),
      _date(_setlist.date),
      _tags(_setlist.tags) {
    set_name("edit_setlist_sheet");
    const AppLocalizations& l = scope.get(appMessagesProvider).current();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);

    // Several collections: the setlist may move to another on Save.
    auto& collections = scope.get(collectionsProvider);
    // The pill is left out while the collections have not loaded and when there is only one, since
    // there would be nowhere to move the setlist.
    if (collections.value().value() && collections.value().value()->size() > 1) {
        // A setlist without a collection uuid is treated as belonging to the default collection.
        const std::string current =
            _setlist.collectionUuid.value_or(std::string(AppDatabase::kDefaultCollectionUuid));
        for (const auto& summary : *collections.value().value()) {
            // Only the collection that holds the setlist gets a pill; if it is not in the list,
            // none is shown.
            if (summary.collection.uuid() != current) continue;
            auto* pill = Gtk::make_managed<EditorCollectionPill>(scope, summary, [this] {
                const AppLocalizations& l = _scope.get(appMessagesProvider).current();
                // An earlier choice made in this sheet comes first, then the stored collection,
                // then the default one. Opening the move sheet twice therefore starts the second
                // time from the collection picked the first time.
                const std::string from = _collection.value_or(
                    _setlist.collectionUuid.value_or(std::string(AppDatabase::kDefaultCollectionUuid)));
                MoveToCollectionSheet::show(
                    _scope, {.count = 1,
                             .currentUuid = from,
                             .title = pick(l, {"Move the setlist to\u2026", "Mover la setlist a\u2026",
                                               "Sposta la scaletta in\u2026"})})
                    .then(*this, [this](const std::optional<std::string>& chosen) {
                        // The choice is only remembered here and takes effect through edited() on
                        // Save, so cancelling the edit also drops the move. Closing the move sheet
                        // without a choice keeps the earlier one.
                        if (chosen) _collection = *chosen;
                    });
            });
            pill->set_halign(Gtk::ALIGN_START);
            column->pack_start(*pill, Gtk::PACK_SHRINK);
        }
    }

    _name = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(l, {"Name", "Nombre", "Nome"}),
        .hint = pick(l, {"e.g. Live at Blue Note", "p. ej. Directo en el Blue Note", "es. Live al Blue Note"}),
        .autofocus = true,
        .onChanged = [this](const std::string&) { follow(); },
        .onSubmit = [this](const std::string&) { save(); },
    });
    _name->field().set_name("edit_setlist_name");
    _name->setText(_setlist.name);
    column->pack_start(*_name, Gtk::PACK_SHRINK);
    _optional = Gtk::make_managed<SetlistOptionalFields>(
        l, SetlistOptionalFields::Parts{.description = _setlist.description.value_or(""),
                                        .venue = _setlist.venue.value_or(""),
                                        .date = _date,
                                        .onPickDate = [this] { pickDate(); },
                                        .onClearDate =
                                            [this] {
                                                // edited() reads _date and the field only displays
                                                // it, so both are cleared together.
                                                _date.reset();
                                                _optional->setDate(_date);
                                            }});
    column->pack_start(*_optional, Gtk::PACK_SHRINK);
    // The editor starts with the setlist's own tags and reports the whole list on a change, which
    // replaces _tags.
    _tagsEditor = Gtk::make_managed<SetlistTagsEditor>(l, _tags, folderNames(scope),
                                                      [this](std::vector<std::string> tags) { _tags = std::move(tags); });
    column->pack_start(*_tagsEditor, Gtk::PACK_SHRINK);
    // Folders that arrive after the sheet opened are offered too.
    scope.get(allSetlistTagsProvider).state().signalChanged().connect(
        sigc::track_obj(
            [this](const std::vector<SetlistTag>& tags) {
                // track_obj ends this connection when the sheet is destroyed, so the handler does
                // not reach a deleted editor.
                std::vector<std::string> names;
                for (const auto& t : tags) names.push_back(t.name);
                _tagsEditor->setAvailable(std::move(names));
            },
            *this));

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<Gtk::Button>(pick(l, {"Cancel", "Cancelar", "Annulla"}));
    cancel->set_name("edit_setlist_cancel");
    cancel->get_style_context()->add_class("setlist-text");
    cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    _save = Gtk::make_managed<Gtk::Button>(pick(l, {"Save", "Guardar", "Salva"}));
    _save->set_name("edit_setlist_save");
    _save->get_style_context()->add_class("setlist-filled");
    _save->signal_clicked().connect([this] { save(); });
    buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
    buttons->pack_start(*_save, Gtk::PACK_SHRINK);
    column->pack_start(*buttons, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{.title = pick(l, {"Edit", "Editar", "Modifica"}), .body = column}),
               Gtk::PACK_EXPAND_WIDGET);
    show_all();
    signal_realize().connect([this] { installSetlistCss(*this); });
    // The name was set before _save existed, when follow() could do nothing, so the button gets
    // its first state here.
    follow();
}

// Callbacks that still wait for the repository hold the same flag and learn from it that the
// members are gone.
EditSetlistSheet::~EditSetlistSheet() { *_alive = false; }

void EditSetlistSheet::follow() {
    if (!_save) return;  // the name is filled in before the buttons exist
    // The button is off during a save as well as for an invalid name, so save() calls follow()
    // whenever it changes _busy.
    _save->set_sensitive(!_busy && isValidSetlistName(_name->text()));
}

// Starts from the setlist as it was when the sheet opened and replaces the fields that can be
// edited here. Without a new choice the stored collection is passed on as it is, so a setlist that
// has none is not given the default uuid used for the pill.
Setlist EditSetlistSheet::edited() const {
    return _setlist.copyWith({.name = text::trim(_name->text()),
                              .description = editTrimmedOrNone(_optional->description()),
                              .date = _date,
                              .venue = editTrimmedOrNone(_optional->venue()),
                              .tags = _tags,
                              .collectionUuid = _collection ? _collection : _setlist.collectionUuid});
}

void EditSetlistSheet::save() {
    // Enter in the name field calls this directly, so it repeats the two conditions that control
    // the Save button.
    if (_busy || !isValidSetlistName(_name->text())) return;
    // Set before the request goes out, so a second Enter or click during the save is ignored. Only
    // a failure clears it, because success closes the sheet.
    _busy = true;
    follow();
    // The scope pointer and the sheet handle are copied for the callback, which must not read them
    // through a destroyed sheet.
    auto* scope = &_scope;
    _scope.get(setlistRepositoryProvider)
        .updateSetlist(edited(), [this, scope, alive = _alive, sheet = _sheet](Outcome<std::monostate> done) {
            if (!done.ok()) {
                // The error is shown even when the sheet has been dismissed; only the button state
                // depends on the sheet being alive.
                showSetlistError(*scope, done.error());
                if (*alive) {
                    _busy = false;
                    follow();
                }
                return;
            }
            // If the sheet was dismissed during the save, the update still stands and there is
            // nothing left to close.
            if (sheet->isOpen()) sheet->close(true);
        });
}

void EditSetlistSheet::pickDate() {
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    std::optional<std::chrono::year_month_day> initial;
    // Only the local day is handed to the picker; any time of day in a stored date plays no part.
    if (_date) initial = localDayOf(*_date);
    SetlistDatePicker::show(_scope.get(sheetHostProvider), l, initial, DateTime::nowLocal())
        .then(*this, [this](const std::optional<std::chrono::year_month_day>& day) {
            // No day means the picker was left without a choice, and the date stays as it was.
            if (!day) return;
            // Choosing a day sets the date to that day's local midnight, so a time of day the old
            // date carried is replaced. Nothing is stored until Save.
            _date = localMidnight(*day);
            _optional->setDate(_date);
        });
}

}  // namespace bramet
