#pragma once

// Where a media link plays when the user picks it: local audio in the audio
// player (only a file that is there, under the app's "audio" folder), a
// YouTube or YouTube Music address in the in-app video panel, any other web
// address handed to the system. A refusal shows a 4-second snack bar.
// Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/platform/platform_channels.hpp"
#include "core/utils/task.hpp"
#include "features/songs/domain/models/score_media_link.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class SnackBarHost;
class TimerSource;

// Hands a web address to the system; true once something opened it.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual Task<bool> launch(const std::string& url) = 0;
};

// Over the runner's url_launcher plugin ("bramet/url_launcher", "launch").
// A missing plugin or an error answer counts as nothing opened.
class ChannelUrlLauncher final : public UrlLauncher {
public:
    explicit ChannelUrlLauncher(const PlatformChannels& channels) : _channels(channels) {}
    Task<bool> launch(const std::string& url) override;

private:
    const PlatformChannels& _channels;
};

// Only http and https addresses with a host leave the app.
bool isLaunchableWebAddress(const std::string& url);

struct MediaLinkPlayers {
    std::function<void(const ScoreMediaLink&)> playLocalAudio;
    std::function<void(const ScoreMediaLink&, const std::string& videoId)> playYoutube;
};

struct MediaLinkOpening {
    UrlLauncher& launcher;
    SnackBarHost& snackBars;
    TimerSource& timers;
    const AppLocalizations& l10n;
    std::filesystem::path audioFolder;  // the app-data "audio" folder
    // The caller's alive flag: false once it has gone (none: always there).
    std::shared_ptr<bool> alive;
};

// Completes once the link was handed on or refused.
Task<void> openMediaLink(MediaLinkOpening opening, ScoreMediaLink link, MediaLinkPlayers players);

}  // namespace bramet
