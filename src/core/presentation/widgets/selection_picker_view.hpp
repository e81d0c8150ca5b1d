#pragma once

// The widgets of a selection picker sheet, without its item type: a header
// with the title and the confirm button, the filter chips, the select-all
// row, the list of visible items on a VirtualList (rows painted only as they
// scroll into view, so the whole library fits), an empty text, and the search
// field at the bottom. SelectionPickerSheet<T, K> drives it through a
// SelectionPickerSource. Main thread only.

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/pending.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Button;
class CheckButton;
class Label;
class Stack;
class Image;
}  // namespace Gtk

namespace bramet {

class ProgressRing;

class Animator;
class BrametSearchField;

// The picker's state as the view sees it: rows by visible index.
class SelectionPickerSource {
public:
    virtual ~SelectionPickerSource() = default;
    virtual std::size_t visibleCount() = 0;  // works the visible list out when the query or filters changed
    virtual std::optional<std::size_t> positionAt(std::size_t row) = 0;
    virtual std::string rowName(std::size_t row) = 0;
    virtual void paintRow(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, std::size_t row,
                          std::optional<std::size_t> position, const VirtualList::RowState& state) = 0;
    virtual void toggleAt(std::size_t row) = 0;
    virtual void toggleAllVisible() = 0;
    virtual bool allVisibleTicked() = 0;
    virtual bool narrowed() const = 0;
    virtual std::size_t selectedCount() const = 0;
    virtual void setQuery(std::string query) = 0;
    virtual void setFilterActive(const std::string& id, bool active) = 0;
    // False when a confirm runs already.
    virtual bool beginConfirm() = 0;
    virtual void confirmFailed() = 0;
    // The caller's confirm action over the selection: none when done, else the failure's text.
    virtual Pending<std::optional<std::string>> runConfirm() = 0;
    // The rows above the list, kept while items are visible; none when not given.
    virtual Gtk::Widget* buildLeadingRows() = 0;
    // In place of the list when nothing is visible, for the current query
    // and selection; none when not given.
    virtual Gtk::Widget* buildEmpty() = 0;
};

class SelectionPickerView : public Gtk::Box {
public:
    struct Chip {
        std::string id;
        // (change action) → a managed chip; none: a toggle chip with `label`.
        std::function<Gtk::Widget*(std::function<void(bool)>)> build;
        std::string label;
    };
    struct Parts {
        std::string title;
        std::string searchHint;
        std::string emptyText;
        std::function<std::string(std::size_t)> confirmLabel;
        std::vector<Chip> chips;
        double rowExtent = 56;
        std::function<void()> onConfirmed;                      // closes the sheet with the selection
        std::function<void(const std::string&)> onConfirmFailed;  // the caller's error handling
    };

    SelectionPickerView(const AppLocalizations& l10n, std::unique_ptr<SelectionPickerSource> source, Parts parts);
    ~SelectionPickerView() override;

    VirtualList& list() { return *_list; }
    BrametSearchField& searchField() { return *_search; }
    Gtk::Button& confirmButton() { return *_confirm; }
    Gtk::CheckButton& selectAllRow() { return *_selectAll; }
    SelectionPickerSource& source() { return *_source; }
    bool busy() const { return _busy; }
    // Runs the confirm as its button would.
    void confirm();
    void toggleRow(std::size_t row);
    void toggleAll();
    void setFilterActive(const std::string& id, bool active);

private:
    void rebuild();
    void selectionChanged();
    void updateSelectAll();
    void updateConfirm();
    void setBusy(bool busy);
    void fadeConfirm(bool visible);

    const AppLocalizations& _l10n;
    std::unique_ptr<SelectionPickerSource> _source;
    Parts _parts;
    Gtk::Button* _confirm = nullptr;
    Gtk::Label* _confirmText = nullptr;
    Gtk::Image* _confirmIcon = nullptr;
    ProgressRing* _spinner = nullptr;
    Gtk::CheckButton* _selectAll = nullptr;
    Gtk::Box* _leading = nullptr;
    Gtk::Stack* _stack = nullptr;
    Gtk::Box* _empty = nullptr;
    VirtualList* _list = nullptr;
    BrametSearchField* _search = nullptr;
    std::unique_ptr<Animator> _fade;
    bool _confirmShown = false;
    bool _leadingBuilt = false;
    bool _busy = false;
    bool _syncing = false;
};

}  // namespace bramet
