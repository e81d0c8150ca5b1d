#include "features/ug_import/presentation/widgets/ug_link_hint.hpp"

#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "features/ug_import/domain/utils/ug_tab_link.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr const char* kUgLinkHintCss = R"(
.bramet-ug-link-hint {
  border-radius: 24px;
  padding: 12px 12px 12px 16px;
  background-image: none;
  background-color: alpha(@primary_container, 0.5);
  border: 1px solid @outline_variant;
}
.bramet-ug-link-hint-text { color: @on_surface; }
)";

}  // namespace

UgLinkHint::UgLinkHint(Deps deps) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), _deps(std::move(deps)) {
    set_name("ug_link_hint");
    installScreenCss(*this, "ug_link_hint", kUgLinkHintCss);
    get_style_context()->add_class("bramet-ug-link-hint");
    get_style_context()->add_class("ink-outline");
    set_margin_bottom(8);
    const AppLocalizations& l = *_deps.l10n;

    _text.set_text(pick(l, {"Text alone doesn't bring the title, artist and capo. In Ultimate Guitar use \u201CCopy to "
                            "clipboard\u201D and paste the link here.",
                            "Del texto no llegan t\u00EDtulo, artista ni cejilla. En Ultimate Guitar usa \u00ABCopiar al "
                            "portapapeles\u00BB y pega aqu\u00ED el enlace.",
                            "Dal testo non arrivano titolo, artista e capo. In Ultimate Guitar usa \u00ABCopia negli "
                            "appunti\u00BB e incolla qui il link."}));
    _text.set_line_wrap(true);
    _text.set_xalign(0);
    _text.set_max_width_chars(70);
    _text.get_style_context()->add_class("bramet-ug-link-hint-text");
    _close = makeIconButton("ug_link_hint_close", "window-close-symbolic", pick(l, {"Close", "Cerrar", "Chiudi"}),
                            [this] {
                                if (_deps.onClose) _deps.onClose();
                            });
    _close->set_valign(Gtk::ALIGN_START);
    _row.pack_start(_text, Gtk::PACK_EXPAND_WIDGET);
    _row.pack_start(*_close, Gtk::PACK_SHRINK);

    _paste.set_name("ug_link_hint_paste");
    _paste.set_label(pick(l, {"Paste the link", "Pegar el enlace", "Incolla il link"}));
    _paste.set_image_from_icon_name("edit-paste-symbolic", Gtk::ICON_SIZE_BUTTON);
    _paste.set_always_show_image(true);
    _paste.set_halign(Gtk::ALIGN_START);
    _paste.get_style_context()->add_class("suggested-action");
    _paste.signal_clicked().connect(sigc::mem_fun(*this, &UgLinkHint::paste));

    pack_start(_row, Gtk::PACK_SHRINK);
    pack_start(_paste, Gtk::PACK_SHRINK);
    pack_start(_notice, Gtk::PACK_SHRINK);
    show_all();
}

UgLinkHint::~UgLinkHint() {
    *_alive = false;
    if (_noticeTimer) _noticeTimer->cancel();
}

void UgLinkHint::paste() {
    const std::string missing =
        pick(*_deps.l10n, {"There is no Ultimate Guitar song link in the clipboard.",
                          "En el portapapeles no hay ning\u00FAn enlace a una canci\u00F3n de Ultimate Guitar.",
                          "Negli appunti non c'\u00E8 il link di un brano di Ultimate Guitar."});
    if (!_deps.readClipboard) {
        showNotice(missing);
        return;
    }
    _deps.readClipboard([this, alive = _alive, missing](std::optional<std::string> text) {
        // The card went (the editor closed, or the hint was dismissed) while the clipboard answered.
        if (!*alive || !get_visible()) return;
        if (auto link = UgTabLink::find(text.value_or(""))) {
            if (_deps.openLink) _deps.openLink(*link);
            return;
        }
        showNotice(missing);
    });
}

void UgLinkHint::showNotice(const std::string& text) {
    if (_noticeTimer) _noticeTimer->cancel();
    _notice.setNotice(text);
    _noticeTimer = _deps.timers.startOneShot(kNoticeTime, [this, alive = _alive] {
        if (!*alive) return;
        _notice.setNotice(std::nullopt);
    });
}

}  // namespace bramet
