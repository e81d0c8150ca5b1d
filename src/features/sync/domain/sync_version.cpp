/*
 * Names, reads, orders and expires saved versions of the library, and computes the content hash
 * that goes into their names. A name joins the local minute, device, hash and counts with tildes;
 * parsing splits it again and accepts it only when each part has the expected form and the time
 * exists in this zone. Expiry sorts the parsed versions newest first and works on calendar days.
 * The hash covers a canonical JSON text of the rows, sorted so that the order in which the view
 * holds them does not matter.
 */
#include "features/sync/domain/sync_version.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "features/sync/domain/canonical_text_writer.hpp"
#include "features/sync/domain/sha256_stream.hpp"
#include "features/sync/domain/sync_text.hpp"
#include "features/sync/domain/utf16_sort_key.hpp"

namespace bramet {

namespace {

bool allVersionDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The caller has already checked for digits and passes at most four, so the sum cannot overflow.
int versionNumberOf(std::string_view digits) {
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

std::optional<std::int64_t> versionCountOf(std::string_view digits) {
    // The digit check comes first because from_chars would accept a minus sign. A count too large
    // for 64 bits is reported through ec and gives none.
    if (!allVersionDigits(digits)) return std::nullopt;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return v;
}

bool isHash(std::string_view s) {
    return s.size() == 12 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Empty parts are kept, so "a~~b" gives three and a text without a tilde gives one. The parts are
// views into s and must not outlive it.
std::vector<std::string_view> splitTilde(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = s.find('~', from);
        parts.push_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

// Field names in UTF-16 order with their written keys ("\"name\":"): the
// rows of one kind share their names, so the order and the keys are worked
// out once per run of rows with equal names.
class FieldOrder {
public:
    // The position refers to the row's own field list, so the caller can fetch the value there
    // while walking the sorted order.
    struct Field {
        std::size_t at;
        std::string key;
    };
    // The result is valid until the next call with other names. Names are compared in the row's
    // own order, so the same names arranged differently are worked out again, with the same sorted
    // outcome.
    const std::vector<Field>& of(const std::vector<PlainRow::Field>& fields) {
        bool same = fields.size() == _names.size();
        for (std::size_t k = 0; same && k < fields.size(); ++k) same = fields[k].first == _names[k];
        if (!same) {
            _names.clear();
            for (const auto& f : fields) _names.push_back(f.first);
            _order.clear();
            for (std::size_t k = 0; k < fields.size(); ++k) {
                std::string key;
                canonicalJsonStringInto(key, fields[k].first);
                key.push_back(':');
                _order.push_back(Field{k, std::move(key)});
            }
            std::sort(_order.begin(), _order.end(), [&](const Field& a, const Field& b) {
                return synctext::compareUtf16(_names[a.at], _names[b.at]) < 0;
            });
        }
        return _order;
    }

private:
    std::vector<std::string> _names;
    std::vector<Field> _order;
};

using SortKey = Utf16SortKey<const LibrarySnapshot::Entry*>;

}  // namespace

// Uses the fields of the time's own zone and drops the seconds: 14:07:59 on 5 March 2024 gives
// "2024-03-05-1407". tryParse expects these 15 characters and reads them as local time, so pass a
// local time with a four-digit year.
std::string SyncVersion::stampKey(const DateTime& at) {
    const CivilFields f = civilFieldsOf(at);
    return fmt::format("{:04d}-{:02d}-{:02d}-{:02d}{:02d}", f.year, f.month, f.day, f.hour, f.minute);
}

// The parts go in unchecked. For tryParse to read the name back, the device must be non-empty and
// free of tildes, the hash must be 12 lowercase hex digits and the counts must not be negative. An
// example before the suffix is "2024-03-05-1407~tablet~0123456789ab~120-4", with "~r" added before
// a restore.
std::string SyncVersion::fileName(const DateTime& at, std::string_view device, std::string_view hash,
                                  std::int64_t songs, std::int64_t setlists, bool beforeRestore) {
    std::string name = stampKey(at);
    name.push_back('~');
    name += device;
    name.push_back('~');
    name += hash;
    name += fmt::format("~{}-{}", songs, setlists);
    if (beforeRestore) name += "~r";
    name += kSuffix;
    return name;
}

std::optional<SyncVersion> SyncVersion::tryParse(std::string_view name) {
    // The length is tested first, since the subtraction would wrap around for a name shorter than
    // the suffix.
    if (name.size() < kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) return std::nullopt;
    const std::vector<std::string_view> parts = splitTilde(name.substr(0, name.size() - kSuffix.size()));
    if (parts.size() != 4 && parts.size() != 5) return std::nullopt;
    if (parts.size() == 5 && parts[4] != "r") return std::nullopt;

    const std::string_view stamp = parts[0];
    // The length test must stay in front, as it guards the fixed positions read after it.
    if (stamp.size() != 15 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != '-' ||
        !allVersionDigits(stamp.substr(0, 4)) || !allVersionDigits(stamp.substr(5, 2)) || !allVersionDigits(stamp.substr(8, 2)) ||
        !allVersionDigits(stamp.substr(11, 4))) {
        return std::nullopt;
    }
    if (parts[1].empty() || !isHash(parts[2])) return std::nullopt;
    // Splitting at the first dash is enough: a second one lands in the setlist count, where the
    // digit check refuses it.
    const std::size_t dash = parts[3].find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto songs = versionCountOf(parts[3].substr(0, dash));
    const auto setlists = versionCountOf(parts[3].substr(dash + 1));
    if (!songs || !setlists) return std::nullopt;

    const CivilFields fields{versionNumberOf(stamp.substr(0, 4)), versionNumberOf(stamp.substr(5, 2)), versionNumberOf(stamp.substr(8, 2)),
                             versionNumberOf(stamp.substr(11, 2)), versionNumberOf(stamp.substr(13, 2)), 0};
    // The ranges are checked before the conversion to an instant, which needs a valid month. Day
    // 31 passes here for any month and is caught by the comparison below.
    if (fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31 || fields.hour > 23 ||
        fields.minute > 59) {
        return std::nullopt;
    }
    // 30 February rolls over into March, and a time the clock skips reads
    // back an hour later: neither is a time of this zone.
    const DateTime at = localDateTimeOf(fields);
    if (!(civilFieldsOf(at) == fields)) return std::nullopt;

    SyncVersion v;
    // The written fields are kept beside the instant, so day and expired use the date in the name
    // without converting back.
    v._fields = fields;
    v._at = at;
    v._hash = std::string(parts[2]);
    v._songs = *songs;
    v._setlists = *setlists;
    v._name = std::string(name);
    v._beforeRestore = parts.size() == 5;
    return v;
}

int SyncVersion::newestFirst(const SyncVersion& a, const SyncVersion& b) {
    if (a._at.instant() != b._at.instant()) return b._at.instant() < a._at.instant() ? -1 : 1;
    // Arguments are swapped so that, at equal instants, the greater name comes first. Distinct
    // names thus never tie, and a sort does not depend on the input order.
    const int byName = synctext::compareUtf16(b._name, a._name);
    return byName < 0 ? -1 : (byName > 0 ? 1 : 0);
}

std::vector<std::string> SyncVersion::expired(const std::vector<SyncVersion>& versions, const DateTime& today) {
    std::vector<const SyncVersion*> kept;
    std::unordered_set<std::string_view> names;
    for (const SyncVersion& v : versions) {
        // A name listed twice counts once; otherwise duplicates would use up the places of
        // versions that are kept regardless of age. The set and the pointers refer into the given
        // list, which outlives them.
        if (names.insert(v._name).second) kept.push_back(&v);
    }
    std::sort(kept.begin(), kept.end(),
              [](const SyncVersion* a, const SyncVersion* b) { return newestFirst(*a, *b) < 0; });
    // The version dates are local, so today should be a local time too; a UTC value could be a day
    // off near midnight.
    const CivilFields todayFields = civilFieldsOf(today);
    std::vector<std::string> result;
    // The newest kAlwaysKept versions are skipped whatever their age, and with no more than that
    // many nothing expires.
    for (std::size_t k = kAlwaysKept; k < kept.size(); ++k) {
        // A version exactly kExpiryDays old expires. One dated after today has a negative age and
        // stays.
        if (calendarDaysBetween(kept[k]->_fields, todayFields) >= kExpiryDays) result.push_back(kept[k]->_name);
    }
    return result;
}

// Midnight at the start of the version's date; where the clock skips midnight, localDateTimeOf
// gives a later instant.
DateTime SyncVersion::day() const { return localDateTimeOf(CivilFields{_fields.year, _fields.month, _fields.day}); }

std::string SyncVersion::hashOfView(const LibrarySnapshot& view) {
    // RowId order: the few kinds sorted once, then each kind's uuids, with
    // the texts compared in place rather than through the ids.
    std::unordered_map<std::string_view, std::vector<SortKey>> byKind;
    for (const auto& entry : view.rows()) byKind[entry.first.kind()].emplace_back(entry.first.uuid(), &entry);
    std::vector<std::string_view> kinds;
    for (const auto& [kind, entries] : byKind) kinds.push_back(kind);
    std::sort(kinds.begin(), kinds.end(), [](std::string_view a, std::string_view b) { return synctext::compareUtf16(a, b) < 0; });
    std::vector<const LibrarySnapshot::Entry*> rows;
    rows.reserve(view.size());
    for (std::string_view kind : kinds) {
        auto& entries = byKind[kind];
        std::sort(entries.begin(), entries.end());
        for (const SortKey& key : entries) rows.push_back(key.payload);
    }

    // The canonical text of the list of row objects, a piece at a time: each
    // object's keys ("content", "fields", "kind", "uuid") are already in
    // canonical order, and the buffer goes into the digest whenever it fills.
    constexpr std::size_t kFlushAt = 1 << 16;
    // The digest of the pieces equals that of the joined text, so kFlushAt affects memory and
    // speed but not the hash. The limit is tested between rows, so one long row can take the
    // buffer past it.
    Sha256Stream digest;
    std::string buffer;
    CanonicalTextWriter out(buffer, kFlushAt + 4096);
    FieldOrder order;
    out.put('[');
    bool firstRow = true;
    for (const auto* entry : rows) {
        const auto& [id, row] = *entry;
        if (!firstRow) out.put(',');
        firstRow = false;
        out.put("{\"content\":");
        // A row without content writes a bare null, which differs from the quoted text "null".
        // Such a row reads {"content":null,"fields":{"title":"A"},"kind":"song","uuid":"u1"}.
        if (row.content()) {
            out.text(*row.content());
        } else {
            out.put("null");
        }
        out.put(",\"fields\":{");
        const auto& fields = row.fields();
        bool firstField = true;
        for (const auto& field : order.of(fields)) {
            if (!firstField) out.put(',');
            firstField = false;
            out.put(std::string_view(field.key));
            // The value is looked up by its place in this row, since the cached order holds names
            // but no values.
            out.value(fields[field.at].second);
        }
        out.put("},\"kind\":");
        out.text(id.kind());
        out.put(",\"uuid\":");
        out.text(id.uuid());
        out.put('}');
        if (out.size() >= kFlushAt) {
            // The text must enter the digest before the restart, which makes room for the next
            // rows.
            digest.update(out.written());
            out.restart();
        }
    }
    out.put(']');
    // Takes in what is left since the last flush. For an empty view this is the whole text, "[]".
    digest.update(out.written());
    // The first 12 hex digits are 48 bits of the digest, the length that isHash demands in a name.
    return digest.finishHex().substr(0, 12);
}

}  // namespace bramet
