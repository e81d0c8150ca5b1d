/*
 * Shows one cover large, lets the user zoom it, and replaces, removes or searches for it. The
 * picking, deleting and searching coroutines change the file, drop its cached decodes and update
 * the inputs; showPicture then hands path, time and size to the picture widget, and checkFile asks
 * whether the file exists and rebuilds the buttons. Side and zoom together give the picture's
 * size, while the scrolled area around it keeps the plain side. Closing goes through a callback
 * that takes the page off the root overlay, and work that outlasts the page tests a shared alive
 * flag.
 */
#include "core/presentation/widgets/cover_viewer_page.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <fstream>

#include "core/data/services/file_chooser.hpp"
#include "core/data/services/music_brainz_cover_art_service.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/component_texts.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/cover_viewer_texts.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/worker_task.hpp"
#include "core/router/router.hpp"
#include "core/theme/app_icon.hpp"

namespace bramet {

namespace {

namespace texts = cover_viewer_texts;

// One step multiplies or divides, so a step in and a step out cancel. Six steps from 1 reach about
// 3.81 and the seventh is held at 4.
constexpr double kMinZoom = 1, kMaxZoom = 4, kZoomStep = 1.25;
constexpr std::chrono::milliseconds kSnackFor{4000};

constexpr const char* kCss = R"css(
.bramet-cover-page {
  background-color: rgba(0, 0, 0, 0.5);
  background-image: linear-gradient(alpha(@surface, 0.5), alpha(@surface, 0.5));
}
.bramet-cover-page scrolledwindow, .bramet-cover-page viewport { background: none; border: none; }
.bramet-cover-remove label { color: @error; }
.bramet-cover-page .bramet-island label { color: @on_surface; }
.bramet-cover-page .bramet-island .bramet-cover-remove label { color: @error; }
)css";

// A flat button showing a Material icon; its tooltip is its screen-reader name.
Gtk::Button* symbolButton(const std::string& name, const std::string& icon, const std::string& tooltip,
                          std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->add(*Gtk::make_managed<AppIcon>(icon, 24));
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->get_accessible()->set_name(tooltip);
    button->signal_clicked().connect(std::move(onClick));
    return button;
}

// Limits what the chooser offers by name; copyPictureAsCover looks at the content itself.
const std::vector<std::string> kImageExtensions{"jpg", "jpeg", "png", "webp", "gif", "bmp"};

// The chosen picture copied unchanged, when no cover maker is given: only a
// file whose first bytes show an image, written beside the old cover and
// renamed over it so a failed copy leaves the old one.
void copyPictureAsCover(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + source.filename().string());
    std::string head(16, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 16 bytes leaves the rest unread, and the test must see only what was
    // read.
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (!MusicBrainzCoverArtService::looksLikeImage(head)) {
        throw std::runtime_error(source.filename().string() + " is not an image");
    }
    auto temporary = target;
    // Appends to the file name, so "a.jpg" becomes "a.jpg.part" in the same folder. The rename
    // then stays on one file system and replaces the old cover in one step.
    temporary += ".part";
    // Overwriting lets a partial file left by an earlier failure be reused instead of blocking the
    // copy.
    std::filesystem::copy_file(source, temporary, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(temporary, target);
}

}  // namespace

void coverPinchBegin(GtkGesture*, GdkEventSequence*, gpointer self) {
    auto* page = static_cast<CoverViewerPage*>(self);
    // GTK reports the pinch scale relative to the start of the gesture, so it is applied to the
    // zoom held here and not to the current one: from zoom 2, a scale of 1.5 gives 3 however many
    // events came between.
    page->_pinchStart = page->_zoom;
}
void coverPinchChanged(GtkGestureZoom*, double scale, gpointer self) {
    auto* page = static_cast<CoverViewerPage*>(self);
    page->setZoom(page->_pinchStart * scale);
}
void coverOutsideReleased(GtkGestureMultiPress*, int, double x, double y, gpointer self) {
    auto* page = static_cast<CoverViewerPage*>(self);
    // A tap on the picture does nothing; anywhere else on the page closes it.
    int px = 0, py = 0;
    // The gesture sits on the page, so its point is turned into the zoom area's coordinates, where
    // the picture's view starts at 0, 0.
    page->translate_coordinates(*page->_zoomArea, static_cast<int>(x), static_cast<int>(y), px, py);
    const bool onPicture = px >= 0 && py >= 0 && px < page->_zoomArea->get_allocated_width() &&
                           py < page->_zoomArea->get_allocated_height();
    // Closing waits for the idle loop because the gesture that is still being handled belongs to
    // the page. The flag covers a page that went away before then.
    if (!onPicture) Glib::signal_idle().connect_once([page, alive = page->_alive] {
        if (*alive) page->close();
    });
}

// Three quarters of the width within limits: 400 gives 300, 300 would give 225 and is raised to
// 250, and 1000 is held at 320.
double CoverViewerPage::pictureSide(double windowWidth) { return std::clamp(windowWidth * 0.75, 250.0, 320.0); }

CoverViewerPage::CoverViewerPage(CoverViewerInputs inputs, CoverViewerServices services,
                                 std::function<void()> onClose)
    : _inputs(std::move(inputs)), _services(std::move(services)), _onClose(std::move(onClose)) {
    installScreenCss(*this, "bramet-cover-page-css", kCss);
    set_name("cover_viewer_page");
    get_style_context()->add_class("bramet-cover-page");
    // Key presses reach the zoom shortcuts only while the page can hold the focus.
    set_can_focus(true);
    add_events(Gdk::KEY_PRESS_MASK | Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);

    auto* layers = Gtk::make_managed<Gtk::Overlay>();
    _zoomArea = Gtk::make_managed<Gtk::ScrolledWindow>();
    _zoomArea->set_name("cover_zoom_area");
    // The external policy shows no scrollbars yet lets the picture be larger than the view, with
    // the adjustments moving it.
    _zoomArea->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_EXTERNAL);
    _zoomArea->set_halign(Gtk::ALIGN_CENTER);
    _zoomArea->set_valign(Gtk::ALIGN_CENTER);
    // Filled by position, so the order must follow the fields of CoverArtInputs. The title serves
    // as the seed, false means not loading, 24 is the corner radius and true asks for the border.
    CoverArtInputs picture{_inputs.coverPath, _side, false, _inputs.title, _inputs.updatedAtMs,
                           _inputs.placeholderIcon, _inputs.placeholderBackground, _inputs.placeholderIconColor,
                           24, true};
    _picture = Gtk::make_managed<CoverArtImage>(_services.cache, _services.theme, picture);
    _picture->set_name(_inputs.heroTag);
    _picture->get_accessible()->set_name(texts::coverArtFor(_services.l10n) + _inputs.title);
    _zoomArea->add(*_picture);
    // The overlay places its layers against its main child: a full-size box
    // that centres the picture.
    auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    middle->set_center_widget(*_zoomArea);
    layers->add(*middle);

    // The two ends of the top bar float on their own: the back island at the
    // start, the action islands at the end.
    auto* backIsland = Gtk::make_managed<FloatingIsland>();
    backIsland->append(*symbolButton("cover_back", "close", component_texts::back(_services.l10n), [this] { close(); }));
    _actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    for (auto* end : std::initializer_list<Gtk::Widget*>{backIsland, _actions}) {
        end->set_valign(Gtk::ALIGN_START);
        end->set_halign(end == backIsland ? Gtk::ALIGN_START : Gtk::ALIGN_END);
        end->set_margin_start(12);
        end->set_margin_end(12);
        end->set_margin_top(8);
        layers->add_overlay(*end);
    }
    add(*layers);

    // In GTK 3 the widget does not own its gestures; both references belong to this page and are
    // released in the destructor.
    _pinch = gtk_gesture_zoom_new(GTK_WIDGET(_zoomArea->gobj()));
    g_signal_connect(_pinch, "begin", G_CALLBACK(coverPinchBegin), this);
    g_signal_connect(_pinch, "scale-changed", G_CALLBACK(coverPinchChanged), this);
    _outsideTap = gtk_gesture_multi_press_new(GTK_WIDGET(gobj()));
    g_signal_connect(_outsideTap, "released", G_CALLBACK(coverOutsideReleased), this);

    // The page is complete with what is known now; the answer to checkFile comes later and
    // rebuilds the buttons again.
    rebuildActions();
    showPicture();
    show_all();
    checkFile();
}

CoverViewerPage::~CoverViewerPage() {
    *_alive = false;
    g_object_unref(_pinch);
    g_object_unref(_outsideTap);
}

// New inputs are stored in any case, but the picture and buttons are refreshed only for another
// path or time. A changed searchOnline alone shows up at the next rebuild of the buttons.
void CoverViewerPage::setInputs(CoverViewerInputs inputs) {
    const bool changed = inputs.coverPath != _inputs.coverPath || inputs.updatedAtMs != _inputs.updatedAtMs;
    _inputs = std::move(inputs);
    if (changed) {
        showPicture();
        checkFile();
    }
}

void CoverViewerPage::checkFile() {
    // The page keeps what it shows until the answer comes; older answers are dropped.
    const unsigned generation = ++_checkGeneration;
    if (!_inputs.coverPath) {
        _exists = false;
        _testedPath.reset();
        rebuildActions();
        return;
    }
    const std::string path = *_inputs.coverPath;
    _services.cache.exists(path, [this, alive = _alive, generation, path](bool found) {
        if (!*alive || generation != _checkGeneration) return;
        _exists = found;
        _testedPath = path;
        // The placeholder that replaces a missing file has no zoom, so an enlarged view goes back
        // to its plain side.
        if (!found) setZoom(1);
        rebuildActions();
    });
}

void CoverViewerPage::showPicture() {
    // Starts from the widget's own inputs, so seed, icon, colours and border stay as the
    // constructor set them.
    CoverArtInputs picture = _picture->inputs();
    picture.coverPath = _inputs.coverPath;
    picture.updatedAtMs = _inputs.updatedAtMs;
    // The size carries the zoom, so a closer view can ask for a finer decode: at scale factor 1,
    // side 300 uses width 512, and zoom 2 needs 600 and loads the full file.
    picture.size = _side * _zoom;
    _picture->setInputs(picture);
    // The view keeps its side whatever the zoom is: side 300 at zoom 2 puts a picture of 600
    // behind a window of 300.
    _zoomArea->set_size_request(static_cast<int>(_side), static_cast<int>(_side));
}

void CoverViewerPage::rebuildActions() {
    for (auto* child : _actions->get_children()) _actions->remove(*child);  // managed: goes with it
    const auto& l = _services.l10n;
    if (showsCover()) {
        auto* removeIsland = Gtk::make_managed<FloatingIsland>();
        auto* remove = symbolButton("cover_remove", "delete", texts::removeCover(l), [this] { deleteCover(); });
        remove->get_style_context()->add_class("bramet-cover-remove");
        removeIsland->append(*remove);
        _actions->pack_start(*removeIsland, Gtk::PACK_SHRINK);
    }
    auto* pickIsland = Gtk::make_managed<FloatingIsland>();
    pickIsland->append(*symbolButton("cover_gallery", "photo_library", texts::gallery(l),
                                       [this] { pickImage(ImageSource::gallery); }));
    pickIsland->append(*symbolButton("cover_camera", "photo_camera", texts::camera(l),
                                       [this] { pickImage(ImageSource::camera); }));
    // The search button appears only when the caller gave a search to run.
    if (_inputs.searchOnline) {
        pickIsland->append(*symbolButton("cover_search", "travel_explore", texts::searchOnline(l),
                                           [this] { handleSearchOnline(); }));
    }
    _actions->pack_start(*pickIsland, Gtk::PACK_SHRINK);
    _actions->show_all();
}

void CoverViewerPage::on_size_allocate(Gtk::Allocation& allocation) {
    const double side = pictureSide(allocation.get_width());
    // showPicture changes size requests, which asks for a new layout; without this test each
    // allocation would cause the next.
    if (side != _side) {
        _side = side;
        showPicture();
    }
    Gtk::EventBox::on_size_allocate(allocation);
}

void CoverViewerPage::setZoom(double zoom) {
    // Only a shown cover zooms; the placeholder stays at its side.
    zoom = showsCover() ? std::clamp(zoom, kMinZoom, kMaxZoom) : kMinZoom;
    if (zoom == _zoom) return;
    auto h = _zoomArea->get_hadjustment(), v = _zoomArea->get_vadjustment();
    // Keep the middle of the view in the middle.
    const double cx = (h->get_value() + _side / 2) / (_side * _zoom), cy = (v->get_value() + _side / 2) / (_side * _zoom);
    _zoom = zoom;
    showPicture();
    // The adjustments would learn the new size only at the next layout. Until then set_value would
    // be held to the old range, which at zoom 1 allows no scrolling, so the upper ends are raised
    // first.
    h->set_upper(_side * _zoom);
    v->set_upper(_side * _zoom);
    h->set_value(cx * _side * _zoom - _side / 2);
    v->set_value(cy * _side * _zoom - _side / 2);
}

bool CoverViewerPage::on_key_press_event(GdkEventKey* event) {
    switch (event->keyval) {
        case GDK_KEY_plus:
        // On many keyboards plus is the shifted equals key, so the plain key zooms in as well.
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            setZoom(_zoom * kZoomStep);
            return true;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract:
            setZoom(_zoom / kZoomStep);
            return true;
        default:
            return Gtk::EventBox::on_key_press_event(event);
    }
}

bool CoverViewerPage::on_scroll_event(GdkEventScroll* event) {
    // Scrolling without Ctrl is left to the base class.
    if (!(event->state & GDK_CONTROL_MASK)) return Gtk::EventBox::on_scroll_event(event);
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) dy = -1;
    if (event->direction == GDK_SCROLL_DOWN) dy = 1;
    // Only the sign of a smooth delta counts, so one event is one step whatever its length. A
    // delta of 0 changes nothing, yet the event still counts as handled.
    if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
    if (dy < 0) setZoom(_zoom * kZoomStep);
    if (dy > 0) setZoom(_zoom / kZoomStep);
    return true;
}

// The page does not remove itself: the callback decides what closing means, and without one
// nothing happens.
void CoverViewerPage::close() {
    if (_onClose) _onClose();
}

void CoverViewerPage::snack(const std::string& text) {
    showAutoSnackBar(_services.snackBars, _services.timers, {.text = text, .duration = kSnackFor});
}

void CoverViewerPage::pickImage(ImageSource source) {
    if (source == ImageSource::camera) {
        // The desktop has no camera source for the picker.
        snack(texts::pickFailed(_services.l10n) + texts::noCamera(_services.l10n));
        return;
    }
    _services.chooser.pickFile(kImageExtensions, [this, alive = _alive](std::optional<ChosenFile> chosen) {
        // The page may have closed while the chooser was open. An empty choice ends quietly, with
        // no message.
        if (!*alive || !chosen) return;
        // A choice without a local path cannot be copied, so the message names the file instead.
        if (!chosen->path) {
            snack(texts::pickFailed(_services.l10n) + texts::notLocalFile(_services.l10n, chosen->name));
            return;
        }
        runPick(*chosen->path);
    });
}

// The source is taken by value because the coroutine still needs it after the caller's own string
// may be gone.
Task<void> CoverViewerPage::runPick(std::string source) {
    auto alive = _alive;
    const std::filesystem::path target = _services.coversFolder / _inputs.fileName;
    try {
        // Each task is named before it is awaited: GCC 12 mishandles
        // temporaries with captures inside a co_await expression.
        Task<void> folderMade = runOnWorkerThread([folder = _services.coversFolder] {
            std::filesystem::create_directories(folder);
        });
        co_await folderMade;
        // A given cover maker writes the target itself; otherwise the file is checked and copied
        // off the main thread. Either way an exception ends in the handler below.
        Task<void> made = _services.makeCover ? _services.makeCover(source, target)
                                              : runOnWorkerThread([source, target] { copyPictureAsCover(source, target); });
        co_await made;
        if (!*alive) co_return;
        // The new picture may use the same path as the old one, and the cache knows files by path
        // and width alone, so the old decode would otherwise be shown again.
        evictCoverImage(_services.cache, target.string());
        // The caller is told before the page changes: if that throws, the page keeps its earlier
        // inputs and shows the error.
        if (_inputs.coverChanged) {
            Task<void> told = _inputs.coverChanged(target.string());
            co_await told;
        }
        if (!*alive) co_return;
        _inputs.coverPath = target.string();
        // The new time makes the inputs differ from the earlier ones even when the path is
        // unchanged.
        _inputs.updatedAtMs = _services.nowMs();
        snack(texts::updated(_services.l10n));
        showPicture();
        checkFile();
    } catch (const std::exception& e) {
        if (*alive) snack(texts::pickFailed(_services.l10n) + e.what());
    }
}

void CoverViewerPage::deleteCover() {
    const auto& l = _services.l10n;
    showConfirmSheet(_services.sheets, l,
                     {texts::removeCover(l), texts::confirmText(l), texts::deleteLabel(l), {}, true})
        .then(*this, [this](const bool& confirmed) {
            if (confirmed) runDelete();
        });
}

Task<void> CoverViewerPage::runDelete() {
    auto alive = _alive;
    try {
        if (_inputs.coverPath) {
            const std::string path = *_inputs.coverPath;
            evictCoverImage(_services.cache, path);
            // A file already gone is not an error: the cover is removed either way.
            Task<void> gone = runOnWorkerThread([path] { std::filesystem::remove(path); });
            co_await gone;
        }
        if (_inputs.coverChanged) {
            Task<void> told = _inputs.coverChanged(std::nullopt);
            co_await told;
        }
        if (!*alive) co_return;
        _inputs.coverPath.reset();
        _inputs.updatedAtMs = _services.nowMs();
        snack(texts::removed(_services.l10n));
        // setZoom returns early when the zoom is already 1, so showPicture still has to be called
        // to pass on the removed path.
        setZoom(1);
        showPicture();
        checkFile();
    } catch (const std::exception& e) {
        if (*alive) snack(texts::deleteFailed(_services.l10n) + e.what());
    }
}

void CoverViewerPage::handleSearchOnline() {
    if (_inputs.searchOnline) runSearch();
}

Task<void> CoverViewerPage::runSearch() {
    auto alive = _alive;
    try {
        Task<std::optional<std::string>> search = _inputs.searchOnline();
        const std::optional<std::string> path = co_await search;
        // No path means the search ended without a choice, and the page stays as it is.
        if (!path || !*alive) co_return;
        // The search may have written to the path already shown, so decodes of its earlier content
        // must go before showPicture.
        evictCoverImage(_services.cache, *path);
        _inputs.coverPath = path;
        _inputs.updatedAtMs = _services.nowMs();
        showPicture();
        checkFile();
        if (_inputs.coverChanged) {
            Task<void> told = _inputs.coverChanged(path);
            co_await told;
        }
    } catch (const std::exception& e) {
        // The search shows its own errors; nothing was saved.
        AppLogger::warning(std::string("Cover search ended with an error: ") + e.what(), "UI");
    }
}

CoverViewerPage& showCoverViewerPage(RootOverlay& root, Router& router, CoverViewerInputs inputs,
                                     CoverViewerServices services) {
    // Shared between the page's close callback and the back guard, because both must exist before
    // the page pointer and the guard's number are known.
    struct Closing {
        Router* router;
        int guard = 0;
        CoverViewerPage* page = nullptr;
        bool closed = false;
    };
    auto state = std::make_shared<Closing>();
    state->router = &router;
    // Reached from the back button, a tap outside and the back guard; the closed flag makes a
    // second call do nothing. The root is held by reference and has to outlive the page.
    auto closeNow = [state, &root] {
        if (state->closed) return;
        state->closed = true;
        state->router->removeBackGuard(state->guard);
        // Not inside the page's own handler: it goes on the next idle.
        Glib::signal_idle().connect_once([page = state->page, &root] {
            static_cast<Gtk::Container&>(root).remove(*page);
        });
    };
    auto* page = Gtk::make_managed<CoverViewerPage>(std::move(inputs), std::move(services), closeNow);
    state->page = page;
    // With this the state is complete: closeNow needs both the page and the guard, so it must not
    // run before this point.
    state->guard = router.addBackGuard([closeNow] {
        closeNow();
        return true;
    });
    root.addLayer(*page);
    // Gives the page the keyboard at once, so the zoom keys work without a click.
    page->grab_focus();
    // The page is managed by its container, so the reference must not be used once closing has
    // removed it.
    return *page;
}

}  // namespace bramet
