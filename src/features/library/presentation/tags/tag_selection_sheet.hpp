#pragma once

// TagSelectionBottomSheet: the tag picker of a song. A search field filters
// the labels and offers to create one by its name (Enter chooses a label of
// exactly that name, or creates it with the least used colour); the chosen
// labels stay listed on top. A long press on a label edits it. Apply
// answers the chosen uuids in their order (labels deleted meanwhile are
// left out); Cancel or dismissing answers none. Creating, editing and
// deleting labels are stored at once. Main thread only.
//
//   TagSelectionBottomSheet::show(scope, song.tagUuids).then(*this, [](const auto& uuids) { ... });

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/library/presentation/tags/tag_picker_state.hpp"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;
class BrametSearchField;
class TagFilterChip;

class TagSelectionBottomSheet : public Gtk::Box {
public:
    using Result = std::vector<std::string>;
    static Pending<std::optional<Result>> show(ProviderScope& scope, std::vector<std::string> tagUuids);

    TagSelectionBottomSheet(ProviderScope& scope, SheetRef<Result> sheet, std::vector<std::string> tagUuids);
    ~TagSelectionBottomSheet() override;

    // For tests: what shows now.
    const TagPickerState& state() const { return _state; }
    std::vector<std::string> chosenNames() const;
    std::vector<std::string> otherNames() const;
    std::optional<std::string> createChipText() const;
    bool showsNoLabels() const;
    bool showsHint() const;
    bool creating() const { return _creating; }
    TagFilterChip* chipFor(const std::string& uuid) const;
    BrametSearchField& searchField() { return *_search; }
    Gtk::Button& applyButton() { return *_apply; }
    Gtk::Button& cancelButton() { return *_cancel; }

    void submit(const std::string& text);
    void createTag(const std::string& name);
    void apply();

private:
    std::vector<Tag> tags() const;
    void rebuild();
    void clearQuery();

    ProviderScope& _scope;
    SheetRef<Result> _sheet;
    // Held: a language switch while this is open must not free its texts.
    std::shared_ptr<const AppLocalizations> _l10nHold;
    const AppLocalizations& _l10n;
    TagPickerState _state;
    std::string _query;
    bool _creating = false;
    BrametSearchField* _search = nullptr;
    Gtk::Box* _body = nullptr;
    Gtk::Button* _apply = nullptr;
    Gtk::Button* _cancel = nullptr;
    Gtk::Label* _error = nullptr;
    TagPickerView _shown;
    std::vector<TagFilterChip*> _chips;
    Gtk::Button* _createChip = nullptr;
    bool _hintShown = false;
    bool _noLabelsShown = false;
    sigc::connection _tagsChanged;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
