/*
 * Builds the page of one song and keeps it current while it is open. The builder collects what the
 * page needs from the scope and hands it over as one bundle, together with shared holders that
 * keep referenced objects alive. The page then follows the theme, the language, the tag list and
 * the stored version, and passes each change on to the viewer. Theme and language meet in one
 * sheet scope; tags wait until a version is known. Answers to key changes go the other way, into
 * storage, and come back through the version watch.
 */
#include "features/scores/presentation/viewer/widgets/score_stand_in_page.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>

#include "core/logging/app_logger.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/presentation/widgets/delayed_progress.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/route_state.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/scores/data/score_repository.hpp"
#include "features/scores/presentation/chords/chord_diagram_services.hpp"
#include "features/scores/presentation/library/library_providers.hpp"
#include "features/scores/presentation/viewer/layout/section_labels.hpp"
#include "features/scores/presentation/viewer/paint/sheet_theme.hpp"
#include "features/scores/presentation/viewer/providers/key_change_answers.hpp"
#include "features/scores/presentation/viewer/providers/viewer_providers.hpp"
#include "features/scores/presentation/viewer/widgets/chordpro_viewer.hpp"
#include "features/scores/presentation/viewer/widgets/source_link.hpp"
#include "features/scores/presentation/share/score_share_bottom_sheet.hpp"
#include "features/scores/presentation/viewer/widgets/viewer_texts.hpp"
#include "features/scores/presentation/viewer_sheet/viewer_settings_bottom_sheet.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"

namespace bramet {

namespace {

// Several members are references or plain pointers that own nothing, which is what keep is for.
// tags may be null, and the page then shows no tags.
struct PageServices {
    ChordProViewer::Services viewer;
    std::shared_ptr<ScoreRepository> scores;
    TagListController* tags = nullptr;
    const PlatformChannels& channels;
    Router& router;
    // Opens the viewer settings sheet for the version on screen.
    std::function<void(const std::shared_ptr<const Score>&)> openSettings;
    // The holders the page reads, kept as long as the page (a page may be
    // let go of after the scope that built it).
    std::vector<std::shared_ptr<void>> keep;
};

class ScoreStandInPage : public Gtk::Overlay {
public:
    ScoreStandInPage(std::string uuid, PageServices services)
        : _uuid(std::move(uuid)),
          _services(std::move(services)),
          _answers(std::make_shared<KeyChangeAnswers>(_services.scores)),
          _viewer(_services.viewer, ChordProViewerOptions{.insets = {16, 80, 16, 100},
                                                          .showKeyChangeProposals = true}) {
        set_name("score_stand_in_page");
        add(_viewer);
        auto& messages = _services.viewer.sheet.messages;
        // The song screen's Edit action, until that screen replaces this page.
        _edit.set_name("score_detail_edit");
        bindText(_edit, messages, [](const AppLocalizations& l10n) {
            return pick(l10n, {"Edit", "Editar", "Modifica"});
        });
        _edit.signal_clicked().connect(
            [&router = _services.router, location = "/score/" + _uuid + "/edit"] { router.push(location); });
        // The song screen's Settings action, likewise.
        _settings.set_name("score_detail_settings");
        bindText(_settings, messages, [](const AppLocalizations& l10n) {
            return pick(l10n, {"Settings", "Ajustes", "Impostazioni"});
        });
        // _score is read at the click, so the sheet gets the version the page holds then, or null
        // before the first one is read.
        _settings.signal_clicked().connect([this] {
            if (_services.openSettings) _services.openSettings(_score);
        });
        _actions.pack_start(_settings, Gtk::PACK_SHRINK);
        _actions.pack_start(_edit, Gtk::PACK_SHRINK);
        _actions.set_halign(Gtk::ALIGN_END);
        _actions.set_valign(Gtk::ALIGN_START);
        _actions.set_margin_top(16);
        _actions.set_margin_end(16);
        add_overlay(_actions);
        // Nothing for 300 ms, then a progress, until the version is read.
        if (auto* timers = _services.viewer.timers) {
            _progress = std::make_unique<DelayedProgress>(*timers);
            _progress->set_halign(Gtk::ALIGN_CENTER);
            _progress->set_valign(Gtk::ALIGN_CENTER);
            add_overlay(*_progress);
        }

        auto& theme = _services.viewer.sheet.theme;
        // The signal reports only later changes, so the current theme is applied by hand just
        // below. track_obj ties the slot to this page, and the destructor closes the connection as
        // well.
        _themeConnection = theme.signalChanged().connect(
            sigc::track_obj([this](const std::shared_ptr<const ThemeData>& t) { showTheme(t); }, *this));
        showTheme(theme.get());
        _messagesConnection = messages.signalChanged().connect(sigc::track_obj(
            [this](const std::shared_ptr<const AppLocalizations>& l10n) { showLanguage(*l10n); }, *this));
        showLanguage(messages.current());
        if (_services.tags) {
            _tagsConnection = _services.tags->state().signalChanged().connect(
                sigc::track_obj([this](const AsyncValue<TagList>&) { showTags(); }, *this));
        }

        auto& sheet = _viewer.sheet();
        sheet.signalProposalAnswered().connect(sigc::mem_fun(*this, &ScoreStandInPage::answer));
        sheet.signalSourceActivated().connect(
            [&channels = _services.channels](const std::string& url) { openSourceLink(channels, url); });

        _services.viewer.settings.loadScoreSettings(_uuid);
        // A read may still be delivered once the page is gone. The callback holds its own share of
        // the flag and must check it before using this.
        auto alive = _alive;
        // Every stored change of the version (an answered proposal) shows at once.
        _watch = _services.scores->watchScoreById(_uuid, [this, alive](Outcome<std::optional<Score>> read) {
            if (!*alive) return;
            showVersion(std::move(read));
        });
        show_all();
    }

    ~ScoreStandInPage() override {
        *_alive = false;
        _themeConnection.disconnect();
        _messagesConnection.disconnect();
        _tagsConnection.disconnect();
    }

private:
    void showTheme(const std::shared_ptr<const ThemeData>& theme) {
        if (!theme) return;
        _viewer.sheet().canvas().setPalette(sheetPaletteOf(*theme));
        // _scope is passed in and replaced rather than started anew, so that what showLanguage put
        // in it can be carried along.
        _scope = withReadingStyle(_scope, *theme);
        _viewer.setScope(_scope);
    }

    void showLanguage(const AppLocalizations& l10n) {
        _scope.language = sectionLanguageFor(l10n.localeName());
        _viewer.setScope(_scope);
    }

    // Runs from both the tag signal and showVersion, because either may come first. Before a
    // version is known it returns; while the tag list is not loaded it sets no tags, and the tag
    // signal brings them later.
    void showTags() {
        if (!_score || !_services.tags) return;
        std::vector<HeaderTag> shown;
        const auto& value = _services.tags->value().value();
        if (value && *value) {
            const auto& ids = _score->tagIds();
            // Walks the tag list rather than the song's ids, so tags appear in list order and an
            // id without a tag is dropped: a list of A, B, C with the ids C, A, X shows A, C.
            for (const auto& tag : **value) {
                if (std::find(ids.begin(), ids.end(), tag.uuid) != ids.end()) {
                    shown.push_back(HeaderTag{tag.name, tag.colorIndex});
                }
            }
        }
        _viewer.setTags(std::move(shown));
    }

    void showVersion(Outcome<std::optional<Score>> read) {
        // A failed read is only logged: the last version, or the progress if none came yet, stays
        // on screen.
        if (!read.ok()) {
            AppLogger::error("Song not readable: " + read.errorMessage(), "Viewer");
            return;
        }
        // The first successful read ends the waiting, even when it finds no version. The progress
        // is taken out of the overlay and then destroyed; later reads find the pointer empty and
        // skip this.
        if (_progress) {
            Gtk::Container::remove(*_progress);
            _progress.reset();
        }
        if (!read.value()) return;
        // A constant shared copy, so the viewer, the settings sheet and the share action can hold
        // this version while a newer one replaces it here.
        _score = std::make_shared<const Score>(*read.value());
        // Content that is not text stays in _score, so the settings still get it, but it does not
        // go on to the viewer.
        if (!std::holds_alternative<TextContent>(_score->content())) return;
        showTags();
        _viewer.setScore(_score);
    }

    // Stores the answer and, once that is done, offers to undo it. What the callback needs is
    // copied out first so that it does not hold this, which may be gone by then.
    void answer(const KeyChangeProposal& proposal, bool accepted) {
        auto alive = _alive;
        auto answers = _answers;
        auto* snackBars = _services.viewer.snackBars;
        auto* timers = _services.viewer.timers;
        auto& messages = _services.viewer.sheet.messages;
        _answers->answer(_uuid, proposal, accepted,
                         [alive, answers, snackBars, timers, &messages, accepted](
                             std::optional<KeyChangeAnswers::Answered> done) {
                             // alive is checked before anything else, since messages is a
                             // reference whose owner the page keeps. An empty done leaves nothing
                             // to undo, so no bar is shown.
                             if (!*alive || !done || !snackBars || !timers) return;
                             if (auto current = snackBars->current()) current->close();
                             const auto& l10n = messages.current();
                             showAutoSnackBar(*snackBars, *timers,
                                              SnackBar{.text = pick(l10n, accepted ? viewer_texts::keyChangeMarked
                                                                                   : viewer_texts::wontAskAgain),
                                                       .actionLabel = pick(l10n, viewer_texts::undo),
                                                       .onAction = [answers, answered = *done] {
                                                           // Runs on the captured answers and not on the page,
                                                           // so undo does not need the page to be open still.
                                                           answers->undo(answered, [](bool) {});
                                                       }});
                         });
    }

    std::string _uuid;
    // Declared before _answers and _viewer, which are built from it. Members are destroyed in
    // reverse order, so keep still holds the shared objects while the viewer goes.
    PageServices _services;
    std::shared_ptr<KeyChangeAnswers> _answers;
    ChordProViewer _viewer;
    Gtk::Box _actions{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button _settings;
    Gtk::Button _edit;
    std::unique_ptr<DelayedProgress> _progress;
    std::shared_ptr<const Score> _score;
    SheetScope _scope;
    StreamSubscription _watch;
    sigc::connection _themeConnection;
    sigc::connection _messagesConnection;
    sigc::connection _tagsConnection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// A holder the scope may not have (router tests); kept alive in `keep`.
template <typename T>
T* optionalGet(ProviderScope& scope, const Provider<T>& provider, std::vector<std::shared_ptr<void>>& keep) {
    // Only a ProviderError counts as absent; other exceptions pass through. The plain pointer
    // returned stays valid as long as the entry added to keep.
    try {
        auto shared = scope.share(provider);
        keep.push_back(shared);
        return shared.get();
    } catch (const ProviderError&) {
        return nullptr;
    }
}

}  // namespace

Gtk::Widget* buildScoreRoutePage(const RouteState& state, ProviderScope& scope) {
    auto uuid = state.param("id");
    if (!uuid) return buildEmptyPage();
    std::shared_ptr<ScoreRepository> scores;
    try {
        scores = scope.share(scoreRepositoryProvider);
    } catch (const ProviderError&) {
        // A scope without a library (router tests): nothing to read.
        return buildPlaceholderPage("ScoreDetailView", state);
    }
    std::vector<std::shared_ptr<void>> keep;
    ChordProSheetView::Services sheet{scope.get(sheetTextMeasurerProvider), scope.get(chordNameCacheProvider),
                                      scope.get(dailyFeatureCounterProvider), scope.get(themeDataProvider),
                                      scope.get(appMessagesProvider), scope.get(coverCacheProvider)};
    ChordProViewer::Services viewer{.sheet = sheet,
                                    .settings = scope.get(viewerSettingsProvider),
                                    .appSettings = &scope.get(appSettingsProvider).state(),
                                    .preferences = optionalGet(scope, preferencesStoreProvider, keep),
                                    .snackBars = optionalGet(scope, snackBarHostProvider, keep),
                                    .timers = optionalGet(scope, timerSourceProvider, keep),
                                    .chordDiagrams = chordDiagramServicesOf(scope)};
    PageServices services{viewer, scores, optionalGet(scope, tagListControllerProvider, keep),
                          scope.get(platformChannelsProvider), scope.get(appRouterProvider)};
    // References taken with get own nothing. Sharing these providers as well puts owners into
    // keep, which then travels with the page.
    keep.insert(keep.end(), {scope.share(sheetTextMeasurerProvider), scope.share(chordNameCacheProvider),
                             scope.share(dailyFeatureCounterProvider), scope.share(themeDataProvider),
                             scope.share(appMessagesProvider), scope.share(coverCacheProvider),
                             scope.share(viewerSettingsProvider), scope.share(appSettingsProvider),
                             scope.share(platformChannelsProvider)});
    // Holds the scope by reference, so it may run only while the scope lives; the uuid is copied
    // because the local one ends with this function.
    services.openSettings = [&scope, uuid = *uuid](const std::shared_ptr<const Score>& score) {
        std::vector<ViewerSheetAction> actions;
        // Sharing needs a version, so it is offered only after the first one has been read.
        if (score) {
            actions.push_back(ViewerSheetAction{
                .key = "score_settings_share",
                .icon = "share",
                .label = pick(scope.get(appMessagesProvider).current(), {"Share", "Compartir", "Condividi"}),
                .onTap = [&scope, score] { ScoreShareBottomSheet::show(scope, score); }});
        }
        // Text controls are shown while the version is still unknown, and left out only once it is
        // known to hold other content.
        ViewerSettingsBottomSheet::show(
            scope, ViewerSettingsSheetArgs{
                       .scoreUuid = uuid,
                       .score = score,
                       .actions = std::move(actions),
                       .showTextControls = !score || std::holds_alternative<TextContent>(score->content())});
    };
    // Moved last, after each optionalGet and the insert have added to it; an entry added later
    // would not reach the page.
    services.keep = std::move(keep);
    return Gtk::manage(new ScoreStandInPage(*uuid, std::move(services)));
}

}  // namespace bramet
