#pragma once

// SetlistGeneratorSection: the set generator's panel in the create sheet:
// number of sets, length of each, where to pick from, and a box that says
// what the plan amounts to and whether the songs suffice. Holds no choice of
// its own: every control hands a new choice to the owner, which calls
// update(). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>

#include "features/songs/domain/models/tag.hpp"
#include "features/setlists/domain/generator_choice.hpp"

namespace Gtk {
class Button;
class FlowBox;
class Label;
class ToggleButton;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;
class DurationStepper;
class TagFilterChip;
struct ThemeData;

class SetlistGeneratorSection : public Gtk::Box {
public:
    using Scores = std::shared_ptr<const std::vector<Score>>;
    using Tags = std::shared_ptr<const std::vector<Tag>>;

    SetlistGeneratorSection(const AppLocalizations& l10n, const ThemeData* theme,
                            std::function<void(GeneratorChoice)> onChanged);

    void update(const GeneratorChoice& choice, Scores scores, Tags tags);
    const GeneratorOverview& overview() const { return _overview; }
    std::vector<std::string> infoLines() const;

private:
    void rebuildChips();
    void markChips();
    void rebuildInfo();
    void changeLater(GeneratorChoice next);

    const AppLocalizations& _l10n;
    const ThemeData* _theme;
    std::function<void(GeneratorChoice)> _onChanged;
    GeneratorChoice _choice;
    Scores _scores;
    Tags _tags;
    GeneratorOverview _overview;
    DurationStepper* _sets = nullptr;
    DurationStepper* _minutes = nullptr;
    Gtk::FlowBox* _chips = nullptr;
    Gtk::Box* _info = nullptr;
    std::vector<std::string> _chipKeys;
    Gtk::ToggleButton* _allChip = nullptr;
    std::vector<std::pair<std::string, TagFilterChip*>> _tagChips;
    bool _markingChips = false;
};

}  // namespace bramet
