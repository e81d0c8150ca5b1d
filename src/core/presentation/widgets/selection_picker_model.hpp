#pragma once

// The state of a selection picker: the items sorted once per new items list,
// the visible items filtered once per new query or set of active filters, the
// ticked keys in ticking order, and the busy flag of a confirm. Pure: no GTK,
// so it is tested and measured on its own. Main thread only.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bramet {

template <typename T>
struct SelectionPickerFilter {
    std::string id;  // unique among the picker's filters
    std::function<bool(const T&)> test;
};

template <typename T, typename K>
class SelectionPickerModel {
public:
    using Items = std::shared_ptr<const std::vector<T>>;
    struct Setup {
        std::function<K(const T&)> keyOf;
        // Gets the query exactly as typed: trimming and case are the test's business.
        std::function<bool(const T&, const std::string&)> searchTest;
        std::function<bool(const T&, const T&)> less;
        std::vector<SelectionPickerFilter<T>> filters;
        std::vector<K> initialSelection;
    };

    explicit SelectionPickerModel(Setup setup) : _setup(std::move(setup)), _selection(_setup.initialSelection) {
        _ticked.insert(_selection.begin(), _selection.end());
    }

    // Sorting runs only for a new list object.
    void setItems(Items items) { _items = std::move(items); }
    void setQuery(std::string query) { _query = std::move(query); }
    void setFilterActive(const std::string& id, bool active) {
        if (active) {
            _activeFilters.insert(id);
        } else {
            _activeFilters.erase(id);
        }
    }
    const std::set<std::string>& activeFilters() const { return _activeFilters; }

    const std::vector<T>& visible() { return *visibleItems(); }
    // The same list, to share with a view that keeps it.
    std::shared_ptr<const std::vector<T>> visibleItems() {
        const auto& sorted = sortedItems();
        if (_visible && _visibleQuery == _query && _visibleFilters == _activeFilters) return _visible;
        _visibleQuery = _query;
        _visibleFilters = _activeFilters;
        std::vector<const SelectionPickerFilter<T>*> active;
        for (const auto& f : _setup.filters) {
            if (_activeFilters.contains(f.id)) active.push_back(&f);
        }
        auto next = std::make_shared<std::vector<T>>();
        for (const auto& item : sorted) {
            if (_setup.searchTest && !_setup.searchTest(item, _query)) continue;
            // Active filters combine by "or"; none active filters nothing.
            if (!active.empty() &&
                std::none_of(active.begin(), active.end(), [&](const auto* f) { return f->test(item); })) {
                continue;
            }
            next->push_back(item);
        }
        _visible = std::move(next);
        ++_filterRuns;
        return _visible;
    }

    bool narrowed() const {
        const bool blank = std::all_of(_query.begin(), _query.end(), [](unsigned char c) { return std::isspace(c); });
        return !blank || !_activeFilters.empty();
    }
    bool allVisibleTicked() {
        const auto& items = visible();
        // Fewer ticked than visible: some visible one is not ticked (a tick stays O(1) over a library).
        if (items.empty() || _selection.size() < items.size()) return false;
        return std::all_of(items.begin(), items.end(), [&](const T& item) { return isTicked(_setup.keyOf(item)); });
    }

    const std::vector<K>& selection() const { return _selection; }
    bool isTicked(const K& key) const { return _ticked.contains(key); }
    std::optional<std::size_t> positionOf(const K& key) const {
        if (!isTicked(key)) return std::nullopt;
        auto it = std::find(_selection.begin(), _selection.end(), key);
        if (it == _selection.end()) return std::nullopt;
        return static_cast<std::size_t>(it - _selection.begin());
    }

    // Unticking moves the later ones up a place.
    void toggle(const K& key) {
        auto it = std::find(_selection.begin(), _selection.end(), key);
        if (it != _selection.end()) {
            _selection.erase(it);
            _ticked.erase(key);
        } else {
            _selection.push_back(key);
            _ticked.insert(key);
        }
    }

    // Acts on the visible items only: keys hidden by the search or filters stay as they are.
    void toggleAllVisible() {
        const auto& items = visible();
        if (allVisibleTicked()) {
            std::set<K> drop;
            for (const auto& item : items) drop.insert(_setup.keyOf(item));
            std::erase_if(_selection, [&](const K& k) { return drop.contains(k); });
            for (const auto& k : drop) _ticked.erase(k);
            return;
        }
        for (const auto& item : items) {
            const K key = _setup.keyOf(item);
            if (_ticked.insert(key).second) _selection.push_back(key);
        }
    }

    // Confirm: false when one runs already (a second press does nothing).
    bool beginConfirm() {
        if (_busy) return false;
        _busy = true;
        return true;
    }
    // After a failed confirm the sheet stays open with its selection.
    void confirmFailed() { _busy = false; }
    bool busy() const { return _busy; }

    // How often the list was sorted and filtered (the performance rules are tested on these).
    int sortRuns() const { return _sortRuns; }
    int filterRuns() const { return _filterRuns; }

private:
    const std::vector<T>& sortedItems() {
        static const std::vector<T> none;
        if (!_items) return none;
        if (_sorted && _sortedFrom == _items) return *_sorted;
        auto copy = std::make_shared<std::vector<T>>(*_items);
        if (_setup.less) std::stable_sort(copy->begin(), copy->end(), _setup.less);
        _sorted = std::move(copy);
        _sortedFrom = _items;
        _visible.reset();
        ++_sortRuns;
        return *_sorted;
    }

    Setup _setup;
    Items _items;
    Items _sortedFrom;
    std::shared_ptr<const std::vector<T>> _sorted;
    std::shared_ptr<const std::vector<T>> _visible;
    std::string _visibleQuery;
    std::set<std::string> _visibleFilters;
    std::string _query;
    std::set<std::string> _activeFilters;
    std::vector<K> _selection;
    std::set<K> _ticked;  // the selection's keys, for quick membership over 10,000 items
    bool _busy = false;
    int _sortRuns = 0;
    int _filterRuns = 0;
};

}  // namespace bramet
