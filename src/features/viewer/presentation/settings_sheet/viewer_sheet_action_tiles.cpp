/*
 * Builds the row of tile buttons and wires each one to its action. A click on a switch tile only
 * runs the action; its look changes when the observable flag signals, so the action has to change
 * that flag. A plain tile has no state and closes the sheet first. Colours come from the style
 * sheet below, driven by the "on" class that refresh() adds and removes.
 */
#include "features/viewer/presentation/settings_sheet/viewer_sheet_action_tiles.hpp"

#include <atkmm/object.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stylecontext.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/presentation/widgets/screen_css.hpp"
#include "core/theme/app_icon.hpp"

namespace bramet {

namespace {

// The icon and the mark set their own colours and so do not take the tile's. Each needs its own
// rule under "on", or it would keep its normal colour on the highlighted background.
constexpr const char* kViewerSheetActionTilesCss = R"css(
.viewer-action-tile {
  border-radius: 16px;
  min-height: 72px;
  padding: 8px 4px;
  background-image: none;
  background-color: @surface_container_high;
  color: @on_surface;
  border: 1px solid alpha(@outline_variant, 0.6);
  box-shadow: none;
}
.viewer-action-tile .viewer-action-icon { color: @primary; }
.viewer-action-tile.on { background-color: @primary_container; color: @on_primary_container; }
.viewer-action-tile.on .viewer-action-icon { color: @on_primary_container; }
.viewer-action-mark { color: @outline; }
.viewer-action-tile.on .viewer-action-mark { color: @on_primary_container; }
)css";

// Shares ownership of the flag, so the flag lives at least as long as the tile that reads it.
class ActionTile : public Gtk::Button {
public:
    ActionTile(const ViewerSheetAction& action, const std::function<void()>& closeSheet) : _toggled(action.toggled) {
        set_name(action.key);
        get_style_context()->add_class("viewer-action-tile");
        get_style_context()->add_class("ink-outline");
        set_relief(Gtk::RELIEF_NONE);
        set_tooltip_text(action.label);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        column->set_valign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::make_managed<AppIcon>(action.icon, 24);
        icon->get_style_context()->add_class("viewer-action-icon");
        auto* label = Gtk::make_managed<Gtk::Label>(action.label);
        label->set_justify(Gtk::JUSTIFY_CENTER);
        label->set_line_wrap(true);
        column->pack_start(*icon, Gtk::PACK_SHRINK);
        column->pack_start(*label, Gtk::PACK_SHRINK);
        // The mark floats over the corner instead of sitting in the column, so switch and plain
        // tiles lay out icon and label alike.
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        overlay->add(*column);
        if (_toggled) {
            // The mark says nothing a screen reader has not heard from the button's state.
            _mark = Gtk::make_managed<AppIcon>("radio_button_unchecked", 18);
            _mark->get_style_context()->add_class("viewer-action-mark");
            _mark->set_halign(Gtk::ALIGN_END);
            _mark->set_valign(Gtk::ALIGN_START);
            _mark->get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
            overlay->add_overlay(*_mark);
            // The flag can outlive the tile; track_obj drops the connection when the tile is
            // destroyed, so refresh() never runs on a dead widget.
            _toggled->signalChanged().connect(sigc::track_obj([this](const bool&) { refresh(); }, *this));
        }
        add(*overlay);
        // Copied because the action belongs to the row constructor's vector, which is gone by the
        // time of a click.
        auto tap = action.onTap;
        if (_toggled) {
            signal_clicked().connect([tap] {
                if (tap) tap();
            });
        } else {
            signal_clicked().connect([tap, closeSheet] {
                // Closed first, so what the action opens is not under the sheet.
                if (closeSheet) closeSheet();
                if (tap) tap();
            });
        }
        // The signal reports later changes only, so the starting state is drawn here.
        refresh();
    }

    void refresh() {
        // Also guards _mark, which stays null on a plain tile.
        if (!_toggled) return;
        const bool on = _toggled->get();
        if (on) get_style_context()->add_class("on");
        else get_style_context()->remove_class("on");
        _mark->setIcon(on ? "check_circle" : "radio_button_unchecked");
        get_accessible()->set_description(on ? "on" : "off");
        // A plain Gtk::Button does not keep a checked state itself. Passing false adds the flag
        // and leaves others, such as hover or focus, in place.
        if (on) set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
        else unset_state_flags(Gtk::STATE_FLAG_CHECKED);
    }

private:
    std::shared_ptr<Observable<bool>> _toggled;
    AppIcon* _mark = nullptr;
};

}  // namespace

ViewerSheetActionTiles::ViewerSheetActionTiles(std::vector<ViewerSheetAction> actions, std::function<void()> closeSheet)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    installScreenCss(*this, "bramet-viewer-action-tiles", kViewerSheetActionTilesCss);
    set_name("viewer_sheet_action_tiles");
    set_homogeneous(true);
    for (const auto& action : actions) {
        // Managed, so the row owns its tiles and destroys them with itself.
        pack_start(*Gtk::make_managed<ActionTile>(action, closeSheet), Gtk::PACK_EXPAND_WIDGET);
    }
}

}  // namespace bramet
