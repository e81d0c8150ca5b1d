/*
 * Gathers rows in memory through chained calls and turns them into a LibrarySnapshot on request.
 * The methods named after a kind shape that kind's fields and end in add, which appends to one
 * shared vector and returns the same object. Nothing is checked on the way, so a repeated uuid, or
 * a reference to a row that was not added, goes in as given. Snapshots are made from the kept rows
 * without emptying them, so a library can be built, changed and built again.
 */
#pragma once

// Small libraries built in code for the join, twin-merge and restore tests:
// a few rows each, with only the fields the plans read.

#include <string>
#include <utility>
#include <vector>

#include "features/sync/domain/library_snapshot.hpp"
#include "sync_view_test_support.hpp"

namespace bramet {

class TestLibrary {
public:
    TestLibrary() = default;
    explicit TestLibrary(std::vector<LibrarySnapshot::Entry> rows) : _rows(std::move(rows)) {}

    TestLibrary& collection(const std::string& uuid, JsonValue name) {
        return add("collection", uuid, {{"name", std::move(name)}});
    }
    TestLibrary& tag(const std::string& uuid, JsonValue name) {
        return add("tag", uuid, {{"name", std::move(name)}, {"colorIndex", JsonValue(1)}});
    }
    TestLibrary& folder(const std::string& uuid, JsonValue name) { return add("setlist_tag", uuid, {{"name", std::move(name)}}); }
    // An omitted collection or artist still becomes a field, holding a default JsonValue, so the
    // row has the same three fields in every call.
    TestLibrary& song(const std::string& uuid, JsonValue title, JsonValue collection = JsonValue(),
                      JsonValue artist = JsonValue()) {
        return add("song", uuid, {{"title", std::move(title)}, {"artist", std::move(artist)}, {"collection", std::move(collection)}});
    }
    // The content travels beside the fields as the row's own content, not as one of them; nullopt
    // makes a version that has none.
    TestLibrary& score(const std::string& uuid, const std::string& song, std::optional<std::string> content,
                       const std::string& type = "text", JsonValue label = JsonValue()) {
        return add("score", uuid, {{"song", JsonValue(song)}, {"contentType", JsonValue(type)}, {"versionLabel", std::move(label)}},
                   std::move(content));
    }
    TestLibrary& songTag(const std::string& uuid, const std::string& song, const std::string& tag) {
        return add("song_tag", uuid, {{"song", JsonValue(song)}, {"tag", JsonValue(tag)}});
    }
    TestLibrary& mediaLink(const std::string& uuid, const std::string& song, const std::string& url) {
        return add("media_link", uuid, {{"song", JsonValue(song)}, {"kind", JsonValue("youtube")}, {"url", JsonValue(url)}});
    }
    // Only the order of the items is stored here. The item rows themselves must be added with
    // songItem or otherItem under the same uuids.
    TestLibrary& setlist(const std::string& uuid, JsonValue name, JsonValue date, std::vector<std::string> items) {
        std::vector<JsonValue> list;
        for (auto& i : items) list.emplace_back(i);
        return add("setlist", uuid, {{"name", std::move(name)}, {"date", std::move(date)}, {"items", JsonValue::list(std::move(list))}});
    }
    // Takes items as a bare JsonValue, so a test can store something that is not a list of uuids.
    TestLibrary& setlistRaw(const std::string& uuid, JsonValue name, JsonValue items) {
        return add("setlist", uuid, {{"name", std::move(name)}, {"date", JsonValue()}, {"items", std::move(items)}});
    }
    TestLibrary& songItem(const std::string& uuid, const std::string& setlist, JsonValue score) {
        return add("setlist_item", uuid, {{"setlist", JsonValue(setlist)}, {"score", std::move(score)}, {"kind", JsonValue()}});
    }
    TestLibrary& otherItem(const std::string& uuid, const std::string& setlist, const std::string& kind, JsonValue label) {
        return add("setlist_item", uuid,
                   {{"setlist", JsonValue(setlist)}, {"score", JsonValue()}, {"kind", JsonValue(kind)}, {"label", std::move(label)}});
    }
    TestLibrary& add(const std::string& kind, const std::string& uuid, std::vector<PlainRow::Field> fields,
                     std::optional<std::string> content = std::nullopt) {
        _rows.emplace_back(RowId(kind, uuid), PlainRow(std::move(fields), std::move(content)));
        return *this;
    }
    // Drops rows matching both kind and uuid; rows that refer to them stay, and no match changes
    // nothing.
    TestLibrary& remove(const std::string& kind, const std::string& uuid) {
        std::erase_if(_rows, [&](const auto& e) { return e.first == RowId(kind, uuid); });
        return *this;
    }

    LibrarySnapshot build() const { return LibrarySnapshot(_rows); }
    operator LibrarySnapshot() const { return build(); }

private:
    std::vector<LibrarySnapshot::Entry> _rows;
};

}  // namespace bramet
