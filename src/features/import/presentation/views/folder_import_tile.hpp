#pragma once

// One row of the folder import list: a section title, or a tile with a
// placeholder cover (tinted, with the row's icon and a check mark when
// chosen), the title and subtitle, and the status at the end. Main thread only.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include "features/import/domain/import_texts.hpp"
#include "features/import/presentation/views/folder_import_rows.hpp"

namespace bramet {

// A rounded square in the row's tint with an icon, and a check layer.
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

class FolderImportTile : public Gtk::Box {
public:
    FolderImportTile(const FolderImportRow& row, const ImportTexts& texts, bool dark, bool ink,
                     std::function<void()> onExpand);
};

}  // namespace bramet
