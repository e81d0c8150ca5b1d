#include "features/ug_import/presentation/widgets/ug_playlist_hint_card.hpp"

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/drop_managed_child.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/theme/app_logo.hpp"
#include "features/ug_import/domain/utils/share_destination.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_hint_collapsed.hpp"
#include "features/ug_import/presentation/widgets/ug_notice_slot.hpp"
#include "features/ug_import/presentation/widgets/ug_playlist_texts.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

namespace {

// The card's tint: the primary container at half opacity over the surface.
constexpr const char* kUgPlaylistHintCardCss = R"(
.bramet-playlist-hint {
  border-radius: 28px;
  padding: 16px;
  border: 1px solid @outline_variant;
  background-color: mix(@surface, @primary_container, 0.5);
}
.bramet-playlist-hint.compact { padding: 8px 8px 8px 16px; }
.bramet-playlist-hint-title { font-weight: bold; font-size: 16px; }
.bramet-playlist-hint-label { font-weight: 600; }
.bramet-playlist-badge {
  min-width: 48px;
  min-height: 48px;
  border-radius: 24px;
  background-color: @surface;
}
.bramet-playlist-hint-open { min-height: 48px; border-radius: 24px; }
.bramet-playlist-hint-paste { min-width: 48px; min-height: 48px; border-radius: 24px; border: 1px solid @outline; }
)";

Gtk::Widget* hintBadge(Gtk::Widget& child) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->get_style_context()->add_class("bramet-playlist-badge");
    child.set_halign(Gtk::ALIGN_CENTER);
    child.set_valign(Gtk::ALIGN_CENTER);
    box->set_center_widget(child);
    box->set_size_request(48, 48);
    return box;
}

Gtk::Widget* iconBadge(const char* icon) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    return hintBadge(*image);
}

Gtk::Widget* arrow() {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    image->get_style_context()->add_class("bramet-web-dim");
    return image;
}

}  // namespace

UgPlaylistHintCard::UgPlaylistHintCard(Deps deps) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _deps(std::move(deps)) {
    installScreenCss(*this, "ug_playlist_hint", kUgPlaylistHintCardCss);
    _collapsedChanged =
        _deps.collapsed.state().signalChanged().connect([this](const std::optional<bool>&) { rebuild(); });
    // Built in one language, the card follows a change of it.
    _languageChanged = _deps.messages.signalChanged().connect(
        [this](const std::shared_ptr<const AppLocalizations>&) { rebuild(true); });
    rebuild();
}

UgPlaylistHintCard::~UgPlaylistHintCard() {
    *_alive = false;
    _collapsedChanged.disconnect();
    _languageChanged.disconnect();
}

void UgPlaylistHintCard::rebuild(bool relabel) {
    const std::optional<bool> collapsed = _deps.collapsed.state().get();
    // Still loading: nothing shows, so the card never flashes the wrong form.
    if (!relabel && collapsed == _shownForm && get_children().size() > 0) return;
    for (auto* child : get_children()) dropManagedChild(*this, *child);
    _slot = nullptr;
    _shownForm = collapsed;
    if (!collapsed) {
        set_name("ug_playlist_hint_pending");
        return;
    }
    pack_start(*(*collapsed ? compactForm() : fullForm()), Gtk::PACK_SHRINK);
    show_all();
}

Gtk::Widget* UgPlaylistHintCard::fullForm() {
    const AppLocalizations& l = _deps.messages.current();
    set_name("ug_playlist_hint");
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    card->get_style_context()->add_class("bramet-playlist-hint");

    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* picture = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    picture->pack_start(*iconBadge("view-list-symbolic"), Gtk::PACK_SHRINK);
    picture->pack_start(*arrow(), Gtk::PACK_SHRINK);
    picture->pack_start(*iconBadge("emblem-shared-symbolic"), Gtk::PACK_SHRINK);
    picture->pack_start(*arrow(), Gtk::PACK_SHRINK);
    if (_deps.theme && _deps.logos) {
        picture->pack_start(*hintBadge(*Gtk::make_managed<AppLogo>(*_deps.theme, *_deps.logos, 28.0)), Gtk::PACK_SHRINK);
    } else {
        picture->pack_start(*iconBadge("audio-x-generic-symbolic"), Gtk::PACK_SHRINK);
    }
    // Decoration only: screen readers skip it.
    if (auto accessible = picture->get_accessible()) accessible->set_role(Atk::ROLE_REDUNDANT_OBJECT);
    top->pack_start(*picture, Gtk::PACK_SHRINK);
    auto* collapse = makeIconButton("ug_playlist_hint_collapse", "pan-down-symbolic", playlist_texts::hintCollapse(l),
                                    [this] { _deps.collapsed.collapse(); });
    collapse->set_valign(Gtk::ALIGN_START);
    top->pack_end(*collapse, Gtk::PACK_SHRINK);
    card->pack_start(*top, Gtk::PACK_SHRINK);

    auto* title = Gtk::make_managed<Gtk::Label>(playlist_texts::hintTitle(l));
    title->set_xalign(0);
    title->get_style_context()->add_class("bramet-playlist-hint-title");
    auto* text = Gtk::make_managed<Gtk::Label>(playlist_texts::hintText(l));
    text->set_name("ug_playlist_hint_text");
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->set_max_width_chars(60);
    card->pack_start(*title, Gtk::PACK_SHRINK);
    card->pack_start(*text, Gtk::PACK_SHRINK);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* open = Gtk::make_managed<Gtk::Button>(playlist_texts::hintOpen(l));
    open->set_name("ug_playlist_hint_open");
    open->get_style_context()->add_class("suggested-action");
    open->get_style_context()->add_class("bramet-playlist-hint-open");
    open->signal_clicked().connect([this] { openUltimateGuitar(); });
    auto* paste = makeIconButton("ug_playlist_hint_paste", "edit-paste-symbolic", playlist_texts::hintPaste(l), [this] { pasteLink(); });
    paste->get_style_context()->add_class("bramet-playlist-hint-paste");
    actions->pack_start(*open, Gtk::PACK_EXPAND_WIDGET);
    actions->pack_start(*paste, Gtk::PACK_SHRINK);
    card->pack_start(*actions, Gtk::PACK_SHRINK);

    _slot = Gtk::make_managed<UgNoticeSlot>();
    _slot->setNotice(_notice);
    card->pack_start(*_slot, Gtk::PACK_SHRINK);
    return card;
}

Gtk::Widget* UgPlaylistHintCard::compactForm() {
    const AppLocalizations& l = _deps.messages.current();
    set_name("ug_playlist_hint_compact");
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    card->get_style_context()->add_class("bramet-playlist-hint");
    card->get_style_context()->add_class("compact");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);

    auto* expand = Gtk::make_managed<Gtk::Button>();
    expand->set_name("ug_playlist_hint_expand");
    expand->set_relief(Gtk::RELIEF_NONE);
    expand->set_size_request(-1, 48);
    auto* expandRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* label = Gtk::make_managed<Gtk::Label>(playlist_texts::hintCompactLabel(l));
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_lines(2);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->get_style_context()->add_class("bramet-playlist-hint-label");
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("pan-up-symbolic", Gtk::ICON_SIZE_BUTTON);
    expandRow->pack_start(*label, Gtk::PACK_SHRINK);
    expandRow->pack_start(*chevron, Gtk::PACK_SHRINK);
    expand->add(*expandRow);
    expand->set_tooltip_text(playlist_texts::hintShowGuide(l));
    if (auto accessible = expand->get_accessible()) accessible->set_name(playlist_texts::hintShowGuide(l));
    expand->signal_clicked().connect([this] { _deps.collapsed.expand(); });
    row->pack_start(*expand, Gtk::PACK_EXPAND_WIDGET);

    auto* paste = makeIconButton("ug_playlist_hint_paste", "edit-paste-symbolic", playlist_texts::hintPaste(l), [this] { pasteLink(); });
    paste->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*paste, Gtk::PACK_SHRINK);
    auto* open = Gtk::make_managed<Gtk::Button>();
    open->set_name("ug_playlist_hint_open");
    open->get_style_context()->add_class("suggested-action");
    open->set_valign(Gtk::ALIGN_CENTER);
    auto* openRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* openIcon = Gtk::make_managed<Gtk::Image>();
    openIcon->set_from_icon_name("send-to-symbolic", Gtk::ICON_SIZE_BUTTON);
    openRow->pack_start(*openIcon, Gtk::PACK_SHRINK);
    openRow->pack_start(*Gtk::make_managed<Gtk::Label>(playlist_texts::hintOpenShort(l)), Gtk::PACK_SHRINK);
    open->add(*openRow);
    open->signal_clicked().connect([this] { openUltimateGuitar(); });
    row->pack_start(*open, Gtk::PACK_SHRINK);
    card->pack_start(*row, Gtk::PACK_SHRINK);

    _slot = Gtk::make_managed<UgNoticeSlot>();
    _slot->setNotice(_notice);
    card->pack_start(*_slot, Gtk::PACK_SHRINK);
    return card;
}

void UgPlaylistHintCard::showNotice(std::optional<std::string> notice) {
    // A notice already shown stays until its own timer ends.
    if (!notice) return;
    _noticeTimer.reset();
    _notice = std::move(notice);
    if (_slot) _slot->setNotice(_notice);
    _noticeTimer = _deps.timers.startOneShot(kNoticeLife, [this, alive = _alive] {
        if (!*alive) return;
        _notice.reset();
        if (_slot) _slot->setNotice(std::nullopt);
    });
}

Task<void> UgPlaylistHintCard::pasteLink() {
    auto alive = _alive;
    const std::string noLink = playlist_texts::hintNoLink(_deps.messages.current());
    std::optional<std::string> text;
    if (_deps.platform.readClipboard) {
        auto reading = _deps.platform.readClipboard();
        text = co_await reading;
    }
    if (!*alive) co_return;
    const std::string given = text.value_or("");
    // A song link wins over a playlist link, as in the search field.
    if (const auto found = importLinkOf(given, LinkFirst::song)) {
        if (found->kind == ImportLink::Kind::song) {
            if (_deps.fetchSong) _deps.fetchSong(found->link);
        } else if (_deps.openPlaylist) {
            _deps.openPlaylist(found->link);
        }
        co_return;
    }
    showNotice(noLink);
}

Task<void> UgPlaylistHintCard::openUltimateGuitar() {
    auto alive = _alive;
    const std::string cannotOpen = playlist_texts::hintCannotOpen(_deps.messages.current());
    // The Ultimate Guitar app first, where one handles the address; then the browser.
    for (const bool outsideBrowser : {true, false}) {
        bool opened = false;
        try {
            if (_deps.platform.open) {
                auto opening = _deps.platform.open(kUltimateGuitarUri, outsideBrowser);
                opened = co_await opening;
            }
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("ug_open_failed ") + e.what(), "UGImport");
        }
        if (!*alive) co_return;
        if (opened) co_return;
    }
    showNotice(cannotOpen);
}

}  // namespace bramet
