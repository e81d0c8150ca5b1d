/*
 * Builds the sheet that stores a new setlist, either without songs through create() or filled with
 * sets through generate(). User input lands in the fields, _date, _tags and _choice, and follow()
 * works out the state of the two buttons from the name, the flags and the generator section. Both
 * storing paths finish in callbacks that may run after the sheet is gone, so these carry copies of
 * the sheet handle and of the shared _alive flag. The generator path also watches the scope's
 * lifetime and keeps a sync hold until the setlist is stored or the attempt has failed.
 */
#include "features/setlists/presentation/views/create_setlist_sheet.hpp"


#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include "core/layout/animator.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/songs/presentation/score_list_controller.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"
#include "features/setlists/domain/folder_icons.hpp"
#include "features/setlists/domain/setlist_dates.hpp"
#include "features/setlists/domain/setlist_generator.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/utils/generation_job.hpp"
#include "features/setlists/presentation/utils/generator_texts.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "features/setlists/presentation/widgets/setlist_date_picker.hpp"
#include "features/setlists/presentation/widgets/setlist_generator_section.hpp"
#include "features/setlists/presentation/widgets/setlist_optional_fields.hpp"
#include "features/setlists/presentation/widgets/setlist_tags_editor.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// A field holding only spaces counts as not filled in and gives none rather than an empty string.
std::optional<std::string> trimmedOrNone(const std::string& text) {
    auto t = text::trim(text);
    if (t.empty()) return std::nullopt;
    return t;
}

const AppLocalizations& l10nOf(ProviderScope& scope) { return scope.get(appMessagesProvider).current(); }

}  // namespace

// The Generate toggle's symbol: a new one fades in while it turns from
// three quarters of a turn to a full one; with animations off it just shows.
class CreateSetlistSheet::TurningIcon : public Gtk::EventBox {
public:
    explicit TurningIcon(const std::string& icon) {
        // Without a visible window the event box paints no background of its own, so the button
        // shows through while the icon fades and turns.
        set_visible_window(false);
        _icon = Gtk::make_managed<AppIcon>(icon, 18);
        add(*_icon);
    }
    void turnTo(const std::string& icon) {
        // The symbol changes at once and only its drawing is animated, so icon() already gives the
        // new name during the turn.
        _icon->setIcon(icon);
        _turn.start(*this, [this](double) { queue_draw(); });
    }
    std::string icon() const { return _icon->icon(); }
    // A turn that has ended or never started counts as complete, so the resting icon is drawn
    // without rotation or fading.
    double progress() const { return _turn.running() ? _turn.value() : 1.0; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double t = progress();
        if (t >= 1.0) return Gtk::EventBox::on_draw(cr);
        const double w = get_allocated_width(), h = get_allocated_height();
        cr->save();
        // Cairo rotates about the origin, so the centre is moved there and back. At t = 0 the
        // angle is 270 degrees, at 0.5 it is 315, and at 1 it reaches 360, which is upright and
        // matches the plain drawing above.
        cr->translate(w / 2, h / 2);
        cr->rotate(2 * G_PI * (0.75 + 0.25 * t));
        cr->translate(-w / 2, -h / 2);
        // The icon is drawn into a group first so that it can be painted as a whole with one
        // opacity; t serves as both the turn's progress and the alpha.
        cr->push_group();
        Gtk::EventBox::on_draw(cr);
        cr->pop_group_to_source();
        cr->paint_with_alpha(t);
        cr->restore();
        return false;
    }

private:
    AppIcon* _icon = nullptr;
    Animator _turn{std::chrono::milliseconds(250), curves::linear};
};

Pending<std::optional<Setlist>> CreateSetlistSheet::show(ProviderScope& scope, Generator generator) {
    return showBrametBottomSheet<Setlist>(scope.get(sheetHostProvider), [&](SheetRef<Setlist> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<CreateSetlistSheet>(scope, generator, sheet);
    });
}

// The member pointers refer to managed widgets, which belong to the containers they are packed
// into. With Generator::hidden the toggle, its icon, the revealer and the section are never made
// and stay null, which is why other methods test them before use.
CreateSetlistSheet::CreateSetlistSheet(ProviderScope& scope, Generator generator, SheetRef<Setlist> sheet)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _scope(scope), _generator(generator), _sheet(std::move(sheet)) {
    set_name("create_setlist_sheet");
    const AppLocalizations& l = l10nOf(scope);
    const bool animate = Animator::animationsEnabled();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);

    Gtk::Widget* trailing = nullptr;
    if (_generator == Generator::offered) {
        _toggle = Gtk::make_managed<Gtk::Button>();
        _toggle->set_name("create_setlist_generate");
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        _toggleIcon = Gtk::make_managed<TurningIcon>("auto_awesome");
        box->pack_start(*_toggleIcon, Gtk::PACK_SHRINK);
        box->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l, {"Generate", "Generar", "Genera"})), Gtk::PACK_SHRINK);
        _toggle->add(*box);
        _toggle->get_style_context()->add_class("setlist-tonal");
        _toggle->signal_clicked().connect([this] { toggleGenerator(); });
        trailing = _toggle;
    }

    _name = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(l, {"Name", "Nombre", "Nome"}),
        .hint = pick(l, {"e.g. Live at Blue Note", "p. ej. Directo en el Blue Note", "es. Live al Blue Note"}),
        .autofocus = true,
        .onChanged = [this](const std::string&) { follow(); },
        .onSubmit =
            [this](const std::string&) {
                // Enter in the name field stores a setlist without songs only while Create is the
                // visible button; with the generator open it does nothing, so a half-made choice
                // is not lost by accident.
                if (!_generatorOpen) create();
            },
    });
    _name->field().set_name("create_setlist_name");
    column->pack_start(*_name, Gtk::PACK_SHRINK);
    _optional = Gtk::make_managed<SetlistOptionalFields>(
        l, SetlistOptionalFields::Parts{.onPickDate = [this] { pickDate(); },
                                        .onClearDate =
                                            [this] {
                                                // options() reads _date and the field only displays
                                                // it, so both have to change together.
                                                _date.reset();
                                                _optional->setDate(_date);
                                            }});
    column->pack_start(*_optional, Gtk::PACK_SHRINK);
    std::vector<std::string> folders;
    for (const auto& t : scope.get(allSetlistTagsProvider).state().get()) folders.push_back(t.name);
    // The editor's callback delivers the complete list, which replaces _tags instead of being
    // added to it.
    _tagsEditor = Gtk::make_managed<SetlistTagsEditor>(l, _tags, folders,
                                                      [this](std::vector<std::string> tags) { _tags = std::move(tags); });
    column->pack_start(*_tagsEditor, Gtk::PACK_SHRINK);
    // Folders that arrive after the sheet opened are offered too.
    scope.get(allSetlistTagsProvider).state().signalChanged().connect(
        sigc::track_obj(
            [this](const std::vector<SetlistTag>& tags) {
                // track_obj ties this slot to the sheet: the connection ends when the sheet is
                // destroyed, so _tagsEditor is not reached afterwards.
                std::vector<std::string> names;
                for (const auto& t : tags) names.push_back(t.name);
                _tagsEditor->setAvailable(std::move(names));
            },
            *this));

    if (_generator == Generator::offered) {
        _generatorArea = Gtk::make_managed<Gtk::Revealer>();
        _generatorArea->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
        // A duration of 0 makes the area appear and vanish at once when animations are off.
        _generatorArea->set_transition_duration(animate ? 250 : 0);
        auto theme = scope.get(themeDataProvider).get();
        // The callback tests its own copy of the alive flag before it touches the sheet, so a
        // choice reported after destruction is dropped.
        _section = Gtk::make_managed<SetlistGeneratorSection>(l, theme.get(), [this, alive = _alive](GeneratorChoice c) {
            if (*alive) setChoice(std::move(c));
        });
        _generatorArea->add(*_section);
        column->pack_start(*_generatorArea, Gtk::PACK_SHRINK);
    }

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<Gtk::Button>(pick(l, {"Cancel", "Cancelar", "Annulla"}));
    cancel->set_name("create_setlist_cancel");
    cancel->get_style_context()->add_class("setlist-text");
    cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    _create = Gtk::make_managed<Gtk::Button>(pick(l, {"Create", "Crear", "Crea"}));
    _create->set_name("create_setlist_create");
    _create->get_style_context()->add_class("setlist-filled");
    _create->signal_clicked().connect([this] { create(); });
    _generate = Gtk::make_managed<Gtk::Button>();
    _generate->set_name("gen_button");
    auto* genBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    genBox->pack_start(*Gtk::make_managed<AppIcon>("auto_awesome", 18), Gtk::PACK_SHRINK);
    genBox->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l, {"Generate", "Generar", "Genera"})), Gtk::PACK_SHRINK);
    _generate->add(*genBox);
    _generate->get_style_context()->add_class("setlist-filled");
    _generate->signal_clicked().connect([this] { generate(); });
    // Keeps the sheet's show_all() below from revealing Generate next to Create. That call then
    // skips the button's content too, so the box inside is shown by hand, and follow() decides
    // when the button itself appears.
    _generate->set_no_show_all(true);
    genBox->show_all();
    buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
    buttons->pack_start(*_create, Gtk::PACK_SHRINK);
    buttons->pack_start(*_generate, Gtk::PACK_SHRINK);
    column->pack_start(*buttons, Gtk::PACK_SHRINK);

    pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{.title = pick(l, {"Create Setlist", "Crear setlist", "Crea Scaletta"}),
                                                    .trailing = trailing,
                                                    .body = column}),
               Gtk::PACK_EXPAND_WIDGET);
    show_all();
    signal_realize().connect([this] { installSetlistCss(*this); });
    // Sets the starting state: Create visible, Generate hidden, and both enabled or not according
    // to the name.
    follow();
}

// The flag is shared, so callbacks still waiting for an answer see the change through their
// copies.
CreateSetlistSheet::~CreateSetlistSheet() { *_alive = false; }

std::string CreateSetlistSheet::toggleIcon() const { return _toggleIcon ? _toggleIcon->icon() : std::string(); }

double CreateSetlistSheet::toggleTurn() const { return _toggleIcon ? _toggleIcon->progress() : 1.0; }

// Recomputes both buttons from the current state rather than adjusting them, so it can be called
// after any change and in any number. Whoever changes _busy, _generating or _generatorOpen has to
// call it afterwards.
void CreateSetlistSheet::follow() {
    // A name change may arrive while the constructor is still building. _generate is made after
    // _name and _create, so once it exists they do too.
    if (!_generate) return;
    const bool valid = isValidSetlistName(_name->text());
    _create->set_sensitive(valid && !_busy);
    _create->set_visible(!_generatorOpen);
    _generate->set_visible(_generatorOpen);
    // Generate needs a valid name, no run in progress and at least one usable entry in the
    // section's overview. That last condition is why refreshGenerator() updates the section before
    // it calls follow().
    _generate->set_sensitive(valid && !_generating && _section && _section->overview().usableCount > 0);
}

void CreateSetlistSheet::toggleGenerator() {
    _generatorOpen = !_generatorOpen;
    if (_toggleIcon) _toggleIcon->turnTo(_generatorOpen ? "close" : "auto_awesome");
    if (_generatorOpen) {
        // The library is watched only while the generator shows.
        auto& library = _scope.get(scoreListControllerProvider);
        auto& tags = _scope.get(tagListControllerProvider);
        // hide drops the new state that the signal carries, because refreshGenerator() reads both
        // controllers itself.
        _library += library.state().signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &CreateSetlistSheet::refreshGenerator)));
        _library += tags.state().signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &CreateSetlistSheet::refreshGenerator)));
        // Changes made while the generator was closed were not followed, so the section is brought
        // up to date before it is revealed.
        refreshGenerator();
    } else {
        // Opening subscribes again each time; without this, every reopening would add another pair
        // of connections and repeat the refresh.
        _library.clear();
    }
    if (_generatorArea) _generatorArea->set_reveal_child(_generatorOpen);
    follow();
}

// The choice makes a round trip: the section reports it, it is stored here for generate(), and the
// refresh hands it back to the section together with the library and the tags.
void CreateSetlistSheet::setChoice(GeneratorChoice choice) {
    _choice = std::move(choice);
    refreshGenerator();
}

void CreateSetlistSheet::refreshGenerator() {
    if (!_section) return;
    const auto& library = _scope.get(scoreListControllerProvider).value();
    const auto& tags = _scope.get(tagListControllerProvider).value();
    // Either controller may have no value yet; the section then gets a null pointer in its place.
    _section->update(_choice, library.value() ? *library.value() : nullptr, tags.value() ? *tags.value() : nullptr);
    follow();
}

// Returns a copy of what is entered at this moment. generate() takes it at the start, so edits
// made during the run do not reach the stored setlist.
CreateSetlistOptions CreateSetlistSheet::options() const {
    return CreateSetlistOptions{.description = trimmedOrNone(_optional->description()),
                                .date = _date,
                                .venue = trimmedOrNone(_optional->venue()),
                                .tags = _tags};
}

void CreateSetlistSheet::create() {
    const std::string name = text::trim(_name->text());
    // The name field's Enter key gets here without passing the button, so the name and _busy are
    // checked again instead of relying on the button being disabled.
    if (name.empty() || _busy) return;
    // Blocks a second store of the same setlist. It is cleared only on failure, since success
    // closes the sheet.
    _busy = true;
    follow();
    // The answer may come after the sheet is destroyed, so the callback uses copies of the scope
    // pointer, the sheet handle and the open flag, and reads members only when alive is still
    // true.
    auto* scope = &_scope;
    _scope.get(setlistRepositoryProvider)
        .createSetlist(name, options(), [this, scope, alive = _alive, sheet = _sheet,
                                         open = _generator == Generator::offered](Outcome<Setlist> created) {
            if (!created.ok()) {
                // The message is shown even if the sheet was dismissed meanwhile; only restoring
                // the button needs the sheet to exist.
                showSetlistError(*scope, created.error());
                if (*alive) {
                    _busy = false;
                    follow();
                }
                return;
            }
            analyticsOf(scope)->track(AnalyticsEvent::setlistCreated);
            // Dismissing the sheet does not undo the store. The close is then skipped, but the new
            // setlist still opens when the generator was offered.
            if (sheet->isOpen()) sheet->close(created.value());
            // From the setlists list the new setlist opens, to fill it; the
            // add-to-setlist sheet that asked for it takes it itself.
            if (open) scope->get(appRouterProvider).push("/setlists/" + created.value().uuid);
        });
}

// Runs in two asynchronous steps: the generator splits the chosen songs into sets away from the
// main loop, then the repository stores a setlist with those sets. Either step can fail, and both
// failures end in the same failed lambda.
void CreateSetlistSheet::generate() {
    const std::string name = text::trim(_name->text());
    if (name.empty() || _generating) return;
    const auto& library = _scope.get(scoreListControllerProvider).value();
    // The library may not have loaded yet, and without it there are no songs to choose from.
    if (!library.value() || !*library.value()) return;
    auto input = _choice.generatorInput(**library.value());
    // With no songs left by the choice there is nothing to divide. Returning here, before the hold
    // is taken and _generating is set, leaves nothing to undo.
    if (input.empty()) return;
    auto* scope = &_scope;
    // The scope may go (the window closed) while the generator runs: every
    // step after it checks first, and lets the hold go either way.
    std::weak_ptr<const void> life = _scope.lifetime();
    // Shared because the failed lambda and both completion callbacks carry it. It is kept past the
    // generator's end, until the repository has answered, and each way out releases it explicitly.
    auto hold = std::make_shared<SyncHold>(_scope.get(syncHoldsProvider).hold("generazione scaletta"));
    _generating = true;
    follow();
    const int sets = _choice.sets;
    // The choice counts in minutes and the generator in seconds: 45 becomes 2700.
    const int target = _choice.minutes * 60;
    auto alive = _alive;
    // The order matters here. The hold is released before any early return, the scope's lifetime
    // is tested before the scope is used, and the sheet's flag only guards the button state, so
    // the error still shows when just the sheet has gone.
    auto failed = [this, scope, life, alive, hold](const std::string& why) {
        hold->release();
        if (life.expired()) return;
        if (*alive) {
            _generating = false;
            follow();
        }
        showSetlistError(*scope, why);
    };
    generateSetsOffMainLoop(
        std::move(input), sets, target,
        [scope, life, name, opts = options(), sheet = _sheet, hold, failed](Outcome<GeneratorResult> generated) {
            // With the window closed the result is dropped and nothing is stored; scope must not
            // be dereferenced from here on.
            if (life.expired()) return hold->release();
            // setlistFailureSentence logs the error's own text and returns the sentence without
            // its prefix, which the showSetlistError call inside failed then adds.
            if (!generated.ok()) return failed(setlistFailureSentence(*scope, generated.error()));
            const GeneratorResult result = generated.value();
            std::vector<std::vector<std::string>> songIds;
            // One inner list for each generated set, in the generator's order, holding song ids
            // only. The full result is carried along separately because the notice is made from it
            // after storing.
            for (const auto& set : result.sets) songIds.push_back(set.songIds);
            scope->get(setlistRepositoryProvider)
                .createSetlistWithSets(
                    name, opts, std::move(songIds), 900,
                    [scope, life, result, sheet, hold, failed](Outcome<Setlist> created) {
                        // The window may also close during the store, so the lifetime is tested
                        // again before the scope is used.
                        if (life.expired()) return hold->release();
                        if (!created.ok()) return failed(setlistFailureSentence(*scope, created.error()));
                        hold->release();
                        analyticsOf(scope)->track(AnalyticsEvent::setlistCreated);
                        // Built from the generator's result and shown last, after the new setlist
                        // has been pushed. It stays for 6 seconds instead of the default 2, and
                        // there is none when every set came near its target.
                        const auto notice = generatorNotice(l10nOf(*scope), result);
                        // Only this sheet closes, and only while it still shows.
                        if (sheet->isOpen()) sheet->close(created.value());
                        scope->get(appRouterProvider).push("/setlists/" + created.value().uuid);
                        if (notice) showSetlistMessage(*scope, *notice, std::chrono::seconds(6));
                    });
        });
}

void CreateSetlistSheet::pickDate() {
    std::optional<std::chrono::year_month_day> initial;
    // The picker works in calendar days, so the stored moment is reduced to its local day; with no
    // date yet it gets no initial day.
    if (_date) initial = localDayOf(*_date);
    SetlistDatePicker::show(_scope.get(sheetHostProvider), l10nOf(_scope), initial, DateTime::nowLocal())
        .then(*this, [this](const std::optional<std::chrono::year_month_day>& day) {
            // Leaving the picker without a day keeps the current date; only the clear callback
            // removes it.
            if (!day) return;
            // The chosen day is stored as its local midnight, the counterpart of localDayOf above,
            // so reopening the picker starts on the same day.
            _date = localMidnight(*day);
            _optional->setDate(_date);
        });
}

}  // namespace bramet
