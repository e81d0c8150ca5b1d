/*
 * Takes what other programs share, from the command line through a platform channel or dropped on
 * the root overlay, and opens the page for it. Both ways end in receive() for text and web links
 * or in openFiles() for local files. Each hand-over that reaches them raises _generation, so a
 * slow music-link lookup can tell that something newer has come. The _alive flag is shared with
 * the channel and lookup callbacks, which may run after the receiver has gone. Drops are probed
 * first for their content, then read again when released.
 */
#include "app/presentation/share_receiver.hpp"
#include "app/presentation/opened_files.hpp"

#include <gtkmm/targetlist.h>

#include <filesystem>
#include <utility>

#include <glibmm/convert.h>

#include "core/data/network/http_client.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/after_first_frame.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/ug_import/data/services/shared_music_link_resolver.hpp"
#include "features/ug_import/domain/models/ug_import_records.hpp"
#include "features/ug_import/domain/utils/share_destination.hpp"
#include "features/ug_import/presentation/providers/ug_import_providers.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Kept in step with runner/share_arguments.hpp.
constexpr const char* kShareChannel = "app.bramet/share";

// The absolute paths of a "files" list; anything else in it is skipped.
std::vector<std::string> shareReceiverPathsOf(const nlohmann::json& files) {
    std::vector<std::string> paths;
    if (!files.is_array()) return paths;
    for (const auto& file : files) {
        // The type is tested first, as get<std::string>() throws on anything but a string. From
        // ["/home/a/x.pdf", "y.pdf", 3] just the first entry is kept.
        if (file.is_string() && std::filesystem::path(file.get<std::string>()).is_absolute()) {
            paths.push_back(file.get<std::string>());
        }
    }
    return paths;
}

}  // namespace

ShareReceiver::ShareReceiver(Deps deps) : _deps(std::move(deps)) {
    // Setting up the link targets asks the desktop's document portal over
    // the session bus, and waits for its answer: after the first frame, when
    // nothing can have been dragged onto the window yet anyway.
    if (_deps.dropTarget) {
        _dropTargetLater = std::make_unique<AfterFirstFrame>(*_deps.dropTarget, [this] {
            attachDropTarget(*_deps.dropTarget);
        });
    }
    // Needs no frame, so it starts at once, unlike the drop target.
    listenToCommandLine();
}

// Callbacks still under way hold their own copy of the flag: it outlives the receiver, and they
// read false and stop before touching a member.
ShareReceiver::~ShareReceiver() {
    *_alive = false;
    for (auto& connection : _connections) connection.disconnect();
    // The channel's handler captures `this`, so it is replaced by an empty one.
    if (_deps.channels) _deps.channels->setIncomingHandler(kShareChannel, {});
}

// URIs win over text, which is looked at only when there are none. Two web links become two lines;
// a web link together with a file URI gives nothing, as one URI of another kind refuses the whole
// drop. Text of blanks alone counts as none; other text is returned as it is, outer blanks
// included.
std::optional<std::string> ShareReceiver::textOfDrop(const std::vector<std::string>& uris, const std::string& text) {
    if (!uris.empty()) {
        std::string joined;
        for (const auto& uri : uris) {
            if (!isHttpUrl(uri)) return std::nullopt;
            if (!joined.empty()) joined += '\n';
            joined += uri;
        }
        return joined;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    return text;
}

// All or nothing: one URI that is no local file empties the result, so a mixed drop is refused
// rather than opened in part. Escapes are decoded on the way: "My%20Song.pdf" becomes "My
// Song.pdf". An empty result therefore means "no files to open", also for an empty list.
std::vector<std::string> ShareReceiver::filesOfDrop(const std::vector<std::string>& uris) {
    std::vector<std::string> paths;
    for (const auto& uri : uris) {
        if (!uri.starts_with("file://")) return {};
        try {
            std::string path = Glib::filename_from_uri(uri);
            if (path.empty()) return {};
            paths.push_back(std::move(path));
        } catch (const Glib::Error&) {
            // A file URI of another host, or a malformed one: no local file.
            return {};
        }
    }
    return paths;
}

void ShareReceiver::openFiles(std::vector<std::string> paths) {
    // Left before the generation is raised: an empty list must not cancel a lookup still running.
    if (paths.empty()) return;
    // A newer hand-over wins over a music-service lookup still running.
    ++_generation;
    if (_deps.openFiles) _deps.openFiles(std::move(paths));
}

bool ShareReceiver::dropped(const std::vector<std::string>& uris, const std::string& text) {
    const auto shared = textOfDrop(uris, text);
    // False tells the caller that nothing was taken; neither the route nor a running lookup is
    // touched then.
    if (!shared) return false;
    receive(capSharedText(*shared));
    return true;
}

void ShareReceiver::receive(const std::string& shared) {
    // Raised for each text, even one that turns out to hold nothing to import: the newest share
    // decides.
    const int generation = static_cast<int>(++_generation);
    std::optional<InstrumentMode> mode;
    if (_deps.settings) {
        const auto& value = _deps.settings->state().get();
        // Settings that have no value yet give the default instrument. Without a settings notifier
        // the mode stays empty and shareDestinationOf() is given none.
        mode = value.value() ? value.value()->defaultInstrumentMode : AppSettings::defaults().defaultInstrumentMode;
    }
    ShareDestination destination = shareDestinationOf(shared, mode);
    switch (destination.kind) {
        case ShareDestination::Kind::playlist:
            _deps.router.push("/web-import/playlist", destination.link);
            return;
        case ShareDestination::Kind::songLink:
            _deps.router.push("/web-import", destination.link);
            return;
        case ShareDestination::Kind::musicLink: {
            // Copied, because `destination` is gone by the time the lookup answers.
            ScoreMediaLink link = *destination.musicLink;
            // Without a resolver the search page opens at once, with the link but no words to
            // search for.
            if (!_deps.resolver) {
                _deps.router.push("/web-import", UGImportRequest{.musicLink = link});
                return;
            }
            auto lookup = _deps.resolver->queryFor(link);
            lookup.onDone([this, alive = _alive, generation, lookup, link] {
                // The flag comes first, since _generation is a member and may be read only while
                // the receiver lives. If this link was share 4 and a file was dropped meanwhile,
                // _generation is 5 and the late answer is ignored.
                if (!*alive || generation != static_cast<int>(_generation)) return;
                // A failed lookup opens the search empty: the link still comes along.
                std::optional<std::string> query;
                // result() throws when the lookup failed; the query then stays empty.
                try {
                    query = lookup.result();
                } catch (const std::exception& e) {
                    AppLogger::warning(std::string("ricerca dal link condiviso non riuscita: ") + e.what(), "UGImport");
                }
                _deps.router.push("/web-import", UGImportRequest{.query = query, .musicLink = link});
            });
            return;
        }
        case ShareDestination::Kind::draft:
            _deps.router.push("/score/new", *destination.draft);
            return;
        case ShareDestination::Kind::nothing:
            showNothingToImport();
            return;
    }
}

void ShareReceiver::showNothingToImport() {
    // A root without a message host stays silent.
    if (!_deps.snackBars) return;
    showAutoSnackBar(*_deps.snackBars, _deps.timers,
                     {.text = pick(_deps.messages.current(),
                                   {"Nothing to import in this text", "Nada que importar en este texto",
                                    "Niente da importare in questo testo"})});
}

void ShareReceiver::listenToCommandLine() {
    if (!_deps.channels) return;
    // Set before the pending shares are asked for below, so a share that comes between the two
    // steps finds a handler.
    _deps.channels->setIncomingHandler(kShareChannel, [this, alive = _alive](const engine::MethodCall& call,
                                                                               engine::MethodReply reply) {
        if (!*alive || !call.arguments.is_object()) {
            reply(engine::MethodResponse::notImplemented());
            return;
        }
        // The key is checked before it is read: on a const JSON object, operator[] requires the
        // key to exist.
        if (call.method == "share" && call.arguments.contains("text") && call.arguments["text"].is_string()) {
            // Answered before the share is opened, so the sender does not wait for the navigation.
            reply(engine::MethodResponse::success());
            receive(call.arguments["text"].get<std::string>());
            return;
        }
        if (call.method == "open" && call.arguments.contains("files")) {
            reply(engine::MethodResponse::success());
            // A "files" value that is no list gives no paths, and openFiles() then does nothing.
            openFiles(shareReceiverPathsOf(call.arguments["files"]));
            return;
        }
        reply(engine::MethodResponse::notImplemented());
    });
    // Texts and files of the first start, and of later starts that came
    // before this routine: only the newest is opened, as with two drops in a
    // row.
    _deps.channels->invoke(kShareChannel, engine::MethodCall{"takePending", nullptr},
                           [this, alive = _alive](engine::MethodResponse response) {
                               if (!*alive || !response.isSuccess() || !response.value.is_array()) return;
                               const auto& pending = response.value;
                               // back() on an empty array is not allowed.
                               if (pending.empty()) return;
                               const auto& newest = pending.back();
                               // A waiting text is a bare string, waiting files an object. With a
                               // text first and files after it, the files open and the text is
                               // dropped.
                               if (newest.is_string()) {
                                   receive(newest.get<std::string>());
                               } else if (newest.is_object() && newest.contains("files")) {
                                   openFiles(shareReceiverPathsOf(newest["files"]));
                               }
                           });
}

void ShareReceiver::attachDropTarget(RootOverlay& overlay) {
    // No default handling: the highlight shows only once the drag is known
    // to carry text, web links or local files.
    overlay.drag_dest_set({}, Gtk::DestDefaults(0), Gdk::ACTION_COPY | Gdk::ACTION_LINK | Gdk::ACTION_MOVE);
    // URI targets go in before text: GTK picks the first match in this list, so a source offering
    // a link in both forms is read as URIs.
    overlay.drag_dest_add_uri_targets();
    overlay.drag_dest_add_text_targets();
    // False puts the handler before GTK's default one, so its answer counts; motion and drop both
    // need this, as they return whether the drag is taken.
    _connections.push_back(overlay.signal_drag_motion().connect(sigc::mem_fun(*this, &ShareReceiver::onDragMotion), false));
    _connections.push_back(overlay.signal_drag_leave().connect(sigc::mem_fun(*this, &ShareReceiver::onDragLeave)));
    _connections.push_back(overlay.signal_drag_drop().connect(sigc::mem_fun(*this, &ShareReceiver::onDragDrop), false));
    _connections.push_back(
        overlay.signal_drag_data_received().connect(sigc::mem_fun(*this, &ShareReceiver::onDragDataReceived)));
}

bool ShareReceiver::onDragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
    auto& overlay = *_deps.dropTarget;
    const Glib::ustring target = overlay.drag_dest_find_target(context);
    // "NONE" is the name of GDK's empty atom: the source offers no type that was registered.
    if (target.empty() || target == "NONE") return false;
    // Motion events come in a stream, but the data is asked for once per drag: the context's
    // address, used only for comparison, tells a new drag from the current one.
    if (_probed != context->gobj()) {
        _probed = context->gobj();
        _acceptable = false;
        _dropping = false;
        // The type alone does not tell whether the text is blank or the URIs are usable, so the
        // content is fetched. onDragDataReceived() then gives the status that this first motion
        // leaves open.
        overlay.drag_get_data(context, target, time);
        return true;
    }
    if (_acceptable) {
        context->drag_status(Gdk::ACTION_COPY, time);
        overlay.drag_highlight();
    } else {
        // No action refuses the drop at this place; it is also the answer while the probe's data
        // is still on its way.
        context->drag_status(Gdk::DragAction(0), time);
    }
    return true;
}

// GTK sends a leave right before a drop as well, so just the highlight goes here and the probe's
// state is kept.
void ShareReceiver::onDragLeave(const Glib::RefPtr<Gdk::DragContext>&, guint) { _deps.dropTarget->drag_unhighlight(); }

bool ShareReceiver::onDragDrop(const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
    auto& overlay = *_deps.dropTarget;
    const Glib::ustring target = overlay.drag_dest_find_target(context);
    if (target.empty() || target == "NONE") return false;
    _probed = context->gobj();
    // Set before the data is asked for: it is how onDragDataReceived() knows a real drop from a
    // probe. Returning true below also promises the drag_finish() made there.
    _dropping = true;
    overlay.drag_get_data(context, target, time);
    return true;
}

void ShareReceiver::onDragDataReceived(const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                                       const Gtk::SelectionData& selection, guint, guint time) {
    std::vector<std::string> uris;
    for (const auto& uri : selection.get_uris()) uris.emplace_back(uri);
    std::string text;
    // A negative length means the data could not be fetched; the text stays empty and the drag is
    // refused.
    if (uris.empty() && selection.get_length() >= 0) text = selection.get_text();
    const auto shared = textOfDrop(uris, text);
    auto files = filesOfDrop(uris);
    // A probe answers with a status and opens nothing. Its verdict is kept for the motions that
    // follow.
    if (!_dropping) {
        _acceptable = shared.has_value() || !files.empty();
        context->drag_status(_acceptable ? Gdk::ACTION_COPY : Gdk::DragAction(0), time);
        if (_acceptable) _deps.dropTarget->drag_highlight();
        return;
    }
    // Both are cleared before anything opens, so the next drag is probed afresh even if its
    // context gets the same address.
    _dropping = false;
    _probed = nullptr;
    _deps.dropTarget->drag_unhighlight();
    // The second argument is false so that the source is not told to delete its data, even if it
    // offered a move.
    context->drag_finish(shared.has_value() || !files.empty(), false, time);
    if (!files.empty()) {
        openFiles(std::move(files));
        return;
    }
    // Refused data ends here too: dropped() then finds no text and returns false.
    dropped(uris, text);
}

const Provider<ShareReceiver> shareReceiverProvider{"shareReceiver", [](ProviderScope& scope) {
    // Turns a provider that cannot be built in this scope into a null pointer. The receiver tests
    // these pointers before it uses them, so it also works in a root that lacks some of them.
    const auto maybe = [&scope](const auto& provider) -> decltype(&scope.get(provider)) {
        try {
            return &scope.get(provider);
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    std::shared_ptr<AppSettingsNotifier> settings;
    try {
        settings = scope.share(appSettingsProvider);
    } catch (const std::exception&) {
        // A root without a library (the shell alone): drafts take the default instrument.
    }
    ShareReceiver::Deps deps{
        .router = scope.get(appRouterProvider),
        .messages = scope.get(appMessagesProvider),
        .timers = scope.get(timerSourceProvider),
        .snackBars = maybe(snackBarHostProvider),
        .resolver = scope.share(sharedMusicLinkResolverProvider),
        .settings = settings,
        .channels = maybe(platformChannelsProvider),
        .dropTarget = maybe(rootOverlayProvider),
        .openFiles = {},
    };
    // The scope outlives the receiver it holds.
    auto filesAlive = std::make_shared<int>(0);
    // The token is owned by this function object, which the receiver keeps in its deps. When the
    // receiver goes the token expires, and with it the weak pointer by which running imports know
    // to stop.
    deps.openFiles = [&scope, filesAlive](std::vector<std::string> paths) {
        openFilesFromOutside(scope, filesAlive, std::move(paths));
    };
    return std::make_shared<ShareReceiver>(std::move(deps));
}};

namespace {

// The chain owns routines, while the receiver belongs to a provider: this one holds a share of it,
// so it lives at least as long as its slot.
class ShareReceiverRoutine final : public RootRoutine {
public:
    explicit ShareReceiverRoutine(std::shared_ptr<ShareReceiver> receiver) : _receiver(std::move(receiver)) {}

private:
    std::shared_ptr<ShareReceiver> _receiver;
};

}  // namespace

std::unique_ptr<RootRoutine> makeShareReceiver(ProviderScope& scope) {
    return std::make_unique<ShareReceiverRoutine>(scope.share(shareReceiverProvider));
}

}  // namespace bramet
