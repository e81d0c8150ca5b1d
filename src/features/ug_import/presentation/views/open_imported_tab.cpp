/*
 * Decides step by step where a fetched song is handed over, with each step either ending the
 * matter or passing on to the next. openImportedTab deals with a version that exists already and
 * with pages without chords, then handOver asks about a song of the same name and builds the
 * draft. The questions are answered later through sheets, so the callbacks copy what they need and
 * ask mounted() before acting. A sheet closed without an answer ends the import with nothing
 * opened.
 */
#include "features/ug_import/presentation/views/open_imported_tab.hpp"

#include <algorithm>

#include "core/providers/analytics_providers.hpp"
#include "core/router/router.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/songs/domain/models/score_draft.hpp"
#include "features/ug_import/presentation/providers/ug_import_controller.hpp"
#include "features/ug_import/presentation/widgets/web_import_sheets.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

namespace {

void handOver(const ImportedTabHandOver& context, const UGImportTabPreview& preview, bool addingVersion,
              const std::optional<UGImportRequest>& request) {
    Score score = *preview.score;
    // The destination is settled when the user is adding a version or the caller takes the draft
    // itself. Then neither the same-song question is asked nor the request's music link added.
    const bool fixedDestination = addingVersion || (request && request->onDraft);
    const auto finish = [context, preview, request, fixedDestination](Score draftScore) {
        if (!fixedDestination && request && request->musicLink) {
            const auto& links = draftScore.mediaLinks();
            const bool present = std::any_of(links.begin(), links.end(),
                                             [&](const ScoreMediaLink& l) { return l.url == request->musicLink->url; });
            if (!present) {
                auto withLink = links;
                ScoreMediaLink link = *request->musicLink;
                // Positions count from 0, so the size before the append is the new link's place:
                // with two links already there it gets 2.
                link.position = static_cast<int>(withLink.size());
                withLink.push_back(link);
                draftScore = draftScore.copyWith({.mediaLinks = withLink});
            }
        }
        const ScoreDraft draft{draftScore, preview.settings, false};
        if (request && request->onDraft) {
            request->onDraft(draft);
            return;
        }
        // A draft without a source address, or from a site not recognised, is attributed to
        // Ultimate Guitar.
        const auto site = draftScore.sourceUrl() ? SongSite::ofUrl(*draftScore.sourceUrl()) : std::nullopt;
        beginImportAttribution(context.scope, ImportAttribution{importViaOf(site.value_or(SongSite::ultimateGuitar))});
        context.router.push("/score/new", draft);
    };
    // Without a sheet host the question cannot be put, so the song goes on as a separate one.
    if (fixedDestination || !preview.sameSong || !context.sheets) {
        finish(score);
        return;
    }
    const Score sameSong = *preview.sameSong;
    auto asked = SameSongSheet::show(*context.sheets, context.messages, context.theme, sameSong.title());
    asked.then([context, preview, score, sameSong, finish](const std::optional<SameSongChoice>& choice) {
        if (!choice || (context.mounted && !context.mounted())) return;
        if (*choice == SameSongChoice::separate) {
            finish(score);
            return;
        }
        // The draft's tempo comes along too: the page stated it for this version.
        Score version = Score::versionOf(sameSong, score.content(),
                                         Score::VersionOptions{.instrument = score.instrument(),
                                                               .musicalKey = score.musicalKey(),
                                                               .bpm = score.bpm(),
                                                               .sourceUrl = score.sourceUrl()});
        std::optional<ScoreSettings> settings = preview.settings;
        // The settings came with the fetched score and must point to the new version's uuid, or
        // they would belong to a score that is not being stored.
        if (settings) settings = settings->copyWith({.scoreId = version.uuid()});
        context.router.push("/score/" + sameSong.uuid() + "/edit", ScoreDraft{version, settings, false});
    });
}

}  // namespace

void openImportedTab(const ImportedTabHandOver& context, const UGImportTabPreview& preview, bool addingVersion,
                     const std::optional<UGImportRequest>& request) {
    if (preview.existingVersionUuid) {
        // The caller's callback goes first and may decline by returning false; the editor is then
        // opened here as if there were no callback.
        if (request && request->onExistingVersion && request->onExistingVersion(*preview.existingVersionUuid)) return;
        context.router.push("/score/" + *preview.existingVersionUuid + "/edit", true);
        return;
    }
    if (!preview.score) return;
    if (!preview.content.hasChords && context.sheets) {
        const SongSite site = SongSite::ofUrl(preview.content.pageUrl).value_or(SongSite::ultimateGuitar);
        LyricsOnlySheet::show(*context.sheets, context.messages, site)
            .then([context, preview, addingVersion, request](const std::optional<bool>& answer) {
                // No answer counts as no: only an explicit yes imports a page without chords.
                const bool importAnyway = answer && *answer;
                if (!importAnyway || (context.mounted && !context.mounted())) return;
                handOver(context, preview, addingVersion, request);
            });
        return;
    }
    handOver(context, preview, addingVersion, request);
}

}  // namespace bramet
