/*
 * Plays audio files through GStreamer for the app, which drives each player by the id that create
 * returned. AudioPlayerPlugin turns a method call into a call on one AudioPlayer, and the
 * pipeline's results come back as bus messages on the main loop. Two replies can be held over:
 * that of setSource until the file has prerolled, failed or been superseded, and that of events
 * until there is something to report. State, duration, position and error news goes through
 * pushEvent into one queue, which flushEvents empties into the held events reply.
 */
#include "plugins/audio_player/audio_player_plugin.hpp"

#include "plugins/plugin_arguments.hpp"

#include <gst/gst.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <map>
#include <memory>
#include <vector>

namespace bramet::plugins {

namespace {

using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResponse;

// Gives about five position events a second while playing: 1000 / 200 = 5.
constexpr guint kPositionEveryMs = 200;

// One playbin, the answer owed to a setSource call until the pipeline has
// prerolled (or failed), and the events waiting for the app's next events
// call. Main thread only.
class AudioPlayer {
public:
    // GStreamer must be initialized first, as the create branch of AudioPlayerPlugin does. If
    // playbin is missing, the members keep their empty defaults and valid() is false; the playback
    // methods need a valid player.
    AudioPlayer() {
        _playbin = gst_element_factory_make("playbin", nullptr);
        if (!_playbin) return;
        // The factory returns a floating reference; sinking it makes this object the owner,
        // matched by the unref in the destructor.
        gst_object_ref_sink(_playbin);
        const char* sinkName = std::getenv(kAudioSinkVariable);
        // An unset or empty variable selects autoaudiosink. If the chosen sink cannot be made,
        // playbin keeps its own default.
        GstElement* sink = gst_element_factory_make(sinkName && *sinkName ? sinkName : "autoaudiosink", nullptr);
        if (sink) g_object_set(_playbin, "audio-sink", sink, nullptr);
        // No video sink: the plugin plays audio only, even for files that carry video.
        GstElement* fakeVideo = gst_element_factory_make("fakesink", nullptr);
        if (fakeVideo) g_object_set(_playbin, "video-sink", fakeVideo, nullptr);
        GstBus* bus = gst_element_get_bus(_playbin);
        // Only the messages read below reach the main loop: each play of a
        // short sound makes every element of the pipeline tell its state changes.
        gst_bus_set_sync_handler(bus, &AudioPlayer::keepMessage, _playbin, nullptr);
        // The watch delivers on the main loop and keeps its own reference to the bus, so ours can
        // go right after. It holds a bare this, so the destructor must remove it.
        _busWatch = gst_bus_add_watch(bus, &AudioPlayer::onBusMessage, this);
        gst_object_unref(bus);
    }

    // Timer and watch go first because both call back into this object. The pipeline must reach
    // NULL before its last reference is dropped. Replies still held are then answered, so that no
    // caller waits for a player that is gone.
    ~AudioPlayer() {
        stopPositionTimer();
        if (_busWatch) g_source_remove(_busWatch);
        if (_playbin) {
            gst_element_set_state(_playbin, GST_STATE_NULL);
            gst_object_unref(_playbin);
        }
        answerPending(MethodResponse::error("disposed", "the player was disposed"));
        if (_eventsReply) {
            MethodReply reply = std::move(_eventsReply);
            _eventsReply = nullptr;
            reply(MethodResponse::error("disposed", "the player was disposed"));
        }
    }

    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool valid() const { return _playbin != nullptr; }

    // Loads the file only as far as PAUSED, where the pipeline has prerolled and its length can be
    // asked. An asynchronous change leaves the reply in _pending, for onBusMessage to answer on
    // ASYNC_DONE or ERROR. The path must be absolute; a bad one is refused before anything
    // changes, so an earlier load goes on.
    void setSource(const std::string& path, MethodReply reply) {
        GError* error = nullptr;
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
        if (!uri) {
            reply(MethodResponse::error("bad_source", error ? error->message : "not an absolute path"));
            g_clear_error(&error);
            return;
        }
        // The reply of an earlier load is answered before _pending is overwritten, or it would be
        // lost.
        answerPending(MethodResponse::error("superseded", "another source was set"));
        gst_element_set_state(_playbin, GST_STATE_NULL);
        // Forgetting the old length makes reportDuration announce that of the new file, even when
        // both are equally long.
        _lastDurationMs = -1;
        g_object_set(_playbin, "uri", uri, nullptr);
        g_free(uri);
        _pending = std::move(reply);
        GstStateChangeReturn change = gst_element_set_state(_playbin, GST_STATE_PAUSED);
        if (change == GST_STATE_CHANGE_FAILURE) {
            answerPending(MethodResponse::error("load_failed", "cannot open " + path));
        } else if (change == GST_STATE_CHANGE_SUCCESS || change == GST_STATE_CHANGE_NO_PREROLL) {
            // The change is already complete, or a live source will not preroll, so the answer is
            // given here instead of waiting for ASYNC_DONE.
            answerPending(MethodResponse::success({{"durationMs", durationMs()}}));
        }
    }

    // An asynchronous change counts as success; the app learns of the state actually reached
    // through a later state event.
    MethodResponse setState(GstState state) {
        if (gst_element_set_state(_playbin, state) == GST_STATE_CHANGE_FAILURE) {
            return MethodResponse::error("state_failed", "the player cannot change state");
        }
        return MethodResponse::success();
    }

    // Pauses and rewinds instead of going to NULL, so the file stays loaded and can be played
    // again without a new setSource. The app therefore sees the state "paused" after a stop, not
    // "stopped".
    MethodResponse stop() {
        gst_element_set_state(_playbin, GST_STATE_PAUSED);
        gst_element_seek_simple(_playbin, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH), 0);
        return MethodResponse::success();
    }

    void setVolume(double volume) { g_object_set(_playbin, "volume", std::clamp(volume, 0.0, 1.0), nullptr); }

    // Negative positions count as 0, and 1500 ms becomes 1,500,000,000 ns. The seek only starts
    // here; its end is seen as ASYNC_DONE in onBusMessage.
    MethodResponse seek(long long positionMs) {
        gint64 position = std::max(0LL, positionMs) * GST_MSECOND;
        if (!gst_element_seek_simple(_playbin, GST_FORMAT_TIME,
                                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), position)) {
            return MethodResponse::error("seek_failed", "the player cannot seek now");
        }
        // The position the app sees moves at once, also while paused; the
        // place the pipeline reports once the seek is done follows.
        _seekTargetMs = std::max(0LL, positionMs);
        // The main loop runs the ASYNC_DONE handler, so it cannot look at the target or this flag
        // before this method has returned.
        _reportPositionAfterSeek = true;
        pushEvent({{"type", "position"}, {"positionMs", *_seekTargetMs}});
        return MethodResponse::success();
    }

    // Answers at once when events wait, else keeps the reply for the next one.
    void takeEvents(MethodReply reply) {
        // Only one reply can be held, so the older reader gets an empty list rather than no
        // answer.
        if (_eventsReply) {
            MethodReply older = std::move(_eventsReply);
            _eventsReply = nullptr;
            older(MethodResponse::success(nlohmann::json::array()));
        }
        _eventsReply = std::move(reply);
        flushEvents();
    }

    // Gives 0 while the pipeline cannot tell its position.
    long long positionMs() const {
        gint64 position = 0;
        if (!gst_element_query_position(_playbin, GST_FORMAT_TIME, &position)) return 0;
        return position / GST_MSECOND;
    }

    // Null stands for a length the pipeline does not know yet.
    nlohmann::json durationMs() const {
        gint64 duration = 0;
        if (!gst_element_query_duration(_playbin, GST_FORMAT_TIME, &duration) || duration < 0) return nullptr;
        return duration / GST_MSECOND;
    }

private:
    // Merging looks only at the last waiting event: position, position becomes one, while
    // position, state, position stays three, which keeps the order of events. When a 65th event
    // would wait, the oldest is dropped.
    void pushEvent(nlohmann::json event) {
        // Only the newest position matters: a slow reader never piles them up.
        if (event["type"] == "position" && !_events.empty() && _events.back()["type"] == "position") {
            _events.back() = std::move(event);
        } else {
            _events.push_back(std::move(event));
            // A player nobody asks for events (the metronome's click) keeps the newest only.
            if (_events.size() > kMaxWaitingEvents) _events.pop_front();
        }
        flushEvents();
    }

    void flushEvents() {
        if (!_eventsReply || _events.empty()) return;
        // The held reply and the queue are both emptied before the call, because the app may ask
        // for events again from inside it. That request must not be wiped or see the same events
        // twice.
        MethodReply reply = std::move(_eventsReply);
        _eventsReply = nullptr;
        nlohmann::json events = nlohmann::json::array();
        for (auto& e : _events) events.push_back(std::move(e));
        _events.clear();
        reply(MethodResponse::success(std::move(events)));
    }

    // Silent while the length is unknown or unchanged, so repeated DURATION_CHANGED messages give
    // one event per new value.
    void reportDuration() {
        gint64 duration = 0;
        if (!gst_element_query_duration(_playbin, GST_FORMAT_TIME, &duration) || duration < 0) return;
        const long long ms = duration / GST_MSECOND;
        if (ms == _lastDurationMs) return;
        _lastDurationMs = ms;
        pushEvent({{"type", "duration"}, {"durationMs", ms}});
    }

    void reportPosition() { pushEvent({{"type", "position"}, {"positionMs", positionMs()}}); }

    void startPositionTimer() {
        // A second timer would overwrite the id of the first, which could then no longer be
        // removed.
        if (_positionTimer) return;
        _positionTimer = g_timeout_add(kPositionEveryMs, [](gpointer data) -> gboolean {
            static_cast<AudioPlayer*>(data)->reportPosition();
            return G_SOURCE_CONTINUE;
        }, this);
    }

    void stopPositionTimer() {
        if (!_positionTimer) return;
        g_source_remove(_positionTimer);
        _positionTimer = 0;
    }

    // NULL and READY both count as "stopped". The timer follows each message, but an event goes
    // out only when the name changes, so READY followed by NULL gives a single "stopped".
    void stateChanged(GstState state) {
        const char* name = state == GST_STATE_PLAYING ? "playing" : state == GST_STATE_PAUSED ? "paused" : "stopped";
        if (state == GST_STATE_PLAYING) {
            startPositionTimer();
        } else {
            stopPositionTimer();
        }
        if (_lastState == name) return;
        _lastState = name;
        pushEvent({{"type", "state"}, {"state", name}});
    }

    void answerPending(MethodResponse response) {
        if (!_pending) return;
        // Cleared before the call, so that a reply which sets another source from inside it keeps
        // its new _pending, and a later outcome finds nothing left to answer.
        MethodReply reply = std::move(_pending);
        _pending = nullptr;
        reply(std::move(response));
    }

    // On the thread that posts the message.
    static GstBusSyncReply keepMessage(GstBus*, GstMessage* message, gpointer playbin) {
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ASYNC_DONE:
            case GST_MESSAGE_DURATION_CHANGED:
            case GST_MESSAGE_ERROR:
            case GST_MESSAGE_EOS:
                return GST_BUS_PASS;
            case GST_MESSAGE_STATE_CHANGED:
                // Inner elements change state too; only the change of playbin itself tells the
                // state of the player.
                return GST_MESSAGE_SRC(message) == GST_OBJECT(playbin) ? GST_BUS_PASS : GST_BUS_DROP;
            default:
                return GST_BUS_DROP;
        }
    }

    // Runs on the main loop, so it may touch the members without a lock. It keeps the watch
    // installed after each message; only the destructor removes it.
    static gboolean onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<AudioPlayer*>(data);
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ASYNC_DONE:
                // Each seek ends here (a click's every beat): the length is
                // asked of the pipeline only while it is still owed.
                if (self->_pending) self->answerPending(MethodResponse::success({{"durationMs", self->durationMs()}}));
                if (self->_lastDurationMs < 0) self->reportDuration();
                if (self->_reportPositionAfterSeek) {
                    // A flushing seek started before this one (the rewind at the
                    // end) may finish first and still stand at its own place: the
                    // app keeps the place it asked for then.
                    self->_reportPositionAfterSeek = false;
                    // With a target of 5000, a reported 4900 is 100 off and is sent as it is; a
                    // reported 0 is 5000 off, beyond the slack of 250, so 5000 is sent.
                    long long place = self->positionMs();
                    if (self->_seekTargetMs && std::llabs(place - *self->_seekTargetMs) > kSeekSlackMs) {
                        place = *self->_seekTargetMs;
                    }
                    self->_seekTargetMs.reset();
                    self->pushEvent({{"type", "position"}, {"positionMs", place}});
                }
                break;
            case GST_MESSAGE_DURATION_CHANGED:
                self->reportDuration();
                break;
            case GST_MESSAGE_STATE_CHANGED:
                if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->_playbin)) {
                    GstState newState = GST_STATE_NULL;
                    gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
                    self->stateChanged(newState);
                }
                break;
            case GST_MESSAGE_ERROR: {
                GError* error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                std::string text = error ? error->message : "playback error";
                g_clear_error(&error);
                // A failure while setSource is unanswered becomes its answer; otherwise it goes to
                // the events reader.
                if (self->_pending) {
                    self->answerPending(MethodResponse::error("load_failed", text));
                } else {
                    self->pushEvent({{"type", "error"}, {"message", text}});
                }
                // READY ends the streaming but keeps playbin for the next source.
                gst_element_set_state(self->_playbin, GST_STATE_READY);
                break;
            }
            case GST_MESSAGE_EOS:
                // Back to the start, paused, so the file can be played again at once.
                self->stopPositionTimer();
                // Queued before stop(), so the app reads "completed" ahead of the "paused" that
                // the rewind brings.
                self->pushEvent({{"type", "completed"}});
                self->stop();
                break;
            default:
                break;
        }
        return G_SOURCE_CONTINUE;
    }

    GstElement* _playbin = nullptr;
    guint _busWatch = 0;
    guint _positionTimer = 0;
    // The reply owed to setSource; empty when none is owed.
    MethodReply _pending;
    MethodReply _eventsReply;
    // Oldest first. Events stay here only while no events reply is held.
    std::deque<nlohmann::json> _events;
    // The last length announced, or -1 when none was since the source was set.
    long long _lastDurationMs = -1;
    std::string _lastState;
    bool _reportPositionAfterSeek = false;
    // The place the newest seek asked for, until an ASYNC_DONE settles it.
    std::optional<long long> _seekTargetMs;
    static constexpr long long kSeekSlackMs = 250;
    static constexpr std::size_t kMaxWaitingEvents = 64;
};

class AudioPlayerPlugin {
public:
    // Each path must use the reply once; setSource and events hand it on to the player, which may
    // answer later. Only create works without a playerId, so an unknown method answers
    // notImplemented only after its player was found.
    void handle(const MethodCall& call, MethodReply reply) {
        if (call.method == "create") {
            GError* error = nullptr;
            if (!gst_init_check(nullptr, nullptr, &error)) {
                reply(MethodResponse::error("no_gstreamer", error ? error->message : "GStreamer cannot start"));
                g_clear_error(&error);
                return;
            }
            auto player = std::make_unique<AudioPlayer>();
            if (!player->valid()) {
                reply(MethodResponse::error("no_playbin", "the GStreamer playbin element is missing"));
                return;
            }
            // Ids start at 1 and are not reused after dispose, so a stale id does not reach a
            // newer player.
            int id = ++_lastId;
            _players.emplace(id, std::move(player));
            reply(MethodResponse::success({{"playerId", id}}));
            return;
        }
        auto id = integerArgument(call, "playerId");
        if (!id) return reply(missingArgument("playerId"));
        auto it = _players.find(static_cast<int>(*id));
        if (it == _players.end()) return reply(MethodResponse::error("no_player", "no such player"));
        AudioPlayer& player = *it->second;

        if (call.method == "setSource") {
            auto path = stringArgument(call, "path");
            if (!path) return reply(missingArgument("path"));
            player.setSource(*path, std::move(reply));
        } else if (call.method == "play") {
            reply(player.setState(GST_STATE_PLAYING));
        } else if (call.method == "pause") {
            reply(player.setState(GST_STATE_PAUSED));
        } else if (call.method == "stop") {
            reply(player.stop());
        } else if (call.method == "setVolume") {
            auto volume = numberArgument(call, "volume");
            if (!volume) return reply(missingArgument("volume"));
            player.setVolume(*volume);
            reply(MethodResponse::success());
        } else if (call.method == "seek") {
            auto position = integerArgument(call, "positionMs");
            if (!position) return reply(missingArgument("positionMs"));
            reply(player.seek(*position));
        } else if (call.method == "events") {
            player.takeEvents(std::move(reply));
        } else if (call.method == "position") {
            reply(MethodResponse::success({{"positionMs", player.positionMs()}}));
        } else if (call.method == "dispose") {
            // Erasing runs the destructor, which answers held replies with "disposed" before this
            // call gets its success. The player reference must not be used after it.
            _players.erase(it);
            reply(MethodResponse::success());
        } else {
            reply(MethodResponse::notImplemented());
        }
    }

private:
    int _lastId = 0;
    std::map<int, std::unique_ptr<AudioPlayer>> _players;
};

}  // namespace

// The handler shares ownership of the plugin, so the players live as long as a copy of the handler
// does. std::function needs a copyable callable, which a unique_ptr capture would not give.
void audioPlayerPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar) {
    auto plugin = std::make_shared<AudioPlayerPlugin>();
    registrar.setMethodHandler(kAudioPlayerChannel, [plugin](const MethodCall& call, MethodReply reply) {
        plugin->handle(call, std::move(reply));
    });
}

}  // namespace bramet::plugins
