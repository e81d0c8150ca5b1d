#pragma once

// CreateSetlistSheet: name, optional description, date and venue, folders;
// from the setlists list also the set generator, which makes a setlist
// already filled with sets and opens it. Completes with the stored setlist,
// none when cancelled. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/setlists/data/setlist_repository.hpp"
#include "features/setlists/domain/generator_choice.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace Gtk {
class Button;
class Revealer;
}  // namespace Gtk

namespace bramet {

class AppIcon;
class LabeledTextField;
class SetlistGeneratorSection;
class SetlistOptionalFields;
class SetlistTagsEditor;

class CreateSetlistSheet : public Gtk::Box {
public:
    enum class Generator { offered, hidden };

    static Pending<std::optional<Setlist>> show(ProviderScope& scope, Generator generator);

    CreateSetlistSheet(ProviderScope& scope, Generator generator, SheetRef<Setlist> sheet);
    ~CreateSetlistSheet() override;

    void toggleGenerator();
    bool generatorOpen() const { return _generatorOpen; }
    // The toggle's symbol and how far its turn has come (1: at rest).
    std::string toggleIcon() const;
    double toggleTurn() const;
    bool generating() const { return _generating; }
    const GeneratorChoice& choice() const { return _choice; }
    void setChoice(GeneratorChoice choice);
    void create();
    void generate();
    void pickDate();
    LabeledTextField& nameField() { return *_name; }

private:
    class TurningIcon;
    void follow();
    void refreshGenerator();
    CreateSetlistOptions options() const;

    ProviderScope& _scope;
    Generator _generator;
    SheetRef<Setlist> _sheet;
    std::optional<DateTime> _date;
    std::vector<std::string> _tags;
    bool _generatorOpen = false;
    bool _generating = false;
    bool _busy = false;
    GeneratorChoice _choice;
    LabeledTextField* _name = nullptr;
    SetlistOptionalFields* _optional = nullptr;
    SetlistTagsEditor* _tagsEditor = nullptr;
    Gtk::Button* _toggle = nullptr;
    TurningIcon* _toggleIcon = nullptr;
    Gtk::Revealer* _generatorArea = nullptr;
    SetlistGeneratorSection* _section = nullptr;
    Gtk::Button* _create = nullptr;
    Gtk::Button* _generate = nullptr;
    Subscriptions _library;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
