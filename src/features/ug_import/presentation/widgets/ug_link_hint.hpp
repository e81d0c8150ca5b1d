#pragma once

// The card at the top of the song editor when chord text shared from the
// Ultimate Guitar app opened it: shared text brings no title, artist or
// capo, so the card offers to paste the song's link instead. A pasted link
// leaves the editor for the web import, which fetches the whole song; a
// clipboard without one shows a notice under the card for 4 s (a second
// press starts the 4 s again). Texts in the app's language. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/providers/timer_source.hpp"
#include "features/ug_import/presentation/widgets/ug_notice_slot.hpp"

namespace bramet {

class AppLocalizations;

class UgLinkHint : public Gtk::Box {
public:
    using TextAnswer = std::function<void(std::optional<std::string>)>;
    static constexpr std::chrono::milliseconds kNoticeTime{4000};

    struct Deps {
        std::shared_ptr<const AppLocalizations> l10n;
        TimerSource& timers;
        // The clipboard's plain text, or none.
        std::function<void(TextAnswer)> readClipboard;
        // The close button: the editor hides the card.
        std::function<void()> onClose;
        // A song link was pasted (canonical form): the editor makes way for the web import.
        std::function<void(const std::string& link)> openLink;
    };

    explicit UgLinkHint(Deps deps);
    ~UgLinkHint() override;

    void paste();
    const UgNoticeSlot& noticeSlot() const { return _notice; }

private:
    void showNotice(const std::string& text);

    Deps _deps;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::unique_ptr<TimerHandle> _noticeTimer;
    Gtk::Box _row{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label _text;
    Gtk::Button* _close = nullptr;
    Gtk::Button _paste;
    UgNoticeSlot _notice;
};

}  // namespace bramet
