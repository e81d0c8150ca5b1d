/*
 * Builds the panel that edits a copy of the print options, and the bottom sheet that hosts it. A
 * user action goes from a control's signal to change(), which stores the new options, redraws
 * every control through refresh() and then hands the options to the caller's callback. Setting
 * controls from code raises the same signals as a press, so refresh() holds _syncing while it
 * writes and the switch and segment handlers ignore what arrives meanwhile. The constructor must
 * create all widgets before its first refresh(), which dereferences each of them.
 */
#include "features/print/presentation/widgets/print_options_sheet.hpp"

#include <cmath>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/keep_provider_scope.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "features/print/presentation/print_texts.hpp"
#include "l10n/app_messages_provider.hpp"
#include "core/presentation/widgets/switch_row.hpp"

namespace bramet {

namespace {

// Tabular figures and a minimum width keep the size value equally wide when it goes from 9 to 10,
// so the buttons beside it stay in place.
constexpr const char* kPrintOptionsSheetCss = R"css(
.print-options-title { font-weight: bold; }
.print-segment { padding: 6px 4px; }
.print-size-value { font-weight: bold; font-feature-settings: "tnum"; min-width: 2em; }
)css";

Gtk::Label* title(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("print-options-title");
    return label;
}

// Makes a row of joined toggle buttons and appends each one with its value to `into`. The row owns
// the buttons; the pointers in `into` are for refresh(), which presses the one whose value matches
// the options. GTK does not group toggle buttons as it does radio buttons, so that exclusivity
// comes from refresh() alone.
template <typename E>
Gtk::Box* segmented(std::vector<std::pair<Gtk::ToggleButton*, E>>& into,
                    const std::vector<std::tuple<std::string, std::string, E>>& entries) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_homogeneous(true);
    row->get_style_context()->add_class("linked");
    for (const auto& [name, label, value] : entries) {
        auto* button = Gtk::make_managed<Gtk::ToggleButton>(label);
        button->set_name(name);
        button->get_style_context()->add_class("print-segment");
        row->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
        into.emplace_back(button, value);
    }
    return row;
}

}  // namespace

// One page has a phrase of its own; other counts are written as a number plus the suffix, so 2
// gives "2" followed by kPagesSuffix.
std::string fitHelpText(const AppLocalizations& l10n, int pages) {
    std::string target = pages == 1 ? pick(l10n, print_texts::kOnePage) : std::to_string(pages) + pick(l10n, print_texts::kPagesSuffix);
    return pick(l10n, print_texts::kFitHelp) + target;
}

// The panel keeps l10n by reference and refresh() reads it again for the help line, so it must
// outlive the panel. The options are a private copy.
PrintOptionsPanel::PrintOptionsPanel(const AppLocalizations& l10n, PrintOptions options,
                                     std::function<void(PrintOptions)> onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), _l10n(l10n), _options(options), _onChange(std::move(onChange)) {
    set_name("print_options_panel");
    installScreenCss(*this, "bramet-print-options", kPrintOptionsSheetCss);

    pack_start(*title(pick(l10n, print_texts::kColumns)), Gtk::PACK_SHRINK);
    pack_start(*segmented(_columns, {{"print_columns_auto", pick(l10n, print_texts::kAuto), PrintColumns::automatic},
                                     {"print_columns_1", "1", PrintColumns::one},
                                     {"print_columns_2", "2", PrintColumns::two},
                                     {"print_columns_3", "3", PrintColumns::three}}),
               Gtk::PACK_SHRINK);
    pack_start(*title(pick(l10n, print_texts::kPages)), Gtk::PACK_SHRINK);
    pack_start(*segmented(_fits, {{"print_fit_1", "1", PrintFit::onePage},
                                  {"print_fit_2", "2", PrintFit::twoPages},
                                  {"print_fit_free", pick(l10n, print_texts::kNoLimit), PrintFit::free}}),
               Gtk::PACK_SHRINK);
    // The handlers copy the value but read _options at the time of the press, so each change
    // builds on the latest options. Pressing the active segment also toggles it, to off; change()
    // then finds equal options and refresh() presses it again.
    for (auto& [button, value] : _columns) {
        button->signal_toggled().connect([this, value = value] {
            if (!_syncing) change(_options.copyWith({.columns = value}));
        });
    }
    for (auto& [button, value] : _fits) {
        button->signal_toggled().connect([this, value = value] {
            if (!_syncing) change(_options.copyWith({.fit = value}));
        });
    }

    _help = Gtk::make_managed<Gtk::Label>();
    _help->set_name("print_fit_help");
    _help->set_xalign(0);
    _help->set_line_wrap(true);
    _help->get_style_context()->add_class("bramet-secondary-text");
    pack_start(*_help, Gtk::PACK_SHRINK);

    _sizeRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    _sizeRow->set_name("print_size_row");
    _sizeRow->pack_start(*title(pick(l10n, print_texts::kTextSize)), Gtk::PACK_EXPAND_WIDGET);
    _smaller = makeIconButton("print_size_decrease", "list-remove-symbolic", pick(l10n, print_texts::kDecrease), [this] {
        // The text size stays between 8 and 16 in steps of 1. From 9 a press gives 8, and
        // refresh() then disables this button. The same bounds appear in the increase handler and
        // in refresh(), so change them together.
        if (_options.fontSize > 8) change(_options.copyWith({.fontSize = _options.fontSize - 1}));
    });
    _size = Gtk::make_managed<Gtk::Label>();
    _size->set_name("print_size_value");
    _size->get_style_context()->add_class("print-size-value");
    _larger = makeIconButton("print_size_increase", "list-add-symbolic", pick(l10n, print_texts::kIncrease), [this] {
        if (_options.fontSize < 16) change(_options.copyWith({.fontSize = _options.fontSize + 1}));
    });
    _sizeRow->pack_start(*_smaller, Gtk::PACK_SHRINK);
    _sizeRow->pack_start(*_size, Gtk::PACK_SHRINK);
    _sizeRow->pack_start(*_larger, Gtk::PACK_SHRINK);
    pack_start(*_sizeRow, Gtk::PACK_SHRINK);

    pack_start(*switchRow("print_show_chords", pick(l10n, print_texts::kShowChords), nullptr, _chords, "print-options-title"), Gtk::PACK_SHRINK);
    _diagramsRow = switchRow("print_diagrams", pick(l10n, print_texts::kDiagrams), nullptr, _diagrams, "print-options-title");
    pack_start(*_diagramsRow, Gtk::PACK_SHRINK);
    pack_start(*switchRow("print_page_numbers", pick(l10n, print_texts::kPageNumbers), nullptr, _pageNumbers, "print-options-title"),
               Gtk::PACK_SHRINK);
    // A named string, because switchRow takes the help text by address.
    const std::string headersHelp = pick(l10n, print_texts::kSectionHeadersHelp);
    pack_start(*switchRow("print_section_headers", pick(l10n, print_texts::kSectionHeaders), &headersHelp, _headers, "print-options-title"),
               Gtk::PACK_SHRINK);
    // The property signal reports a switch changed by the user and one set by refresh() alike,
    // hence the _syncing test here and in the next three handlers.
    _chords->property_active().signal_changed().connect([this] {
        if (!_syncing) change(_options.copyWith({.showChords = _chords->get_active()}));
    });
    _diagrams->property_active().signal_changed().connect([this] {
        if (!_syncing) change(_options.copyWith({.showDiagrams = _diagrams->get_active()}));
    });
    _pageNumbers->property_active().signal_changed().connect([this] {
        if (!_syncing) change(_options.copyWith({.pageNumbers = _pageNumbers->get_active()}));
    });
    _headers->property_active().signal_changed().connect([this] {
        if (!_syncing) change(_options.copyWith({.showSectionHeaders = _headers->get_active()}));
    });
    // This must come before the rows below are marked: show_all() skips a widget marked
    // no-show-all together with its children, so a row shown later by refresh() would appear
    // empty.
    show_all();
    // Rows shown by refresh() alone: a later show_all() of the sheet must not bring them back.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{_help, _sizeRow, _diagramsRow}) w->set_no_show_all(true);
    // Puts the initial options into the controls; until now no segment is pressed. It does not
    // call _onChange.
    refresh();
}

// The single way in for a user's change. The callback runs last, when _options and the controls
// already agree, and is skipped when nothing changed.
void PrintOptionsPanel::change(const PrintOptions& next) {
    // A press on the chosen segment changes nothing: it only stays chosen.
    if (next == _options) return refresh();
    _options = next;
    refresh();
    if (_onChange) _onChange(_options);
}

// Writes _options into every control. It can be called at any time, as it neither alters the
// options nor calls the callback.
void PrintOptionsPanel::refresh() {
    _syncing = true;
    // Going from one column to two, the "2" button is already down from the press; this loop
    // releases "1", and _syncing keeps that release from being taken for a choice.
    for (auto& [button, value] : _columns) button->set_active(value == _options.columns);
    for (auto& [button, value] : _fits) button->set_active(value == _options.fit);
    // The help line and the size row exclude each other: with a page target the help names the
    // number of pages, without one the user sets the size.
    const auto pages = fitPages(_options.fit);
    _help->set_visible(pages.has_value());
    if (pages) _help->set_text(fitHelpText(_l10n, *pages));
    _sizeRow->set_visible(!pages);
    // Rounded for display only: a size of 10.5 reads 11 while _options keeps 10.5.
    _size->set_text(std::to_string(static_cast<int>(std::lround(_options.fontSize))));
    _smaller->set_sensitive(_options.fontSize > 8);
    _larger->set_sensitive(_options.fontSize < 16);
    _chords->set_active(_options.showChords);
    // Hiding the row leaves showDiagrams as it was, so the choice is back when chords are shown
    // again.
    _diagramsRow->set_visible(_options.showChords);
    _diagrams->set_active(_options.showDiagrams);
    _pageNumbers->set_active(_options.pageNumbers);
    _headers->set_active(_options.showSectionHeaders);
    _syncing = false;
}

// The builder captures copies of the options and the callback, so it does not depend on the
// caller's reference. The sheet handle goes unused: choices leave through onChange, not through
// the sheet's result.
Pending<std::optional<bool>> PrintOptionsSheet::show(ProviderScope& scope, const PrintOptions& options,
                                                     std::function<void(PrintOptions)> onChange) {
    return showBrametBottomSheet<bool>(scope, [options, onChange](ProviderScope& s, SheetRef<bool>) -> Gtk::Widget& {
        const AppLocalizations& l10n = s.get(appMessagesProvider).current();
        auto* panel = Gtk::make_managed<PrintOptionsPanel>(l10n, options, onChange);
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l10n, BrametBottomSheetFrame::Parts{.title = pick(l10n, print_texts::kOptionsTitle), .body = panel});
        frame->set_name("print_options_sheet");
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet
