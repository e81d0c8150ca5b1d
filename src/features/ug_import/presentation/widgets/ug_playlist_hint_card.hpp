#pragma once

// A small guide at the bottom of the web import's start view: how to bring a
// whole Ultimate Guitar playlist (share it to Bramet, or copy its link and
// paste it here). Full or compact, as the user last chose; Paste takes a song
// or playlist link from the clipboard, Open starts Ultimate Guitar. A paste
// without a link, or an address nothing could open, shows a notice for 4 s.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "core/providers/timer_source.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/task.hpp"

namespace bramet {

class AppMessages;
class LogoPictures;
class UgNoticeSlot;
class UgPlaylistHintCollapsed;

// The clipboard and the address opener the card uses (tests give fakes).
struct UgPlaylistHintPlatform {
    // The clipboard's plain text; none when it holds no text.
    std::function<Task<std::optional<std::string>>()> readClipboard;
    // True once something opened the address; `outsideBrowser` asks for an
    // application that is not a web browser.
    std::function<Task<bool>(std::string url, bool outsideBrowser)> open;
};

class UgPlaylistHintCard : public Gtk::Box {
public:
    static constexpr std::chrono::milliseconds kNoticeLife{4000};
    static constexpr const char* kUltimateGuitarUri = "https://www.ultimate-guitar.com/";

    struct Deps {
        AppMessages& messages;
        TimerSource& timers;
        UgPlaylistHintCollapsed& collapsed;
        UgPlaylistHintPlatform platform;
        std::function<void(const std::string& link)> fetchSong;
        std::function<void(const std::string& link)> openPlaylist;
        ThemeDataHolder* theme = nullptr;
        LogoPictures* logos = nullptr;
    };

    explicit UgPlaylistHintCard(Deps deps);
    ~UgPlaylistHintCard() override;

    Task<void> pasteLink();
    Task<void> openUltimateGuitar();
    const std::optional<std::string>& notice() const { return _notice; }

private:
    // `relabel`: built again even in the form shown (the language changed).
    void rebuild(bool relabel = false);
    void showNotice(std::optional<std::string> notice);
    Gtk::Widget* fullForm();
    Gtk::Widget* compactForm();

    Deps _deps;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::optional<std::string> _notice;
    std::unique_ptr<TimerHandle> _noticeTimer;
    std::optional<bool> _shownForm;
    UgNoticeSlot* _slot = nullptr;
    sigc::connection _collapsedChanged;
    sigc::connection _languageChanged;
};

}  // namespace bramet
