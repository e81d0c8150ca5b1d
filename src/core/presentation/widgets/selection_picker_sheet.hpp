#pragma once

// SelectionPickerSheet<T, K>: a searchable multi-select list in a sheet, 85 %
// of the window high. The user ticks items (the ticking order is kept and
// shown as numbers), narrows the list by typing and by filter chips, ticks
// or unticks every visible item at once, and confirms; the sheet awaits the
// caller's confirm action with the ticked keys and closes with them. A
// failing confirm keeps the sheet open with its selection. Rows are painted
// on a VirtualList, so a whole library costs only the rows on screen; the
// items are sorted once per new list and filtered once per new query or
// filter set. Main thread only.
//
//   SelectionPickerSheet<Song, std::string>::show(host, l10n, {
//       .title = "Add songs", .searchHint = "Search", .emptyText = "No songs",
//       .items = songs, .keyOf = [](const Song& s) { return s.uuid; }, ...,
//       .confirm = [](const std::vector<std::string>& uuids) { return addToSetlist(uuids); }})
//       .then(*this, [](const std::optional<std::vector<std::string>>& keys) { ... });

#include <pangomm/layout.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/presentation/widgets/selection_bar.hpp"
#include "core/presentation/widgets/selection_picker_model.hpp"
#include "core/presentation/widgets/selection_picker_view.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/style_colors.hpp"

namespace bramet {

template <typename T>
struct SelectionPickerFilterChip {
    std::string id;  // unique among the sheet's filters
    std::function<bool(const T&)> test;
    std::string label;
    // (change action) → a managed chip that calls it with its new state; none: a toggle chip with `label`.
    std::function<Gtk::Widget*(std::function<void(bool)>)> build;
};

template <typename T, typename K>
struct SelectionPickerConfig {
    using RowPainter = std::function<void(const Cairo::RefPtr<Cairo::Context>&, Gtk::Widget& canvas, const T&,
                                          std::optional<std::size_t> position, const VirtualList::RowState&)>;
    using ExtraBuilder = std::function<Gtk::Widget*(const std::string& query, const std::vector<K>& selection)>;
    // Built when items become visible and kept while any is: its actions
    // ask for the query and the selection when they run.
    using LeadingBuilder = std::function<Gtk::Widget*(std::function<std::string()> query,
                                                      std::function<std::vector<K>()> selection)>;

    std::string title;
    std::string searchHint;
    std::string emptyText;
    std::shared_ptr<const std::vector<T>> items;
    std::function<K(const T&)> keyOf;
    std::vector<K> initialSelection;
    // Gets the query exactly as typed: trimming and case are the test's business.
    std::function<bool(const T&, const std::string&)> searchTest;
    // In place of `searchTest`: one call a query marks the matches by their
    // place in the list (see SelectionPickerModel::Setup).
    std::function<void(const std::vector<T>& items, const std::string& query, std::vector<std::uint8_t>& matched)>
        searchAll;
    std::function<bool(const T&, const T&)> less;
    std::function<std::string(std::size_t count)> confirmLabel;
    // Runs with the ticked keys in ticking order; the sheet closes once it is
    // done. None means done; a text is the failure (the sheet stays open).
    std::function<Pending<std::optional<std::string>>(const std::vector<K>&)> confirm;
    std::function<void(const std::string&)> onConfirmFailed;
    // One row, origin at its top-left; none: the disc and `rowName`.
    RowPainter paintRow;
    std::function<std::string(const T&)> rowName;
    double rowExtent = 56;
    bool numbered = true;
    LeadingBuilder leadingRows;  // above the list while an item is visible
    ExtraBuilder emptyBuilder;  // in place of the empty text
    std::vector<SelectionPickerFilterChip<T>> filters;
};

// The disc at the row's start and the name beside it: the row of a picker
// that gives no painter of its own.
void paintPlainPickerRow(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, const std::string& name,
                         std::optional<std::size_t> position, bool numbered, const VirtualList::RowState& state);

template <typename T, typename K>
class SelectionPickerModelSource final : public SelectionPickerSource {
public:
    using Config = SelectionPickerConfig<T, K>;
    using Model = SelectionPickerModel<T, K>;

    explicit SelectionPickerModelSource(std::shared_ptr<Config> config) : _config(std::move(config)), _model(setup()) {
        _model.setItems(_config->items);
    }

    Model& model() { return _model; }

    std::size_t visibleCount() override { return visible().size(); }
    std::optional<std::size_t> positionAt(std::size_t row) override {
        return _model.positionOf(_config->keyOf(visible()[row]));
    }
    std::string rowName(std::size_t row) override {
        return _config->rowName ? _config->rowName(visible()[row]) : std::string();
    }
    void paintRow(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, std::size_t row,
                  std::optional<std::size_t> position, const VirtualList::RowState& state) override {
        if (_config->paintRow) {
            _config->paintRow(cr, canvas, visible()[row], position, state);
        } else {
            paintPlainPickerRow(cr, canvas, rowName(row), position, _config->numbered, state);
        }
    }
    void toggleAt(std::size_t row) override { _model.toggle(_config->keyOf(visible()[row])); }
    void toggleAllVisible() override { _model.toggleAllVisible(); }
    bool allVisibleTicked() override { return _model.allVisibleTicked(); }
    bool narrowed() const override { return _model.narrowed(); }
    std::size_t selectedCount() const override { return _model.selection().size(); }
    void setQuery(std::string query) override {
        _query = query;
        _model.setQuery(std::move(query));
    }
    void setFilterActive(const std::string& id, bool active) override { _model.setFilterActive(id, active); }
    bool beginConfirm() override { return _model.beginConfirm(); }
    void confirmFailed() override { _model.confirmFailed(); }
    Pending<std::optional<std::string>> runConfirm() override {
        if (!_config->confirm) return Pending<std::optional<std::string>>::completed(std::nullopt);
        return _config->confirm(_model.selection());
    }
    Gtk::Widget* buildLeadingRows() override {
        if (!_config->leadingRows) return nullptr;
        // The source lives as long as the view that holds these rows.
        return _config->leadingRows([this] { return _query; }, [this] { return _model.selection(); });
    }
    Gtk::Widget* buildEmpty() override {
        return _config->emptyBuilder ? _config->emptyBuilder(_query, _model.selection()) : nullptr;
    }

private:
    const typename Model::Visible& visible() { return _model.visible(); }
    typename Model::Setup setup() const {
        typename Model::Setup s{.keyOf = _config->keyOf,
                                .searchTest = _config->searchTest,
                                .searchAll = _config->searchAll,
                                .less = _config->less,
                                .initialSelection = _config->initialSelection};
        for (const auto& f : _config->filters) s.filters.push_back({f.id, f.test});
        return s;
    }

    std::shared_ptr<Config> _config;
    Model _model;
    std::string _query;
};

template <typename T, typename K>
class SelectionPickerSheet {
public:
    using Config = SelectionPickerConfig<T, K>;

    // The picker's widget, for a sheet or a test. `onConfirmed` gets the keys.
    static SelectionPickerView* build(const AppLocalizations& l10n, Config config,
                                      std::function<void(std::vector<K>)> onConfirmed) {
        auto shared = std::make_shared<Config>(std::move(config));
        auto source = std::make_unique<SelectionPickerModelSource<T, K>>(shared);
        auto* model = &source->model();
        SelectionPickerView::Parts parts{.title = shared->title,
                                         .searchHint = shared->searchHint,
                                         .emptyText = shared->emptyText,
                                         .confirmLabel = shared->confirmLabel,
                                         .rowExtent = shared->rowExtent,
                                         .onConfirmed = [model, onConfirmed] { onConfirmed(model->selection()); },
                                         .onConfirmFailed = shared->onConfirmFailed};
        for (const auto& f : shared->filters) parts.chips.push_back({f.id, f.build, f.label});
        return Gtk::make_managed<SelectionPickerView>(l10n, std::move(source), std::move(parts));
    }

    // Completes with the ticked keys after a confirm, none when dismissed.
    static Pending<std::optional<std::vector<K>>> show(SheetHost& host, const AppLocalizations& l10n, Config config) {
        SheetOptions options;
        options.heightFraction = 0.85;
        return showBrametBottomSheet<std::vector<K>>(
            host,
            [&](SheetRef<std::vector<K>> sheet) -> Gtk::Widget& {
                // The content holds its sheet: the sheet lives as long as it shows.
                return *build(l10n, std::move(config), [sheet](std::vector<K> keys) { sheet->close(std::move(keys)); });
            },
            options);
    }
};

}  // namespace bramet
