#pragma once

// The state of a selection picker: the items sorted once per new items list,
// the visible items filtered once per new query or set of active filters, the
// ticked keys in ticking order, and the busy flag of a confirm. Sorting and
// filtering move indices into the items list, never the items: a library of
// 10,000 songs is not copied for a keystroke. Pure: no GTK, so it is tested
// and measured on its own. Main thread only.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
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
        // In place of `searchTest`, one call a query over the whole list:
        // marks the items the query matches by their place in `items`
        // (`matched` comes sized to the list, every mark 0).
        std::function<void(const std::vector<T>& items, const std::string& query, std::vector<std::uint8_t>& matched)>
            searchAll;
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

    // The visible items in order: a view over the items list, valid until
    // the next new list, query or filter set.
    class Visible {
    public:
        class Iterator {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = T;
            using difference_type = std::ptrdiff_t;
            using pointer = const T*;
            using reference = const T&;
            Iterator() = default;
            Iterator(const std::vector<T>* items, const std::uint32_t* at) : _items(items), _at(at) {}
            const T& operator*() const { return (*_items)[*_at]; }
            const T* operator->() const { return &**this; }
            Iterator& operator++() {
                ++_at;
                return *this;
            }
            Iterator operator++(int) {
                Iterator was = *this;
                ++_at;
                return was;
            }
            difference_type operator-(const Iterator& other) const { return _at - other._at; }
            bool operator==(const Iterator& other) const { return _at == other._at; }

        private:
            const std::vector<T>* _items = nullptr;
            const std::uint32_t* _at = nullptr;
        };

        std::size_t size() const { return _order.size(); }
        bool empty() const { return _order.empty(); }
        const T& operator[](std::size_t row) const { return (*_items)[_order[row]]; }
        // The row's place in the items list.
        std::size_t indexAt(std::size_t row) const { return _order[row]; }
        Iterator begin() const { return Iterator(_items, _order.data()); }
        Iterator end() const { return Iterator(_items, _order.data() + _order.size()); }

    private:
        friend class SelectionPickerModel;
        const std::vector<T>* _items = nullptr;
        std::vector<std::uint32_t> _order;
    };

    const Visible& visible() {
        const auto& sorted = sortedOrder();
        if (_visibleValid && _visibleQuery == _query && _visibleFilters == _activeFilters) return _visible;
        _visibleQuery = _query;
        _visibleFilters = _activeFilters;
        std::vector<const SelectionPickerFilter<T>*> active;
        for (const auto& f : _setup.filters) {
            if (_activeFilters.contains(f.id)) active.push_back(&f);
        }
        static const std::vector<T> none;
        const std::vector<T>& items = _items ? *_items : none;
        _visible._items = &items;
        _visible._order.clear();
        if (_setup.searchAll) {
            _matched.assign(items.size(), 0);
            _setup.searchAll(items, _query, _matched);
        }
        for (std::uint32_t index : sorted) {
            const T& item = items[index];
            if (_setup.searchAll) {
                if (!_matched[index]) continue;
            } else if (_setup.searchTest && !_setup.searchTest(item, _query)) {
                continue;
            }
            // Active filters combine by "or"; none active filters nothing.
            if (!active.empty() &&
                std::none_of(active.begin(), active.end(), [&](const auto* f) { return f->test(item); })) {
                continue;
            }
            _visible._order.push_back(index);
        }
        _visibleValid = true;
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
    const std::vector<std::uint32_t>& sortedOrder() {
        static const std::vector<std::uint32_t> none;
        if (!_items) {
            if (_sortedFrom) {
                _sortedFrom.reset();
                _sortedValid = false;
                _visibleValid = false;
            }
            return none;
        }
        if (_sortedValid && _sortedFrom == _items) return _sorted;
        _sorted.resize(_items->size());
        std::iota(_sorted.begin(), _sorted.end(), std::uint32_t{0});
        if (_setup.less) {
            const auto& items = *_items;
            std::stable_sort(_sorted.begin(), _sorted.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return _setup.less(items[a], items[b]); });
        }
        _sortedFrom = _items;
        _sortedValid = true;
        _visibleValid = false;
        ++_sortRuns;
        return _sorted;
    }

    Setup _setup;
    Items _items;
    // The list sorted last, held so that its indices stay valid.
    Items _sortedFrom;
    std::vector<std::uint32_t> _sorted;
    bool _sortedValid = false;
    Visible _visible;
    bool _visibleValid = false;
    std::vector<std::uint8_t> _matched;  // the last search's marks, by place in the list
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
