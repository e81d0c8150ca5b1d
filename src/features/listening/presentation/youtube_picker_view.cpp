/*
 * Shows the search page in a sheet and closes the sheet with the first video id found. The web
 * view's load and address reports go through the picker state into taken(), which either queues
 * the closing or brings the loading strip up to date. A failed load swaps the web view for an
 * offline notice with a retry button. Work that runs later, from the main loop or a timer, either
 * holds its own copies or checks the shared _alive flag before it touches the page.
 */
#include "features/listening/presentation/youtube_picker_view.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/progressbar.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/providers/post_back.hpp"
#include "core/theme/app_icon.hpp"
#include "features/listening/presentation/youtube_player_web_view.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Time between two steps of the loading strip; pulse() arms a new one-shot for each step.
constexpr std::chrono::milliseconds kPulseEvery{120};

constexpr const char* kYoutubePickerViewCss = R"css(
.bramet-youtube-picker { background-color: @surface; }
.bramet-youtube-picker .picker-title { font-size: 20px; font-weight: 600; }
.bramet-youtube-picker progressbar trough, .bramet-youtube-picker progressbar progress { min-height: 2px; }
)css";

// The texts stand in the order English, Spanish, Italian, here and in the helpers below; a new
// text must keep that order.
std::string pickTitle(const AppLocalizations& l) { return pick(l, {"Pick a video", "Elegir un vídeo", "Scegli un video"}); }
std::string cancelText(const AppLocalizations& l) { return pick(l, {"Cancel", "Cancelar", "Annulla"}); }
std::string offlineText(const AppLocalizations& l) {
    return pick(l, {"YouTube can't be reached. Check your internet connection and try again.",
                    "No se puede acceder a YouTube. Comprueba tu conexión a internet y vuelve a intentarlo.",
                    "Impossibile raggiungere YouTube. Controlla la connessione a internet e riprova."});
}
std::string retryText(const AppLocalizations& l) { return pick(l, {"Retry", "Reintentar", "Riprova"}); }

// The page: the bar, the loading strip and the web view. It owns the web
// view, so closing the sheet ends the page.
class PickerPage : public Gtk::Overlay {
public:
    // The settings are copied into the state and the texts into the widgets, but the timer source
    // is kept by reference and must outlive the page.
    PickerPage(const AppLocalizations& l10n, const std::string& searchText, const YoutubePickerSettings& settings,
               TimerSource& timers, SheetRef<std::string> sheet)
        : _state(settings), _timers(timers), _sheet(std::move(sheet)), _body(Gtk::ORIENTATION_VERTICAL) {
        set_name("youtube_picker");
        installScreenCss(*this, "bramet-youtube-picker-css", kYoutubePickerViewCss);
        get_style_context()->add_class("bramet-youtube-picker");

        YoutubePlayerWebViewOptions options;
        options.role = YoutubeWebViewRole::search;
        options.extraAllowedOrigins = settings.extraAllowedOrigins;
        if (!settings.contentFilterFolder.empty()) options.contentFilterFolder = settings.contentFilterFolder;
        YoutubePlayerWebViewEvents events;
        events.loadStarted = [this](const std::string& uri) { taken(_state.loadStarted(uri)); };
        events.loadFinished = [this](const std::string& uri) { taken(_state.loadFinished(uri)); };
        // Address changes inside the page are no loads, so they go straight to takeVideo() and
        // leave the loading flag alone.
        events.uriChanged = [this](const std::string& uri) { taken(_state.takeVideo(uri)); };
        // WebKit's own error page says only "Error resolving ...": the page says why, in the app's language.
        events.failed = [this](const std::string& reason) {
            AppLogger::warning("YouTube search page not shown: " + reason, "Listening");
            // Hiding the view waits for the main loop, and the page may be gone by then. The
            // lambda therefore holds its own share of the flag and reads it before using this.
            postToMainLoop([this, alive = _alive] {
                if (*alive) showOffline();
            });
        };
        _web = std::make_unique<YoutubePlayerWebView>(std::move(events), std::move(options));

        // Leaves room for the bar, which floats over the body from 12 pixels down: 72 - 12 = 60
        // pixels for its height and the gap below it.
        _body.set_margin_top(72);
        _progress.set_name("youtube_picker_progress");
        _progress.set_size_request(-1, 2);
        _strip.set_size_request(-1, 2);
        _strip.pack_start(_progress, true, true);
        _body.pack_start(_strip, false, false);
        Gtk::Widget* view = Glib::wrap(_web->widget());
        view->set_name("youtube_picker_webview");
        view->set_hexpand(true);
        view->set_vexpand(true);
        _body.pack_start(*view, true, true);
        add(_body);

        // The bar: close at the start, the title centred over the whole bar.
        auto* bar = Gtk::make_managed<Gtk::Overlay>();
        bar->set_valign(Gtk::ALIGN_START);
        bar->set_margin_start(16);
        bar->set_margin_end(16);
        bar->set_margin_top(12);
        auto* island = Gtk::make_managed<FloatingIsland>();
        island->set_halign(Gtk::ALIGN_START);
        island->append(*makeIconButton("youtube_picker_close", "window-close-symbolic", cancelText(l10n),
                                       [sheet = _sheet] { sheet->dismiss(); }));
        bar->add(*island);
        auto* title = Gtk::make_managed<Gtk::Label>(pickTitle(l10n));
        title->get_style_context()->add_class("picker-title");
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        // Equal margins on both sides keep the title centred and clear of the close button; a
        // title too long for the rest ends in an ellipsis.
        title->set_margin_start(60);
        title->set_margin_end(60);
        title->set_halign(Gtk::ALIGN_CENTER);
        bar->add_overlay(*title);
        // The title lies above the island in the overlay, so pointer events must pass through it
        // to what is below.
        bar->set_overlay_pass_through(*title, true);
        add_overlay(*bar);

        _offline.set_name("youtube_picker_offline");
        _offline.set_valign(Gtk::ALIGN_CENTER);
        _offline.set_halign(Gtk::ALIGN_CENTER);
        _offline.set_margin_start(32);
        _offline.set_margin_end(32);
        auto* icon = Gtk::make_managed<AppIcon>("wifi_off", 48);
        icon->get_style_context()->add_class("dim-label");
        _offline.pack_start(*icon, Gtk::PACK_SHRINK);
        _offlineText.set_text(offlineText(l10n));
        _offlineText.set_name("youtube_picker_offline_text");
        _offlineText.set_line_wrap(true);
        _offlineText.set_max_width_chars(40);
        _offlineText.set_justify(Gtk::JUSTIFY_CENTER);
        _offline.pack_start(_offlineText, Gtk::PACK_SHRINK);
        _retry.set_label(retryText(l10n));
        _retry.set_name("youtube_picker_retry");
        _retry.set_halign(Gtk::ALIGN_CENTER);
        _retry.get_style_context()->add_class("suggested-action");
        _retry.signal_clicked().connect([this] { retry(); });
        _offline.pack_start(_retry, Gtk::PACK_SHRINK);
        _offline.set_no_show_all(true);
        _body.pack_start(_offline, true, true);

        // The loading flag starts as true, so pulse() shows the strip at once, before the first
        // load report. The address is kept because retry() needs it.
        show_all();
        pulse();
        _web->loadUri(_initialUrl = youtubePickerInitialUrl(searchText, settings));
    }

    bool offlineShown() const { return _offline.get_visible(); }

    // Clearing the flag comes first: posted calls and timer callbacks that still hold a share of
    // it then return without touching the page.
    ~PickerPage() override {
        *_alive = false;
        _pulse.reset();
        // The view goes first: none of its reports may reach a half-gone page.
        _web.reset();
    }

private:
    void showOffline() {
        // Once a video was taken the closing is already queued, so a late failure must not bring
        // up the notice.
        if (_state.done()) return;
        Glib::wrap(_web->widget())->hide();
        // Kept out of the page's show_all until needed: shown here with its parts.
        for (auto* child : _offline.get_children()) child->show();
        _offline.show();
        _progress.set_visible(false);
        // Stops the animation; it starts again when a report reaches pulse() with the loading flag
        // set.
        _pulse.reset();
        _retry.grab_focus();
    }

    // Loads the first search address again, not the address that failed. The strip is not shown
    // here: it comes back when the load reports its start.
    void retry() {
        _offline.hide();
        Glib::wrap(_web->widget())->show();
        _web->loadUri(_initialUrl);
    }

    // Each report of the web view ends here. With an id, the queued call holds copies of the sheet
    // and the id, so it needs nothing from the page; without one, only the strip follows the
    // loading flag.
    void taken(const std::optional<std::string>& id) {
        if (id) {
            // Closed after WebKit's callback has returned: closing ends the view.
            postToMainLoop([sheet = _sheet, videoId = *id] { sheet->close(videoId); });
            return;
        }
        pulse();
    }

    // Both updates the strip and drives its animation: each call moves it one step and arms the
    // next call. When loading ends, or a video was taken, it drops the timer and the chain stops
    // until a report calls it again.
    void pulse() {
        _progress.set_visible(_state.loading() && !_state.done());
        // Reads the flag set on the line above, not whether the strip is on screen, so it also
        // works in the constructor, before the page is displayed.
        if (!_progress.get_visible()) {
            _pulse.reset();
            return;
        }
        _progress.pulse();
        // Assigning replaces the handle of the shot before, so a report that arrives between two
        // steps does not leave two handles.
        _pulse = _timers.startOneShot(kPulseEvery, [this, alive = _alive] {
            if (*alive) pulse();
        });
    }

    YoutubePickerState _state;
    TimerSource& _timers;
    SheetRef<std::string> _sheet;
    std::unique_ptr<YoutubePlayerWebView> _web;
    Gtk::Box _body;
    Gtk::Box _strip;
    Gtk::ProgressBar _progress;
    Gtk::Box _offline{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Label _offlineText;
    Gtk::Button _retry;
    std::string _initialUrl;
    std::unique_ptr<TimerHandle> _pulse;
    // Shared with the callbacks that may run after the page is destroyed; it goes false once, in
    // the destructor.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace

// The builder captures the arguments by reference, so they must still exist when the host calls
// it. The result is empty when the sheet closes without a video.
Pending<std::optional<std::string>> YoutubePickerView::show(SheetHost& host, const AppLocalizations& l10n,
                                                            const std::string& searchText,
                                                            const YoutubePickerSettings& settings,
                                                            TimerSource& timers) {
    SheetOptions options;
    options.enableDrag = false;  // the results scroll by dragging
    options.maxWidth = 100000;   // the whole window: a full-screen page
    options.heightFraction = 1.0;
    return showBrametBottomSheet<std::string>(
        host,
        [&](SheetRef<std::string> sheet) -> Gtk::Widget& {
            return *Gtk::make_managed<PickerPage>(l10n, searchText, settings, timers, sheet);
        },
        options);
}

}  // namespace bramet
