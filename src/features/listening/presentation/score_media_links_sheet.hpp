#pragma once

// The "Listening" sheet: the song's links as cards, each removable (with an
// undo on the card until the sheet closes), and the ways of adding one:
// search on YouTube, paste a link, choose an audio file. It edits a working
// copy and hands the kept links back; it stores nothing itself except the
// copy of a chosen audio file. Closing it any way (Esc, scrim, drag) gives
// the kept links. Main thread only.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/data/services/picked_files.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/songs/domain/models/score_media_link.hpp"
#include "features/listening/presentation/media_link_badge.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

struct MediaLinksSheetResult {
    std::vector<ScoreMediaLink> links;   // the kept links, in order
    std::optional<ScoreMediaLink> play;  // the link to play now
};

// What the sheet waits on. Every answer may come late or never; the sheet
// ignores answers that arrive after it closed.
struct MediaLinksSheetServices {
    using TextAnswer = std::function<void(std::optional<std::string>)>;
    // The clipboard's plain text, or none.
    std::function<void(TextAnswer)> readClipboardText;
    // Chooses an audio file and copies it into the app's folder.
    std::function<void(std::function<void(std::optional<PickedAudioResult>, std::exception_ptr)>)> pickAudio;
    // Whether a link wants a looked-up title, and the lookup; none: no naming.
    std::function<bool(const ScoreMediaLink&)> needsTitle;
    std::function<void(const ScoreMediaLink&, TextAnswer)> titleOf;
    // The video picker: a query in, a video id or none out; none: no search.
    std::function<void(const std::string&, TextAnswer)> pickYoutubeVideo;
    // Shows a short message ("I cannot copy this file.").
    std::function<void(const std::string&)> showMessage;
    // Deletes an audio copy this sheet made that did not make it into the result.
    std::function<void(const std::string&)> discardAudioCopy;
    // The watch address of a video id.
    std::function<std::string(const std::string&)> watchAddressOf;
};

class ScoreMediaLinksBottomSheet {
public:
    struct Options {
        std::vector<ScoreMediaLink> links;
        std::optional<std::string> searchQuery;
        bool playOnAdd = false;
        MediaBadgeStyle style;
    };
    static Pending<std::optional<MediaLinksSheetResult>> show(SheetHost& host, const AppLocalizations& l10n,
                                                              Options options, MediaLinksSheetServices services);
};

// The system clipboard's text, read without blocking.
void readSystemClipboardText(MediaLinksSheetServices::TextAnswer answer);

}  // namespace bramet
