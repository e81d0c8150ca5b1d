#include "features/scores/presentation/viewer/widgets/score_stand_in_page.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "core/logging/app_logger.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/route_state.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/scores/presentation/viewer/layout/section_labels.hpp"
#include "features/scores/presentation/viewer/paint/sheet_theme.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"
#include "l10n/pick.hpp"
#include "features/scores/data/score_repository.hpp"
#include "features/scores/domain/parsers/chordpro_parser.hpp"
#include "features/scores/domain/utils/reading/visible_score_lines.hpp"
#include "features/scores/presentation/viewer/providers/viewer_providers.hpp"
#include "features/scores/presentation/viewer/widgets/sheet_canvas.hpp"

namespace bramet {

namespace {

class ScoreStandInPage : public Gtk::Box {
public:
    ScoreStandInPage(std::string uuid, ScoreRepository& scores, ViewerSettingsNotifier& settings,
                     ThemeDataHolder& theme, AppMessages& messages, PangoTextMeasurer& measurer,
                     ChordNameCache& names, DailyFeatureCounter& features, Router& router)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _settings(settings), _sheet(measurer, names, features) {
        set_name("score_stand_in_page");
        _title.set_name("score_title");
        _title.set_xalign(0);
        _title.set_hexpand(true);
        _title.get_style_context()->add_class("title-2");
        // The song screen's Edit action, until that screen replaces this page.
        _edit.set_name("score_detail_edit");
        bindText(_edit, messages, [](const AppLocalizations& l10n) {
            return pick(l10n, {"Edit", "Editar", "Modifica"});
        });
        _edit.signal_clicked().connect([&router, location = "/score/" + uuid + "/edit"] { router.push(location); });
        _header.set_margin_start(16);
        _header.set_margin_end(16);
        _header.set_margin_top(12);
        _header.set_margin_bottom(4);
        _header.pack_start(_title, Gtk::PACK_EXPAND_WIDGET);
        _header.pack_end(_edit, Gtk::PACK_SHRINK);
        pack_start(_header, Gtk::PACK_SHRINK);
        auto& scroller = ScrollCanvas::inScroller(_sheet);
        pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);
        _themeConnection = theme.signalChanged().connect(
            sigc::track_obj([this](const std::shared_ptr<const ThemeData>& t) { showTheme(t); }, *this));
        showTheme(theme.get());
        _messagesConnection = messages.signalChanged().connect(sigc::track_obj(
            [this](const std::shared_ptr<const AppLocalizations>& l10n) { showLanguage(*l10n); }, *this));
        showLanguage(messages.current());
        _sheet.setSettings(settings.value());
        _settingsConnection = settings.state().signalChanged().connect(
            sigc::track_obj([this](const ViewerSettings& s) { showSettings(s); }, *this));
        settings.loadScoreSettings(uuid);
        auto alive = _alive;
        scores.getScoreByIdForViewer(uuid, [this, alive](Outcome<std::optional<Score>> read) {
            if (!*alive) return;
            showVersion(std::move(read));
        });
        show_all();
    }
    ~ScoreStandInPage() override {
        *_alive = false;
        _settingsConnection.disconnect();
        _themeConnection.disconnect();
        _messagesConnection.disconnect();
    }

    SheetCanvas& sheet() { return _sheet; }

private:
    void showTheme(const std::shared_ptr<const ThemeData>& theme) {
        if (!theme) return;
        _sheet.setPalette(sheetPaletteOf(*theme));
        _scope = withReadingStyle(_scope, *theme);
        _sheet.setScope(_scope);
    }

    void showLanguage(const AppLocalizations& l10n) {
        _scope.language = sectionLanguageFor(l10n.localeName());
        _sheet.setScope(_scope);
    }

    void showSettings(const ViewerSettings& s) {
        _sheet.setSettings(s);
        relines();
    }

    void showVersion(Outcome<std::optional<Score>> read) {
        if (!read.ok()) {
            AppLogger::error("Song not readable: " + read.errorMessage(), "Viewer");
            return;
        }
        if (!read.value()) return;
        const Score& score = *read.value();
        _title.set_text(score.title());
        if (const auto* text = chordProTextOf(score.content())) {
            _document = std::make_shared<ChordProDocument>(ChordProParser::parse(*text));
            relines();
        }
    }

    // Tabs show for a fretted instrument with chords shown, or in songs made of tabs.
    void relines() {
        if (!_document) return;
        const auto& s = _settings.value();
        bool fretted = s.instrumentMode == InstrumentMode::guitar || s.instrumentMode == InstrumentMode::ukulele ||
                       s.instrumentMode == InstrumentMode::bass;
        bool hideTabs = VisibleScoreLines::hideTabsFor(*_document, fretted, s.showChords);
        auto lines = VisibleScoreLines::of(*_document, hideTabs);
        if (!s.showChords) lines = VisibleScoreLines::withoutChords(lines);
        if (_lines && *_lines == lines) return;
        _lines = std::make_shared<const std::vector<VisibleScoreLine>>(std::move(lines));
        _sheet.setLines(_lines);
    }

    ViewerSettingsNotifier& _settings;
    Gtk::Box _header{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label _title;
    Gtk::Button _edit;
    SheetCanvas _sheet;
    std::shared_ptr<const ChordProDocument> _document;
    std::shared_ptr<const std::vector<VisibleScoreLine>> _lines;
    SheetScope _scope;
    sigc::connection _settingsConnection;
    sigc::connection _themeConnection;
    sigc::connection _messagesConnection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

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
    return Gtk::manage(new ScoreStandInPage(*uuid, *scores, scope.get(viewerSettingsProvider),
                                            scope.get(themeDataProvider), scope.get(appMessagesProvider),
                                            scope.get(sheetTextMeasurerProvider), scope.get(chordNameCacheProvider),
                                            scope.get(dailyFeatureCounterProvider), scope.get(appRouterProvider)));
}

}  // namespace bramet
