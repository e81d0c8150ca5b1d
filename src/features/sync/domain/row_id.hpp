#pragma once

// The key of a synced row: its kind (a kind name of the sync schema, such as
// "song") and its uuid. A copy shares the texts. Immutable; any thread.

#include <memory>
#include <string>
#include <string_view>

namespace bramet {

class RowId {
public:
    RowId();
    RowId(std::string kind, std::string uuid);

    const std::string& kind() const { return _data->kind; }
    const std::string& uuid() const { return _data->uuid; }

    // By kind, then uuid, each in UTF-16 order.
    int compareTo(const RowId& other) const;
    friend bool operator==(const RowId& a, const RowId& b) {
        return a._data == b._data ||
               (a._data->hash == b._data->hash && a._data->uuid == b._data->uuid && a._data->kind == b._data->kind);
    }
    friend bool operator<(const RowId& a, const RowId& b) { return a.compareTo(b) < 0; }
    std::size_t hash() const { return _data->hash; }
    // The hash of the id of that kind and uuid, made of the kind's part and
    // the uuid: an index of one kind's rows hashes only the uuid.
    static std::size_t kindHash(std::string_view kind);
    static std::size_t hashOf(std::size_t kindHash, std::string_view uuid);

    // "RowId(song, 1234…)"
    std::string toString() const;

private:
    struct Data {
        std::string kind;
        std::string uuid;
        std::size_t hash;
    };
    std::shared_ptr<const Data> _data;
};

}  // namespace bramet

template <>
struct std::hash<bramet::RowId> {
    std::size_t operator()(const bramet::RowId& id) const { return id.hash(); }
};
