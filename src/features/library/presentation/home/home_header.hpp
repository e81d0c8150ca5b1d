#pragma once

// The block above the library panel on the home tab: the greeting of the
// part of the day (rebuilt when the window comes back to the front) and the
// card that reopens the song last opened in the current collection. Either
// can be switched off in the settings; with both off, or the greeting off
// and nothing to resume, the header takes no room. The home screen builds it
// twice (an invisible copy reserves the height), so the same inputs always
// give the same height. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/library/presentation/home/home_greeting.hpp"

namespace bramet {

class AppMessages;
class AppSettingsNotifier;
class CoverArtImage;
class CurrentCollectionResume;

// The wall clock the home header reads; tests give a fixed one.
struct HomeClock {
    std::function<WallTime()> now = [] { return std::chrono::system_clock::now(); };
};
inline const Provider<HomeClock> homeClockProvider{"homeClock",
                                                   [](ProviderScope&) { return std::make_shared<HomeClock>(); }};

class HomeHeader : public Gtk::Box {
public:
    explicit HomeHeader(ProviderScope& scope);
    ~HomeHeader() override;

    // What shows now, for tests and the screen's reconcile.
    std::string greeting() const { return _greeting.get_visible() ? std::string(_greeting.get_text()) : ""; }
    std::optional<std::string> resumeUuid() const;
    std::string resumeSubtitle() const { return _subtitle.get_text(); }
    Gtk::Button& resumeCard() { return _card; }
    // Rebuilds from the settings, the resume song, the language and the clock.
    void update();

private:
    void resume();

    ProviderScope& _scope;
    AppSettingsNotifier& _settings;
    CurrentCollectionResume& _resume;
    AppMessages& _messages;
    HomeClock& _clock;
    std::string _uuid;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Gtk::Label _greeting;
    Gtk::Box _band;
    Gtk::Box _block{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Label _caption;
    Gtk::Button _card;
    Gtk::Box _cardRow{Gtk::ORIENTATION_HORIZONTAL, 24};
    CoverArtImage* _cover = nullptr;
    Gtk::Box _texts{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label _title;
    Gtk::Label _subtitle;
    Subscriptions _subscriptions;
};

}  // namespace bramet
