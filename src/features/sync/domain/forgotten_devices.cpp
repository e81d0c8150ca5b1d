/*
 * Reads, writes and merges the record of disconnected devices. JSON members become entries through
 * ForgottenEntry::fromJson, and those that don't read are dropped. The map is a plain vector, so
 * reading and merging build a temporary index of ids beside it to avoid a scan for each id.
 * Merging compares stamps only, so an entry that is off can replace one that is on, and
 * forgottenIds then leaves that device out.
 */
#include "features/sync/domain/forgotten_devices.hpp"

#include <unordered_map>

#include "core/text/text.hpp"
#include "features/sync/domain/sync_errors.hpp"

namespace bramet {

JsonValue ForgottenEntry::toJson() const {
    std::vector<JsonMember> members;
    members.emplace_back("on", JsonValue(_on));
    members.emplace_back("hlc", JsonValue(_hlc.toString()));
    members.emplace_back("by", JsonValue(_by));
    // Left out rather than written as null; reading gives no name for either.
    if (_name) members.emplace_back("name", JsonValue(*_name));
    return JsonValue::map(std::move(members));
}

std::optional<ForgottenEntry> ForgottenEntry::fromJson(const JsonValue& value) {
    const JsonValue* on = value.find("on");
    const JsonValue* hlc = value.find("hlc");
    const JsonValue* by = value.find("by");
    if (on == nullptr || !on->isBool() || hlc == nullptr || !hlc->isString() || by == nullptr || !by->isString()) {
        return std::nullopt;
    }
    std::optional<Hlc> stamp;
    // A damaged stamp counts as a damaged entry: the parser's exception is caught here and doesn't
    // reach the reader of the whole map.
    try {
        stamp = Hlc::parse(hlc->asString());
    } catch (const SyncFormatError&) {
        return std::nullopt;
    }
    std::optional<std::string> name;
    if (const JsonValue* n = value.find("name"); n != nullptr && n->isString() && !text::isBlank(n->asString())) {
        name = std::string(n->asString());
    }
    return ForgottenEntry(on->asBool(), std::move(*stamp), std::string(by->asString()), std::move(name));
}

std::string ForgottenEntry::toString() const {
    return std::string("ForgottenEntry(on: ") + (_on ? "true" : "false") + ", " + _hlc.toString() + ", by: " + _by +
           ", name: " + (_name ? *_name : "null") + ")";
}

const ForgottenEntry* findForgotten(const ForgottenMap& map, std::string_view deviceId) {
    for (const auto& [id, entry] : map) {
        if (id == deviceId) return &entry;
    }
    return nullptr;
}

namespace {

// Assigns as a map does: an id met before keeps its place.
void putForgotten(ForgottenMap& map, std::unordered_map<std::string, std::size_t>& index, const std::string& id,
                  ForgottenEntry entry) {
    // With ids A, B, A the result is A, B, where A holds its second entry.
    auto found = index.find(id);
    if (found != index.end()) {
        map[found->second].second = std::move(entry);
        return;
    }
    index.emplace(id, map.size());
    map.emplace_back(id, std::move(entry));
}

}  // namespace

ForgottenMap forgottenFromJson(const JsonValue& value) {
    ForgottenMap map;
    if (!value.isMap()) return map;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& [id, entryJson] : value.asMap()) {
        if (auto entry = ForgottenEntry::fromJson(entryJson)) putForgotten(map, index, id, std::move(*entry));
    }
    return map;
}

JsonValue forgottenToJson(const ForgottenMap& map) {
    std::vector<JsonMember> members;
    members.reserve(map.size());
    for (const auto& [id, entry] : map) members.emplace_back(id, entry.toJson());
    return JsonValue::map(std::move(members));
}

ForgottenMap mergeForgotten(const ForgottenMap& a, const ForgottenMap& b) {
    ForgottenMap out = a;
    std::unordered_map<std::string, std::size_t> index;
    // Positions are indexed, not pointers, because appending to out can move its entries.
    for (std::size_t k = 0; k < out.size(); ++k) index.emplace(out[k].first, k);
    for (const auto& [id, entry] : b) {
        auto found = index.find(id);
        if (found == index.end()) {
            // The new id is indexed too, so if b named it twice the greater stamp would win.
            index.emplace(id, out.size());
            out.emplace_back(id, entry);
        } else if (entry.hlc() > out[found->second].second.hlc()) {
            out[found->second].second = entry;
        }
    }
    return out;
}

std::vector<std::string> forgottenIds(const ForgottenMap& map) {
    std::vector<std::string> ids;
    for (const auto& [id, entry] : map) {
        // Entries that are off stay in the map, since their stamps must still win over older ones
        // in a merge.
        if (entry.on()) ids.push_back(id);
    }
    return ids;
}

}  // namespace bramet
