#include "features/sync/domain/sync_state_codec.hpp"

#include <algorithm>
#include <numeric>

#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

// ---- writing ----

void appendStringList(std::string& out, std::vector<const std::string*> items) {
    std::sort(items.begin(), items.end(),
              [](const std::string* a, const std::string* b) { return synctext::compareUtf16(*a, *b) < 0; });
    out.push_back('[');
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out.push_back(',');
        canonicalJsonStringInto(out, *items[k]);
    }
    out.push_back(']');
}

void appendStamp(std::string& out, const Hlc& hlc) {
    std::string text;
    text.reserve(20 + hlc.node().size());
    hlc.appendTo(text);
    canonicalJsonStringInto(out, text);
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

void appendRow(std::string& out, const RowId& id, const SyncRow& row) {
    out += "{\"absorbed\":";
    std::vector<const std::string*> absorbed;
    absorbed.reserve(row.absorbed().size());
    for (const std::string& rev : row.absorbed()) absorbed.push_back(&rev);
    appendStringList(out, std::move(absorbed));

    out += ",\"fields\":{";
    std::vector<const SyncRow::Field*> fields;
    fields.reserve(row.fields().size());
    for (const SyncRow::Field& f : row.fields()) fields.push_back(&f);
    std::sort(fields.begin(), fields.end(), [](const SyncRow::Field* a, const SyncRow::Field* b) {
        return synctext::compareUtf16(a->first, b->first) < 0;
    });
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0) out.push_back(',');
        canonicalJsonStringInto(out, fields[k]->first);
        out += ":{\"hlc\":";
        appendStamp(out, fields[k]->second.hlc());
        out += ",\"value\":";
        canonicalJsonEncodeInto(out, fields[k]->second.value());
        out.push_back('}');
    }

    out += "},\"heads\":[";
    std::vector<const ContentHead*> heads;
    heads.reserve(row.heads().size());
    for (const ContentHead& h : row.heads()) heads.push_back(&h);
    std::sort(heads.begin(), heads.end(), headBefore);
    for (std::size_t k = 0; k < heads.size(); ++k) {
        if (k > 0) out.push_back(',');
        out += "{\"ancestors\":";
        std::vector<const std::string*> ancestors;
        ancestors.reserve(heads[k]->ancestors().size());
        for (const std::string& rev : heads[k]->ancestors()) ancestors.push_back(&rev);
        appendStringList(out, std::move(ancestors));
        out += ",\"content\":";
        canonicalJsonStringInto(out, heads[k]->content());
        out += ",\"hlc\":";
        appendStamp(out, heads[k]->hlc());
        out += ",\"rev\":";
        canonicalJsonStringInto(out, heads[k]->rev());
        out.push_back('}');
    }
    out += "],\"kind\":";
    canonicalJsonStringInto(out, id.kind());
    out += ",\"uuid\":";
    canonicalJsonStringInto(out, id.uuid());
    out.push_back('}');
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

std::string sourceOf(const JsonValue* value) { return value == nullptr ? "null" : jsonDiagnosticText(*value); }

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

Hlc readStamp(const JsonValue& owner, NodePool& nodes) {
    const JsonValue* hlc = owner.find("hlc");
    if (hlc == nullptr || !hlc->isString()) throw SyncFormatError("hlc non è una stringa", sourceOf(hlc));
    return Hlc::parse(hlc->asString(), std::ref(nodes));
}

std::vector<std::string> readStringList(const JsonValue* list, const char* message) {
    if (list == nullptr || !list->isList()) throw SyncFormatError(message, sourceOf(list));
    std::vector<std::string> out;
    out.reserve(list->size());
    for (const JsonValue& item : list->asList()) {
        if (!item.isString()) throw SyncFormatError(message, sourceOf(list));
        out.push_back(item.asString());
    }
    return out;
}

RowId readRowId(const JsonValue& object) {
    const JsonValue* kind = object.find("kind");
    if (kind == nullptr || !kind->isString()) throw SyncFormatError("kind non è una stringa", sourceOf(kind));
    const JsonValue* uuid = object.find("uuid");
    if (uuid == nullptr || !uuid->isString()) throw SyncFormatError("uuid non è una stringa", sourceOf(uuid));
    return RowId(kind->asString(), uuid->asString());
}

SyncRow readRowBody(const JsonValue& object, NodePool& nodes) {
    const JsonValue* fields = object.find("fields");
    if (fields == nullptr || !fields->isMap()) throw SyncFormatError("fields non è un oggetto", sourceOf(fields));
    const JsonValue* heads = object.find("heads");
    if (heads == nullptr || !heads->isList()) throw SyncFormatError("heads non è una lista", sourceOf(heads));

    // A map's keys are unique already, so the registers need no more checks.
    std::vector<SyncRow::Field> regs;
    regs.reserve(fields->size());
    for (const auto& [name, entry] : fields->asMap()) {
        const JsonValue* value = entry.find("value");
        if (value == nullptr) throw SyncFormatError("campo non valido", name);
        Hlc hlc = readStamp(entry, nodes);
        if (!value->isFinite()) throw SyncFormatError("valore non valido: numero non finito", name);
        regs.emplace_back(name, Reg(*value, std::move(hlc)));
    }

    std::vector<ContentHead> contentHeads;
    contentHeads.reserve(heads->size());
    for (const JsonValue& head : heads->asList()) {
        if (!head.isMap()) throw SyncFormatError("head non valido", jsonDiagnosticText(head));
        const JsonValue* rev = head.find("rev");
        if (rev == nullptr || !rev->isString()) throw SyncFormatError("rev non è una stringa", sourceOf(rev));
        const JsonValue* content = head.find("content");
        if (content == nullptr || !content->isString()) {
            throw SyncFormatError("content non è una stringa", sourceOf(content));
        }
        std::vector<std::string> ancestors =
            readStringList(head.find("ancestors"), "ancestors non è una lista di stringhe");
        Hlc hlc = readStamp(head, nodes);
        contentHeads.emplace_back(rev->asString(), content->asString(), std::move(ancestors), std::move(hlc));
    }

    std::vector<std::string> absorbed;
    if (const JsonValue* list = object.find("absorbed")) {
        absorbed = readStringList(list, "absorbed non è una lista di stringhe");
    }
    return SyncRow(std::move(regs), std::move(contentHeads), std::move(absorbed));
}

}  // namespace

namespace SyncStateCodec {

std::string encodeRow(const RowId& id, const SyncRow& row) {
    std::string out;
    out.reserve(256 + row.fields().size() * 96);
    appendRow(out, id, row);
    return out;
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
    out.reserve(out.size() + rows.size() * 512);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0) out.push_back(',');
        appendRow(out, rows[order[k]].first, *rows[order[k]].second);
    }
    out += "]}";
    return out;
}

DecodedSyncState decodeWithDevice(std::string_view text) {
    SyncJsonCursor cursor(text);
    cursor.validateDocument();
    cursor.seek(0);
    if (cursor.peek() != '{') throw SyncFormatError("la radice non è un oggetto");

    // Where the root's values start; of a key written twice, the last counts.
    std::optional<std::size_t> formatAt, rowsAt, deviceAt, forgottenAt;
    if (cursor.enterObject()) {
        do {
            const std::string key = cursor.readString();
            cursor.expect(':');
            cursor.peek();
            const std::size_t at = cursor.position();
            if (key == "format") formatAt = at;
            if (key == "rows") rowsAt = at;
            if (key == "device") deviceAt = at;
            if (key == "forgotten") forgottenAt = at;
            cursor.skipValue(2);
        } while (cursor.nextMember('}'));
    }

    auto valueAt = [&](std::size_t at) {
        cursor.seek(at);
        return cursor.readValue(2);
    };

    const JsonValue format = formatAt ? valueAt(*formatAt) : JsonValue();
    if (!format.isInt() || format.asInt() < 1) {
        throw SyncFormatError("format mancante o non valido", jsonDiagnosticText(format));
    }
    if (format.asInt() > kFormat) throw SyncFormatTooNewException(format.asInt());

    if (!rowsAt || text[*rowsAt] != '[') {
        const JsonValue found = rowsAt ? valueAt(*rowsAt) : JsonValue();
        throw SyncFormatError("rows non è una lista", jsonDiagnosticText(found));
    }
    SyncRowMap rows;
    NodePool nodes;
    cursor.seek(*rowsAt);
    if (cursor.enterArray()) {
        do {
            // One row's values at a time: a large file is never held whole as values.
            const JsonValue element = cursor.readValue(3);
            if (!element.isMap()) throw SyncFormatError("riga non valida", jsonDiagnosticText(element));
            RowId id = readRowId(element);
            if (rows.contains(id)) throw SyncFormatError("riga ripetuta", id.toString());
            SyncRow row = readRowBody(element, nodes);
            rows.appendNew(std::move(id), std::make_shared<const SyncRow>(std::move(row)));
        } while (cursor.nextMember(']'));
    }

    DecodedSyncState decoded{SyncState(std::move(rows)), std::nullopt, {}};
    if (deviceAt) decoded.device = SyncDeviceInfo::fromJson(valueAt(*deviceAt));
    if (forgottenAt) decoded.forgotten = forgottenFromJson(valueAt(*forgottenAt));
    return decoded;
}

SyncState decode(std::string_view text) { return decodeWithDevice(text).state; }

std::pair<RowId, SyncRow> decodeRow(std::string_view text) {
    const JsonValue object = parseSyncJson(text);
    if (!object.isMap()) throw SyncFormatError("riga non valida", std::string(text));
    RowId id = readRowId(object);
    NodePool nodes;
    SyncRow row = readRowBody(object, nodes);
    return {std::move(id), std::move(row)};
}

}  // namespace SyncStateCodec

}  // namespace bramet
