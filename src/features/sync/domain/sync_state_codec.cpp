#include "features/sync/domain/sync_state_codec.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <exception>
#include <new>
#include <numeric>
#include <optional>

#include "features/sync/domain/canonical_text_writer.hpp"
#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

// ---- writing ----

void appendStringList(CanonicalTextWriter& out, std::vector<const std::string*> items) {
    std::sort(items.begin(), items.end(),
              [](const std::string* a, const std::string* b) { return synctext::compareUtf16(*a, *b) < 0; });
    out.put('[');
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out.put(',');
        out.text(*items[k]);
    }
    out.put(']');
}

// A list already in UTF-16 order without repeats (a head's ancestors).
void appendSortedStringList(CanonicalTextWriter& out, const std::vector<std::string>& items) {
    out.put('[');
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out.put(',');
        out.text(items[k]);
    }
    out.put(']');
}

// A total order on heads: by rev, and for the odd file with two heads of one
// rev, by the rest, so that the text never depends on the order they came in.
bool headBefore(const ContentHead* a, const ContentHead* b) {
    if (const int byRev = synctext::compareUtf16(a->rev(), b->rev()); byRev != 0) return byRev < 0;
    if (const int byContent = synctext::compareUtf16(a->content(), b->content()); byContent != 0) return byContent < 0;
    if (const int byStamp = a->hlc().compareTo(b->hlc()); byStamp != 0) return byStamp < 0;
    const auto& x = a->ancestors();
    const auto& y = b->ancestors();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), synctext::Utf16Less{});
}

void appendField(CanonicalTextWriter& out, const SyncRow::Field& field) {
    out.text(field.first);
    out.put(":{\"hlc\":");
    out.stamp(field.second.hlc());
    out.put(",\"value\":");
    out.value(field.second.value());
    out.put('}');
}

void appendHead(CanonicalTextWriter& out, const ContentHead& head) {
    out.put("{\"ancestors\":");
    appendSortedStringList(out, head.ancestors());
    out.put(",\"content\":");
    out.text(head.content());
    out.put(",\"hlc\":");
    out.stamp(head.hlc());
    out.put(",\"rev\":");
    out.text(head.rev());
    out.put('}');
}

void appendRow(CanonicalTextWriter& out, const RowId& id, const SyncRow& row) {
    out.put("{\"absorbed\":");
    std::vector<const std::string*> absorbed;
    absorbed.reserve(row.absorbed().size());
    for (const std::string& rev : row.absorbed()) absorbed.push_back(&rev);
    appendStringList(out, std::move(absorbed));

    out.put(",\"fields\":{");
    const auto byName = [](const SyncRow::Field& a, const SyncRow::Field& b) {
        return synctext::compareUtf16(a.first, b.first) < 0;
    };
    const std::vector<SyncRow::Field>& fields = row.fields();
    // Rows read from a file already hold their fields in this order.
    if (std::is_sorted(fields.begin(), fields.end(), byName)) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k > 0) out.put(',');
            appendField(out, fields[k]);
        }
    } else {
        std::vector<const SyncRow::Field*> sorted;
        sorted.reserve(fields.size());
        for (const SyncRow::Field& f : fields) sorted.push_back(&f);
        std::sort(sorted.begin(), sorted.end(),
                  [&](const SyncRow::Field* a, const SyncRow::Field* b) { return byName(*a, *b); });
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            if (k > 0) out.put(',');
            appendField(out, *sorted[k]);
        }
    }

    out.put("},\"heads\":[");
    const std::vector<ContentHead>& heads = row.heads();
    if (heads.size() == 1) {
        appendHead(out, heads.front());
    } else if (!heads.empty()) {
        std::vector<const ContentHead*> sorted;
        sorted.reserve(heads.size());
        for (const ContentHead& h : heads) sorted.push_back(&h);
        std::sort(sorted.begin(), sorted.end(), headBefore);
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            if (k > 0) out.put(',');
            appendHead(out, *sorted[k]);
        }
    }
    out.put("],\"kind\":");
    out.text(id.kind());
    out.put(",\"uuid\":");
    out.text(id.uuid());
    out.put('}');
}

// The header's text without its closing "]}".
std::string headerText(const std::optional<SyncDeviceInfo>& device, const ForgottenMap& forgotten) {
    std::vector<JsonMember> header;
    if (device) header.emplace_back("device", device->toJson());
    if (!forgotten.empty()) header.emplace_back("forgotten", forgottenToJson(forgotten));
    header.emplace_back("format", SyncStateCodec::kFormat);
    header.emplace_back("rows", JsonValue::list({}));
    std::string text = canonicalJsonEncode(JsonValue::map(std::move(header)));
    text.resize(text.size() - 2);
    return text;
}

// ---- reading ----

// The few device ids of a file, shared by all its stamps.
class NodePool {
public:
    HlcNode operator()(std::string_view node) {
        if (_last && *_last == node) return _last;
        for (const HlcNode& known : _nodes) {
            if (*known == node) return _last = known;
        }
        HlcNode made = std::make_shared<const std::string>(node);
        if (_nodes.size() < 64) _nodes.push_back(made);
        return _last = made;
    }

private:
    HlcNode _last;
    std::vector<HlcNode> _nodes;
};

// Field names outside the schema (an outside file's, a test's) repeat from
// row to row as the schema's do: each is made once per file.
// Rows come sorted by kind, so a row's names are mostly the row before's in
// the same places: the name last read at a place is tried first.
class FieldNamePool {
public:
    FieldName operator()(std::string_view text, std::size_t place) {
        if (place < _byPlace.size() && _byPlace[place].view() == text) return _byPlace[place];
        FieldName name = find(text);
        if (place < kPlaces) {
            if (place >= _byPlace.size()) _byPlace.resize(place + 1);
            _byPlace[place] = name;
        }
        return name;
    }

private:
    static constexpr std::size_t kPlaces = 64;

    FieldName find(std::string_view text) {
        for (const FieldName& known : _made) {
            if (known.view() == text) return known;
        }
        FieldName name(text);
        if (!name.lasting() && _made.size() < 64) _made.push_back(name);
        return name;
    }

    std::vector<FieldName> _byPlace;
    std::vector<FieldName> _made;
};

// Short field texts repeat from row to row (keys, kinds, labels, a shared
// collection or creation time): rows of one file share one value per text,
// which spares an allocation or two per field and the memory they would
// touch. A value is immutable, so sharing it changes nothing a reader sees.
class SyncCodecTextPool {
public:
    JsonValue operator()(std::string_view text) {
        if (text.size() > kLongestShared) return JsonValue::trustedText(std::string(text));
        // FNV-1a: the texts are short, a slot is a guess that the compare checks.
        std::uint32_t h = 2166136261u;
        for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        JsonValue& slot = _slots[(h ^ (h >> 15)) & (kSlots - 1)];
        if (!slot.isString() || slot.asString() != text) slot = JsonValue::trustedText(std::string(text));
        return slot;
    }

private:
    static constexpr std::size_t kLongestShared = 40;
    static constexpr std::size_t kSlots = 1024;
    std::array<JsonValue, kSlots> _slots;
};

// Reads rows straight from the text: only field values become JSON values,
// so a large file costs its rows and little more. Every byte of a row goes
// through the cursor's checked reads, so reading a row checks its syntax as
// skipping it would; the other checks run in the order the messages are given.
class RowReader {
public:
    RowReader(SyncJsonCursor& cursor, NodePool& nodes) : _c(cursor), _nodes(nodes) {}
    RowReader(SyncJsonCursor& cursor, NodePool& nodes, SyncCodecTextPool* texts)
        : _c(cursor), _nodes(nodes), _texts(texts) {}

    // The row object at `at` (known to open with "{"), at nesting `depth`.
    std::pair<RowId, SyncRow> read(std::size_t at, int depth, const SyncRowMap* seen) {
        // One pass over the row; its registers are read on the way, their
        // faults kept and reported below in the order of the checks.
        std::optional<std::size_t> kindAt, uuidAt, fieldsAt, headsAt, absorbedAt;
        bool fieldsRead = false;
        _c.seek(at);
        if (_c.enterObject()) {
            do {
                const std::string_view key = _c.readStringView(_scratch);
                const int which = key == "kind"     ? 0
                                  : key == "uuid"   ? 1
                                  : key == "fields" ? 2
                                  : key == "heads"  ? 3
                                  : key == "absorbed" ? 4
                                                      : -1;
                _c.expect(':');
                _c.peek();
                const std::size_t valueAt = _c.position();
                if (which == 2) {
                    fieldsAt = valueAt;
                    fieldsRead = _c.peek() == '{';
                    if (fieldsRead) {
                        readFieldEntries(depth + 1);
                        continue;
                    }
                }
                if (which == 0) kindAt = valueAt;
                if (which == 1) uuidAt = valueAt;
                if (which == 3) headsAt = valueAt;
                if (which == 4) absorbedAt = valueAt;
                _c.skipValue(depth + 1);
            } while (_c.nextMember('}'));
        }
        _end = _c.position();

        std::string kind = readText(kindAt, "kind non è una stringa", depth + 1);
        std::string uuid = readText(uuidAt, "uuid non è una stringa", depth + 1);
        RowId id(std::move(kind), std::move(uuid));
        if (seen != nullptr && seen->contains(id)) throw SyncFormatError("riga ripetuta", id.toString());
        if (!fieldsRead) throw SyncFormatError("fields non è un oggetto", sourceAt(fieldsAt, depth + 1));
        if (!opensWith(headsAt, '[')) throw SyncFormatError("heads non è una lista", sourceAt(headsAt, depth + 1));

        std::vector<SyncRow::Field> regs;
        regs.reserve(_entries.size());
        for (FieldEntry& e : _entries) {
            if (!e.object || !e.hasValue) throw SyncFormatError("campo non valido", e.name);
            if (!e.hlcText) throw SyncFormatError("hlc non è una stringa", sourceAt(e.hlcAt, depth + 3));
            if (!e.stamp) throw SyncFormatError("Hlc non valido", e.badStamp);
            if (!e.value.isFinite()) throw SyncFormatError("valore non valido: numero non finito", e.name);
            regs.emplace_back(std::move(e.name), Reg(std::move(e.value), std::move(*e.stamp)));
        }
        std::vector<ContentHead> heads = readHeads(*headsAt, depth + 1);
        std::vector<std::string> absorbed;
        if (absorbedAt) absorbed = readTextList(*absorbedAt, "absorbed non è una lista di stringhe", depth + 1);
        return {std::move(id), SyncRow::withUniqueFields(std::move(regs), std::move(heads), std::move(absorbed))};
    }

    // Just past the last row read.
    std::size_t end() const { return _end; }

private:
    // Where the named members' values start; of a key written twice, the last counts.
    template <std::size_t N>
    void scanKeys(std::size_t at, const std::array<std::string_view, N>& names,
                  std::array<std::optional<std::size_t>, N>& pos, int depth) {
        _c.seek(at);
        if (!_c.enterObject()) return;
        do {
            const std::string_view key = _c.readStringView(_scratch);
            int found = -1;
            for (std::size_t k = 0; k < N; ++k) {
                if (key == names[k]) found = static_cast<int>(k);
            }
            _c.expect(':');
            _c.peek();
            if (found >= 0) pos[static_cast<std::size_t>(found)] = _c.position();
            _c.skipValue(depth + 1);
        } while (_c.nextMember('}'));
    }

    bool opensWith(const std::optional<std::size_t>& at, char c) {
        if (!at) return false;
        _c.seek(*at);
        return _c.peek() == c;
    }

    std::string sourceAt(const std::optional<std::size_t>& at, int depth) {
        if (!at) return "null";
        _c.seek(*at);
        return jsonDiagnosticText(_c.readValue(depth));
    }

    std::string readText(const std::optional<std::size_t>& at, const char* message, int depth) {
        if (!opensWith(at, '"')) throw SyncFormatError(message, sourceAt(at, depth));
        return _c.readString();
    }

    Hlc readStamp(const std::optional<std::size_t>& at, int depth) {
        if (!opensWith(at, '"')) throw SyncFormatError("hlc non è una stringa", sourceAt(at, depth));
        return Hlc::parseWith(_c.readStringView(_scratch), _nodes);
    }

    std::vector<std::string> readTextList(std::size_t at, const char* message, int depth) {
        if (!opensWith(at, '[')) throw SyncFormatError(message, sourceAt(at, depth));
        std::vector<std::string> out;
        if (_c.enterArray()) {
            do {
                if (_c.peek() != '"') throw SyncFormatError(message, sourceAt(at, depth));
                out.push_back(_c.readString());
            } while (_c.nextMember(']'));
        }
        return out;
    }

    struct FieldEntry {
        FieldName name;
        bool object = false;
        bool hasValue = false;
        JsonValue value;
        std::optional<std::size_t> hlcAt;
        bool hlcText = false;
        std::optional<Hlc> stamp;  // when the text parses
        std::string badStamp;      // the text, when it does not
    };

    // The registers of the "fields" object at the cursor; a name written
    // twice keeps its first place and its last register.
    void readFieldEntries(int depth) {
        _entries.clear();
        _entryIndex.clear();
        _entriesInOrder = true;
        if (!_c.enterObject()) return;
        do {
            // Read in its place: an entry is moved only when its name repeats.
            FieldEntry& e = _entries.emplace_back();
            e.name = _names(_c.readStringView(_scratch), _entries.size() - 1);
            _c.expect(':');
            if (_c.peek() != '{') {
                _c.skipValue(depth + 1);
            } else {
                e.object = true;
                if (_c.enterObject()) {
                    do {
                        const std::string_view key = _c.readStringView(_scratch);
                        const int which = key == "value" ? 0 : key == "hlc" ? 1 : -1;
                        _c.expect(':');
                        _c.peek();
                        if (which == 0) {
                            e.value = _texts != nullptr && _c.peek() == '"' ? (*_texts)(_c.readStringView(_scratch))
                                                                           : _c.readValue(depth + 2);
                            e.hasValue = true;
                        } else if (which == 1) {
                            e.hlcAt = _c.position();
                            e.hlcText = _c.peek() == '"';
                            e.stamp.reset();
                            if (!e.hlcText) {
                                _c.skipValue(depth + 2);
                                continue;
                            }
                            const std::string_view text = _c.readStringView(_scratch);
                            try {
                                e.stamp = Hlc::parseWith(text, _nodes);
                            } catch (const SyncFormatError&) {
                                e.badStamp = std::string(text);
                            }
                        } else {
                            _c.skipValue(depth + 2);
                        }
                    } while (_c.nextMember('}'));
                }
            }
            placeLastEntry();
        } while (_c.nextMember('}'));
    }

    // Rows of the app hold up to about twenty fields: those are looked up in
    // place; only an outside file's larger rows build an index.
    static constexpr std::size_t kFieldsLookedUpInPlace = 64;

    // The entry just read: a name met before keeps its first place and takes
    // this register.
    void placeLastEntry() {
        const std::size_t last = _entries.size() - 1;
        FieldEntry& e = _entries[last];
        // Files written by the codec hold their names in order: a name after
        // all the others in byte order, while every name so far came in that
        // order, can be no repeat.
        if (_entriesInOrder && (last == 0 || _entries[last - 1].name < e.name)) {
            if (last >= kFieldsLookedUpInPlace) {
                if (last == kFieldsLookedUpInPlace) {
                    for (std::size_t k = 0; k < last; ++k) _entryIndex.emplace(_entries[k].name, k);
                }
                _entryIndex.emplace(e.name, last);
            }
            return;
        }
        _entriesInOrder = false;
        std::size_t at = last;
        if (last <= kFieldsLookedUpInPlace) {
            for (std::size_t k = 0; k < last; ++k) {
                if (_entries[k].name == e.name) at = k;
            }
            if (last == kFieldsLookedUpInPlace && at == last) {
                for (std::size_t k = 0; k < last; ++k) _entryIndex.emplace(_entries[k].name, k);
            }
        } else {
            auto found = _entryIndex.find(e.name);
            if (found != _entryIndex.end()) at = found->second;
        }
        if (at < last) {
            _entries[at] = std::move(e);
            _entries.pop_back();
            return;
        }
        if (last >= kFieldsLookedUpInPlace) _entryIndex.emplace(e.name, last);
    }

    std::vector<ContentHead> readHeads(std::size_t at, int depth) {
        std::vector<ContentHead> heads;
        _c.seek(at);
        if (!_c.enterArray()) return heads;
        do {
            _c.peek();
            const std::size_t headAt = _c.position();
            if (_c.peek() != '{') throw SyncFormatError("head non valido", sourceAt(headAt, depth + 1));
            enum { kRev, kContent, kAncestors, kHlc };
            std::array<std::optional<std::size_t>, 4> pos;
            scanKeys<4>(headAt, {"rev", "content", "ancestors", "hlc"}, pos, depth + 1);
            const std::size_t next = _c.position();
            std::string rev = readText(pos[kRev], "rev non è una stringa", depth + 2);
            std::string content = readText(pos[kContent], "content non è una stringa", depth + 2);
            if (!pos[kAncestors]) throw SyncFormatError("ancestors non è una lista di stringhe", "null");
            std::vector<std::string> ancestors =
                readTextList(*pos[kAncestors], "ancestors non è una lista di stringhe", depth + 2);
            Hlc hlc = readStamp(pos[kHlc], depth + 2);
            heads.emplace_back(std::move(rev), std::move(content), std::move(ancestors), std::move(hlc));
            _c.seek(next);
        } while (_c.nextMember(']'));
        return heads;
    }

    SyncJsonCursor& _c;
    NodePool& _nodes;
    SyncCodecTextPool* _texts = nullptr;
    FieldNamePool _names;
    std::string _scratch;
    std::size_t _end = 0;
    std::vector<FieldEntry> _entries;
    bool _entriesInOrder = true;
    std::unordered_map<std::string, std::size_t> _entryIndex;
};

// The rows of the list at the cursor (known to open with "["); the cursor
// ends just past it.
SyncRowMap syncCodecReadRows(SyncJsonCursor& cursor) {
    SyncRowMap rows;
    NodePool nodes;
    auto texts = std::make_unique<SyncCodecTextPool>();
    RowReader reader(cursor, nodes, texts.get());
    if (cursor.enterArray()) {
        do {
            cursor.peek();
            const std::size_t rowAt = cursor.position();
            if (cursor.peek() != '{') throw SyncFormatError("riga non valida", jsonDiagnosticText(cursor.readValue(3)));
            auto [id, row] = reader.read(rowAt, 3, &rows);
            rows.appendNew(std::move(id), std::make_shared<const SyncRow>(std::move(row)));
            cursor.seek(reader.end());
        } while (cursor.nextMember(']'));
    }
    return rows;
}

// The checked read: one pass over the root checks the whole text's syntax
// and finds where its values start (of a key written twice, the last
// counts), then the format, then the rows; so a faulty file reports its
// first fault in that order.
DecodedSyncState syncCodecDecodeChecked(std::string_view text) {
    SyncJsonCursor cursor(text);
    if (cursor.peek() != '{') {
        cursor.validateDocument();  // the reader's own error first, as for any text
        throw SyncFormatError("la radice non è un oggetto");
    }

    std::optional<std::size_t> formatAt, rowsAt, deviceAt, forgottenAt;
    if (cursor.enterObject()) {
        std::string scratch;
        do {
            const std::string_view key = cursor.readStringView(scratch);
            std::optional<std::size_t>* slot = key == "format"      ? &formatAt
                                               : key == "rows"      ? &rowsAt
                                               : key == "device"    ? &deviceAt
                                               : key == "forgotten" ? &forgottenAt
                                                                    : nullptr;
            cursor.expect(':');
            cursor.peek();
            if (slot != nullptr) *slot = cursor.position();
            cursor.skipValue(2);
        } while (cursor.nextMember('}'));
    }
    cursor.peek();
    if (cursor.position() != text.size()) cursor.fail("testo dopo il valore");

    auto valueAt = [&](std::size_t at) {
        cursor.seek(at);
        return cursor.readValue(2);
    };

    const JsonValue format = formatAt ? valueAt(*formatAt) : JsonValue();
    if (!format.isInt() || format.asInt() < 1) {
        throw SyncFormatError("format mancante o non valido", jsonDiagnosticText(format));
    }
    if (format.asInt() > SyncStateCodec::kFormat) throw SyncFormatTooNewException(format.asInt());

    if (!rowsAt || text[*rowsAt] != '[') {
        const JsonValue found = rowsAt ? valueAt(*rowsAt) : JsonValue();
        throw SyncFormatError("rows non è una lista", jsonDiagnosticText(found));
    }
    cursor.seek(*rowsAt);
    DecodedSyncState decoded{SyncState(syncCodecReadRows(cursor)), std::nullopt, {}};
    if (deviceAt) decoded.device = SyncDeviceInfo::fromJson(valueAt(*deviceAt));
    if (forgottenAt) decoded.forgotten = forgottenFromJson(valueAt(*forgottenAt));
    return decoded;
}

// The read of a sound file in one pass: the rows are read where the root's
// scan meets them, since reading them checks their syntax as skipping would.
// Nothing when the file is not plainly sound (a fault anywhere, rows given
// twice, a format to check): the checked read then gives the file's first
// fault in its order. Half the passes over a large text.
std::optional<DecodedSyncState> syncCodecDecodeInOnePass(std::string_view text) {
    try {
        SyncJsonCursor cursor(text);
        if (cursor.peek() != '{') return std::nullopt;
        std::optional<std::size_t> formatAt, deviceAt, forgottenAt;
        std::optional<SyncRowMap> rows;
        if (cursor.enterObject()) {
            std::string scratch;
            do {
                const std::string_view key = cursor.readStringView(scratch);
                cursor.expect(':');
                const char opens = cursor.peek();
                if (key == "rows") {
                    if (rows || opens != '[') return std::nullopt;
                    rows = syncCodecReadRows(cursor);
                    continue;
                }
                std::optional<std::size_t>* slot = key == "format"      ? &formatAt
                                                   : key == "device"    ? &deviceAt
                                                   : key == "forgotten" ? &forgottenAt
                                                                        : nullptr;
                if (slot != nullptr) *slot = cursor.position();
                cursor.skipValue(2);
            } while (cursor.nextMember('}'));
        }
        cursor.peek();
        if (cursor.position() != text.size() || !rows || !formatAt) return std::nullopt;
        auto valueAt = [&](std::size_t at) {
            cursor.seek(at);
            return cursor.readValue(2);
        };
        const JsonValue format = valueAt(*formatAt);
        if (!format.isInt() || format.asInt() < 1 || format.asInt() > SyncStateCodec::kFormat) return std::nullopt;
        DecodedSyncState decoded{SyncState(std::move(*rows)), std::nullopt, {}};
        if (deviceAt) decoded.device = SyncDeviceInfo::fromJson(valueAt(*deviceAt));
        if (forgottenAt) decoded.forgotten = forgottenFromJson(valueAt(*forgottenAt));
        return decoded;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One stored row text. A sound row is read in one pass, since reading it
// checks its syntax as skipping would; a text with any fault is read again
// the checked way (its syntax first), so its error reads as before.
std::pair<RowId, SyncRow> syncCodecReadRowText(std::string_view text, NodePool& nodes, SyncCodecTextPool* texts) {
    try {
        SyncJsonCursor cursor(text);
        if (cursor.peek() == '{') {
            RowReader reader(cursor, nodes, texts);
            std::pair<RowId, SyncRow> row = reader.read(cursor.position(), 1, nullptr);
            cursor.seek(reader.end());
            cursor.peek();
            if (cursor.position() == text.size()) return row;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    SyncJsonCursor cursor(text);
    cursor.validateDocument();
    cursor.seek(0);
    if (cursor.peek() != '{') throw SyncFormatError("riga non valida", std::string(text));
    RowReader reader(cursor, nodes, texts);
    return reader.read(cursor.position(), 1, nullptr);
}

}  // namespace

namespace SyncStateCodec {

std::string encodeRow(const RowId& id, const SyncRow& row) {
    std::string out;
    CanonicalTextWriter writer(out, 256 + row.fields().size() * 96);
    appendRow(writer, id, row);
    return std::move(writer.finish());
}

std::string assemble(const std::vector<std::string>& rowTexts, const std::optional<SyncDeviceInfo>& device,
                     const ForgottenMap& forgotten) {
    std::string out = headerText(device, forgotten);
    std::size_t total = out.size() + 2 + rowTexts.size();
    for (const std::string& row : rowTexts) total += row.size();
    out.reserve(total);
    for (std::size_t k = 0; k < rowTexts.size(); ++k) {
        if (k > 0) out.push_back(',');
        out += rowTexts[k];
    }
    out += "]}";
    return out;
}

std::string encode(const SyncState& state, const std::optional<SyncDeviceInfo>& device,
                   const ForgottenMap& forgotten) {
    const auto& rows = state.rows();
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return rows[a].first.compareTo(rows[b].first) < 0; });
    std::string out = headerText(device, forgotten);
    CanonicalTextWriter writer(out, rows.size() * 512);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0) writer.put(',');
        appendRow(writer, rows[order[k]].first, *rows[order[k]].second);
    }
    writer.put("]}");
    return std::move(writer.finish());
}

DecodedSyncState decodeWithDevice(std::string_view text) {
    if (std::optional<DecodedSyncState> read = syncCodecDecodeInOnePass(text)) return std::move(*read);
    return syncCodecDecodeChecked(text);
}

SyncState decode(std::string_view text) { return decodeWithDevice(text).state; }

std::pair<RowId, SyncRow> decodeRow(std::string_view text) {
    NodePool nodes;
    return syncCodecReadRowText(text, nodes, nullptr);
}

struct RowTextReader::Pools {
    NodePool nodes;
    SyncCodecTextPool texts;
};

RowTextReader::RowTextReader() : _pools(std::make_unique<Pools>()) {}
RowTextReader::~RowTextReader() = default;

std::pair<RowId, SyncRow> RowTextReader::read(std::string_view text) {
    return syncCodecReadRowText(text, _pools->nodes, &_pools->texts);
}

}  // namespace SyncStateCodec

}  // namespace bramet
