/*
 * Runs listening for a score: it opens a link, shows the player for it, and lets the user edit and
 * name the links. Opening ends in playAudio or playVideo, which set _audioLink or _videoId and
 * then call showPlayers, where the widgets are rebuilt from those two fields. The players share
 * one clock, which is reset for each new medium and on closing. Much of the work finishes later,
 * so callbacks check _alive or mounted() before using this object, and changes to links are
 * applied to the score as stored at that moment. Services may be absent, and many steps then
 * quietly do nothing.
 */
#include "features/listening/presentation/score_listening.hpp"

#include <gtkmm/button.h>
#include <gtkmm/stylecontext.h>

#include "core/data/preferences/preferences_store.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/draggable_corner_panel.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/presentation/widgets/stage_icon_button.hpp"
#include "core/providers/post_back.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/data/media_title_lookup.hpp"
#include "features/listening/presentation/audio_mini_player.hpp"
#include "features/listening/presentation/listening_texts.hpp"
#include "features/listening/presentation/media_links_sheet_model.hpp"
#include "features/listening/presentation/youtube_mini_player.hpp"

namespace bramet {

namespace {

constexpr std::chrono::milliseconds kListeningSnackFor{4000};
constexpr std::chrono::milliseconds kHintFor{5000};

constexpr const char* kScoreListeningCss = R"css(
.bramet-listen-button.listening { background-color: @primary_container; color: @on_primary_container;
  border-radius: 999px; }
)css";

// Destroys a widget once the event that asked for it (its own close button)
// has been handled.
template <typename W>
void destroyLater(std::unique_ptr<W> widget) {
    // The widget is hidden at once and freed on a later turn of the main loop. The shared holder
    // is there because a lambda that owns a unique_ptr directly could not be copied.
    if (!widget) return;
    widget->hide();
    auto held = std::make_shared<std::unique_ptr<W>>(std::move(widget));
    postToMainLoop([held] { held->reset(); });
}

// The task is captured so that it can be asked for its outcome; result() rethrows the stored
// exception, which gives the text to log. Only the pointer to the prefix is kept, so pass a string
// literal.
void logIfFailed(const Task<void>& task, const char* what) {
    task.onDone([task, what] {
        if (!task.failed()) return;
        try {
            task.result();
        } catch (const std::exception& e) {
            AppLogger::warning(std::string(what) + e.what(), "Listening");
        }
    });
}

}  // namespace

// Created on first use and kept until the program ends, so the reference can be held freely.
const MonotonicTime& ScoreListening::steadyTime() {
    static const SteadyMonotonicTime time;
    return time;
}

ScoreListening::ScoreListening(ScoreListeningServices services, const MonotonicTime& time)
    : _services(std::move(services)), _clock(time), _time(time), _audioSlot(Gtk::ORIENTATION_VERTICAL) {
    _audioSlot.set_name("listening_audio_slot");
    // A show_all on a parent must not reveal the empty slot; showPlayers shows it when there is a
    // player.
    _audioSlot.set_no_show_all(true);
    _videoLayer.set_name("listening_video_layer");
    _hint.set_name("listening_hint");
    _hint.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    _hint.set_transition_duration(250);
    _hint.set_reveal_child(false);
    _hint.set_halign(Gtk::ALIGN_END);
    _hint.set_valign(Gtk::ALIGN_START);
    if (_services.messages) {
        _hintBubble = std::make_unique<PowerUpHintBubble>(listening_texts::listenHint(l10n()));
        _hint.add(*_hintBubble);
    }
    // The order matters: show_all makes the bubble inside visible, then the revealer itself is
    // hidden, and only then is it shut off from a parent's show_all. With the last call first,
    // show_all would skip the revealer and its child.
    _hint.show_all();
    _hint.set_visible(false);
    _hint.set_no_show_all(true);
}

// _alive goes false first, so callbacks still waiting do nothing. The auto-tuck signal goes after
// the video panel, which was given a pointer into it, and before the clock it works on.
ScoreListening::~ScoreListening() {
    *_alive = false;
    _hintTimer.reset();
    removeVideo();
    removeAudio();
    _videoAutoTuck.reset();
}

// Without links the edit sheet opens, and a link added there can be played at once. One link plays
// directly; with more, the user chooses first.
void ScoreListening::openListening(const Score& score) {
    const auto& links = score.mediaLinks();
    if (links.empty()) return editListening(score, true);
    // The caller's score may be gone by the time a sheet answers, so the callbacks share a copy.
    auto scoreCopy = std::make_shared<const Score>(score);
    if (links.size() == 1) return play(*scoreCopy, links.front(), [this] { maybeShowListenHint(); });
    // The holder connects the sheet with the title lookup: names found while the sheet is open
    // reach it through the holder.
    auto holder = std::make_shared<MediaLinksHolder>(links);
    nameLinks(score, holder);
    auto style = _services.badgeStyle ? _services.badgeStyle() : MediaBadgeStyle{};
    MediaLinkChooserSheet::show(*_services.sheets, l10n(), holder, style)
        .then(*this, [this, scoreCopy, holder](const std::optional<ScoreMediaLink>& chosen) {
            if (!chosen || !mounted()) return;
            play(*scoreCopy, *chosen, [this] { maybeShowListenHint(); });
        });
}

// Whoever gets here without the hint no longer needs it, so it is recorded as seen and hidden.
void ScoreListening::manageListening(const Score& score) {
    dismissListenHint(true);
    editListening(score, false);
}

void ScoreListening::editListening(const Score& score, bool playOnAdd) {
    if (!_services.sheets) return;
    auto scoreCopy = std::make_shared<const Score>(score);
    ScoreMediaLinksBottomSheet::Options options{
        .links = score.mediaLinks(),
        .searchQuery = mediaSearchQuery(score.title(), score.artist().value_or("")),
        .playOnAdd = playOnAdd,
        .style = _services.badgeStyle ? _services.badgeStyle() : MediaBadgeStyle{}};
    MediaLinksSheetServices services = _services.sheetServices ? _services.sheetServices() : MediaLinksSheetServices{};
    // Without a title lookup the sheet must not try to name links, so both functions are taken
    // out.
    if (!_services.titles) {
        services.needsTitle = nullptr;
        services.titleOf = nullptr;
    }
    ScoreMediaLinksBottomSheet::show(*_services.sheets, l10n(), std::move(options), std::move(services))
        .then(*this, [this, scoreCopy](const std::optional<MediaLinksSheetResult>& result) {
            if (!result || !mounted()) return;
            // Only the links are this sheet's: the rest of the version is
            // taken as stored when the links are written (a duration a
            // player filled in meanwhile stays).
            const auto now = _services.now();
            save(scoreCopy->uuid(),
                 [links = result->links, now](const Score& current) -> std::optional<Score> {
                     return current.copyWith({.mediaLinks = links, .updatedAt = now});
                 },
                 [this, play = result->play](const Score& changed) {
                     // Playing waits until the links are stored and uses the stored score, so the
                     // naming that follows starts from what was really written.
                     if (!play || !mounted()) return;
                     auto stored = std::make_shared<const Score>(changed);
                     // The captured link hides the method of the same name, hence this->play. The
                     // sheet is closed by now, so nameLinks gets no holder.
                     this->play(*stored, *play, [this, stored] {
                         maybeShowListenHint();
                         nameLinks(*stored, nullptr);
                     });
                 });
        });
}

void ScoreListening::stopListening() {
    // With nothing open this returns without a rebuild, so listeners of _playerOpen get no
    // needless signal.
    if (_audioLink || _videoId) closePlayer();
}

// Hands the link to openMediaLink, which calls back into playAudio or playVideo for media played
// here. The step in then runs once the opening has ended, after a failure too, provided this
// object still exists.
void ScoreListening::play(const Score& score, const ScoreMediaLink& link, std::function<void()> then) {
    if (!_services.snackBars || !_services.timers || !_services.launcher) return;
    MediaLinkOpening opening{*_services.launcher, *_services.snackBars, *_services.timers, l10n(),
                             _services.audioFolder, _alive};
    MediaLinkPlayers players{
        .playLocalAudio = [this, uuid = score.uuid()](const ScoreMediaLink& l) { playAudio(uuid, l); },
        .playYoutube = [this, uuid = score.uuid()](const ScoreMediaLink&,
                                                   const std::string& id) { playVideo(uuid, id); }};
    Task<void> opened = openMediaLink(std::move(opening), link, std::move(players));
    opened.onDone([opened, alive = _alive, then = std::move(then)] {
        logIfFailed(opened, "A link did not open: ");
        if (*alive && then) then();
    });
}

// Sets the audio link and clears the video id, as playVideo does the other way round, so at most
// one of the two is set. showPlayers comes last because it reads both.
void ScoreListening::playAudio(const std::string& scoreUuid, const ScoreMediaLink& link) {
    _listeningScoreUuid = scoreUuid;
    _clock.reset();
    loadCues(link.url);
    _audioLink = link;
    _videoId.reset();
    showPlayers();
}

void ScoreListening::playVideo(const std::string& scoreUuid, const std::string& videoId) {
    _listeningScoreUuid = scoreUuid;
    _clock.reset();
    // Built from the id alone, so different forms of link to the same video lead to the same cue
    // address.
    loadCues("https://www.youtube.com/watch?v=" + videoId);
    // Made for the first video and kept for later ones; rearm readies it again for each video.
    if (!_videoAutoTuck && _services.timers) _videoAutoTuck = std::make_unique<AutoTuckSignal>(_clock, *_services.timers);
    if (_videoAutoTuck) _videoAutoTuck->rearm();
    _videoId = videoId;
    _audioLink.reset();
    showPlayers();
}

void ScoreListening::loadCues(const std::string& mediaUrl) {
    // No cues are stored yet: the viewer's cue features stay idle.
    _cueMediaUrl = mediaUrl;
    _clock.setCues(std::make_shared<const std::vector<ListenCue>>());
}

// Sets an empty list instead of a null pointer, so readers of the clock's cues need no extra case.
void ScoreListening::clearCues() {
    _cueMediaUrl.reset();
    _clock.setCues(std::make_shared<const std::vector<ListenCue>>());
}

void ScoreListening::closePlayer() {
    clearCues();
    _clock.reset();
    _audioLink.reset();
    _videoId.reset();
    showPlayers();
}

// The player is closed before the browser is asked. videoId must not refer to _videoId, which
// closePlayer clears; the caller passes its own copy.
void ScoreListening::openVideoOutside(const std::string& videoId, bool blockedByUploader) {
    closePlayer();
    snack(blockedByUploader ? listening_texts::onlyOnYoutube(l10n()) : listening_texts::cannotPlayVideo(l10n()));
    if (!_services.launcher) return;
    Task<bool> launched = _services.launcher->launch("https://www.youtube.com/watch?v=" + videoId);
    launched.onDone([launched, this, alive = _alive] {
        bool opened = false;
        // A failed launch counts as not opened, and result() is read only when there is one.
        if (!launched.failed()) opened = launched.result();
        if (!opened && *alive) snack(listening_texts::cannotOpenLink(l10n()));
    });
}

// The length goes to the song whose link was opened last. The callback captures nothing, so it may
// finish after this object is gone.
void ScoreListening::fillDuration(int seconds) {
    if (!_listeningScoreUuid || !_services.scores) return;
    _services.scores->fillEmptyDuration(*_listeningScoreUuid, seconds, [](Outcome<bool> done) {
        if (!done.ok()) AppLogger::warning("The song's length was not filled: " + done.errorMessage(), "Listening");
    });
}

// Looks up names for the score's links, gives them to an open sheet if there is a holder, and then
// stores them. Without a lookup service, or when the lookup brings no list, the score is left as
// it is.
void ScoreListening::nameLinks(const Score& score, std::shared_ptr<MediaLinksHolder> holder) {
    if (!_services.titles) return;
    Task<std::optional<std::vector<ScoreMediaLink>>> filled = _services.titles->fill(score.mediaLinks());
    filled.onDone([filled, this, alive = _alive, uuid = score.uuid(), holder] {
        if (filled.failed() || !*alive) return;
        const auto& links = filled.result();
        if (!links) return;
        if (holder) holder->set(*links);
        // The lookup took its time: only the names it found go into the links
        // as stored now, on links still there and still unnamed.
        const auto now = _services.now();
        save(uuid,
             [named = *links, now](const Score& current) -> std::optional<Score> {
                 std::vector<ScoreMediaLink> next = current.mediaLinks();
                 bool changed = false;
                 for (auto& link : next) {
                     // A name given by the user during the lookup wins. If link A was named
                     // "Intro" meanwhile and link B is still unnamed, only B takes the name found
                     // for its URL.
                     if (link.label && !link.label->empty()) continue;
                     for (const auto& found : named) {
                         if (found.url != link.url || !found.label || found.label->empty()) continue;
                         link.label = found.label;
                         changed = true;
                         break;
                     }
                 }
                 // With nothing named no new score is made, so updatedAt does not move.
                 if (!changed) return std::nullopt;
                 return current.copyWith({.mediaLinks = std::move(next), .updatedAt = now});
             },
             nullptr);
    });
}

// The change is a function of the score as stored, so edits made elsewhere in the meantime are
// kept. A failure is logged in any case but shown only while this object lives; then runs only if
// a score came back.
void ScoreListening::save(const std::string& uuid, ScoreRepository::ScoreChange change,
                          std::function<void(const Score&)> then) {
    if (!_services.scores) return;
    _services.scores->updateScore(uuid, std::move(change),
                                  [this, alive = _alive, then](Outcome<std::optional<Score>> saved) {
                                      if (!saved.ok()) {
                                          AppLogger::error("Listening links not saved: " + saved.errorMessage(),
                                                           "Listening");
                                          if (*alive) snack(listening_texts::linksNotSaved(l10n()));
                                          return;
                                      }
                                      if (*alive && then && saved.value()) then(*saved.value());
                                  });
}

// Shows the hint once per set of preferences: the flag is written when it is first due, not when
// it is dismissed. If reading or writing the flag throws, the hint is still shown.
void ScoreListening::maybeShowListenHint() {
    auto& prefs = _services.preferences;
    try {
        if (prefs && prefs->getBool(kListenHintPreference).value_or(false)) return;
        if (prefs) prefs->setBool(kListenHintPreference, true);
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("listen hint flag: ") + e.what(), "Listening");
    }
    if (!mounted() || !_services.timers) return;
    _hintVisible = true;
    // The revealer must be visible before it is told to reveal, or there would be nothing to slide
    // down.
    _hint.set_visible(true);
    _hint.set_reveal_child(true);
    _hintTimer = _services.timers->startOneShot(kHintFor, [this, alive = _alive] {
        if (*alive) dismissListenHint(false);
    });
}

// The timer is dropped first, so an earlier countdown cannot close a hint shown later. The timeout
// passes false because the flag was already written when the hint came up.
void ScoreListening::dismissListenHint(bool remember) {
    _hintTimer.reset();
    if (remember && _services.preferences) {
        try {
            _services.preferences->setBool(kListenHintPreference, true);
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("listen hint flag: ") + e.what(), "Listening");
        }
    }
    if (!_hintVisible || !mounted()) return;
    _hintVisible = false;
    _hint.set_reveal_child(false);
}

// _alive is checked when the step runs, not when it is posted, since this object may go in
// between.
void ScoreListening::later(std::function<void()> step) {
    // A player asks to be closed from inside its own button or web view
    // callback: it goes once that callback has returned.
    postToMainLoop([alive = _alive, step = std::move(step)] {
        if (*alive) step();
    });
}

void ScoreListening::snack(const std::string& text) {
    if (!_services.snackBars || !_services.timers) return;
    showAutoSnackBar(*_services.snackBars, *_services.timers, {.text = text, .duration = kListeningSnackFor});
}

void ScoreListening::removeAudio() {
    if (!_audioPlayer) return;
    _audioSlot.remove(*_audioPlayer);
    _audioSlot.hide();
    // Destroyed later (this may be its own close button's click), but cut
    // from the clock now: the clock goes with this object, maybe first.
    _audioPlayer->retire();
    destroyLater(std::move(_audioPlayer));
}

void ScoreListening::removeVideo() {
    if (_videoPanel) {
        // The player is ours, not the panel's: take it out before the panel goes.
        if (auto* frame = dynamic_cast<Gtk::Bin*>(&_videoPanel->panelFrame()); frame && frame->get_child()) {
            frame->remove();
        }
        _videoLayer.remove(*_videoPanel);
        _videoPanel = nullptr;
    }
    // Cut from the clock at once, as with the audio player, because the real destruction comes
    // later.
    if (_videoPlayer) _videoPlayer->retire();
    destroyLater(std::move(_videoPlayer));
}

// Rebuilds everything from _audioLink and _videoId; with both empty it only takes the old player
// away, which is how closePlayer works.
void ScoreListening::showPlayers() {
    // Every opened link gets a new player: the old one goes (and stops).
    removeAudio();
    removeVideo();
    if (_audioLink && _services.channels && _services.messages) {
        _audioPlayer = std::make_unique<AudioMiniPlayer>(
            *_services.channels, l10n(), _clock,
            AudioMiniPlayer::Inputs{
                .link = *_audioLink,
                .onClose = [this] { later([this] { closePlayer(); }); },
                .onError =
                    [this](std::exception_ptr) {
                        // Closing and the message share one posted step, so the player is not
                        // taken apart inside its own error callback.
                        later([this] {
                            closePlayer();
                            snack(listening_texts::cannotPlayFile(l10n()));
                        });
                    },
                .onDuration = [this](int seconds) { fillDuration(seconds); },
                .timers = _services.timers});
        _audioSlot.pack_start(*_audioPlayer, false, false);
        _audioSlot.show();
        _audioPlayer->show();
        _audioPlayer->start();
    }
    if (_videoId && _services.timers && _services.messages) {
        // The callbacks hold their own copy of the id, since _videoId is already cleared when
        // openVideoOutside needs it.
        const std::string id = *_videoId;
        // Static, so the reference given to the player stays valid after this call.
        static const YoutubeMiniPlayerSettings defaults;
        const YoutubeMiniPlayerSettings& settings = _services.youtube ? *_services.youtube : defaults;
        _videoPlayer = std::make_unique<YoutubeMiniPlayer>(
            l10n(),
            YoutubeMiniPlayer::Services{_clock, *_services.timers, _time, _services.analytics, _services.lifecycle},
            YoutubeMiniPlayer::Inputs{.videoId = id,
                                      .onClose = [this] { later([this] { closePlayer(); }); },
                                      .onBlocked =
                                          [this, id](bool byUploader) {
                                              later([this, id, byUploader] { openVideoOutside(id, byUploader); });
                                          },
                                      .onDuration = [this](int seconds) { fillDuration(seconds); }},
            settings);
        // The panel's callback uses this plain pointer; removeVideo takes the panel away before it
        // lets the player go.
        YoutubeMiniPlayer* player = _videoPlayer.get();
        _videoPanel = Gtk::make_managed<DraggableCornerPanel>(
            DraggableCornerPanel::Inputs{.preferenceKey = kVideoPanelSpotPreference},
            [player](bool peeking, PanelSide side) -> Gtk::Widget& {
                // The controls run from the side away from the panel's edge.
                player->setPlacement(peeking, side == PanelSide::left ? PanelSide::right : PanelSide::left);
                return *player;
            },
            _services.preferences, *_services.channels, *_services.timers);
        if (_videoAutoTuck) _videoPanel->setAutoTuckSignal(&_videoAutoTuck->signalTucked());
        _videoPanel->set_hexpand(true);
        _videoPanel->set_vexpand(true);
        _videoLayer.pack_start(*_videoPanel, true, true);
        _videoPanel->show_all();
    }
    // Sent after both fields are final, because the listen buttons read them again when the signal
    // comes.
    _playerOpen.emit(_audioLink.has_value() || _videoId.has_value());
}

// The score is fetched at each tap or long press, so the button follows the viewer to another
// score without being rebuilt. It is insensitive while there is none. _services.timers must be
// set.
Gtk::Button* ScoreListening::makeListenButton(std::function<std::shared_ptr<const Score>()> currentScore,
                                              const std::string& name) {
    auto getter = std::make_shared<std::function<std::shared_ptr<const Score>()>>(std::move(currentScore));
    auto* button = Gtk::make_managed<StageIconButton>(
        *_services.timers,
        StageIconButton::Parts{.iconName = "audio-headphones-symbolic",
                               .tooltip = listening_texts::listen(l10n()),
                               .onTap =
                                   [this, getter] {
                                       if (auto score = (*getter)()) openListening(*score);
                                   },
                               .onLongPress =
                                   [this, getter] {
                                       if (auto score = (*getter)()) manageListening(*score);
                                   }});
    button->set_name(name);
    markWhileListening(*button);
    auto refresh = [button, getter] { button->set_sensitive((*getter)() != nullptr); };
    // track_obj drops the connection when the button is destroyed, so the raw pointer in refresh
    // is not used after that.
    _scoreChanged.connect(sigc::track_obj(refresh, *button));
    refresh();
    return button;
}

// The class is set from the two link fields and not from the signal's bool, so the same function
// also serves the first call, when a player may already be open.
void ScoreListening::markWhileListening(Gtk::Widget& button) {
    installScreenCss(button, "bramet-listen-button-css", kScoreListeningCss);
    button.get_style_context()->add_class("bramet-listen-button");
    auto refresh = [&button, this] {
        auto style = button.get_style_context();
        if (_audioLink || _videoId) {
            style->add_class("listening");
        } else {
            style->remove_class("listening");
        }
    };
    _playerOpen.connect(sigc::track_obj([refresh](bool) { refresh(); }, button));
    refresh();
}

// To be called when the current score changes; the listen buttons then check again whether there
// is one to play.
void ScoreListening::scoreChanged() { _scoreChanged.emit(); }

}  // namespace bramet
