/*
 * Converts waits between objects, JSON values and one stored text. Encoding goes from toJson
 * through the canonical encoder to a sorted array; decoding parses the text and builds each wait
 * through fromJson, which ends in the public constructor. That constructor puts the ancestors in
 * order and drops repeats, and equality, hash and stored text all rely on this. Input of the wrong
 * form raises a SyncFormatError, with a few tolerated cases that are noted where they occur.
 */
#include "features/sync/domain/pending_wait.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "core/text/text.hpp"
#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

// The running seed is shifted into each step, so the order of the mixed values matters: the same
// text in another field leads to another hash in general.
std::size_t pendingHashMix(std::size_t seed, std::size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

// An absent text adds a fixed value instead of being skipped, so each optional field keeps its
// place in the mix.
std::size_t pendingHashOf(const std::optional<std::string>& s) { return s ? std::hash<std::string>{}(*s) : 0x6e6f6e65ULL; }

JsonValue pendingTextOrNull(const std::optional<std::string>& s) { return s ? JsonValue(*s) : JsonValue(); }

[[noreturn]] void fault(const std::string& message) { throw SyncFormatError("attesa: " + message); }

std::string requiredText(const JsonValue& object, const char* key) {
    const JsonValue* v = object.find(key);
    if (v == nullptr || !v->isString()) fault(std::string("'") + key + "' non è un testo");
    return std::string(v->asString());
}

// Absent and null both mean no value, which matches toJson writing an absent value as null.
// Another type is an error.
std::optional<std::string> pendingOptionalText(const JsonValue& object, const char* key) {
    const JsonValue* v = object.find(key);
    if (v == nullptr || v->isNull()) return std::nullopt;
    if (!v->isString()) fault(std::string("'") + key + "' non è un testo");
    return std::string(v->asString());
}

}  // namespace

PendingWait::PendingWait(std::string kind, std::string uuid, std::string slot, std::string wanted, std::string since,
                         Held held)
    : _kind(std::move(kind)),
      _uuid(std::move(uuid)),
      _slot(std::move(slot)),
      _wanted(std::move(wanted)),
      _held(std::move(held.held)),
      _heldType(std::move(held.heldType)),
      _heldRev(std::move(held.heldRev)),
      _heldAncestors(std::move(held.heldAncestors)),
      _isNew(held.isNew),
      _since(std::move(since)) {
    // Sorting comes first because std::unique drops only neighbouring repeats: b, a, b becomes a,
    // b, b and then a, b. Without this, two waits with the same ancestors in another order would
    // compare unequal.
    std::sort(_heldAncestors.begin(), _heldAncestors.end(), synctext::Utf16Less{});
    _heldAncestors.erase(std::unique(_heldAncestors.begin(), _heldAncestors.end()), _heldAncestors.end());
}

std::string PendingWait::key() const { return _kind + "/" + _uuid + "/" + _slot; }

JsonValue PendingWait::toJson() const {
    std::vector<JsonValue> ancestors(_heldAncestors.begin(), _heldAncestors.end());
    // All ten members are written even when they hold nothing, so equal waits have equal JSON
    // values.
    return JsonValue::map({
        {"held", pendingTextOrNull(_held)},
        {"heldAncestors", JsonValue::list(std::move(ancestors))},
        {"heldRev", pendingTextOrNull(_heldRev)},
        {"heldType", pendingTextOrNull(_heldType)},
        {"isNew", JsonValue(_isNew)},
        {"kind", JsonValue(_kind)},
        {"since", JsonValue(_since)},
        {"slot", JsonValue(_slot)},
        {"uuid", JsonValue(_uuid)},
        {"wanted", JsonValue(_wanted)},
    });
}

PendingWait PendingWait::fromJson(const JsonValue& value) {
    if (!value.isMap()) fault("non è un oggetto");
    const JsonValue* ancestors = value.find("heldAncestors");
    // An absent or null list passes and leaves the ancestors empty; a value of another type is
    // refused before any field is read.
    if (ancestors != nullptr && !ancestors->isNull() && !ancestors->isList()) fault("heldAncestors non è una lista");
    std::string kind = requiredText(value, "kind");
    std::string uuid = requiredText(value, "uuid");
    std::string slot = requiredText(value, "slot");
    std::string wanted = requiredText(value, "wanted");
    Held held;
    held.held = pendingOptionalText(value, "held");
    held.heldType = pendingOptionalText(value, "heldType");
    held.heldRev = pendingOptionalText(value, "heldRev");
    if (ancestors != nullptr && ancestors->isList()) {
        for (const JsonValue& a : ancestors->asList()) {
            // One element that is no text rejects the whole wait rather than shortening its
            // ancestors.
            if (!a.isString()) fault("antenato non testuale");
            held.heldAncestors.emplace_back(a.asString());
        }
    }
    const JsonValue* isNew = value.find("isNew");
    // Lenient, unlike the texts: absent, null or any value other than true reads as false.
    held.isNew = isNew != nullptr && isNew->isBool() && isNew->asBool();
    std::string since = requiredText(value, "since");
    return PendingWait(std::move(kind), std::move(uuid), std::move(slot), std::move(wanted), std::move(since),
                       std::move(held));
}

std::size_t PendingWait::hash() const {
    std::size_t h = std::hash<std::string>{}(_kind);
    for (const std::string* s : {&_uuid, &_slot, &_wanted, &_since}) h = pendingHashMix(h, std::hash<std::string>{}(*s));
    h = pendingHashMix(pendingHashMix(pendingHashMix(h, pendingHashOf(_held)), pendingHashOf(_heldType)), pendingHashOf(_heldRev));
    // Equal sets give equal hashes here because the constructor has already ordered the list.
    for (const std::string& a : _heldAncestors) h = pendingHashMix(h, std::hash<std::string>{}(a));
    return pendingHashMix(h, _isNew ? 1 : 2);
}

std::string PendingWait::toString() const {
    // Shows at most the first 8 UTF-16 units of the wanted key, enough to recognise it in a
    // message.
    return "PendingWait(" + key() + ", vuole " + text::cutUtf16(_wanted, 8) + (_isNew ? ", nuova" : "") + ")";
}

std::string PendingWaitCodec::encode(const std::vector<PendingWait>& waits) {
    // Key and text are computed once per wait, as the sort would otherwise build them again at
    // each comparison.
    struct Entry {
        std::string key;
        std::string text;
    };
    std::vector<Entry> entries;
    entries.reserve(waits.size());
    for (const PendingWait& w : waits) entries.push_back({w.key(), canonicalJsonEncode(w.toJson())});
    // Waits of one key (one slot waiting for two blobs) are ordered by their
    // text, so the stored text never depends on the order they came in.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // "score/v1/content" comes before "song/s1/cover", since c precedes o in the second place.
        // Waits equal in both key and text are all kept; their order cannot show in the result.
        const int byKey = synctext::compareUtf16(a.key, b.key);
        return byKey != 0 ? byKey < 0 : synctext::compareUtf16(a.text, b.text) < 0;
    });
    std::string out = "[";
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (k > 0) out += ',';
        out += entries[k].text;
    }
    out += ']';
    return out;
}

std::vector<PendingWait> PendingWaitCodec::decode(std::optional<std::string_view> text) {
    // Answered before parsing, because an empty text is not valid JSON.
    if (!text || text->empty()) return {};
    const JsonValue root = parseSyncJson(*text);
    if (!root.isList()) throw SyncFormatError("attese: non è una lista");
    std::vector<PendingWait> out;
    out.reserve(root.size());
    // An element that fails throws out of the loop, so the caller gets either the full list or
    // none of it.
    for (const JsonValue& element : root.asList()) out.push_back(PendingWait::fromJson(element));
    return out;
}

}  // namespace bramet
