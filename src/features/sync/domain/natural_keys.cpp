#include "features/sync/domain/natural_keys.hpp"

#include "features/scores/domain/utils/library/score_search_text.hpp"

namespace bramet::naturalkeys {

const std::string* textField(const PlainRow& row, std::string_view name) {
    const JsonValue* v = row.field(name);
    return v != nullptr && v->isString() ? &v->asString() : nullptr;
}

const std::string* songOf(const PlainRow& row) { return textField(row, "song"); }

std::optional<std::string> nameKey(const PlainRow& row) {
    const std::string* name = textField(row, "name");
    if (name == nullptr) return std::nullopt;
    std::string key = ScoreSearchText::normalizeQuery(*name);
    if (key.empty()) return std::nullopt;
    return key;
}

std::optional<std::string> contentKey(const PlainRow& row) {
    const std::string* type = textField(row, "contentType");
    if (!row.content() || type == nullptr || *type == "unloaded") return std::nullopt;
    std::string key;
    key.reserve(type->size() + 1 + row.content()->size());
    key += *type;
    key.push_back(kPartSeparator);
    key += *row.content();
    return key;
}

std::string textForm(const JsonValue* value) {
    if (value == nullptr || value->isNull()) return "null";
    if (value->isString()) return value->asString();
    return canonicalJsonEncode(*value);
}

std::optional<std::string> nonSongItemKey(const JsonValue* kind, const JsonValue* label) {
    if (kind == nullptr || !kind->isString() || kind->asString() == "song") return std::nullopt;
    std::string key;
    key.push_back(kNonSongMark);
    key += kind->asString();
    key.push_back(kNonSongMark);
    key += textForm(label);
    return key;
}

std::vector<std::string> itemsOf(const PlainRow& row) {
    std::vector<std::string> items;
    const JsonValue* v = row.field("items");
    if (v == nullptr || !v->isList()) return items;
    items.reserve(v->size());
    for (const JsonValue& item : v->asList()) items.push_back(textForm(&item));
    return items;
}

}  // namespace bramet::naturalkeys
