/*
 * Sends a picked link down the first route that fits: local audio by its kind, the video player
 * when the address yields a video id, otherwise the system launcher. openMediaLink is a coroutine
 * that may wait for a disk check or for the launcher, and the shared alive flag tells it whether
 * the caller's screen went away meanwhile.
 */
#include "features/listening/presentation/open_media_link.hpp"

#include <glib.h>

#include <system_error>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/worker_task.hpp"
#include "features/songs/domain/utils/media/youtube_video_id.hpp"
#include "features/listening/presentation/listening_texts.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kLinkSnackFor{4000};

std::string fileGone(const AppLocalizations& l) {
    return pick(l, {"The file is not there any more.", "El archivo ya no está.", "Il file non c'è più."});
}
std::string cannotOpen(const AppLocalizations& l) { return listening_texts::cannotOpenLink(l); }

// `missing` gets the "not there any more" message; `outside`, which also covers an audio folder
// that cannot be resolved, gets the general one.
enum class LocalFile { playable, missing, outside };

// Links come from imports and other devices: a path is played only when,
// links resolved, it lies inside the app's own audio folder.
LocalFile checkLocalAudio(const fs::path& path, const fs::path& audioFolder) {
    std::error_code error;
    // Follows symbolic links, so a directory or a dangling link counts as missing. The error_code
    // overloads report failure without throwing.
    if (!fs::is_regular_file(path, error)) return LocalFile::missing;
    const fs::path file = fs::canonical(path, error);
    if (error) return LocalFile::missing;
    const fs::path folder = fs::weakly_canonical(audioFolder, error);
    if (error) return LocalFile::outside;
    // Compared by path component: for the folder /data/audio, /data/audio/a.mp3 gives "a.mp3" and
    // passes, while /data/audio2/a.mp3 gives "../audio2/a.mp3" and is refused. A plain prefix test
    // would accept both.
    const auto relative = file.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..") return LocalFile::outside;
    return LocalFile::playable;
}

}  // namespace

bool isLaunchableWebAddress(const std::string& url) {
    // Needs an absolute address: "example.com" without a scheme is refused here.
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    std::string s = scheme ? scheme : "";
    for (char& c : s) c = g_ascii_tolower(c);
    const bool ok = (s == "http" || s == "https") && host && *host;
    // `scheme` and `host` point into `uri`, so it is released only after the last use of them.
    g_uri_unref(uri);
    return ok;
}

Task<bool> ChannelUrlLauncher::launch(const std::string& url) {
    Completer<bool> done;
    _channels.invoke("bramet/url_launcher", {"launch", {{"url", url}}}, [done](engine::MethodResponse response) mutable {
        // The value is read only from a successful, boolean answer; anything else completes with
        // false.
        done.complete(response.isSuccess() && response.value.is_boolean() && response.value.get<bool>());
    });
    return done.task();
}

// The parameters are taken by value so that they live in the coroutine across its waits; the
// references inside `opening` still belong to the caller.
Task<void> openMediaLink(MediaLinkOpening opening, ScoreMediaLink link, MediaLinkPlayers players) {
    // After each wait: nothing is touched once the caller's screen has gone.
    auto stillThere = [alive = opening.alive] { return !alive || *alive; };
    auto snack = [&opening](const std::string& text) {
        showAutoSnackBar(opening.snackBars, opening.timers, {.text = text, .duration = kLinkSnackFor});
    };
    if (link.kind == ScoreMediaKind::localAudio) {
        // The disk check runs off the main thread and works on its own copies of both paths.
        Task<LocalFile> checked = runOnWorkerThread(
            [path = fs::path(link.url), folder = opening.audioFolder] { return checkLocalAudio(path, folder); });
        const LocalFile state = co_await checked;
        if (!stillThere()) co_return;
        if (state == LocalFile::playable) {
            if (players.playLocalAudio) players.playLocalAudio(link);
        } else {
            snack(state == LocalFile::missing ? fileGone(opening.l10n) : cannotOpen(opening.l10n));
        }
        co_return;
    }
    // The kind is not asked: a link of kind `other` whose address yields a video id goes to the
    // video player too.
    if (auto id = YoutubeVideoId::of(link.url)) {
        if (players.playYoutube) players.playYoutube(link, *id);
        co_return;
    }
    // Stays false for a refused address, a launcher that answers false and one that throws, so all
    // three share the message below.
    bool opened = false;
    if (isLaunchableWebAddress(link.url)) {
        try {
            Task<bool> launched = opening.launcher.launch(link.url);
            opened = co_await launched;
            if (!stillThere()) co_return;
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("A media link did not open: ") + e.what(), "Media");
        }
    }
    if (!opened) snack(cannotOpen(opening.l10n));
}

}  // namespace bramet
