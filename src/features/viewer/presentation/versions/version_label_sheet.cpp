/*
 * Builds the sheet that asks for a version's name and hands back the normalised answer. It opens
 * with the usual names as chips, then asks for the labels in use and rebuilds the chips when they
 * arrive. A chip only fills the first field; the result leaves through confirm, reached from the
 * apply button or from Enter in the last field. The reply may come after the sheet is gone, so a
 * shared flag guards it.
 */
#include "features/viewer/presentation/versions/version_label_sheet.hpp"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/library/version_label.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/songs/presentation/fields/time_signature_sheet.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

std::vector<std::string> versionLabelSuggestions(const AppLocalizations& l, const std::vector<std::string>& used) {
    std::vector<std::string> out{pick(l, {"Bass", "Bajo", "Basso"}), "Piano", pick(l, {"Guitar", "Guitarra", "Chitarra"}),
                                 pick(l, {"Ukulele", "Ukelele", "Ukulele"}), pick(l, {"Vocals", "Voz", "Voce"})};
    // Lowercase keys of what is already in the list, kept beside it so that the labels keep their
    // own spelling in the result.
    std::vector<std::string> folded;
    for (const auto& s : out) folded.push_back(text::toLower(s));
    for (const auto& label : used) {
        std::string key = text::toLower(label);
        // Empty labels are skipped, and so are repeats within the used labels, since each accepted
        // key joins the list. In English, "bass", "Live" and "live" add only "Live".
        if (label.empty() || std::find(folded.begin(), folded.end(), key) != folded.end()) continue;
        folded.push_back(std::move(key));
        out.push_back(label);
    }
    return out;
}

Pending<std::optional<VersionLabelResult>> VersionLabelSheet::show(SheetHost& sheets, AppMessages& messages,
                                                                   UsedLabels usedLabels, bool askCurrent,
                                                                   const std::string& currentHint) {
    return showBrametBottomSheet<VersionLabelResult>(sheets, [&](SheetRef<VersionLabelResult> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<VersionLabelSheet>(messages, sheet, usedLabels, askCurrent, currentHint);
    });
}

VersionLabelSheet::VersionLabelSheet(AppMessages& messages, SheetRef<VersionLabelResult> sheet, UsedLabels usedLabels,
                                     bool askCurrent, const std::string& currentHint)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _messages(messages), _sheet(std::move(sheet)), _askCurrent(askCurrent) {
    set_name("version_label_sheet");
    const AppLocalizations& l = _messages.current();
    // The usual names need no lookup, so the chips are there from the start and remain if the
    // lookup fails.
    _suggestions = versionLabelSuggestions(l, {});
    _label = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(l, {"Version", "Versión", "Versione"}),
        .hint = pick(l, {"For example Bass, Piano, Acoustic", "Por ejemplo Bajo, Piano, Acústica",
                         "Per esempio Basso, Piano, Acustica"}),
        // Enter moves on to the second name when there is one, else confirms.
        .onSubmit =
            [this](const std::string&) {
                // Read when Enter is pressed, not when the handler is made; the second field is
                // created further down.
                if (_current) {
                    _current->field().grab_focus();
                } else {
                    confirm();
                }
            },
    });
    _label->field().set_name("version_label_field");
    _chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body->pack_start(*_label, Gtk::PACK_SHRINK);
    body->pack_start(*_chips, Gtk::PACK_SHRINK);
    if (askCurrent) {
        _current = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
            .label = pick(l, {"Name of the one you already have", "Nombre de la que ya tienes",
                              "Nome di quella che hai già"}),
            .hint = currentHint,
            .onSubmit = [this](const std::string&) { confirm(); },
        });
        _current->field().set_name("version_label_current_field");
        body->pack_start(*_current, Gtk::PACK_SHRINK);
    }
    auto actions = buildFieldSheetActions(l, false, {"", "version_label_cancel", "version_label_confirm"});
    actions.cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    actions.apply->signal_clicked().connect([this] { confirm(); });
        pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{
                          .title = pick(l, {"Version name", "Nombre de la versión", "Nome della versione"}),
                          .body = body}),
               Gtk::PACK_EXPAND_WIDGET);
    // The actions stay in view while the fields scroll.
    pack_start(*actions.row, Gtk::PACK_SHRINK);
    signal_realize().connect([this] { installFieldSheetCss(*this); });
    signal_map().connect([this] {
        // The focus is taken from an idle callback, once the mapping is over. track_obj drops the
        // callback if the sheet is destroyed before it runs.
        Glib::signal_idle().connect_once(sigc::track_obj([this] { _label->field().grab_focus(); }, *this));
    });
    showChips();
    show_all();

    // An empty function means there is nothing to ask, and calling one would throw.
    if (usedLabels) {
        // The callback holds its own reference to the flag, which therefore outlives the widget.
        // It has to be tested before any member is touched, because this may already be dangling.
        usedLabels([this, alive = _alive](Outcome<std::vector<std::string>> used) {
            // Labels that arrive after the sheet closed are dropped.
            if (!*alive || !_sheet->isOpen()) return;
            // A failed read is only logged; the sheet stays usable with the usual names.
            if (!used.ok()) {
                AppLogger::warning("could not read the used version labels: " + used.errorMessage(), "Versions");
                return;
            }
            _suggestions = versionLabelSuggestions(_messages.current(), used.value());
            showChips();
        });
    }
}

// Tells a reply still under way that the widget no longer exists.
VersionLabelSheet::~VersionLabelSheet() { *_alive = false; }

void VersionLabelSheet::showChips() {
    // Runs once at construction and again when the used labels arrive, so the old chips have to go
    // first.
    for (auto* child : _chips->get_children()) _chips->remove(*child);
    std::vector<Gtk::Widget*> chips;
    for (std::size_t i = 0; i < _suggestions.size(); ++i) {
        auto* chip = buildChoiceChip(_suggestions[i], false);
        chip->set_name("version_label_chip_" + _suggestions[i]);
        // The text is copied into the handler, since _suggestions is replaced when the used labels
        // come in.
        chip->signal_clicked().connect([this, text = _suggestions[i]] {
            auto& entry = dynamic_cast<Gtk::Entry&>(_label->field());
            entry.set_text(text);
            // Puts the cursor after the last character, so typing continues the chosen name.
            entry.set_position(-1);
        });
        chips.push_back(chip);
    }
    auto* flow = wrapChips(chips);
    _chips->pack_start(*flow, Gtk::PACK_SHRINK);
    // The constructor's show_all does not reach chips added later, so each new set is shown here.
    flow->show_all();
}

// Gathers both fields at the moment of closing. currentLabel stays unset unless the second name
// was asked for, so a caller that did not ask finds nothing there.
void VersionLabelSheet::confirm() {
    VersionLabelResult result;
    result.label = normalizeVersionLabel(_label->text());
    if (_askCurrent && _current) result.currentLabel = normalizeVersionLabel(_current->text());
    _sheet->close(std::move(result));
}

}  // namespace bramet
