// Convergence of whole sync runs. Three to five simulated devices, each with
// its own state, library, clock and skewed wall clock, edit a shared library
// at random (fields, contents, deletions and undeletions, new rows, setlist
// reorders, items moved between setlists) and run the sync cycle: stamp the
// library, merge what arrived, promote conflicts, write the plain view back.
// States arrive in random orders, with duplicates and stale copies. Also the
// stamping's consistency against random libraries. Fixed seeds here;
// BRAMET_SYNC_PROPERTY_LONG=1 runs many more.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <unordered_map>

#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/conflict_promotion.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/stamp_local_changes.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_view_test_support.hpp"

namespace bramet {
namespace {

// Plays random worlds of devices and checks what must hold once they have all synced. An Editor
// changes a plain Library; World::sync stamps that library into a state, merges and promotes it,
// then rebuilds the library from the resulting view, while Record collects revisions and stamps
// along the way. playWorld drives this and returns the final states with the record. The devices
// of a world share one random engine, one time and one id counter, so an added or removed draw
// shifts the ones after it. The first four tests judge the final states; the last two use them as
// input for stamping alone.
bool convergenceLongMode() {
    const char* v = std::getenv("BRAMET_SYNC_PROPERTY_LONG");
    return v != nullptr && std::string(v) == "1";
}

// 60 * 60 * 1000: wall times here are in milliseconds.
constexpr std::int64_t kConvergenceHour = 3'600'000;
// A fixed base in place of the real clock, so a run does not depend on when it is started.
constexpr std::int64_t kConvergenceStart = 1'750'000'000'000;

const SyncSchema& schema() { return brametSyncSchema(); }

// ---- the library of one device, as its tables hold it ----

struct LibRow {
    std::map<std::string, JsonValue> fields;
    std::optional<std::string> content;
};
using Library = std::map<RowId, LibRow>;

// A missing field reads as null. The null is static because the function returns a reference,
// which would dangle if it named a local. A result that points into the row is good only until
// that field is erased.
const JsonValue& fieldOf(const LibRow& row, const std::string& name) {
    static const JsonValue none;
    auto found = row.fields.find(name);
    return found == row.fields.end() ? none : found->second;
}

// A null or any other value that is not a string names no row, so a required reference that is
// missing counts as broken.
bool holds(const Library& lib, const std::string& kind, const JsonValue& uuid) {
    return uuid.isString() && lib.count(RowId(kind, std::string(uuid.asString()))) > 0;
}

// Removes what the library could not keep: rows whose references name no
// row (a deleted song's versions, links and items), as deletions cascade.
void cascade(Library& lib) {
    // One pass is not enough: removing a score can break a setlist item the pass has already gone
    // by. The passes repeat until one removes nothing, which must come because each repeat follows
    // at least one erased row.
    bool removed = true;
    while (removed) {
        removed = false;
        for (auto it = lib.begin(); it != lib.end();) {
            const KindSchema& k = *schema().find(it->first.kind());
            bool ok = true;
            for (const auto& [field, target] : k.requiredRefs()) ok = ok && holds(lib, target, fieldOf(it->second, field));
            for (const auto& [field, ref] : k.conditionalRefs()) {
                const JsonValue& v = fieldOf(it->second, field);
                // A null conditional reference is accepted unless the field it depends on holds a
                // value that calls for it. A reference that is set must name an existing row in
                // either case.
                if (v.isNull() && !ref.isWhen(fieldOf(it->second, ref.whenField()))) continue;
                ok = ok && holds(lib, ref.targetKind(), v);
            }
            if (ok) {
                ++it;
            } else {
                // The erase returns the next position; stepping on from the erased one would be
                // undefined behaviour.
                it = lib.erase(it);
                removed = true;
            }
        }
    }
}

// The snapshot the library reader gives: every schema field, and each
// setlist's items in its order, every item of the setlist once.
LibrarySnapshot snapshotOf(const Library& lib) {
    // Membership comes from the setlist field of each item, not from the list stored in the
    // setlist. That list decides the order only.
    std::map<std::string, std::vector<std::string>> members;
    for (const auto& [id, row] : lib) {
        if (id.kind() == "setlist_item") members[std::string(fieldOf(row, "setlist").asString())].push_back(id.uuid());
    }
    std::vector<LibrarySnapshot::Entry> rows;
    for (const auto& [id, row] : lib) {
        std::vector<PlainRow::Field> fields;
        for (const std::string& f : schema().find(id.kind())->fields()) fields.emplace_back(f, fieldOf(row, f));
        if (id.kind() == "setlist") {
            const std::vector<std::string>& mine = members[id.uuid()];
            std::vector<JsonValue> items;
            std::set<std::string> seen;
            // With members a, b, c and a stored list b, x, b, a, the result is b, a, c: x is no
            // member, the second b is already in seen, and c, which the list forgot, goes to the
            // end. Lists left stale by a move or a deletion are repaired this way without being
            // rewritten.
            const JsonValue& stored = fieldOf(row, "items");
            if (stored.isList()) {
                for (const JsonValue& v : stored.asList()) {
                    if (v.isString() && std::count(mine.begin(), mine.end(), v.asString()) > 0 &&
                        seen.emplace(v.asString()).second) {
                        items.push_back(v);
                    }
                }
            }
            for (const std::string& u : mine) {
                if (seen.insert(u).second) items.emplace_back(u);
            }
            // The slot was already filled from the schema's fields, so the value is replaced in
            // place and the fields keep the schema's order.
            for (auto& [name, value] : fields) {
                if (name == "items") value = JsonValue::list(std::move(items));
            }
        }
        rows.emplace_back(id, PlainRow(std::move(fields), row.content));
    }
    return LibrarySnapshot(std::move(rows));
}

// World::sync puts the result in place of the device's whole library. A row the view leaves out
// therefore vanishes from the library, while the state can still hold it.
Library libraryOf(const LibrarySnapshot& snapshot) {
    Library lib;
    for (const auto& [id, row] : snapshot.rows()) {
        LibRow r;
        for (const auto& [name, value] : row.fields()) r.fields[name] = value;
        r.content = row.content();
        lib[id] = std::move(r);
    }
    return lib;
}

// ---- random edits a user makes ----

class Editor {
public:
    // Keeps references to the engine and the counter, which must outlive the editor. World::edit
    // makes a new editor for each call, so the counter has to live outside it, or new rows would
    // get ids already in use.
    Editor(std::mt19937& rng, std::string node, int& serial) : _rng(rng), _node(std::move(node)), _serial(serial) {}

    void randomEdit(Library& lib, const SyncState& state) {
        // Out of 14 equal chances, field edits get 3, content changes 2 and each of the other
        // kinds 1, with 13 falling to the default. An edit that finds no suitable row does
        // nothing, so a call may leave the library as it was.
        switch (_rng() % 14) {
            case 0:
            case 1:
            case 2: editField(lib); break;
            case 3:
            case 4: changeContent(lib); break;
            case 5: deleteRow(lib); break;
            case 6: undeleteRow(lib, state); break;
            case 7: newSong(lib); break;
            case 8: newVersion(lib); break;
            case 9: newLink(lib); break;
            case 10: newSetlistOrItem(lib); break;
            case 11: reorder(lib); break;
            case 12: moveItem(lib); break;
            default: newFolder(lib); break;
        }
        // Runs after each edit, so the next one picks from a library without broken references.
        cascade(lib);
    }

private:
    // For node dev1 and a counter at 11, the prefix s gives "sdev1-12". The node name keeps ids
    // apart between devices and the counter keeps them apart within one.
    std::string fresh(const char* prefix) { return std::string(prefix) + _node + "-" + std::to_string(++_serial); }

    // Returns copies of the ids, so a caller can insert or erase rows while it holds the list.
    std::vector<RowId> idsOf(const Library& lib, std::initializer_list<const char*> kinds) {
        std::vector<RowId> out;
        for (const auto& [id, row] : lib) {
            for (const char* k : kinds) {
                if (id.kind() == k) out.push_back(id);
            }
        }
        return out;
    }

    template <typename T>
    std::optional<T> pick(const std::vector<T>& items) {
        // The guard also prevents a remainder by zero. No number is drawn in this case.
        if (items.empty()) return std::nullopt;
        return items[_rng() % items.size()];
    }

    // There are just 6 * 4 = 24 texts, so devices often write equal values, and an edit may write
    // the value already there.
    JsonValue text() { return JsonValue(std::string(1, static_cast<char>('a' + _rng() % 6)) + std::to_string(_rng() % 4)); }

    std::string contentKey() {
        // Now and then two devices pick the same content.
        if (_rng() % 6 == 0) return "shared-" + std::to_string(_rng() % 2);
        // A fresh key ties a content to one place of origin, which lets the revision test demand
        // that it survives.
        return fresh("k");
    }

    void editField(Library& lib) {
        static const std::map<std::string, std::vector<std::string>> editable = {
            {"song", {"title", "artist", "ccli"}},          {"score", {"versionLabel", "bpm", "capo", "notes"}},
            {"tag", {"name", "colorIndex"}},                {"setlist", {"name", "description", "isArchived"}},
            {"setlist_item", {"transposition", "notes"}},   {"media_link", {"label", "position"}},
            {"setlist_tag", {"name", "sortOrder"}},          {"collection", {"name"}},
        };
        const std::optional<RowId> id = pick(idsOf(lib, {"song", "score", "tag", "setlist", "setlist_item", "media_link",
                                           "setlist_tag", "collection"}));
        if (!id) return;
        // at throws for a kind without an entry, so a kind added to the list above needs its
        // fields in this table as well.
        const std::vector<std::string>& fields = editable.at(id->kind());
        const std::string& f = fields[_rng() % fields.size()];
        JsonValue v = text();
        if (f == "bpm" || f == "capo" || f == "colorIndex" || f == "position" || f == "sortOrder" ||
            f == "transposition") {
            v = JsonValue(static_cast<std::int64_t>(_rng() % 5));
            if (_rng() % 4 == 0) v = JsonValue(static_cast<double>(_rng() % 5));  // 2.0 and 2 are one value
        }
        if (f == "isArchived") v = JsonValue(_rng() % 2 == 0);
        // Clearing a note is an edit like any other, so null also has to pass through stamping and
        // merging as a written value.
        if (f == "notes" && _rng() % 3 == 0) v = JsonValue();
        lib[*id].fields[f] = v;
    }

    void changeContent(Library& lib) {
        const std::optional<RowId> id = pick(idsOf(lib, {"score"}));
        if (id) lib[*id].content = contentKey();
    }

    void deleteRow(Library& lib) {
        const std::optional<RowId> id = pick(idsOf(lib, {"song", "score", "tag", "song_tag", "media_link", "setlist", "setlist_item",
                                           "setlist_tag", "setlist_tag_link"}));
        // Just the row itself goes here. The cascade at the end of randomEdit takes what depended
        // on it, and the stamping later has to infer the deletion from the row's absence.
        if (id) lib.erase(*id);
    }

    // A row deleted in the synced state comes back (an undo, a restore).
    void undeleteRow(Library& lib, const SyncState& state) {
        std::vector<RowId> dead;
        for (const auto& [id, row] : state.rows()) {
            // Rows the library already holds are left out, so an undeletion never overwrites a
            // live row. Kinds the schema does not know are skipped because their fields could not
            // be looked up below.
            if (!isAlive(*row) && !lib.count(id) && schema().find(id.kind()) != nullptr) dead.push_back(id);
        }
        const std::optional<RowId> id = pick(dead);
        if (!id) return;
        // The id was taken from this same state, so the lookup finds a row.
        const SyncRow& row = **state.find(*id);
        LibRow back;
        for (const std::string& f : schema().find(id->kind())->fields()) {
            if (const Reg* reg = row.field(f)) back.fields[f] = reg->value();
        }
        if (const ContentHead* h = primaryHead(row)) back.content = h->content();
        // A score whose row kept no head gets a new content, and required fields that are still
        // null are filled below, so the row comes back complete.
        if (id->kind() == "score" && !back.content) back.content = contentKey();
        for (const std::string& f : schema().find(id->kind())->requiredFields()) {
            if (fieldOf(back, f).isNull()) back.fields[f] = f == "colorIndex" ? JsonValue(1) : text();
        }
        // Comes after the filling, which could otherwise leave a text such as "b2" as the type. It
        // also replaces a stored "pdf".
        if (id->kind() == "score") back.fields["contentType"] = "text";
        // If a row it refers to is gone as well, the cascade that ends randomEdit takes it out
        // again.
        lib[*id] = std::move(back);
    }

    std::string newSong(Library& lib) {
        const std::string song = fresh("s");
        lib[RowId("song", song)].fields = {{"title", text()}, {"artist", text()}};
        // A new song starts with one version, which gives later edits a score to work on.
        addVersion(lib, song);
        return song;
    }

    void addVersion(Library& lib, const std::string& song) {
        LibRow v;
        // Two versions in three are text and the third is a pdf.
        v.fields = {{"song", JsonValue(song)}, {"contentType", JsonValue(_rng() % 3 ? "text" : "pdf")}};
        v.content = contentKey();
        lib[RowId("score", fresh("v"))] = std::move(v);
    }

    void newVersion(Library& lib) {
        const std::optional<RowId> song = pick(idsOf(lib, {"song"}));
        if (song) addVersion(lib, song->uuid());
    }

    void newLink(Library& lib) {
        const std::optional<RowId> song = pick(idsOf(lib, {"song"}));
        if (!song) return;
        if (_rng() % 2 == 0) {
            std::vector<RowId> tags = idsOf(lib, {"tag"});
            if (tags.empty() || _rng() % 3 == 0) {
                // The list now holds the new tag alone, so the pick below is certain to choose it.
                // It also guarantees that the list is not empty when the pick is dereferenced.
                tags = {RowId("tag", fresh("t"))};
                lib[tags[0]].fields = {{"name", text()}, {"colorIndex", JsonValue(1)}};
            }
            const RowId tag = *pick(tags);
            // The id is made from the two uuids and not from the counter, so it depends on what is
            // linked and not on which device links it.
            lib[RowId("song_tag", BrametSyncIds::songTag(song->uuid(), tag.uuid()))].fields = {
                {"song", JsonValue(song->uuid())}, {"tag", JsonValue(tag.uuid())}};
        } else {
            // Three addresses are few enough for devices to add the same link to a song
            // independently. Since the fields are assigned as a whole, adding an existing link
            // again also drops its label and position.
            const std::string url = "https://example.org/" + std::to_string(_rng() % 3);
            lib[RowId("media_link", BrametSyncIds::mediaLink(song->uuid(), "youtube", url))].fields = {
                {"song", JsonValue(song->uuid())}, {"kind", JsonValue("youtube")}, {"url", JsonValue(url)}};
        }
    }

    void newSetlistOrItem(Library& lib) {
        std::vector<RowId> setlists = idsOf(lib, {"setlist"});
        // An item is added on each call. When there is no setlist, and otherwise one time in four,
        // a new setlist is made first to hold it.
        if (setlists.empty() || _rng() % 4 == 0) {
            setlists = {RowId("setlist", fresh("l"))};
            lib[setlists[0]].fields = {{"name", text()}};
        }
        const RowId setlist = *pick(setlists);
        const RowId item("setlist_item", fresh("i"));
        const std::optional<RowId> version = pick(idsOf(lib, {"score"}));
        LibRow row;
        row.fields["setlist"] = JsonValue(setlist.uuid());
        // With a version at hand, three items in four show it; the rest are pauses that name no
        // score. With no version the item is a pause and the second draw is skipped.
        if (version && _rng() % 4 != 0) {
            row.fields["score"] = JsonValue(version->uuid());
        } else {
            row.fields["kind"] = JsonValue("pause");
        }
        lib[item] = std::move(row);
        // The item's own setlist field makes it a member; this entry gives it its place in the
        // order.
        appendItem(lib[setlist], item.uuid());
    }

    static void appendItem(LibRow& setlist, const std::string& item) {
        std::vector<JsonValue> items;
        const JsonValue& stored = fieldOf(setlist, "items");
        // A setlist that never had a list starts with an empty one. The item is appended without
        // looking for an earlier entry, because snapshotOf keeps the first of any repeats.
        if (stored.isList()) items = stored.asList();
        items.emplace_back(item);
        setlist.fields["items"] = JsonValue::list(std::move(items));
    }

    void reorder(Library& lib) {
        const std::optional<RowId> setlist = pick(idsOf(lib, {"setlist"}));
        if (!setlist) return;
        // Shuffles what the user would see and not the stored list, which may name moved items or
        // lack some members. snapshotOf gives a setlist a list even when it has no items, so the
        // field can be read directly.
        const LibrarySnapshot shown = snapshotOf(lib);
        std::vector<JsonValue> items = shown.find(*setlist)->field("items")->asList();
        std::shuffle(items.begin(), items.end(), _rng);
        lib[*setlist].fields["items"] = JsonValue::list(std::move(items));
    }

    void moveItem(Library& lib) {
        const std::optional<RowId> item = pick(idsOf(lib, {"setlist_item"}));
        const std::optional<RowId> target = pick(idsOf(lib, {"setlist"}));
        if (!item || !target) return;
        // The old setlist still lists the item, but snapshotOf ignores it there because membership
        // follows this field. If the target is the setlist it is already in, the list names it
        // twice and the first place counts.
        lib[*item].fields["setlist"] = JsonValue(target->uuid());
        appendItem(lib[*target], item->uuid());
    }

    void newFolder(Library& lib) {
        const std::optional<RowId> setlist = pick(idsOf(lib, {"setlist"}));
        if (!setlist) return;
        std::vector<RowId> folders = idsOf(lib, {"setlist_tag"});
        // A new folder is made when there is none, and half of the time otherwise. It then stands
        // alone in the list, so the setlist is linked to it.
        if (folders.empty() || _rng() % 2 == 0) {
            folders = {RowId("setlist_tag", fresh("f"))};
            lib[folders[0]].fields = {{"name", text()}};
        }
        const RowId folder = *pick(folders);
        lib[RowId("setlist_tag_link", BrametSyncIds::setlistTagLink(setlist->uuid(), folder.uuid()))].fields = {
            {"setlist", JsonValue(setlist->uuid())}, {"tag", JsonValue(folder.uuid())}};
    }

    std::mt19937& _rng;
    std::string _node;
    int& _serial;
};

// ---- devices and the cloud between them ----

struct ConvergenceDevice {
    std::string node;
    int skew;
    // Points at the time held by the World, so the devices share it and the World has to stay at
    // one address while they exist.
    const std::int64_t* now;
    // Read for skew 3 alone, and either zero or two hours.
    std::int64_t jump = 0;
    SyncState state;
    Library library;
    HlcClock clock;

    // The clock's callback captures this, so a device must not be moved or copied; World holds
    // each one by pointer for that reason. The clock is declared last, so skew and now are set
    // before it could ask for the time.
    ConvergenceDevice(std::string id, int skewKind, const std::int64_t* sharedNow)
        : node(id), skew(skewKind), now(sharedNow), clock(id, std::nullopt, [this] { return wall(); }) {}
    // 0 on time, 1 three hours ahead, 2 more than a day ahead, 3 jumps back
    // by two hours now and then, 4 five minutes behind.
    std::int64_t wall() const {
        switch (skew) {
            case 1: return *now + 3 * kConvergenceHour;
            case 2: return *now + 25 * kConvergenceHour;
            case 3: return *now - jump;
            case 4: return *now - 300'000;
            default: return *now;
        }
    }
};

// What the properties need to know of everything that happened.
struct Record {
    std::unordered_map<std::string, std::string> contentOfRev;  // every head ever made
    std::set<std::string> ancestors;                            // every rev some head supersedes
    std::unordered_map<RowId, Hlc> lastDeletion;
    std::unordered_map<RowId, Hlc> lastEdit;

    void heads(const SyncState& s) {
        for (const auto& [id, row] : s.rows()) {
            for (const ContentHead& h : row->heads()) {
                // emplace keeps the first content recorded for a revision; meeting the revision
                // again in later states changes nothing.
                contentOfRev.emplace(h.rev(), h.content());
                ancestors.insert(h.ancestors().begin(), h.ancestors().end());
            }
        }
    }
    // Keeps the highest stamp, not the one recorded last. Devices with skewed clocks sync in
    // random order, so a later call may bring an earlier stamp.
    static void later(std::unordered_map<RowId, Hlc>& map, const RowId& id, const Hlc& h) {
        auto [it, fresh] = map.emplace(id, h);
        if (!fresh && h > it->second) it->second = h;
    }
    // The stamps a step wrote into rows: deletions, and (for the stamping of
    // the user's changes) edits. Promotion writes no edits of its own.
    void writes(const SyncState& before, const SyncState& after, bool userEdits) {
        if (after.sameObject(before)) return;
        for (const auto& [id, row] : after.rows()) {
            const SyncRowPtr* old = before.find(id);
            if (old != nullptr && *old == row) continue;
            for (const auto& [name, reg] : row->fields()) {
                const Reg* was = old ? (*old)->field(name) : nullptr;
                // A changed stamp is what counts as a write, even if the value stayed equal.
                if (was != nullptr && was->hlc() == reg.hlc()) continue;
                // Setting deleted to true is a deletion. Setting it to false is an undeletion and
                // falls through to the edits, so it counts as a reason for the row to live.
                const bool deletion = name == "deleted" && reg.value().isBool() && reg.value().asBool();
                if (deletion) {
                    later(lastDeletion, id, reg.hlc());
                } else if (userEdits) {
                    later(lastEdit, id, reg.hlc());
                }
            }
            if (!userEdits) continue;
            for (const ContentHead& h : row->heads()) {
                // A head the old row already held was not written by this step. In a row that is
                // new, all heads count as written.
                const bool known =
                    old && std::find((*old)->heads().begin(), (*old)->heads().end(), h) != (*old)->heads().end();
                if (!known) later(lastEdit, id, h.hlc());
            }
        }
    }
};

void convergenceObserveAll(HlcClock& clock, const SyncState& state) {
    for (const auto& [id, row] : state.rows()) {
        // After observing a stamp, a hybrid logical clock gives only later ones, even if its wall
        // clock is behind. Without this, a device whose time jumped back could stamp a change
        // below the value it replaces, and the change would lose.
        for (const auto& [name, reg] : row->fields()) clock.observe(reg.hlc());
        for (const ContentHead& h : row->heads()) clock.observe(h.hlc());
    }
}

class World {
public:
    World(std::uint32_t seed, int devices) : _rng(seed) {
        for (int k = 0; k < devices; ++k) {
            // The index is also the kind of skew. Three devices are on time, 3 hours ahead and 25
            // hours ahead; the one that jumps back needs a fourth device and the slow one a fifth.
            _devices.push_back(std::make_unique<ConvergenceDevice>("dev" + std::to_string(k), k, &_now));
            _published.emplace_back();
        }
    }

    ConvergenceDevice& device(std::size_t k) { return *_devices[k]; }
    std::size_t size() const { return _devices.size(); }
    Record& record() { return _record; }
    std::mt19937& rng() { return _rng; }

    void tickTime() {
        _now += static_cast<std::int64_t>(_rng() % 4);  // often the same millisecond
        for (auto& d : _devices) {
            // Flips between zero and two hours, so the wall clock falls back and at some later
            // tick leaps forward again.
            if (d->skew == 3 && _rng() % 10 == 0) d->jump = d->jump == 0 ? 2 * kConvergenceHour : 0;
        }
    }

    void edit(std::size_t k, int edits) {
        ConvergenceDevice& d = device(k);
        Editor editor(_rng, d.node, _serial);
        // Edits touch the library alone. They get their stamps at the next sync, so several edits
        // to one field before it count as one change. The state is passed for the undeletions,
        // which look there for dead rows.
        for (int e = 0; e < edits; ++e) editor.randomEdit(d.library, d.state);
    }

    // What arrives at a device: a random pick of the other devices' files,
    // stale ones and repeats among them, in random order.
    std::vector<SyncState> randomDelivery(std::size_t k, bool everyLatest) {
        std::vector<SyncState> out;
        for (std::size_t j = 0; j < size(); ++j) {
            if (j == k || _published[j].empty()) continue;
            const auto& history = _published[j];
            // With everyLatest the newest state of each other device is sure to arrive. The two
            // draws below can still add an old state or a second copy of the newest.
            if (everyLatest || _rng() % 3 != 0) out.push_back(history.back());
            if (_rng() % 3 == 0) out.push_back(history[_rng() % history.size()]);
            if (_rng() % 4 == 0) out.push_back(history.back());
        }
        std::shuffle(out.begin(), out.end(), _rng);
        return out;
    }

    // One sync run of a device: stamp, merge, promote, write the view.
    void sync(std::size_t k, const std::vector<SyncState>& received) {
        ConvergenceDevice& d = device(k);
        convergenceObserveAll(d.clock, d.state);
        // Has to come before the merge. The library mirrors the device's own state plus the user's
        // edits; compared with a merged state, rows new from other devices would look like rows
        // the user deleted.
        const SyncState stamped = stampLocalChanges(d.state, snapshotOf(d.library), schema(), d.clock);
        _record.writes(d.state, stamped, true);
        SyncState remote;
        // The arrivals are merged among themselves first, in the order they came, and then with
        // the local state. The outcome must not depend on that grouping or order.
        for (const SyncState& s : received) remote = mergeStates(remote, s);
        const SyncState merged = mergeStates(stamped, remote);
        const SyncState promoted = promoteConflicts(merged, d.clock);
        // Compared with the merged state, so that stamps which arrived from other devices are not
        // taken for writes of the promotion.
        _record.writes(merged, promoted, false);
        _record.heads(promoted);
        d.state = promoted;
        // The library is rebuilt from the same state that is kept, so what the next stamping finds
        // different is what was edited in between.
        d.library = libraryOf(plainView(promoted, schema()));
        // Earlier states are kept, which is where randomDelivery gets its stale ones.
        _published[k].push_back(promoted);
    }

private:
    std::mt19937 _rng;
    std::int64_t _now = kConvergenceStart;
    int _serial = 0;
    std::vector<std::unique_ptr<ConvergenceDevice>> _devices;
    std::vector<std::vector<SyncState>> _published;
    Record _record;
};

Library startingLibrary(std::mt19937& rng) {
    Library lib;
    // The counter starts at zero under one fixed node name, so two starting libraries can use the
    // same ids for different rows. The stamping test gets a library at odds with its prior state
    // from this.
    int serial = 0;
    Editor editor(rng, "base", serial);
    for (int k = 0; k < 25; ++k) editor.randomEdit(lib, SyncState::empty());
    return lib;
}

struct Outcome {
    std::vector<SyncState> finals;
    Record record;
};

Outcome playWorld(std::uint32_t seed, int steps) {
    // World needs the device count before its own engine exists, so a separate one draws it: 3
    // plus 0, 1 or 2.
    std::mt19937 seeder(seed);
    const int devices = 3 + static_cast<int>(seeder() % 3);
    World w(seed, devices);
    w.device(0).library = startingLibrary(w.rng());
    // The first device publishes before the others sync, so each of them begins with its rows
    // already delivered.
    w.sync(0, {});
    for (std::size_t k = 1; k < w.size(); ++k) w.sync(k, w.randomDelivery(k, true));
    for (int step = 0; step < steps; ++step) {
        w.tickTime();
        const std::size_t k = w.rng()() % w.size();
        w.edit(k, static_cast<int>(w.rng()() % 3));
        // A device syncs in about half of the steps, so edits can pile up unsynced. What is still
        // unsynced after the loop is stamped in the closing rounds.
        if (w.rng()() % 2 == 0) w.sync(k, w.randomDelivery(k, false));
    }
    // Everybody syncs with everybody's last state, three rounds in random
    // orders: the first spreads every edit, the next ones carry the copies
    // made and the clean-up deletions.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::size_t> order(w.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::shuffle(order.begin(), order.end(), w.rng());
        for (std::size_t k : order) {
            w.tickTime();
            w.sync(k, w.randomDelivery(k, true));
        }
    }
    Outcome out;
    for (std::size_t k = 0; k < w.size(); ++k) out.finals.push_back(w.device(k).state);
    out.record = w.record();
    return out;
}

int convergenceSeedCount() { return convergenceLongMode() ? 300 : 10; }

TEST(SyncConvergence, EveryDeviceEndsWithTheViewOfTheMergeOfAll) {
    for (int seed = 1; seed <= convergenceSeedCount(); ++seed) {
        const Outcome o = playWorld(static_cast<std::uint32_t>(seed), convergenceLongMode() ? 160 : 80);
        const LibrarySnapshot first = plainView(o.finals[0], schema());
        for (std::size_t k = 1; k < o.finals.size(); ++k) {
            ASSERT_EQ(plainView(o.finals[k], schema()), first) << "seed " << seed << ", device " << k;
        }
        // One reference merge of the final states, in two delivery orders.
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        for (int order = 0; order < 2; ++order) {
            std::vector<SyncState> finals = o.finals;
            std::shuffle(finals.begin(), finals.end(), rng);
            SyncState reference;
            for (const SyncState& s : finals) reference = mergeStates(reference, s);
            HlcClock clock("reference", std::nullopt, [] { return kConvergenceStart; });
            // A device promotes before it writes its view, so the reference has to be promoted too
            // before the views can be compared.
            reference = promoteConflicts(promoteConflicts(reference, clock), clock);
            ASSERT_EQ(plainView(reference, schema()), first) << "seed " << seed;
        }
        // Without this, worlds that ended empty would agree and prove nothing.
        ASSERT_GT(first.size(), 0u);
    }
}

TEST(SyncConvergence, PromotingAgainChangesNothing) {
    for (int seed = 1; seed <= convergenceSeedCount(); ++seed) {
        const Outcome o = playWorld(static_cast<std::uint32_t>(seed) + 100, 80);
        for (const SyncState& s : o.finals) {
            HlcClock clock("again", std::nullopt, [] { return kConvergenceStart; });
            // Asks for the very same object and not just an equal state: with no conflict left,
            // the promotion must write no new stamp, or idle devices would keep producing changes
            // for each other.
            ASSERT_TRUE(promoteConflicts(s, clock).sameObject(s)) << "seed " << seed;
        }
    }
}

TEST(SyncConvergence, AnEditAfterADeletionKeepsTheRowAlive) {
    int witnessed = 0;
    for (int seed = 1; seed <= convergenceSeedCount(); ++seed) {
        const Outcome o = playWorld(static_cast<std::uint32_t>(seed) + 200, 80);
        for (const auto& [id, deletion] : o.record.lastDeletion) {
            auto edit = o.record.lastEdit.find(id);
            // Skips rows that were never edited and rows whose highest edit stamp is not above the
            // highest deletion stamp. Deletions written by the promotion are in the map as well,
            // so a clean-up must not outlast a later edit either.
            if (edit == o.record.lastEdit.end() || !(edit->second > deletion)) continue;
            ++witnessed;
            for (const SyncState& s : o.finals) {
                ASSERT_TRUE(isAlive(**s.find(id))) << "seed " << seed << ": " << id.toString();
            }
        }
    }
    // Shows that the condition was met at least once and the assertion above really ran.
    EXPECT_GT(witnessed, 0);
}

TEST(SyncConvergence, EveryRevisionNoOtherSupersedesIsShownOnce) {
    int conflicts = 0;
    for (int seed = 1; seed <= convergenceSeedCount(); ++seed) {
        const Outcome o = playWorld(static_cast<std::uint32_t>(seed) + 300, 80);
        const SyncState& f = o.finals[0];
        std::unordered_map<std::string, int> rowsHolding;
        for (const auto& [id, row] : f.rows()) {
            if (id.kind() == "score" && isAlive(*row)) {
                ASSERT_LE(row->heads().size(), 1u) << "seed " << seed << ": " << id.toString();
            }
            // Dead rows are counted too, so a revision held by a deleted row is not reported as
            // lost.
            for (const ContentHead& h : row->heads()) ++rowsHolding[h.rev()];
            if (row->field("conflictOf") != nullptr) ++conflicts;
        }
        std::unordered_map<std::string, int> revsWithContent;
        // If two revisions hold "shared-0", the count is 2 and neither is required to survive. A
        // content of a single revision gives 1, and that revision must be held exactly once unless
        // some head names it as an ancestor.
        for (const auto& [rev, content] : o.record.contentOfRev) ++revsWithContent[content];
        for (const auto& [rev, content] : o.record.contentOfRev) {
            // Looks before reading, since the index operator would insert an entry for each
            // revision that is not held.
            const int held = rowsHolding.count(rev) ? rowsHolding[rev] : 0;
            ASSERT_LE(held, 1) << "seed " << seed << ": rev " << rev << " shown twice";
            // Not superseded and of a content no other revision has: it
            // must still be there, in its row or in one copy. (A revision
            // of the same content as another may have been folded into it.)
            if (o.record.ancestors.count(rev) == 0 && revsWithContent[content] == 1) {
                ASSERT_EQ(held, 1) << "seed " << seed << ": rev " << rev << " lost";
            }
        }
    }
    EXPECT_GT(conflicts, 0);
}

// ---- stamping consistency ----

// Alive rows of the state that the library leaves out would show again
// once what they need is in the library: a consistent library has them.
void addRowsTheStateWouldShow(Library& lib, const SyncState& state, std::mt19937& rng) {
    bool added = true;
    // A row can be added once the rows it names are there, so a score may have to wait for a pass
    // that adds its song. The loop ends with the first pass that adds nothing.
    while (added) {
        added = false;
        for (const auto& [id, row] : state.rows()) {
            const KindSchema* k = schema().find(id.kind());
            if (k == nullptr || lib.count(id) || !isAlive(*row)) continue;
            LibRow plain;
            for (const std::string& f : k->fields()) {
                if (const Reg* reg = row->field(f)) plain.fields[f] = reg->value();
            }
            bool ok = true;
            // These checks mirror the ones in cascade and add the required fields, so that a row
            // which could not be shown is not forced into the library.
            for (const std::string& f : k->requiredFields()) ok = ok && !fieldOf(plain, f).isNull();
            for (const auto& [field, target] : k->requiredRefs()) ok = ok && holds(lib, target, fieldOf(plain, field));
            for (const auto& [field, ref] : k->conditionalRefs()) {
                const JsonValue& v = fieldOf(plain, field);
                if (v.isNull() && !ref.isWhen(fieldOf(plain, ref.whenField()))) continue;
                ok = ok && holds(lib, ref.targetKind(), v);
            }
            if (!ok) continue;
            if (k->hasContent()) {
                const ContentHead* h = primaryHead(*row);
                // An alive row without a head has no content to copy, so a filler is made up and
                // the stamping has to record it as new.
                plain.content = h ? h->content() : "filled-" + std::to_string(rng() % 1000);
            }
            lib[id] = std::move(plain);
            added = true;
        }
    }
}

TEST(StampingConsistency, TheViewOfTheStampedStateIsTheLibrary) {
    int checked = 0;
    for (int seed = 1; seed <= convergenceSeedCount(); ++seed) {
        const Outcome o = playWorld(static_cast<std::uint32_t>(seed) + 400, 60);
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        // Prior states: final states, a merge of two, and states one random
        // edit sequence away from them.
        std::vector<SyncState> priors = o.finals;
        // This merge is not promoted, so the stamping also meets rows that may still have several
        // heads.
        priors.push_back(mergeStates(o.finals[0], o.finals.back()));
        // With an empty prior, all rows of the library are new to the stamping.
        priors.push_back(SyncState::empty());
        for (const SyncState& prior : priors) {
            for (int trial = 0; trial < 4; ++trial) {
                // A library: the prior's view after random edits, or one
                // that grew apart from it on its own.
                Library lib = trial == 3 ? startingLibrary(rng) : libraryOf(plainView(prior, schema()));
                int serial = 1000 * trial;
                Editor editor(rng, "user", serial);
                // Between 0 and 11 edits, so a library without a single user edit is covered too.
                for (int e = static_cast<int>(rng() % 12); e > 0; --e) editor.randomEdit(lib, prior);
                addRowsTheStateWouldShow(lib, prior, rng);
                const LibrarySnapshot now = snapshotOf(lib);

                HlcClock clock("user", std::nullopt, [] { return kConvergenceStart + 10 * kConvergenceHour; });
                // Needed because the prior can hold stamps from the device that runs 25 hours
                // ahead, while this clock reads 10 hours after the start. Without observing them,
                // new stamps could sort below old ones and the view would keep the old values.
                convergenceObserveAll(clock, prior);
                const SyncState stamped = stampLocalChanges(prior, now, schema(), clock);
                ASSERT_EQ(plainView(stamped, schema()), now) << "seed " << seed << ", trial " << trial;
                // Once stamped, the same library must give no further change, and the same object
                // has to come back.
                ASSERT_TRUE(stampLocalChanges(stamped, now, schema(), clock).sameObject(stamped)) << "seed " << seed;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(StampingConsistency, TheSameInputsAndClockGiveTheSameStamps) {
    for (int seed = 1; seed <= convergenceSeedCount(); ++seed) {
        const Outcome o = playWorld(static_cast<std::uint32_t>(seed) + 500, 40);
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        Library lib = libraryOf(plainView(o.finals[0], schema()));
        int serial = 0;
        Editor editor(rng, "user", serial);
        for (int e = 0; e < 8; ++e) editor.randomEdit(lib, o.finals[0]);
        const LibrarySnapshot now = snapshotOf(lib);
        // The same library handed over with its rows in another order.
        std::vector<LibrarySnapshot::Entry> shuffled = now.rows();
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        // Two clocks with the same name and time, because one clock used twice would give the
        // second run later stamps and the states would differ.
        HlcClock a("user", std::nullopt, [] { return kConvergenceStart; });
        HlcClock b("user", std::nullopt, [] { return kConvergenceStart; });
        const SyncState sa = stampLocalChanges(o.finals[0], now, schema(), a);
        const SyncState sb = stampLocalChanges(o.finals[0], LibrarySnapshot(std::move(shuffled)), schema(), b);
        ASSERT_EQ(sa, sb) << "seed " << seed;
        // The clocks must end on the same stamp too, so neither run may use up more stamps than
        // the other.
        ASSERT_EQ(a.last(), b.last());
    }
}

}  // namespace
}  // namespace bramet
