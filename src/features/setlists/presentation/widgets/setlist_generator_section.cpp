/*
 * Shows a generator choice as two steppers, a group of source chips and an info box, and turns
 * each tap into a changed copy of that choice for the owner. update() is the one way in: it stores
 * the choice, scores and tags, computes the overview and redraws the parts from them. Nothing is
 * changed locally on a tap, so the owner must answer the callback with update() for the panel to
 * show the new state. Chips and the fit button report from an idle callback, because the update
 * may destroy the very widget that was tapped.
 */
#include "features/setlists/presentation/widgets/setlist_generator_section.hpp"

#include <set>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include "core/theme/app_icon.hpp"
#include "features/library/presentation/tags/tag_filter_chip.hpp"
#include "features/setlists/presentation/utils/generator_texts.hpp"
#include "features/setlists/presentation/widgets/duration_stepper.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// Leaves the steppers without values and the chip and info boxes empty. The owner has to call
// update() once before the panel shows a choice.
SetlistGeneratorSection::SetlistGeneratorSection(const AppLocalizations& l10n, const ThemeData* theme,
                                                 std::function<void(GeneratorChoice)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), _l10n(l10n), _theme(theme), _onChanged(std::move(onChanged)) {
    set_name("setlist_generator_section");
    _sets = Gtk::make_managed<DurationStepper>(DurationStepper::Parts{
        .label = pick(l10n, {"Number of sets", "N\u00famero de sets", "Numero di set"}),
        .minusKey = "gen_sets_minus",
        .plusKey = "gen_sets_plus",
    });
    _minutes = Gtk::make_managed<DurationStepper>(DurationStepper::Parts{
        .label = pick(l10n, {"Length of each set", "Duraci\u00f3n de cada set", "Durata di ogni set"}),
        .minusKey = "gen_minutes_minus",
        .plusKey = "gen_minutes_plus",
    });
    pack_start(*_sets, Gtk::PACK_SHRINK);
    pack_start(*_minutes, Gtk::PACK_SHRINK);
    auto* heading = Gtk::make_managed<Gtk::Label>(pick(l10n, {"Where to pick from", "De d\u00f3nde elegir", "Da dove pescare"}));
    heading->set_xalign(0);
    heading->get_style_context()->add_class("setlist-stepper-label");
    pack_start(*heading, Gtk::PACK_SHRINK);
    _chips = Gtk::make_managed<Gtk::FlowBox>();
    _chips->set_selection_mode(Gtk::SELECTION_NONE);
    _chips->set_homogeneous(false);
    _chips->set_column_spacing(8);
    _chips->set_row_spacing(8);
    _chips->set_max_children_per_line(12);
    pack_start(*_chips, Gtk::PACK_SHRINK);
    _info = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    _info->set_name("gen_info");
    _info->get_style_context()->add_class("setlist-info-box");
    pack_start(*_info, Gtk::PACK_SHRINK);
    signal_realize().connect([this] { installSetlistCss(*this); });
}

// Scores and tags are compared as shared pointers, not by content: a new list object rebuilds the
// chips even if it holds the same entries. The comparison has to come before the members are
// overwritten.
void SetlistGeneratorSection::update(const GeneratorChoice& choice, Scores scores, Tags tags) {
    // The chips offered follow the library and its tags only: a choice
    // changes which are marked, so a tap on a chip does not build them anew.
    const bool chipsChanged = scores != _scores || tags != _tags || !_allChip;
    _choice = choice;
    _scores = std::move(scores);
    _tags = std::move(tags);
    // While the scores are missing, the overview is computed as for an empty library.
    _overview = overviewOf(_choice, _scores ? *_scores : std::vector<Score>{});
    auto change = [this](GeneratorChoice next) {
        // Copied: the owner's update() replaces the steppers' actions.
        auto onChanged = _onChanged;
        if (onChanged) onChanged(std::move(next));
    };
    // The stepper actions hold this copy, so a tap counts from the values shown with it.
    const GeneratorChoice c = _choice;
    // At either end the action is null, which keeps the steppers within 1 to 5 sets: at 5 there is
    // a minus action but no plus.
    _sets->update(std::to_string(c.sets),
                  c.sets > 1 ? std::function<void()>([c, change] { change(c.copyWith({.sets = c.sets - 1})); }) : nullptr,
                  c.sets < 5 ? std::function<void()>([c, change] { change(c.copyWith({.sets = c.sets + 1})); }) : nullptr);
    // Steps of 5 minutes between 10 and 120: 45 leads to 40 or 50, and at 10 there is no minus
    // action.
    _minutes->update(std::to_string(c.minutes) + " min",
                     c.minutes > 10 ? std::function<void()>([c, change] { change(c.copyWith({.minutes = c.minutes - 5})); })
                                    : nullptr,
                     c.minutes < 120 ? std::function<void()>([c, change] { change(c.copyWith({.minutes = c.minutes + 5})); })
                                     : nullptr);
    // The order matters: marking needs the chips to exist, and on the first update _allChip is
    // still null until rebuildChips() has run.
    if (chipsChanged) rebuildChips();
    markChips();
    rebuildInfo();
}

// Holds the callback and the choice by value and not `this`, so the idle call does not touch the
// section, which may be gone by then.
void SetlistGeneratorSection::changeLater(GeneratorChoice next) {
    // After the tap's own handling: the owner's update() may rebuild the chips.
    auto onChanged = _onChanged;
    Glib::signal_idle().connect_once([onChanged, next = std::move(next)] {
        if (onChanged) onChanged(next);
    });
}

// Destroying the flow box's children destroys the chips inside them, so the stored pointers are
// dropped right after. The new chips start unmarked; update() calls markChips() next.
void SetlistGeneratorSection::rebuildChips() {
    for (auto* child : _chips->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    _chipKeys.clear();
    _tagChips.clear();
    _allChip = Gtk::make_managed<Gtk::ToggleButton>(pick(_l10n, {"Whole library", "Toda la biblioteca", "Tutta la libreria"}));
    _allChip->set_name("gen_source_all");
    _allChip->get_style_context()->add_class("setlist-chip-toggle");
    _allChip->signal_clicked().connect([this] {
        if (_markingChips) return;
        // An empty tag set stands for the whole library. Tapping the chip while it is marked flips
        // it off in GTK, and markChips() sets it again at the owner's next update().
        changeLater(_choice.copyWith({.tagIds = std::set<std::string>{}}));
    });
    _chips->add(*_allChip);
    _chipKeys.push_back("gen_source_all");
    // Only tags carried by at least one score are offered. Without scores the set stays empty, and
    // "Whole library" is the only chip.
    std::set<std::string> carried;
    if (_scores) {
        for (const auto& s : *_scores) carried.insert(s.tagIds().begin(), s.tagIds().end());
    }
    if (_tags) {
        for (const auto& tag : *_tags) {
            if (!carried.contains(tag.uuid)) continue;
            auto* chip = Gtk::make_managed<TagFilterChip>(_theme, tag, false, [this, uuid = tag.uuid](bool on) {
                // Starts from the choice held at the time of the tap, not from when the chip was
                // made, since chips survive changes of choice. With {a} chosen, switching b on
                // gives {a, b}. Switching off the last tag leaves an empty set, which means the
                // whole library again.
                auto ids = _choice.tagIds;
                if (on) {
                    ids.insert(uuid);
                } else {
                    ids.erase(uuid);
                }
                changeLater(_choice.copyWith({.tagIds = ids}));
            });
            chip->set_name("gen_source_" + tag.uuid);
            _chips->add(*chip);
            _chipKeys.push_back("gen_source_" + tag.uuid);
            _tagChips.emplace_back(tag.uuid, chip);
        }
    }
    _chips->show_all();
}

void SetlistGeneratorSection::markChips() {
    // Setting a toggle's state clicks it in GTK: not a person's tap.
    _markingChips = true;
    _allChip->set_active(_choice.tagIds.empty());
    _markingChips = false;
    for (auto& [uuid, chip] : _tagChips) chip->setSelected(_choice.tagIds.contains(uuid));
}

std::vector<std::string> SetlistGeneratorSection::infoLines() const {
    return generatorInfoLines(_l10n, _choice, _overview);
}

// Made anew on each update from _choice and _overview, so both must be set first. The box itself
// stays, which is why the warning class has to be removed as well as added.
void SetlistGeneratorSection::rebuildInfo() {
    for (auto* child : _info->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    const bool warning = _overview.usableCount == 0 || _overview.isShort;
    auto style = _info->get_style_context();
    if (warning) {
        style->add_class("warning");
    } else {
        style->remove_class("warning");
    }
    auto* icon = Gtk::make_managed<AppIcon>(warning ? "warning" : "info", 22);
    icon->set_valign(Gtk::ALIGN_START);
    _info->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    bool first = true;
    for (const auto& line : infoLines()) {
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        label->set_line_wrap(true);
        if (first) {
            // The first line is set as markup for the bold type, so its text is escaped: a plain
            // "&" or "<" would make the markup invalid.
            label->set_markup("<b>" + Glib::Markup::escape_text(line) + "</b>");
        } else {
            label->set_text(line);
            label->get_style_context()->add_class("body-small");
        }
        first = false;
        lines->pack_start(*label, Gtk::PACK_SHRINK);
    }
    // The button appears only when there is a label for it.
    if (auto fit = generatorFitLabel(_l10n, _choice, _overview)) {
        auto* button = Gtk::make_managed<Gtk::Button>(*fit);
        button->set_name("gen_fit");
        button->set_halign(Gtk::ALIGN_START);
        button->get_style_context()->add_class("setlist-text");
        // Choice and set count are copied, since the click is answered later from idle. With 4
        // sets chosen and a fit of 3, the owner gets the same choice with 3 sets.
        const GeneratorChoice c = _choice;
        const int fitSets = _overview.fit;
        button->signal_clicked().connect([this, c, fitSets] {
            auto onChanged = _onChanged;
            Glib::signal_idle().connect_once([onChanged, c, fitSets] {
                if (onChanged) onChanged(c.copyWith({.sets = fitSets}));
            });
        });
        lines->pack_start(*button, Gtk::PACK_SHRINK);
    }
    _info->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
    _info->show_all();
}

}  // namespace bramet
