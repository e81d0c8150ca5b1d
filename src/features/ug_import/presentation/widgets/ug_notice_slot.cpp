#include "features/ug_import/presentation/widgets/ug_notice_slot.hpp"

#include <atk/atk.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "core/layout/animator.hpp"
#include "core/presentation/widgets/screen_css.hpp"

namespace bramet {

namespace {

constexpr const char* kUgNoticeSlotCss = R"(
.bramet-ug-notice {
  border-radius: 999px;
  padding: 8px 14px;
  background-color: @surface;
  border: 1px solid @outline_variant;
}
.bramet-ug-notice-text { font-size: 13px; font-weight: 600; }
)";

}  // namespace

UgNoticeSlot::UgNoticeSlot() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("ug_notice_slot");
    installScreenCss(*this, "ug_notice_slot", kUgNoticeSlotCss);
    set_hexpand(true);
    _revealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    _revealer.set_transition_duration(Animator::animationsEnabled() ? 250 : 0);
    auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    pill->get_style_context()->add_class("bramet-ug-notice");
    pill->set_margin_top(8);
    pill->set_halign(Gtk::ALIGN_START);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon->set_pixel_size(18);
    icon->set_valign(Gtk::ALIGN_CENTER);
    _text.set_name("ug_playlist_hint_notice");
    _text.get_style_context()->add_class("bramet-ug-notice-text");
    _text.set_line_wrap(true);
    _text.set_lines(3);
    _text.set_ellipsize(Pango::ELLIPSIZE_END);
    _text.set_xalign(0);
    _text.set_max_width_chars(60);
    pill->pack_start(*icon, Gtk::PACK_SHRINK);
    pill->pack_start(_text, Gtk::PACK_EXPAND_WIDGET);
    _revealer.add(*pill);
    pack_start(_revealer, Gtk::PACK_SHRINK);
    if (auto accessible = pill->get_accessible()) {
        atk_object_set_role(accessible->gobj(), ATK_ROLE_NOTIFICATION);
    }
    show_all();
    _revealer.set_reveal_child(false);
}

void UgNoticeSlot::setNotice(std::optional<std::string> notice) {
    if (notice == _notice) return;
    _notice = std::move(notice);
    if (_notice) {
        _text.set_text(*_notice);
        // A notification's name change is what screen readers speak.
        if (auto accessible = _text.get_accessible()) accessible->set_name(*_notice);
    }
    _revealer.set_reveal_child(_notice.has_value());
}

}  // namespace bramet
