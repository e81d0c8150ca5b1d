#pragma once

// TimeSignatureSheet: one of eight common time signatures as chips, or one
// typed in its normal form ("7/8"). Returns the signature, "" for Remove.
// Main thread only.

#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/songs/presentation/fields/field_sheet_deps.hpp"

namespace bramet {

class TimeSignatureSheet : public Gtk::Box {
public:
    // Completes with none when dismissed, "" for Remove, else the signature.
    static Pending<std::optional<std::string>> show(FieldSheetDeps deps, std::optional<std::string> current);

    TimeSignatureSheet(FieldSheetDeps deps, SheetRef<std::string> sheet, std::optional<std::string> current);

    LabeledTextField& customField() { return *_custom; }
    bool showsError() const { return _showError; }

private:
    void confirmCustom();
    void setError(bool on);

    FieldSheetDeps _deps;
    SheetRef<std::string> _sheet;
    bool _showError = false;
    LabeledTextField* _custom = nullptr;
    Gtk::Button* _apply = nullptr;
};

// A wrapping row of chips, 4 px apart, whose cells take no focus of their own.
// A sheet asks its height before its width: `minPerLine` keeps that first
// answer from counting one chip per line.
Gtk::Widget* wrapChips(const std::vector<Gtk::Widget*>& chips, int minPerLine = 3);

}  // namespace bramet
