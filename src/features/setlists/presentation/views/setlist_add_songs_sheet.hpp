#pragma once

// The add-songs sheet of a setlist: the library as a searchable, filterable
// multi-selection whose chosen songs are appended in the order they were
// chosen; "New song" and "Break" rows on top, and a card to make the song
// the search did not find. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtkmm/box.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/songs/domain/models/score.hpp"

namespace bramet {

class SelectionPickerView;

// Library order: by lower-cased title, each title lowered once per version
// of the list the sheet was opened with. An order made for a list knows that
// list's versions by their place in it (sorting moves places, not records),
// others by uuid.
class LowerTitleOrder {
public:
    LowerTitleOrder() = default;
    explicit LowerTitleOrder(std::shared_ptr<const std::vector<Score>> list) : _list(std::move(list)) {}

    bool operator()(const Score& a, const Score& b);
    const std::string& of(const Score& score);

private:
    std::shared_ptr<const std::vector<Score>> _list;
    std::vector<std::optional<std::string>> _byPlace;
    std::unordered_map<std::string, std::string> _lower;
};

// Whether a version matches the search as typed (blank: every version).
bool setlistSongMatches(const Score& score, const std::string& query);

// The same test for one list searched keystroke after keystroke: each
// version's title and artist are lowered once, the query once a keystroke.
// A search made for a list lowers the list's texts into one buffer the first
// time a query is not blank, and knows the list's versions by their place in
// it (the picker hands out the list's own records), others by uuid.
class SetlistSongSearch {
public:
    SetlistSongSearch() = default;
    explicit SetlistSongSearch(std::shared_ptr<const std::vector<Score>> list) : _list(std::move(list)) {}

    bool operator()(const Score& score, const std::string& query);
    // Marks the list's versions the query matches by their place, one byte
    // a version (`matched` sized to the list): one scan of the buffer.
    void markMatches(const std::string& query, std::vector<std::uint8_t>& matched);
    const std::vector<Score>* list() const { return _list.get(); }

private:
    struct Lowered {
        std::string title;
        std::string artist;  // empty: none
    };
    void setQuery(const std::string& query);
    void prepare();
    bool placeMatches(std::size_t place) const;

    std::shared_ptr<const std::vector<Score>> _list;
    // The list's versions lowered, "title\0artist\0" each in list order; a
    // version's text starts at _starts[place] and its artist at
    // _artists[place]. A query without a NUL cannot match across the two.
    std::string _text;
    std::vector<std::uint32_t> _starts;
    std::vector<std::uint32_t> _artists;
    bool _prepared = false;
    std::unordered_map<std::string, Lowered> _lower;
    std::string _query;
    std::string _loweredQuery;
    bool _blank = true;
    bool _primed = false;
};

class SetlistAddSongsSheet : public Gtk::Box {
public:
    // Called once the sheet is closed, with the search text as typed.
    using MissingSong = std::function<void(const std::string& query)>;

    SetlistAddSongsSheet(ProviderScope& scope, std::string setlistUuid, SheetRef<std::vector<std::string>> sheet,
                         MissingSong addMissingSong);
    ~SetlistAddSongsSheet() override;

    // "loading", "error" or "picker".
    std::string state() const;
    SelectionPickerView* picker() const { return _picker; }

    // Songs chosen first, then one break of 15 minutes; closes when both are stored.
    void addPause(std::vector<std::string> selection);
    // Songs chosen first; then the sheet closes and the new-song flow starts.
    void addMissingSong(std::string query, std::vector<std::string> selection);

private:
    void follow();
    void buildPicker();
    void failed(const std::string& error);

    ProviderScope& _scope;
    std::string _uuid;
    SheetRef<std::vector<std::string>> _sheet;
    MissingSong _addMissingSong;
    SelectionPickerView* _picker = nullptr;
    Gtk::Widget* _placeholder = nullptr;
    bool _busy = false;
    Subscriptions _subscriptions;
    std::shared_ptr<void> _keep;  // the setlist's entries, while the sheet marks them
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

Pending<std::optional<std::vector<std::string>>> showSetlistAddSongsSheet(ProviderScope& scope,
                                                                          const std::string& setlistUuid,
                                                                          SetlistAddSongsSheet::MissingSong addMissing);

}  // namespace bramet
