/*
 * Builds the description of what syncs and gives it value equality, hashing and diagnostic text.
 * Checking happens in two stages: a KindSchema drops repeats and checks that the names it uses are
 * among its own fields, then SyncSchema takes the finished kinds and checks the references between
 * them, which no kind can do alone. A failed check throws from the constructor, so a schema that
 * exists has passed. Sets and maps are plain vectors without repeats, searched from the front, and
 * the equality and hash functions depend on that absence of repeats.
 */
#include "features/sync/domain/sync_schema.hpp"

#include <algorithm>
#include <functional>

#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

// The result depends on the order of mixing. Collections compared without regard to order must
// therefore add up their element hashes instead of chaining them through here.
std::size_t schemaHashMix(std::size_t seed, std::size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

std::size_t textHash(std::string_view s) { return std::hash<std::string_view>{}(s); }

bool schemaContains(const std::vector<std::string>& items, std::string_view item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The pointer leads into the vector itself and holds only while that vector is unchanged; nullptr
// means the key is missing.
template <typename V>
const V* lookup(const std::vector<std::pair<std::string, V>>& map, std::string_view key) {
    for (const auto& [k, v] : map) {
        if (k == key) return &v;
    }
    return nullptr;
}

// First appearances keep their order because field positions are counted from it: "b, a, b"
// becomes "b, a". Each item is compared with all those kept so far, a quadratic cost that suits
// short lists.
std::vector<std::string> uniqueTexts(std::vector<std::string> items) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (std::string& item : items) {
        if (!schemaContains(out, item)) out.push_back(std::move(item));
    }
    return out;
}

template <typename V>
std::vector<std::pair<std::string, V>> uniqueKeys(std::vector<std::pair<std::string, V>> entries) {
    std::vector<std::pair<std::string, V>> out;
    out.reserve(entries.size());
    for (auto& entry : entries) {
        auto found = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == entry.first; });
        if (found != out.end()) {
            // The new value goes into the old slot, so positions do not shift: a:1, b:2, a:3 ends
            // as a:3, b:2.
            found->second = std::move(entry.second);
        } else {
            out.push_back(std::move(entry));
        }
    }
    return out;
}

// Equal sizes plus a one-way search prove equality only when neither side has repeats: {a, a}
// against {a, b} would wrongly pass. Callers hand in lists that went through uniqueTexts.
bool sameTextSet(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    return std::all_of(a.begin(), a.end(), [&](const std::string& s) { return schemaContains(b, s); });
}

// Works as sameTextSet does, relying on unique keys. Values are compared with their own ==, so
// conditional references still compare their value sets without order.
template <typename V>
bool sameMap(const std::vector<std::pair<std::string, V>>& a, const std::vector<std::pair<std::string, V>>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        const V* other = lookup(b, key);
        if (other == nullptr || !(*other == value)) return false;
    }
    return true;
}

std::size_t textSetHash(const std::vector<std::string>& items) {
    std::size_t h = items.size();
    // A sum comes out the same in any order, which keeps lists that sameTextSet calls equal on
    // equal hashes. Unsigned overflow just wraps.
    for (const std::string& s : items) h += textHash(s);
    return h;
}

// Diagnostic forms of the collections, as "[a, b]", "{a, b}" and "{k: v}".
std::string schemaJoined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out += separator;
        out += items[k];
    }
    return out;
}

std::string schemaSetText(const std::vector<std::string>& items) { return "{" + schemaJoined(items, ", ") + "}"; }

std::string schemaQuoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Being noreturn, it lets the code after a failed check count on the condition, as SyncSchema does
// when it uses a child pointer just tested for null.
[[noreturn]] void refuse(const char* name, std::string message, std::string invalidValue) {
    throw SyncArgumentError(name, std::move(message), std::move(invalidValue));
}

}  // namespace

std::size_t ListFieldSpec::hash() const { return schemaHashMix(schemaHashMix(textHash(field), textHash(childKind)), textHash(parentField)); }

std::string ListFieldSpec::toString() const { return "ListFieldSpec(" + field + " -> " + childKind + "." + parentField + ")"; }

ConditionalRef::ConditionalRef(std::string targetKind, std::string whenField, std::vector<JsonValue> whenIn)
    : _targetKind(std::move(targetKind)), _whenField(std::move(whenField)) {
    for (JsonValue& value : whenIn) {
        JsonValue frozen = freezeJson(std::move(value));
        // isWhen searches the values kept so far, so the member being filled doubles as the list
        // of those already seen. Freezing comes first so that the value compared is the one
        // stored.
        if (!isWhen(frozen)) _whenIn.push_back(std::move(frozen));
    }
}

bool ConditionalRef::isWhen(const JsonValue& value) const {
    return std::any_of(_whenIn.begin(), _whenIn.end(), [&](const JsonValue& v) { return jsonEquals(v, value); });
}

bool operator==(const ConditionalRef& a, const ConditionalRef& b) {
    if (a._targetKind != b._targetKind || a._whenField != b._whenField || a._whenIn.size() != b._whenIn.size()) {
        return false;
    }
    // Both sides are free of repeats and equal in size, so looking one way is enough: {null,
    // "song"} equals {"song", null}.
    return std::all_of(a._whenIn.begin(), a._whenIn.end(), [&](const JsonValue& v) { return b.isWhen(v); });
}

std::size_t ConditionalRef::hash() const {
    std::size_t h = schemaHashMix(textHash(_targetKind), textHash(_whenField));
    std::size_t values = _whenIn.size();
    // Summed because the values form a set; this needs jsonHash to agree for values that
    // jsonEquals holds equal.
    for (const JsonValue& v : _whenIn) values += jsonHash(v);
    return schemaHashMix(h, values);
}

std::string ConditionalRef::toString() const {
    std::vector<std::string> values;
    for (const JsonValue& v : _whenIn) values.push_back(jsonDiagnosticText(v));
    return "ConditionalRef(" + _targetKind + " when " + _whenField + " in " + schemaSetText(values) + ")";
}

// Each initialiser moves a different member out of options, so the body must read the members and
// not options. Lists are taken over with their repeats, which the body refuses instead of
// collapsing.
KindSchema::KindSchema(std::vector<std::string> fields, Options options)
    : _fields(uniqueTexts(std::move(fields))),
      _hasContent(options.hasContent),
      _requiredFields(uniqueTexts(std::move(options.requiredFields))),
      _requiredRefs(uniqueKeys(std::move(options.requiredRefs))),
      _lists(std::move(options.lists)),
      _conditionalRefs(uniqueKeys(std::move(options.conditionalRefs))) {
    if (schemaContains(_fields, "deleted")) {
        refuse("fields", "'deleted' non è un campo dello schema", "[" + schemaJoined(_fields, ", ") + "]");
    }
    // The first argument names the constructor input at fault, which ends up in the error. It
    // searches _fields, already filled by the initialisers.
    auto mustBeField = [&](const char* name, const std::string& field) {
        if (!hasField(field)) refuse(name, schemaQuoted(field) + " deve essere anche in fields", field);
    };
    for (const std::string& field : _requiredFields) mustBeField("requiredFields", field);
    for (const auto& [field, target] : _requiredRefs) mustBeField("requiredRefs", field);
    for (const auto& [field, ref] : _conditionalRefs) {
        mustBeField("conditionalRefs", field);
        // The deciding field must belong to the same kind, since the condition is judged on the
        // row itself: setlist_item has both "score" and the "kind" that decides whether it may be
        // empty.
        mustBeField("conditionalRefs", ref.whenField());
    }
    // A field is either always required as a reference or only in some cases; listed in both maps,
    // it would carry two contradictory rules for an empty value.
    for (const auto& [field, ref] : _conditionalRefs) {
        if (lookup(_requiredRefs, field) != nullptr) {
            refuse("conditionalRefs", schemaQuoted(field) + " è già un riferimento obbligatorio", field);
        }
    }
    for (std::size_t k = 0; k < _lists.size(); ++k) {
        const ListFieldSpec& spec = _lists[k];
        if (!hasField(spec.field)) refuse("lists", schemaQuoted(spec.field) + " deve essere anche in fields", spec.toString());
        // Comparing only with earlier entries spares a spec from matching itself and reports the
        // second of two equal fields.
        for (std::size_t j = 0; j < k; ++j) {
            if (_lists[j].field == spec.field) {
                refuse("lists", schemaQuoted(spec.field) + " è dichiarato come lista due volte", spec.toString());
            }
        }
    }
    _sortedFields = _fields;
    std::sort(_sortedFields.begin(), _sortedFields.end(), synctext::Utf16Less{});
    // The sorted list is a permutation of _fields, so indexOf never gives -1 here and the cast is
    // sound. For "tag", declared as name, colorIndex, the sorted order is colorIndex, name and the
    // positions are 1, 0.
    for (const std::string& field : _sortedFields) _sortedPositions.push_back(static_cast<std::size_t>(indexOf(field)));
}

bool KindSchema::hasField(std::string_view name) const { return schemaContains(_fields, name); }

int KindSchema::indexOf(std::string_view name) const {
    for (std::size_t k = 0; k < _fields.size(); ++k) {
        if (_fields[k] == name) return static_cast<int>(k);
    }
    return -1;
}

// Declaration order does not count except for lists, so two equal schemas may give one field
// different positions; an index from one must not be used on the other. The sorted members follow
// from _fields and need no comparison.
bool operator==(const KindSchema& a, const KindSchema& b) {
    return a._hasContent == b._hasContent && sameTextSet(a._fields, b._fields) &&
           sameTextSet(a._requiredFields, b._requiredFields) && sameMap(a._requiredRefs, b._requiredRefs) &&
           sameMap(a._conditionalRefs, b._conditionalRefs) && a._lists == b._lists;
}

// Mirrors operator==: fields, required fields and both maps enter as sums, while lists are chained
// because their order matters there. A member added to the comparison may be added here too, but
// one left out of it must stay out.
std::size_t KindSchema::hash() const {
    std::size_t h = schemaHashMix(textSetHash(_fields), textSetHash(_requiredFields));
    h = schemaHashMix(h, _hasContent ? 1 : 2);
    std::size_t refs = _requiredRefs.size();
    for (const auto& [field, target] : _requiredRefs) refs += schemaHashMix(textHash(field), textHash(target));
    std::size_t conditional = _conditionalRefs.size();
    for (const auto& [field, ref] : _conditionalRefs) conditional += schemaHashMix(textHash(field), ref.hash());
    h = schemaHashMix(schemaHashMix(h, refs), conditional);
    for (const ListFieldSpec& spec : _lists) h = schemaHashMix(h, spec.hash());
    return h;
}

std::string KindSchema::toString() const {
    std::vector<std::string> lists;
    for (const ListFieldSpec& spec : _lists) lists.push_back(spec.toString());
    std::vector<std::string> refs;
    for (const auto& [field, target] : _requiredRefs) refs.push_back(field + ": " + target);
    std::vector<std::string> conditional;
    for (const auto& [field, ref] : _conditionalRefs) conditional.push_back(field + ": " + ref.toString());
    // Only the fields print sorted; the other parts keep their declared order, so equal schemas
    // can give different texts.
    return "KindSchema(" + schemaJoined(_sortedFields, ",") + ", hasContent: " + (_hasContent ? "true" : "false") +
           ", lists: [" + schemaJoined(lists, ", ") + "], required: " + schemaSetText(_requiredFields) + ", refs: " +
           schemaSetText(refs) + ", conditional: " + schemaSetText(conditional) + ")";
}

// Repeats collapse before the loop, so a replaced kind is never checked. All kinds are in place by
// then, which lets one refer to a later one, as setlist does to setlist_item.
SyncSchema::SyncSchema(std::vector<Kind> kinds) : _kinds(uniqueKeys(std::move(kinds))) {
    for (const auto& [kindName, schema] : _kinds) {
        // Named again: clang 14 captures no structured binding in a lambda.
        const std::string& kind = kindName;
        auto mustBeKind = [&](const std::string& field, const std::string& target) {
            if (find(target) == nullptr) {
                refuse("kinds", "'" + kind + "." + field + "': il tipo " + schemaQuoted(target) + " non è nello schema",
                       target);
            }
        };
        for (const auto& [field, target] : schema.requiredRefs()) mustBeKind(field, target);
        for (const auto& [field, ref] : schema.conditionalRefs()) mustBeKind(field, ref.targetKind());
        for (const ListFieldSpec& spec : schema.lists()) {
            const KindSchema* child = find(spec.childKind);
            if (child == nullptr) {
                refuse("kinds", schemaQuoted(kind) + ": il tipo figlio " + schemaQuoted(spec.childKind) + " non è nello schema",
                       spec.toString());
            }
            // For setlist, the list "items" names the child setlist_item and its parent field
            // "setlist", which must be among that child's fields.
            if (!child->hasField(spec.parentField)) {
                refuse("kinds",
                       schemaQuoted(kind) + ": " + schemaQuoted(spec.parentField) + " non è un campo di " + schemaQuoted(spec.childKind),
                       spec.toString());
            }
        }
    }
}

// The pointer is into this schema's own storage and must not outlive it.
const KindSchema* SyncSchema::find(std::string_view kind) const { return lookup(_kinds, kind); }

int SyncSchema::indexOf(std::string_view kind) const {
    for (std::size_t k = 0; k < _kinds.size(); ++k) {
        if (_kinds[k].first == kind) return static_cast<int>(k);
    }
    return -1;
}

bool operator==(const SyncSchema& a, const SyncSchema& b) { return sameMap(a._kinds, b._kinds); }

std::size_t SyncSchema::hash() const {
    std::size_t h = _kinds.size();
    // Added up because equality ignores the order of the kinds.
    for (const auto& [kind, schema] : _kinds) h += schemaHashMix(textHash(kind), schema.hash());
    return h;
}

std::string SyncSchema::toString() const {
    std::vector<std::string> names;
    for (const auto& [kind, schema] : _kinds) names.push_back(kind);
    std::sort(names.begin(), names.end(), synctext::Utf16Less{});
    return "SyncSchema(" + schemaJoined(names, ", ") + ")";
}

const SyncSchema& brametSyncSchema() {
    // Built on the first call, with the language guarding against concurrent first calls; a
    // refused entry throws out of that call. "collection" in song and setlist is a plain field,
    // with no reference rule. A setlist_item without a score fails its condition when its kind is
    // null or "song" and passes with another kind.
    static const SyncSchema schema({
        {"collection", KindSchema({"name", "numbered", "position", "createdAt"})},
        {"song", KindSchema({"title", "artist", "collection", "bookletNumber", "rightsSociety", "ccli", "cover",
                             "createdAt"},
                            {.requiredFields = {"title"}})},
        {"score", KindSchema({"song", "versionLabel", "musicalKey", "bpm", "contentType", "sourceUrl", "pdfRemoteUrl",
                              "instrument", "durationSec", "timeSignature", "notes", "createdAt", "transposeOffset",
                              "capo", "playBpm", "preferredAccidentals", "chordNotation"},
                             {.hasContent = true, .requiredFields = {"contentType"}, .requiredRefs = {{"song", "song"}}})},
        {"tag", KindSchema({"name", "colorIndex"}, {.requiredFields = {"name", "colorIndex"}})},
        {"song_tag", KindSchema({"song", "tag"}, {.requiredRefs = {{"song", "song"}, {"tag", "tag"}}})},
        {"media_link", KindSchema({"song", "kind", "url", "label", "position", "createdAt"},
                                  {.requiredFields = {"kind", "url"}, .requiredRefs = {{"song", "song"}}})},
        {"setlist", KindSchema({"name", "description", "date", "isArchived", "venue", "lyricsOnly", "cover",
                                "collection", "createdAt", "items"},
                               {.requiredFields = {"name"}, .lists = {{"items", "setlist_item", "setlist"}}})},
        {"setlist_tag", KindSchema({"name", "sortOrder", "iconName", "createdAt"}, {.requiredFields = {"name"}})},
        {"setlist_tag_link",
         KindSchema({"setlist", "tag"}, {.requiredRefs = {{"setlist", "setlist"}, {"tag", "setlist_tag"}}})},
        {"setlist_item",
         KindSchema({"setlist", "score", "transposition", "capo", "bpm", "notes", "preferredAccidentals", "kind",
                     "label", "durationSec"},
                    {.requiredRefs = {{"setlist", "setlist"}},
                     .conditionalRefs = {{"score", ConditionalRef("score", "kind", {JsonValue(), JsonValue("song")})}}})},
    });
    return schema;
}

}  // namespace bramet
