#pragma once

// The rows of the folder import list, painted on its virtual list: a
// section title, or a tile with a placeholder cover (tinted, with the row's
// icon and a check mark when chosen), the title and subtitle, the status
// and, on folders, the expand arrow at the end. And the header's cover.
// Main thread only.

#include <cstdint>
#include <string>

#include <gtkmm/drawingarea.h>

#include "core/presentation/widgets/virtual_list.hpp"
#include "features/import/domain/import_texts.hpp"
#include "features/import/presentation/views/folder_import_rows.hpp"

namespace bramet {

inline constexpr double kFolderImportRowExtent = 72;
// The expand arrow's part at the row's end: a press there opens or closes the folder.
inline constexpr double kFolderImportArrowWidth = 48;

void paintFolderImportRow(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, const FolderImportRow& row,
                          const ImportTexts& texts, bool dark, const VirtualList::RowState& state);
// What a screen reader says for the row.
std::string folderImportRowName(const FolderImportRow& row, const ImportTexts& texts);

// A rounded square in a tint with an icon, and a check layer.
class FolderImportCover : public Gtk::DrawingArea {
public:
    FolderImportCover(int size, std::string title, std::string iconName, int paletteIndex, bool dark = false,
                      bool checked = false);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int _size;
    std::string _iconName;
    std::uint32_t _background;
    std::uint32_t _frame;
    bool _checked;
};

}  // namespace bramet
