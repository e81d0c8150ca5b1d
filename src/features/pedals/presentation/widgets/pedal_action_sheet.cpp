/*
 * Builds the bottom sheet that edits the keys of one pedal action. Its content is torn down and
 * rebuilt from the bindings in effect, so no row is ever patched in place. Button handlers write
 * new bindings to the settings and queue a rebuild; the settings signal queues one too when the
 * bindings change elsewhere. Adding a key waits for the learn sheet's answer. The last removal or
 * takeover keeps a copy of the earlier bindings, from which Undo restores them.
 */
#include "features/pedals/presentation/widgets/pedal_action_sheet.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/theme/app_icon.hpp"
#include "features/pedals/presentation/pedal_labels.hpp"
#include "features/pedals/presentation/widgets/pedal_css.hpp"
#include "features/pedals/presentation/widgets/pedal_key_cap.hpp"
#include "features/pedals/presentation/widgets/pedal_learn_sheet.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The sheet's body. The rows hold no state of their own: what must survive a rebuild, such as the
// Undo notice, lives in the members.
class ActionContent : public Gtk::Box {
public:
    ActionContent(PedalScreenDeps deps, PedalAction action)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), _deps(deps), _action(action) {
        set_name("pedal_action_sheet");
        set_margin_bottom(8);
        // Fires on every settings change, so the bindings are compared with those last drawn and
        // unrelated settings cause no rebuild.
        _subscriptions += _deps.settings.state().signalChanged().connect(sigc::hide([this] {
            const auto now = bindingsInEffect(_deps.settings);
            if (now == _shown) return;
            scheduleRebuild();
        }));
        rebuild();
    }

    // Not now: the change may come from a press on a button the rebuild replaces.
    void scheduleRebuild() {
        // Several requests before the main loop is idle become one rebuild. Removing a key can ask
        // twice, once from the settings signal and once from removeKey.
        if (_queued) return;
        _queued = true;
        // Bound with mem_fun and not a lambda: the slot then tracks the widget and does nothing if
        // the sheet is destroyed before the idle call comes.
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &ActionContent::rebuild));
    }

private:
    // The bindings are kept whole, not as a single key to put back, because a takeover touches two
    // actions and Undo has to restore both.
    struct Notice {
        PedalBindings before;
        std::string text;
    };

    // Deletes all children and packs them again in order: the "no key" line or the key rows, the
    // notice if there is one, then the add button. It must not run inside a click handler of one
    // of those children.
    void rebuild() {
        // Cleared first, so a change that arrives from here on can queue another rebuild.
        _queued = false;
        for (auto* child : get_children()) delete child;
        const AppLocalizations& l10n = _deps.messages.current();
        // Remembered for the settings handler, which compares against what is on screen.
        _shown = bindingsInEffect(_deps.settings);
        const auto& keys = _shown.keysFor(_action);
        if (keys.empty()) {
            auto* none = Gtk::make_managed<Gtk::Label>(pick(
                l10n, {"No key: this action is off.", "Ninguna tecla: esta acción está desactivada.",
                       "Nessun tasto: quest'azione è spenta."}));
            none->set_name("pedal_no_key");
            none->set_xalign(0);
            none->set_line_wrap(true);
            none->get_style_context()->add_class("pedal-muted");
            pack_start(*none, Gtk::PACK_SHRINK);
        }
        for (auto key : keys) {
            const std::string label = pedalKeyLabel(l10n, key);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->set_name("pedal_key_row");
            row->get_style_context()->add_class("pedal-key-row");
            row->get_style_context()->add_class("ink-outline");
            row->pack_start(*Gtk::make_managed<PedalKeyCap>(label, false, _deps.theme), Gtk::PACK_SHRINK);
            auto* remove = Gtk::make_managed<Gtk::Button>();
            remove->set_name("pedal_remove_" + std::to_string(key));
            remove->set_relief(Gtk::RELIEF_NONE);
            remove->add(*Gtk::make_managed<AppIcon>("close", 20));
            const std::string tip = pick(l10n, {"Remove ", "Quitar ", "Togli "}) + label;
            remove->set_tooltip_text(tip);
            remove->get_accessible()->set_name(tip);
            // The key is captured by value, as the loop variable is gone by the time of the click.
            remove->signal_clicked().connect([this, key] { removeKey(key); });
            row->pack_end(*remove, Gtk::PACK_SHRINK);
            pack_start(*row, Gtk::PACK_SHRINK);
        }
        if (_notice) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            box->set_name("pedal_undo_notice");
            box->get_style_context()->add_class("pedal-notice");
            box->get_style_context()->add_class("ink-outline");
            box->set_margin_top(8);
            auto* text = Gtk::make_managed<Gtk::Label>(_notice->text);
            text->set_name("pedal_undo_text");
            text->set_xalign(0);
            text->set_line_wrap(true);
            box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            // Screen readers hear the notice as soon as it shows.
            box->get_accessible()->set_name(_notice->text);
            auto* undo = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Undo", "Deshacer", "Annulla"}));
            undo->set_name("pedal_undo");
            undo->set_relief(Gtk::RELIEF_NONE);
            undo->signal_clicked().connect([this] { undoLast(); });
            box->pack_end(*undo, Gtk::PACK_SHRINK);
            pack_start(*box, Gtk::PACK_SHRINK);
        }
        auto* add = Gtk::make_managed<Gtk::Button>();
        add->set_name("pedal_add_key");
        auto* addRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        addRow->set_halign(Gtk::ALIGN_CENTER);
        addRow->pack_start(*Gtk::make_managed<AppIcon>("add", 20), Gtk::PACK_SHRINK);
        addRow->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l10n, {"Add key", "Añadir tecla", "Aggiungi tasto"})),
                           Gtk::PACK_SHRINK);
        add->add(*addRow);
        add->get_style_context()->add_class("suggested-action");
        add->set_size_request(-1, 48);
        add->set_margin_top(12);
        add->signal_clicked().connect([this] { addKey(); });
        pack_start(*add, Gtk::PACK_SHRINK);
        // Styles are given widget by widget, so this runs after the last child is packed; show_all
        // then reveals the new widgets, which GTK 3 creates hidden.
        addPedalCss(*this);
        show_all();
    }

    void update(const PedalBindings& bindings) { _deps.settings.updatePedalBindings(bindings); }

    // The answer comes later, when the learn sheet has closed. An empty answer changes nothing and
    // leaves an earlier notice standing.
    void addKey() {
        showPedalLearnSheet(_deps, _action).then(*this, [this](const std::optional<std::int64_t>& key) {
            if (!key) return;
            // Read when the key arrives, not when the button was clicked, so Undo goes back to the
            // state just before this change.
            const PedalBindings before = bindingsInEffect(_deps.settings);
            const auto former = before.actionForKey(*key);
            const AppLocalizations& l10n = _deps.messages.current();
            // Only a key that belonged to another action earns a notice. A new key, or one already
            // on this action, drops the old notice, whose Undo would otherwise also take back this
            // change.
            if (former && *former != _action) {
                _notice = Notice{before, pedalKeyLabel(l10n, *key) +
                                             pick(l10n, {" was on “", " estaba en «", " era su «"}) +
                                             pedalActionLabel(l10n, *former) +
                                             pick(l10n, {"”: now it's here", "»: ahora está aquí", "»: ora è qui"})};
            } else {
                _notice.reset();
            }
            update(before.withKey(_action, *key));
            // Asked for even though the settings signal may do it: adding a key this action
            // already has may leave the bindings equal, yet a dropped notice must still disappear.
            scheduleRebuild();
        });
    }

    // Takes effect without a question, since the notice can bring the key back. It replaces any
    // earlier notice, so only one step can be undone.
    void removeKey(std::int64_t key) {
        const PedalBindings before = bindingsInEffect(_deps.settings);
        const AppLocalizations& l10n = _deps.messages.current();
        _notice = Notice{before, pedalKeyLabel(l10n, key) + pick(l10n, {" removed", " quitada", " tolto"})};
        update(before.withoutKey(_action, key));
        scheduleRebuild();
    }

    void undoLast() {
        if (!_notice) return;
        // Copied out before the reset, which destroys the notice that holds it.
        const PedalBindings before = _notice->before;
        _notice.reset();
        update(before);
        scheduleRebuild();
    }

    PedalScreenDeps _deps;
    PedalAction _action;
    PedalBindings _shown;
    std::optional<Notice> _notice;
    bool _queued = false;
    // Declared last, so it is destroyed before the members its handler reads.
    Subscriptions _subscriptions;
};

}  // namespace

// The bool result carries no answer: the content never closes the sheet with a value, and a caller
// learns of changes through the settings.
Pending<std::optional<bool>> showPedalActionSheet(PedalScreenDeps deps, PedalAction action) {
    return showBrametBottomSheet<bool>(deps.sheets, [deps, action](SheetRef<bool>) -> Gtk::Widget& {
        const AppLocalizations& l10n = deps.messages.current();
        return *Gtk::make_managed<BrametBottomSheetFrame>(
            l10n, BrametBottomSheetFrame::Parts{.title = pedalActionLabel(l10n, action),
                                                .subtitle = pedalActionDescription(l10n, action),
                                                .body = Gtk::make_managed<ActionContent>(deps, action)});
    });
}

}  // namespace bramet
