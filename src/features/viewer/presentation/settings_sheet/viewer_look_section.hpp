#pragma once

// The look section of the viewer settings sheet: a pill that sums up what
// differs from the app defaults ("No diagrams · Flats", or "Chords") and
// opens the switches and choices below it: show chords, chord diagrams,
// chord numbers and accidentals. Hidden while the lyrics-only flag is on.
// Main thread only.

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/providers/observable.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_settings_sheet_state.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Label;
class Revealer;
class Switch;
class ToggleButton;
}  // namespace Gtk

namespace bramet {

class LookArrow;

// The summary's words, joined by " · "; "Chords" when nothing differs.
std::string lookSummary(const std::vector<LookDeviation>& deviations, const AppLocalizations& l10n);

class ViewerLookSection : public Gtk::Box {
public:
    ViewerLookSection(ViewerSettingsSheetState& state, const AppLocalizations& l10n,
                      std::shared_ptr<Observable<bool>> lyricsOnly);
    // Shows the holder's current value.
    void refresh();
    bool isExpanded() const { return _expanded; }

private:
    struct Segment {
        Gtk::ToggleButton* button;
        int value;
    };
    Gtk::Box* segmented(const std::string& keyPrefix, const std::vector<std::pair<std::string, int>>& entries,
                        std::vector<Segment>& into, std::function<void(int)> choose);
    void select(std::vector<Segment>& segments, int value);
    void toggle();
    void buildContent();

    ViewerSettingsSheetState& _state;
    const AppLocalizations& _l10n;
    std::shared_ptr<Observable<bool>> _lyricsOnly;
    bool _expanded = false;
    bool _syncing = false;
    Gtk::Box* _pill = nullptr;
    Gtk::Label* _pillLabel = nullptr;
    LookArrow* _pillArrow = nullptr;
    Gtk::Revealer* _revealer = nullptr;
    Gtk::Switch* _chords = nullptr;
    Gtk::Widget* _diagramsRow = nullptr;
    Gtk::Switch* _diagrams = nullptr;
    Gtk::Widget* _degreesBlock = nullptr;
    std::vector<Segment> _degrees;
    std::vector<Segment> _accidentals;
};

}  // namespace bramet
