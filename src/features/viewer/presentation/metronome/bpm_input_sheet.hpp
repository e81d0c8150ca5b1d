#pragma once

// The tempo sheet: type the tempo, step it by one, halve or double it, or
// tap it on the pad (a focusable button: Enter and Space tap it too); a dot
// in the header beats the tempo while it is valid. It stores nothing: the
// answer is none (Cancel, Esc, a click outside), 0 (Apply on an emptied
// field: remove the tempo) or the tempo, 30..350. The song editor and the
// viewer's metronome open it. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/timer_source.hpp"
#include "features/viewer/presentation/metronome/bpm_input_state.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class MetronomeHaptics;

class BpmInputSheetView : public Gtk::Box {
public:
    struct Deps {
        const AppLocalizations& l10n;
        TimerSource& timers;
        std::function<TempoTime()> now;
        MetronomeHaptics* haptics = nullptr;
        std::function<void()> featureUsed = [] {};
    };

    BpmInputSheetView(Deps deps, std::optional<int> given, std::optional<std::string> timeSignature,
                      std::function<void(std::optional<int>)> close);
    ~BpmInputSheetView() override;

    BpmInputState& state() { return *_state; }
    Gtk::Entry& field() { return _field; }
    Gtk::Button& pad() { return _pad; }
    // "Remove" shows its icon only: the three action labels do not fit.
    bool removeIconOnly() const { return _removeIconOnly; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void refresh();
    Gtk::Button& actionButton(const std::string& name, const std::string& label);

    Deps _deps;
    std::function<void(std::optional<int>)> _close;
    std::unique_ptr<BpmInputState> _state;
    Gtk::Box _chip;
    Gtk::Label _dot;
    Gtk::Label _chipText;
    Gtk::Entry _field;
    Gtk::Button _minus, _plus, _halve, _double;
    Gtk::Button _pad;
    Gtk::Box _actions;
    Gtk::Button _remove, _cancel, _apply;
    Gtk::Label _removeLabel;
    int _removeLabelWidth = 0;  // as last measured while shown: a hidden label measures 0
    bool _removeIconOnly = false;
    bool _syncing = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

struct BpmInputBottomSheet {
    static Pending<std::optional<int>> show(SheetHost& host, BpmInputSheetView::Deps deps, std::optional<int> bpm,
                                            std::optional<std::string> timeSignature);
};

}  // namespace bramet
