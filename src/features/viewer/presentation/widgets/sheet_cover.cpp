/*
 * Shows a cover image inside a flat button, with a drawn mark on top that appears only on failure.
 * setCover() passes the score and search state to the image, sets the mark and the button's
 * sensitivity, then stores the state and title for relabel(). relabel() derives the tooltip and
 * accessible name from those two fields, and also runs when the app's messages change, so the
 * stored values must be current before it is called.
 */
#include "features/viewer/presentation/widgets/sheet_cover.hpp"

#include <atk/atk.h>
#include <atkmm/object.h>
#include <gtkmm/cssprovider.h>

#include <chrono>
#include <numbers>

#include "core/theme/app_icon.hpp"
#include "core/theme/cairo_color.hpp"
#include "features/viewer/presentation/widgets/viewer_texts.hpp"

namespace bramet {

namespace {

// Icon and padding together make the mark 16 + 2 * 4 = 24 pixels across, and the inset keeps it 5
// pixels off the corner.
constexpr double kMarkIcon = 16;
constexpr double kMarkPadding = 4;
constexpr int kMarkInset = 5;

std::int64_t millisOf(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

SheetCover::SheetCover(CoverCache& cache, ThemeDataHolder& theme, AppMessages& messages)
    : _messages(messages), _theme(theme) {
    set_name("sheet_cover");
    set_relief(Gtk::RELIEF_NONE);
    auto css = Gtk::CssProvider::create();
    css->load_from_data("button { padding: 0; border: none; background: transparent; box-shadow: none; }");
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    _image = std::make_unique<CoverArtImage>(cache, theme, CoverArtInputs{.size = kSize});
    _image->set_size_request(static_cast<int>(kSize), static_cast<int>(kSize));
    _overlay.add(*_image);

    // The failure mark: a cloud-off icon in a round of the surface colour.
    const int mark = static_cast<int>(kMarkIcon + 2 * kMarkPadding);
    _mark.set_name("sheet_cover_failed_mark");
    _mark.set_size_request(mark, mark);
    _mark.set_halign(Gtk::ALIGN_END);
    _mark.set_valign(Gtk::ALIGN_END);
    _mark.set_margin_end(kMarkInset);
    _mark.set_margin_bottom(kMarkInset);
    _mark.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cairo) {
        auto data = _theme.get();
        // Without theme data there are no colours to draw with, so the mark stays blank.
        if (!data) return true;
        cairo_t* cr = cairo->cobj();
        const double size = kMarkIcon + 2 * kMarkPadding;
        cairo_arc(cr, size / 2, size / 2, size / 2, 0, 2 * std::numbers::pi);
        setSourceArgb(cr, (*data)[color::ColorRole::surface], 0.85);
        cairo_fill(cr);
        paintAppIcon(cr, "cloud_off", kMarkPadding, kMarkPadding, kMarkIcon, (*data)[color::ColorRole::onSurface]);
        return true;
    });
    _overlay.add_overlay(_mark);
    // Lets pointer events through to the button, so a tap on the mark still opens the cover.
    _overlay.set_overlay_pass_through(_mark, true);
    // Keeps a show_all() on a parent from revealing the mark. Its visibility is left to
    // setCover(), and the overlay and image are shown one by one below.
    _mark.set_no_show_all(true);
    add(_overlay);
    _overlay.show();
    _image->show();
    _messagesConnection = messages.signalChanged().connect(
        sigc::track_obj([this](const std::shared_ptr<const AppLocalizations>&) { relabel(); }, *this));
}

SheetCover::~SheetCover() { _messagesConnection.disconnect(); }

void SheetCover::setCover(const Score& score, bool interactive, SheetCoverState state) {
    // The state's path is copied here, because the state is moved into _state further down.
    _image->setInputs(CoverArtInputs{.coverPath = state.path,
                                     .size = kSize,
                                     .loading = state.searching,
                                     .seed = score.title(),
                                     .updatedAtMs = millisOf(score.updatedAt())});
    _mark.set_visible(state.failed);
    if (state.failed) _mark.queue_draw();
    set_sensitive(interactive);
    // Must be read before _state is replaced, or the old and new values could no longer be
    // compared.
    const bool busyChanged = state.searching != _state.searching;
    _state = std::move(state);
    _title = score.title();
    relabel();
    if (busyChanged) {
        if (auto accessible = get_accessible()) {
            // Setting a field does not tell assistive tools anything, so the busy change is
            // reported by hand, and only when it really flipped.
            atk_object_notify_state_change(accessible->gobj(), ATK_STATE_BUSY, _state.searching);
        }
    }
}

// Searching wins over failed, and with neither the name is the song's title.
void SheetCover::relabel() {
    const auto& l10n = _messages.current();
    std::string name = _title;
    if (_state.searching) {
        name = pick(l10n, viewer_texts::searchingCover);
    } else if (_state.failed) {
        name = pick(l10n, viewer_texts::coverFailed);
    }
    set_tooltip_text(name);
    // A live region: the new name of the element is what screen readers read out.
    if (auto accessible = get_accessible(); accessible && accessible->get_name() != name) accessible->set_name(name);
}

}  // namespace bramet
