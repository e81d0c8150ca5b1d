/*
 * Shows the greeting and a card for the song to resume, both filled by one update() that reads
 * settings, song, language and clock afresh. The constructor builds the widgets once, connects
 * their sources to update() and runs it a first time; later changes touch only texts, visibility
 * and the cover. update() leaves the shown song's uuid in _uuid, empty when there is none, and
 * resume() starts from it: first the access time is stored, then the score is opened.
 */
#include "features/library/presentation/home/home_header.hpp"

#include <gtkmm/stylecontext.h>

#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/library/presentation/home/home_texts.hpp"
#include "features/library/presentation/library_texts.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {
namespace {

// The ink rule names two classes and so outweighs the plain card rule, whose border width is 0.
constexpr const char* kHomeHeaderCss = R"(
.home-greeting { font-size: 28px; font-weight: 600; color: @on_surface; }
.home-resume-caption { font-size: 14px; font-weight: 500; letter-spacing: 0.6px; color: @on_surface_variant; }
.home-resume-card { background-image: none; background-color: @surface_container_low; border-radius: 24px;
                    border-width: 0; box-shadow: none; padding: 0; }
.home-resume-card:hover { background-color: @surface_container; }
.ink .home-resume-card { border: 1.5px solid @on_surface; }
.home-resume-title { font-size: 20px; font-weight: 700; color: @on_surface; }
.home-resume-subtitle { color: @on_surface_variant; }
)";

}  // namespace

HomeHeader::HomeHeader(ProviderScope& scope)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _scope(scope),
      _settings(scope.get(appSettingsProvider)),
      _resume(scope.get(currentCollectionResumeProvider)),
      _messages(scope.get(appMessagesProvider)),
      _clock(scope.get(homeClockProvider)) {
    installScreenCss(*this, "home_header", kHomeHeaderCss);
    set_name("home_header");
    _greeting.set_name("home_greeting");
    _greeting.get_style_context()->add_class("home-greeting");
    _greeting.set_xalign(0);
    _greeting.set_line_wrap(true);
    _greeting.set_margin_start(16);
    _greeting.set_margin_end(16);
    _greeting.set_margin_top(32);
    _greeting.set_margin_bottom(32);
    _band.set_name("home_greeting_band");
    _band.set_size_request(-1, 32);

    _caption.set_name("home_resume_caption");
    _caption.get_style_context()->add_class("home-resume-caption");
    _caption.set_xalign(0);
    _caption.set_margin_start(16);
    _caption.set_margin_bottom(8);
    _card.set_name("home_resume_card");
    _card.get_style_context()->add_class("home-resume-card");
    _card.set_relief(Gtk::RELIEF_NONE);
    _cardRow.property_margin() = 16;
    _title.get_style_context()->add_class("home-resume-title");
    _title.set_xalign(0);
    _title.set_line_wrap(true);
    // The line limit needs both wrapping and an ellipsis to work: a long title fills two lines,
    // then ends in dots.
    _title.set_lines(2);
    _title.set_ellipsize(Pango::ELLIPSIZE_END);
    _subtitle.get_style_context()->add_class("home-resume-subtitle");
    _subtitle.set_xalign(0);
    _subtitle.set_ellipsize(Pango::ELLIPSIZE_END);
    _texts.set_valign(Gtk::ALIGN_CENTER);
    _texts.pack_start(_title, Gtk::PACK_SHRINK);
    _texts.pack_start(_subtitle, Gtk::PACK_SHRINK);
    _cover = Gtk::make_managed<CoverArtImage>(scope.get(coverCacheProvider), scope.get(themeDataProvider),
                                              CoverArtInputs{.size = 96});
    _cover->set_size_request(96, 96);
    // Keeps the show_all() on the card's row from revealing the cover; update() alone decides on
    // it.
    _cover->set_no_show_all(true);
    _cardRow.pack_start(*_cover, Gtk::PACK_SHRINK);
    _cardRow.pack_start(_texts, Gtk::PACK_EXPAND_WIDGET);
    _card.add(_cardRow);
    _card.signal_clicked().connect([this] { resume(); });
    _block.set_margin_start(16);
    _block.set_margin_end(16);
    _block.set_margin_bottom(32);
    _block.pack_start(_caption, Gtk::PACK_SHRINK);
    _block.pack_start(_card, Gtk::PACK_SHRINK);
    pack_start(_greeting, Gtk::PACK_SHRINK);
    pack_start(_band, Gtk::PACK_SHRINK);
    pack_start(_block, Gtk::PACK_SHRINK);
    // A show_all() from a parent must not undo what update() hid. It also stops at these three and
    // never reaches their children, hence the separate show calls below.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&_greeting, &_band, &_block}) w->set_no_show_all(true);
    _caption.show();
    _card.show();
    _cardRow.show_all();

    // Takes whatever value a signal carries and drops it, since update() reads the current ones
    // itself.
    const auto refresh = [this](const auto&) { update(); };
    _subscriptions += _settings.state().signalChanged().connect(refresh);
    _subscriptions += _resume.state().signalChanged().connect(refresh);
    _subscriptions += _messages.signalChanged().connect(refresh);
    // A greeting left on screen overnight changes when the user comes back.
    _subscriptions += scope.get(appLifecycleProvider).state().signalChanged().connect([this](AppLifecycleState s) {
        if (s == AppLifecycleState::resumed) update();
    });
    // Runs last, with the widgets and subscriptions in place, so the header is filled before any
    // signal arrives.
    update();
}

// A callback from resume() can still be waiting at the repository. It shares this flag and so can
// read it after the header is gone.
HomeHeader::~HomeHeader() { *_alive = false; }

std::optional<std::string> HomeHeader::resumeUuid() const {
    if (_uuid.empty()) return std::nullopt;
    return _uuid;
}

void HomeHeader::update() {
    const auto& loaded = _settings.state().get();
    // Without loaded settings their defaults decide what is shown.
    const AppSettings settings = loaded.value() ? *loaded.value() : AppSettings{};
    const AppLocalizations& l10n = _messages.current();
    const std::string l = l10n.localeName();
    // Read once, so period, greeting and resume label agree even if the hour or the date turns in
    // between.
    const WallTime now = _clock.now();
    std::optional<Score> song;
    // With this setting off the song stays empty, and the code below behaves as if there were
    // nothing to resume.
    if (settings.showHomeResume) {
        if (const auto& value = _resume.value().value()) song = *value;
    }
    const bool greeting = settings.showHomeGreeting;
    _greeting.set_visible(greeting);
    // Stands in for the greeting as space above the card. With neither greeting nor song, all
    // three parts are hidden.
    _band.set_visible(!greeting && song);
    _block.set_visible(song.has_value());
    if (greeting) {
        const GreetingPeriod period = greetingPeriodOfHour(localHourOf(now));
        _greeting.set_text(greetingText(l, period, greetingIndexForDate(now, period)));
    }
    if (!song) {
        // An empty uuid makes resume() return at once.
        _uuid.clear();
        return;
    }
    _uuid = song->uuid();
    _caption.set_text(home_texts::resumeCaption(l10n));
    _title.set_text(song->title());
    // A song without an access time is dated by its last update, so the label has a time to work
    // with.
    const WallTime opened = song->lastAccessedAt().value_or(song->updatedAt());
    _subtitle.set_text(song->knownArtist().value_or(libraryNames(l).unknownArtist) + " - " +
                       resumeRelativeLabel(l, opened, now));
    _cover->set_visible(settings.showCovers);
    _cover->setInputs(CoverArtInputs{
        .coverPath = song->coverArtPath(),
        .size = 96,
        .seed = song->title(),
        .updatedAtMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(song->updatedAt().time_since_epoch()).count()});
}

// Opens the song once its access time is stored, if the card is still there.
void HomeHeader::resume() {
    if (_uuid.empty()) return;
    // A copy, because update() may change _uuid before the storing is done; the song that was
    // clicked is the one to open.
    const std::string uuid = _uuid;
    _scope.get(scoreRepositoryProvider).markAsAccessed(uuid, [this, alive = _alive, uuid](Outcome<std::monostate>) {
        // The flag comes first, since get_mapped() would touch a destroyed header. An unmapped
        // header means that the home screen is no longer on display, and a late push would then
        // pull the user away from another screen.
        if (!*alive || !get_mapped()) return;
        _scope.get(appRouterProvider).push("/score/" + uuid);
    });
}

}  // namespace bramet
