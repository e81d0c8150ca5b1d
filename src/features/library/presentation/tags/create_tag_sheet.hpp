#pragma once

// CreateTagBottomSheet: edits one label: its name (Save stays disabled
// while it is blank and stores it trimmed), its colour among the twelve of
// the palette, or its deletion everywhere behind a confirmation (dismissing
// the confirmation counts as no). Answers the saved tag, or none when
// cancelled, dismissed or deleted. A failed write shows an error line and
// keeps the sheet open. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include <gtkmm/box.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/songs/domain/models/tag.hpp"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;
class LabeledTextField;

class CreateTagBottomSheet : public Gtk::Box {
public:
    static Pending<std::optional<Tag>> show(ProviderScope& scope, Tag tag);

    CreateTagBottomSheet(ProviderScope& scope, SheetRef<Tag> sheet, Tag tag);
    ~CreateTagBottomSheet() override;

    LabeledTextField& nameField() { return *_name; }
    Gtk::Button& saveButton() { return *_save; }
    Gtk::Button& deleteButton() { return *_delete; }
    Gtk::Button& swatch(int index) { return *_swatches.at(static_cast<std::size_t>(index)); }
    int colorIndex() const { return _color; }
    std::string errorText() const;

    void choose(int colorIndex);
    void save();
    void remove();

private:
    void refresh();
    void fail(const std::string& message);

    ProviderScope& _scope;
    SheetRef<Tag> _sheet;
    // Held: a language switch while this is open must not free its texts.
    std::shared_ptr<const AppLocalizations> _l10nHold;
    const AppLocalizations& _l10n;
    Tag _tag;
    int _color;
    bool _busy = false;
    LabeledTextField* _name = nullptr;
    Gtk::Button* _save = nullptr;
    Gtk::Button* _delete = nullptr;
    Gtk::Label* _error = nullptr;
    std::vector<Gtk::Button*> _swatches;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
