#pragma once

// The rows of the pickers that offer setlists and folders, painted on the
// picker's canvas: a setlist as its cover (its own picture, its songs'
// covers, else its colours) at 48 px, name, song count and date, with the
// tick at the end; a folder as its icon, bold name and the tick at the end.
// Main thread only.

#include "core/presentation/widgets/selection_picker_sheet.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace bramet {

// Rows 64 px high.
constexpr double kSetlistPickerRowExtent = 64;

SelectionPickerConfig<Setlist, std::string>::RowPainter setlistPickerRowPainter(ProviderScope& scope);
SelectionPickerConfig<SetlistTag, std::string>::RowPainter folderPickerRowPainter();

}  // namespace bramet
