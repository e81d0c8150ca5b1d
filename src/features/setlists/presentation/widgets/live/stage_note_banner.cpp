/*
 * Builds the note bar as two buttons side by side, a wide one with the note's text and a small one
 * that closes it, and keeps both in step with theme and language. The constructor makes the
 * widgets, subscribes to the two change signals, then calls restyle() and relabel() once itself,
 * since the signals report later changes only. Clicks go out through the callbacks in the inputs;
 * the bar neither hides itself nor changes its note.
 */
#include "features/setlists/presentation/widgets/live/stage_note_banner.hpp"

#include <atkmm/object.h>
#include <fmt/format.h>
#include <gtkmm/cssprovider.h>

#include "core/presentation/widgets/claims_tap.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/app_icon.hpp"
#include "features/setlists/presentation/widgets/live/live_texts.hpp"

namespace bramet {

namespace {

constexpr int kPaletteEntry = 10;

// Drops the alpha byte and writes two hex digits per channel: 0xff0a141e becomes "#0a141e".
std::string noteCssColor(color::Argb argb) {
    return fmt::format("#{:02x}{:02x}{:02x}", (argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff);
}

}  // namespace

StageNoteBanner::StageNoteBanner(ThemeDataHolder& theme, AppMessages& messages, TapClaims* claims, Inputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), _theme(theme), _messages(messages), _in(std::move(inputs)) {
    set_name("stage_note_banner");
    get_style_context()->add_class("stage-note-banner");
    _text.set_xalign(0);
    _text.set_line_wrap(true);
    _text.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    _text.set_text(_in.note);
    _body.set_name("stage_note_banner_edit");
    _body.set_relief(Gtk::RELIEF_NONE);
    _body.add(_text);
    _body.signal_clicked().connect([this] {
        if (_in.onEdit) _in.onEdit();
    });
    _close = Gtk::make_managed<Gtk::Button>();
    _close->set_name("stage_note_banner_close");
    _close->set_relief(Gtk::RELIEF_NONE);
    _close->add(*Gtk::make_managed<AppIcon>("close", 18));
    _close->set_size_request(44, 44);
    _close->set_valign(Gtk::ALIGN_CENTER);
    _close->signal_clicked().connect([this] {
        if (_in.onHide) _in.onHide();
    });
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->pack_start(_body, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*_close, Gtk::PACK_SHRINK);
    // The wrapper goes around the whole row, so presses on the text and on the close button are
    // both covered.
    if (claims) {
        pack_start(*Gtk::make_managed<ClaimsTap>(*claims, *row), Gtk::PACK_EXPAND_WIDGET);
    } else {
        pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
    }
    _themeConnection = _theme.signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &StageNoteBanner::restyle)));
    _messagesConnection =
        _messages.signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &StageNoteBanner::relabel)));
    restyle();
    relabel();
    show_all();
}

StageNoteBanner::~StageNoteBanner() {
    _themeConnection.disconnect();
    _messagesConnection.disconnect();
}

void StageNoteBanner::setNote(const std::string& note) {
    // An unchanged note costs no new layout; a changed one may wrap to another number of lines,
    // hence the resize below.
    if (note == _in.note) return;
    _in.note = note;
    _text.set_text(note);
    queue_resize();
}

void StageNoteBanner::relabel() {
    // The close button shows only an icon, so the same text serves as its tooltip and its
    // screen-reader name.
    const auto text = pick(_messages.current(), live_texts::hideNote);
    _close->set_tooltip_text(text);
    _close->get_accessible()->set_name(text);
}

void StageNoteBanner::restyle() {
    const auto theme = _theme.get();
    // Without a theme nothing is created, so the first call that has one still counts as the
    // first.
    if (!theme) return;
    const auto [background, foreground] =
        AppColors::getPaletteColors(kPaletteEntry, theme->inputs.brightness, theme->inputs.ink);
    const bool first = !_css;
    if (first) _css = Gtk::CssProvider::create();
    // Doubled braces are literal braces to fmt; {0} is the background and {1} the text colour.
    // Later calls reload this same provider, which restyles the widgets it is already attached to.
    _css->load_from_data(fmt::format(
        ".stage-note-banner {{ background-color: {0}; border-radius: 12px; }}"
        ".stage-note-banner button {{ background: transparent; background-image: none; border: none;"
        " box-shadow: none; color: {1}; padding: 10px 4px 10px 14px; }}"
        ".stage-note-banner button#stage_note_banner_close {{ padding: 0; border-radius: 999px; }}"
        ".stage-note-banner label {{ color: {1}; font-weight: 600; }}",
        noteCssColor(background), noteCssColor(foreground)));
    if (!first) return;
    auto apply = [this](Gtk::Widget& w) {
        // In GTK 3 a provider added to a style context reaches that widget alone, not its
        // children, so each one gets it. The raised priority lets these rules win over sheets at
        // plain application priority.
        w.get_style_context()->add_provider(_css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
    };
    apply(*this);
    apply(_body);
    apply(_text);
    apply(*_close);
    if (auto* icon = _close->get_child()) apply(*icon);
}

}  // namespace bramet
