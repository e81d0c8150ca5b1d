/*
 * Chooses what a setlist's picture shows and builds it from cover images, with a coloured frame
 * painted underneath. Changes of inputs, theme, the show-covers setting or the setlist's song
 * covers lead to rebuild(), which picks the layout, replaces the child widget and stores the
 * layout's name. on_draw() reads that name to decide whether to paint the frame. Both derive the
 * frame's width as size / 28, and the two must stay equal or the covers no longer fit the frame.
 */
#include "features/setlists/presentation/widgets/setlist_cover.hpp"

#include <gtkmm/grid.h>
#include <sigc++/adaptors/hide.h>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/app_theme.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/setlists/domain/setlist_colors.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"

namespace bramet {

namespace {

// Counts as light while no theme is there.
bool isDarkCover(ProviderScope& scope) {
    auto theme = scope.get(themeDataProvider).get();
    return theme && theme->isDark();
}

// Runs clockwise from the top right corner; Cairo joins the arcs with the straight sides and
// close_path() adds the top one. The new sub-path keeps a line from being drawn from an earlier
// point to the first arc.
void coverRoundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

// Takes 0xAARRGGBB and scales each byte to 0..1, as Cairo expects: 0xff becomes 1.0.
void setCoverArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
    cr->set_source_rgba(((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0,
                        ((argb >> 24) & 0xff) / 255.0);
}

}  // namespace

// A non-empty own path wins whatever the songs offer. Otherwise the count decides: 0 gives the
// placeholder, 1 to 3 a single cover, 4 or more the grid, so three covers still show just the
// first.
std::string setlistCoverLayout(const std::optional<std::string>& coverPath, std::size_t songCovers) {
    if (coverPath && !coverPath->empty()) return "own";
    if (songCovers >= 4) return "grid";
    if (songCovers > 0) return "single";
    return "placeholder";
}

SetlistCover::SetlistCover(ProviderScope& scope, SetlistCoverInputs inputs) : _scope(scope), _inputs(std::move(inputs)) {
    // Without a window of its own the box lets the parent's background show around the rounded
    // corners.
    set_visible_window(false);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    _theme = scope.get(themeDataProvider).signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &SetlistCover::rebuild)));
    _covers = scope.get(appSettingsProvider).showCovers().signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &SetlistCover::rebuild)));
    rebuild();
}

void SetlistCover::setInputs(SetlistCoverInputs inputs) {
    _inputs = std::move(inputs);
    rebuild();
}

// Empty when there is no setlist to ask, when an own cover makes the songs needless, or when
// covers are switched off. With no own cover, that last case leads to the placeholder.
std::vector<Score> SetlistCover::songCovers() const {
    if (!_inputs.setlistUuid || (_inputs.coverPath && !_inputs.coverPath->empty())) return {};
    if (!_scope.get(appSettingsProvider).showCovers().get()) return {};
    return _scope.get(setlistCoverScoresProvider, *_inputs.setlistUuid).coverScores();
}

void SetlistCover::rebuild() {
    // The inputs may name another setlist by now, so the old subscription goes first. Without this
    // each rebuild would add one more, and a single change would then rebuild several times.
    _summary.disconnect();
    if (_inputs.setlistUuid) {
        _summary = _scope.get(setlistCoverScoresProvider, *_inputs.setlistUuid)
                       .state()
                       .signalChanged()
                       .connect(sigc::hide(sigc::mem_fun(*this, &SetlistCover::rebuild)));
    }
    const auto songs = songCovers();
    const std::string layout = setlistCoverLayout(_inputs.coverPath, songs.size());
    if (auto* old = get_child()) {
        remove();
        delete old;
    }
    // on_draw() paints by this name, so it has to change together with the child.
    _layout = layout;
    const double size = _inputs.size;
    set_size_request(static_cast<int>(size), static_cast<int>(size));
    const auto colors = setlistColors(_inputs.title, isDarkCover(_scope));
    auto& cache = _scope.get(coverCacheProvider);
    auto& theme = _scope.get(themeDataProvider);
    // The placeholder image gets the setlist's colours, rounding and border itself, which is why
    // on_draw() paints no frame for it.
    if (layout == "placeholder") {
        auto* image = new CoverArtImage(cache, theme,
                                        CoverArtInputs{.size = size,
                                                       .seed = _inputs.title,
                                                       .placeholderIcon = "queue_music",
                                                       .placeholderBackground = color::Argb(colors.background),
                                                       .placeholderIconColor = color::Argb(colors.frame),
                                                       .cornerRadius = 16,
                                                       .border = true});
        add(*Gtk::manage(image));
        show_all();
        queue_draw();
        return;
    }
    // At size 56 the frame is 2 wide, which leaves 52 inside: one cover of 52, or four of 26.
    const double frame = size / 28.0;
    const double inner = size - 2 * frame;
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_halign(Gtk::ALIGN_CENTER);
    grid->set_valign(Gtk::ALIGN_CENTER);
    // Square corners and no border here: the frame is painted by on_draw(), whose clip rounds the
    // outer corners.
    auto coverOf = [&](const std::optional<std::string>& path, const std::string& seed, std::optional<std::int64_t> ms,
                       double side) {
        return Gtk::manage(new CoverArtImage(cache, theme,
                                             CoverArtInputs{.coverPath = path,
                                                            .size = side,
                                                            .seed = seed,
                                                            .updatedAtMs = ms,
                                                            .placeholderIcon = "music_note",
                                                            .cornerRadius = 0,
                                                            .border = false}));
    };
    auto msOf = [](const Score& s) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(s.updatedAt().time_since_epoch()).count();
    };
    if (layout == "own") {
        grid->attach(*coverOf(_inputs.coverPath, _inputs.title, _inputs.updatedAtMs, inner), 0, 0);
    } else if (layout == "grid") {
        // "grid" means at least four songs, so the indexes hold. They fill row by row: 0 and 1 on
        // top, 2 and 3 below.
        for (int i = 0; i < 4; ++i) {
            const auto& s = songs[static_cast<std::size_t>(i)];
            grid->attach(*coverOf(s.coverArtPath(), s.title(), msOf(s), inner / 2), i % 2, i / 2);
        }
    } else {
        // "single" means at least one song, so front() exists.
        grid->attach(*coverOf(songs.front().coverArtPath(), songs.front().title(), msOf(songs.front()), inner), 0, 0);
    }
    add(*grid);
    show_all();
    queue_draw();
}

bool SetlistCover::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (_layout != "placeholder" && !_layout.empty()) {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        // The square is centred in what was allocated and never exceeds the requested size, even
        // if the parent gives more room.
        const double size = std::min({w, h, _inputs.size});
        const double x = (w - size) / 2;
        const double y = (h - size) / 2;
        const auto colors = setlistColors(_inputs.title, isDarkCover(_scope));
        coverRoundedRect(cr, x, y, size, size, 16);
        setCoverArgb(cr, colors.frame);
        cr->fill();
        const double frame = size / 28.0;
        // The inner radius shrinks by the frame's width so both curves share a centre: 16 - 2 = 14
        // at size 56. From size 448 on the frame is 16 or wider, and the floor of 0 keeps the
        // radius from going negative.
        coverRoundedRect(cr, x + frame, y + frame, size - 2 * frame, size - 2 * frame, std::max(0.0, 16 - frame));
        setCoverArgb(cr, colors.background);
        // Keeps the path after filling, because the clip that follows uses it.
        cr->fill_preserve();
        // The song covers stay inside the frame's inner corners.
        cr->clip();
    }
    // The child is drawn here, after the frame and under the clip; drawing it earlier would let
    // the fills cover it.
    return Gtk::EventBox::on_draw(cr);
}

}  // namespace bramet
