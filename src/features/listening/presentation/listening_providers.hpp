#pragma once

// The app-wide services of listening: the media title lookup (one HTTP
// client for the app's life), the file chooser of audio files, and the
// services the "Listening" sheet waits on, built from a scope for any screen
// that opens it (song screen, live mode, editor). Main thread only.

#include "core/data/services/file_chooser.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/songs/data/media_title_lookup.hpp"
#include "features/listening/presentation/media_link_badge.hpp"
#include "features/listening/presentation/score_media_links_sheet.hpp"
#include "features/listening/presentation/youtube_mini_player.hpp"
#include "features/listening/presentation/youtube_picker_state.hpp"

namespace bramet {

struct ThemeData;

extern const Provider<MediaTitleLookup> mediaTitleLookupProvider;
extern const Provider<FileChooser> mediaFileChooserProvider;
// The YouTube player page's settings: the IFrame API script address and the
// ready timeout (tests point the script at a loopback server).
extern const Provider<YoutubeMiniPlayerSettings> youtubeMiniPlayerSettingsProvider;
// The site the video picker searches (tests serve a fake one on loopback).
extern const Provider<YoutubePickerSettings> youtubePickerSettingsProvider;

// The clipboard, the audio chooser and copy, title lookups, the snack bar and
// the clean-up of unkept copies, over the scope's services. `alive` tells
// whether the opening screen is still there. The YouTube picker is offered
// when the scope's root can show it.
MediaLinksSheetServices mediaLinksSheetServicesOf(ProviderScope& scope);

// The badge colours of the theme shown now.
MediaBadgeStyle mediaBadgeStyleOf(ProviderScope& scope);
MediaBadgeStyle mediaBadgeStyleOf(const std::shared_ptr<const ThemeData>& theme);

}  // namespace bramet
