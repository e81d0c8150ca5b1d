#pragma once

// SongDetailsSheet: edits a version's song details (composer, year, ... and
// details under names of the user's own) as a list of rows that only grows;
// a detail is removed by emptying its value. Returns the records; reads and
// writes no text itself. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/songs/domain/utils/chordpro/field_directives.hpp"
#include "features/songs/presentation/fields/field_sheet_deps.hpp"

namespace bramet {

class SongDetailsSheet : public Gtk::Box {
public:
    using Details = std::vector<DirectivePair>;
    // Completes with none when dismissed, else the rows as records.
    static Pending<std::optional<Details>> show(FieldSheetDeps deps, const Details& details);

    SongDetailsSheet(FieldSheetDeps deps, SheetRef<Details> sheet, const Details& details);

    // Appends a row for a standard key, or one of the user's own for none.
    void add(const std::optional<std::string>& key);
    Details result() const;

private:
    struct Row {
        std::string key;
        bool custom = false;
        LabeledTextField* name = nullptr;
        LabeledTextField* value = nullptr;
    };
    void appendRow(std::string key, bool custom, const std::string& value);
    void relabel(Row& row);
    void rebuildChips();

    FieldSheetDeps _deps;
    SheetRef<Details> _sheet;
    std::vector<Row> _rows;
    Gtk::Box* _rowsBox = nullptr;
    Gtk::Box* _chipsHolder = nullptr;
};

}  // namespace bramet
