/*
 * Joins the page in the web view, the session that interprets its messages, and the widgets that
 * show the result. Page messages go from the web view into the session, and the session's scripts
 * go back through the web view. Session changes and placement changes both end in refresh(), which
 * sets the widgets from the session and the stored inputs. The session is made before the web view
 * and dropped after it, so the callbacks between them test for null.
 */
#include "features/listening/presentation/youtube_mini_player.hpp"

#include <gtkmm/eventbox.h>
#include "core/presentation/widgets/progress_ring.hpp"

#include "core/presentation/widgets/screen_css.hpp"
#include "features/listening/presentation/player_controls.hpp"
#include "features/listening/presentation/video_edge_seek_bar.hpp"
#include "features/listening/presentation/youtube_player_web_view.hpp"

namespace bramet {

namespace {

constexpr int kVideoHeight = 200;

constexpr const char* kYoutubeMiniPlayerCss = R"css(
.bramet-youtube-player { background-color: #000000; border-radius: 12px; }
.bramet-youtube-player .video-cover { background-color: #000000; }
.bramet-youtube-player .video-cover spinner { color: #ffffff; }
.bramet-youtube-player .bramet-player-controls { border-radius: 0 0 12px 12px; }
)css";

}  // namespace

YoutubeMiniPlayer::YoutubeMiniPlayer(const AppLocalizations& l10n, Services services, Inputs inputs,
                                     const YoutubeMiniPlayerSettings& settings)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _l10n(l10n), _inputs(std::move(inputs)), _clock(services.clock) {
    installScreenCss(*this, "bramet-youtube-player-css", kYoutubeMiniPlayerCss);
    set_name("youtube_mini_player");
    get_style_context()->add_class("bramet-youtube-player");

    YoutubePlayerSessionEvents events;
    // The session exists before _web is made and while it is destroyed, so a script sent at either
    // end finds a null pointer and is dropped.
    events.evaluate = [this](const std::string& script) {
        if (_web) _web->evaluate(script);
    };
    events.onBlocked = [this](bool byUploader) {
        if (_inputs.onBlocked) _inputs.onBlocked(byUploader);
    };
    events.onDuration = [this](int seconds) {
        if (_inputs.onDuration) _inputs.onDuration(seconds);
    };
    events.onChanged = [this] { refresh(); };
    _session = std::make_unique<YoutubePlayerSession>(services.clock, services.timers, services.time,
                                                      services.analytics, std::move(events), settings.readyTimeout);

    // Starts from the defaults: an empty base address or filter folder keeps the default value,
    // while the script address and the extra origins are replaced even when empty.
    YoutubePlayerWebViewOptions options = YoutubePlayerWebView::defaults();
    options.apiScriptUrl = settings.apiScriptUrl;
    if (!settings.baseUrl.empty()) options.baseUrl = settings.baseUrl;
    options.extraAllowedOrigins = settings.extraAllowedOrigins;
    if (!settings.contentFilterFolder.empty()) options.contentFilterFolder = settings.contentFilterFolder;
    YoutubePlayerWebViewEvents webEvents;
    webEvents.message = [this](const YoutubePlayerMessage& message) {
        if (_session) _session->onMessage(message);
    };
    webEvents.failed = [this](const std::string&) {
        if (_session) _session->onPageFailed();
    };
    _web = std::make_unique<YoutubePlayerWebView>(std::move(webEvents), std::move(options));

    _video.set_size_request(-1, kVideoHeight);
    Gtk::Widget* view = Glib::wrap(_web->widget());
    view->set_size_request(-1, kVideoHeight);
    _video.add(*view);

    // Until the page is ready: black, with a white ring turning.
    auto* cover = Gtk::make_managed<Gtk::EventBox>();
    cover->get_style_context()->add_class("video-cover");
    auto* spinner = Gtk::make_managed<ProgressRing>();
    spinner->set_size_request(24, 24);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    cover->add(*spinner);
    _cover = cover;
    // Later overlays lie above earlier ones, so the order of the add_overlay calls matters: cover,
    // then seek bar, then the shield over both.
    _video.add_overlay(*cover);

    _seekBar = Gtk::make_managed<VideoEdgeSeekBar>(_clock, l10n);
    _seekBar->set_valign(Gtk::ALIGN_FILL);
    _video.add_overlay(*_seekBar);

    // While the panel only peeks, the video and the seek bar take no input:
    // the panel's own tap brings it out.
    auto* shield = Gtk::make_managed<Gtk::EventBox>();
    // Without a visible window the event box catches input but paints nothing over the video.
    shield->set_visible_window(false);
    // Keeps show_all() below from showing the shield; refresh() alone decides when it appears.
    shield->set_no_show_all(true);
    _shield = shield;
    _video.add_overlay(*shield);
    _video.set_overlay_pass_through(*shield, true);
    pack_start(_video, false, false);

    _controls = Gtk::make_managed<PlayerControlsBar>(
        l10n, PlayerControls{.side = _inputs.side,
                             .onToggle = [this] { if (_session) _session->togglePlay(); },
                             .onBack = [this] { if (_session) _session->back10(); },
                             .onRate = [this] { if (_session) _session->cycleRate(); },
                             .onClose = [this] {
                                 if (_inputs.onClose) _inputs.onClose();
                             }});
    pack_start(*_controls, false, false);

    // The lifecycle service is optional: with null the session gets no lifecycle reports, so
    // nothing here pauses the page in the background.
    if (services.lifecycle) {
        _lifecycle = services.lifecycle->state().signalChanged().connect(
            [this](const AppLifecycleState& state) {
                if (_session) _session->onLifecycle(state);
            });
    }
    // show_all() also shows the seek bar, so refresh() follows to hide it until the session is
    // ready. The load comes last, when the widgets that refresh() touches exist.
    show_all();
    refresh();
    _web->load(_inputs.videoId);
}

YoutubeMiniPlayer::~YoutubeMiniPlayer() { retire(); }

// May run twice, once early and again from the destructor: disconnecting an empty connection and
// resetting a null pointer do nothing.
void YoutubeMiniPlayer::retire() {
    // The lifecycle signal can outlive this widget and its slot holds a bare this, so the slot
    // must be cut here.
    _lifecycle.disconnect();
    // The page goes first: nothing it still sends may reach the session.
    _web.reset();
    _session.reset();
}

void YoutubeMiniPlayer::setPlacement(bool peeking, PanelSide side) {
    _inputs.peeking = peeking;
    _inputs.side = side;
    refresh();
}

void YoutubeMiniPlayer::refresh() {
    // setPlacement() may still come after retire(): the inputs are stored, but the widgets stay as
    // they were.
    if (!_session) return;
    const bool ready = _session->ready();
    _cover->set_visible(!ready);
    _seekBar->set_visible(ready);
    _shield->set_visible(_inputs.peeking);
    // Pass-through is the reverse of peeking: while peeking the shield keeps the pointer events,
    // otherwise they reach the seek bar and the video.
    _video.set_overlay_pass_through(*_shield, !_inputs.peeking);
    _controls->update(PlayerControls{.playing = _session->playingOrBuffering(),
                                     .rate = _session->rate(),
                                     .side = _inputs.side,
                                     .ready = ready});
}

}  // namespace bramet
