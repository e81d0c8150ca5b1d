/*
 * Merges play statistics and turns them to and from JSON text. Decoding refuses a text whose root
 * or format is unfit, but drops single unreadable devices and sessions and keeps the rest, in the
 * order read and with duplicates. Merging is where the rules are applied: one record for each
 * uuid, uuids in UTF-16 order, and no session from before the later reset. Encoding passes through
 * the same merge first, so the written text follows those rules whatever order the payload was
 * filled in.
 */
#include "features/sync/domain/stats_payload.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_map>

#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_text.hpp"
#include "features/sync/domain/sync_time_text.hpp"
#include "features/sync/domain/utf16_sort_key.hpp"

namespace bramet {

namespace {

// Truncates toward zero: 1,999,999 microseconds give 1, and the same below zero gives -1.
std::int64_t wholeSeconds(std::chrono::microseconds d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

// The longest value, the int64 minimum, takes 20 characters, so the buffer always suffices and the
// error code of to_chars need not be looked at.
void appendInt(std::string& out, std::int64_t v) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

// An empty text that is present is written as "", apart from null, so the two stay distinct when
// read back.
void appendOptionalText(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        canonicalJsonStringInto(out, *text);
    } else {
        out += "null";
    }
}

// Besides being the stored form, this text decides between two sessions of one uuid in
// laterSessionWins. Changing the order of the keys or how a value is written therefore changes
// which session wins a merge; readSession looks up the same key names.
void appendSession(std::string& out, const PlaySession& s) {
    out += "{\"uuid\":";
    canonicalJsonStringInto(out, s.uuid);
    out += ",\"score\":";
    appendOptionalText(out, s.scoreUuid);
    out += ",\"device\":";
    appendOptionalText(out, s.deviceUuid);
    out += ",\"startedAt\":";
    canonicalJsonStringInto(out, isoOf(s.startedAt));
    out += ",\"localDay\":";
    canonicalJsonStringInto(out, s.localDay);
    out += ",\"localHour\":";
    appendInt(out, s.localHour);
    out += ",\"durationSec\":";
    appendInt(out, wholeSeconds(s.duration));
    out += ",\"autoscroll\":";
    out += s.usedAutoscroll ? "true" : "false";
    out += ",\"metronome\":";
    out += s.usedMetronome ? "true" : "false";
    out += ",\"source\":";
    canonicalJsonStringInto(out, enumName(s.source));
    out += ",\"setlist\":";
    appendOptionalText(out, s.setlistUuid);
    out.push_back('}');
}

void appendDevice(std::string& out, const PlayDevice& d) {
    out += "{\"uuid\":";
    canonicalJsonStringInto(out, d.uuid);
    out += ",\"name\":";
    canonicalJsonStringInto(out, d.name);
    out += ",\"lastSeenAt\":";
    canonicalJsonStringInto(out, isoOf(d.lastSeenAt));
    out.push_back('}');
}

// Equal written forms without writing them: times as instants, the
// duration in whole seconds. Most sessions met twice are the same session
// from two files.
bool sameWrittenForm(const PlaySession& a, const PlaySession& b) {
    // Must cover each field that appendSession writes: with one left out, sessions differing only
    // there would count as equal and the first met would stay. Durations of 61.2 and 61.9 seconds
    // are equal here, since both are written as 61.
    return a.uuid == b.uuid && a.scoreUuid == b.scoreUuid && a.deviceUuid == b.deviceUuid &&
           a.startedAt.isSameInstant(b.startedAt) && a.localDay == b.localDay && a.localHour == b.localHour &&
           wholeSeconds(a.duration) == wholeSeconds(b.duration) && a.usedAutoscroll == b.usedAutoscroll &&
           a.usedMetronome == b.usedMetronome && a.source == b.source && a.setlistUuid == b.setlistUuid;
}

// The greater written text wins, a fixed tie-break and not a judgement of which session is better.
// Within one uuid the first differing field decides, and numbers compare as digits: a duration of
// 9 beats 10, because '9' sorts after '1'. Equal forms keep the one already held and skip building
// two texts.
bool laterSessionWins(const PlaySession& kept, const PlaySession& later) {
    if (sameWrittenForm(kept, later)) return false;
    return synctext::compareUtf16(StatsPayload::sessionText(later), StatsPayload::sessionText(kept)) > 0;
}

// The device seen last wins; at the same instant the greater name does. Equal on both counts gives
// false, so the one already held stays.
bool laterDeviceWins(const PlayDevice& kept, const PlayDevice& later) {
    if (later.lastSeenAt.instant() != kept.lastSeenAt.instant()) return later.lastSeenAt.instant() > kept.lastSeenAt.instant();
    return synctext::compareUtf16(later.name, kept.name) > 0;
}

// Only for the error message of decode: a missing format reads as null, and a text is shown
// without its quotes.
std::string formatText(const JsonValue* format) {
    if (format == nullptr) return "null";
    if (format->isString()) return std::string(format->asString());
    return canonicalJsonEncode(*format);
}

// A value of the wrong type counts as absent, so a bad optional field does not cost the whole
// session.
std::optional<std::string> statsOptionalText(const JsonValue* v) {
    if (v == nullptr || !v->isString()) return std::nullopt;
    return std::string(v->asString());
}

bool isTrue(const JsonValue* v) { return v != nullptr && v->isBool() && v->asBool(); }

std::optional<PlayDevice> readDevice(const JsonValue& v) {
    if (!v.isMap()) return std::nullopt;
    const JsonValue* uuid = v.find("uuid");
    const JsonValue* name = v.find("name");
    // An empty uuid is refused because merge keys records by it; an empty name is let through.
    if (uuid == nullptr || !uuid->isString() || uuid->asString().empty()) return std::nullopt;
    if (name == nullptr || !name->isString()) return std::nullopt;
    const JsonValue* seen = v.find("lastSeenAt");
    auto lastSeen = seen ? readIsoDate(*seen) : std::nullopt;
    if (!lastSeen) return std::nullopt;
    return PlayDevice{std::string(uuid->asString()), std::string(name->asString()), *lastSeen};
}

// The uuid, start, local day, hour and duration are required, and a session lacking one is
// dropped. The other fields fall back: texts to none, flags to false, the source to viewer.
std::optional<PlaySession> readSession(const JsonValue& v) {
    if (!v.isMap()) return std::nullopt;
    const JsonValue* uuid = v.find("uuid");
    if (uuid == nullptr || !uuid->isString() || uuid->asString().empty()) return std::nullopt;
    const JsonValue* started = v.find("startedAt");
    auto startedAt = started ? readIsoDate(*started) : std::nullopt;
    if (!startedAt) return std::nullopt;
    const JsonValue* localDay = v.find("localDay");
    if (localDay == nullptr || !localDay->isString()) return std::nullopt;
    // Only JSON integers: 12.0 is a number with a fraction part. Values the
    // record cannot hold (an hour beyond int, seconds beyond what
    // microseconds count) are as unreadable as a missing one.
    const JsonValue* hour = v.find("localHour");
    const JsonValue* duration = v.find("durationSec");
    if (hour == nullptr || !hour->isInt() || duration == nullptr || !duration->isInt()) return std::nullopt;
    if (hour->asInt() < std::numeric_limits<int>::min() || hour->asInt() > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    // The bound is 9,223,372,036,854 seconds. One second more, times a million, would overflow 64
    // bits when the duration is assigned below; the negative side uses the same bound.
    constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1'000'000;
    if (duration->asInt() > kMaxSeconds || duration->asInt() < -kMaxSeconds) return std::nullopt;

    PlaySession s;
    s.uuid = uuid->asString();
    s.scoreUuid = statsOptionalText(v.find("score"));
    s.deviceUuid = statsOptionalText(v.find("device"));
    s.startedAt = *startedAt;
    s.localDay = localDay->asString();
    s.localHour = static_cast<int>(hour->asInt());
    s.duration = std::chrono::seconds(duration->asInt());
    s.usedAutoscroll = isTrue(v.find("autoscroll"));
    s.usedMetronome = isTrue(v.find("metronome"));
    const JsonValue* source = v.find("source");
    s.source = PlaySource::viewer;
    if (source != nullptr && source->isString()) {
        const auto& names = EnumNames<PlaySource>::names;
        // The index of a name is taken as the enum's value, so the names must stand in the enum's
        // order. An unknown name leaves viewer in place.
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (names[k] == source->asString()) s.source = static_cast<PlaySource>(k);
        }
    }
    s.setlistUuid = statsOptionalText(v.find("setlist"));
    return s;
}

}  // namespace

// Stores the lists as given; nothing is sorted, filtered or deduplicated until merge or encode.
StatsPayload::StatsPayload(std::optional<DateTime> resetAt, std::vector<PlaySession> sessions,
                           std::vector<PlayDevice> devices)
    : _resetAt(resetAt), _sessions(std::move(sessions)), _devices(std::move(devices)) {}

std::string StatsPayload::sessionText(const PlaySession& session) {
    std::string out;
    out.reserve(320);
    appendSession(out, session);
    return out;
}

StatsPayload StatsPayload::merge(const StatsPayload& a, const StatsPayload& b) {
    StatsPayload result;
    if (a._resetAt && b._resetAt) {
        // The later reset wins, and on equal instants the one of `a` stays.
        result._resetAt = b._resetAt->instant() > a._resetAt->instant() ? b._resetAt : a._resetAt;
    } else {
        result._resetAt = a._resetAt ? a._resetAt : b._resetAt;
    }

    // Every kept session by uuid, in meeting order within a uuid: one sort,
    // then each run of one uuid keeps its winner, already in uuid order.
    std::vector<const PlaySession*> met;
    met.reserve(a._sessions.size() + b._sessions.size());
    for (const StatsPayload* p : {&a, &b}) {
        for (const PlaySession& s : p->_sessions) {
            // The chosen reset applies to both sides, so a reset known to one payload also removes
            // the other's older sessions. A session started exactly at the reset stays, and
            // devices are not affected.
            if (result._resetAt && s.startedAt.instant() < result._resetAt->instant()) continue;
            // Points into `a` and `b`, which outlive the call; only winners are copied.
            met.push_back(&s);
        }
    }
    std::vector<Utf16SortKey<std::uint32_t>> order;
    order.reserve(met.size());
    for (std::uint32_t k = 0; k < met.size(); ++k) order.emplace_back(met[k]->uuid, k);
    std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
        if (x < y) return true;
        if (y < x) return false;
        // std::sort is not stable, so the meeting position settles equal uuids: those of `a` come
        // before those of `b`.
        return x.payload < y.payload;
    });
    result._sessions.reserve(order.size());
    // Each pass takes one run of equal uuids. With A, A, B the first pass compares positions 0 and
    // 1, adds one winner and sets k to 2; the second adds B.
    for (std::size_t k = 0; k < order.size();) {
        const PlaySession* winner = met[order[k].payload];
        std::size_t end = k + 1;
        for (; end < order.size() && order[end].text == order[k].text; ++end) {
            if (laterSessionWins(*winner, *met[order[end].payload])) winner = met[order[end].payload];
        }
        result._sessions.push_back(*winner);
        k = end;
    }

    std::vector<const PlayDevice*> devices;
    // Maps a uuid to its place in `devices`. The keys are views of the payloads' own texts, so
    // they stay valid while the map lives.
    std::unordered_map<std::string_view, std::size_t> deviceAt;
    for (const StatsPayload* p : {&a, &b}) {
        for (const PlayDevice& d : p->_devices) {
            const auto [it, isNew] = deviceAt.try_emplace(d.uuid, devices.size());
            if (isNew) {
                devices.push_back(&d);
            } else if (laterDeviceWins(*devices[it->second], d)) {
                devices[it->second] = &d;
            }
        }
    }
    // The uuids are distinct by now, so no tie can leave the order open.
    std::sort(devices.begin(), devices.end(), [](const PlayDevice* x, const PlayDevice* y) {
        return synctext::compareUtf16(x->uuid, y->uuid) < 0;
    });
    result._devices.reserve(devices.size());
    for (const PlayDevice* d : devices) result._devices.push_back(*d);
    return result;
}

std::string StatsPayload::encode(const StatsPayload& payload) {
    // Merging with an empty payload keeps this one's reset and applies the merge rules to its
    // lists. Without it, the same records held in another order would give a different text.
    const StatsPayload normal = merge(payload, StatsPayload());
    std::string out;
    // Rough sizes per record, to save regrowth; a longer text still fits.
    out.reserve(64 + normal._devices.size() * 128 + normal._sessions.size() * 320);
    // Must not exceed kFormat, or decode would refuse what is written here.
    out += "{\"format\":1,\"resetAt\":";
    if (normal._resetAt) {
        canonicalJsonStringInto(out, isoOf(*normal._resetAt));
    } else {
        out += "null";
    }
    out += ",\"devices\":[";
    for (std::size_t k = 0; k < normal._devices.size(); ++k) {
        if (k > 0) out.push_back(',');
        appendDevice(out, normal._devices[k]);
    }
    out += "],\"sessions\":[";
    for (std::size_t k = 0; k < normal._sessions.size(); ++k) {
        if (k > 0) out.push_back(',');
        appendSession(out, normal._sessions[k]);
    }
    out += "]}";
    return out;
}

StatsPayload StatsPayload::decode(std::string_view text) {
    const JsonValue root = parseSyncJson(text);
    if (!root.isMap()) throw SyncFormatError("non è un oggetto");
    const JsonValue* format = root.find("format");
    // Lower format numbers pass; a missing, non-integer or greater one refuses the whole text.
    if (format == nullptr || !format->isInt() || format->asInt() > kFormat) {
        throw SyncFormatError("formato " + formatText(format) + " non supportato");
    }
    StatsPayload payload;
    // A reset that cannot be read leaves none, and then merge drops no session on this payload's
    // account.
    if (const JsonValue* reset = root.find("resetAt")) payload._resetAt = readIsoDate(*reset);
    if (const JsonValue* devices = root.find("devices"); devices != nullptr && devices->isList()) {
        for (const JsonValue& v : devices->asList()) {
            if (auto d = readDevice(v)) payload._devices.push_back(std::move(*d));
        }
    }
    // Anything but a list counts as no sessions. The reserve is an upper bound, as unreadable
    // entries are skipped.
    if (const JsonValue* sessions = root.find("sessions"); sessions != nullptr && sessions->isList()) {
        payload._sessions.reserve(sessions->size());
        for (const JsonValue& v : sessions->asList()) {
            if (auto s = readSession(v)) payload._sessions.push_back(std::move(*s));
        }
    }
    return payload;
}

}  // namespace bramet
