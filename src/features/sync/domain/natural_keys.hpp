#pragma once

// The natural keys by which two libraries' rows are the same thing although
// their uuids differ: a name folded the way search folds it, a version's
// content type and blob key, a non-song setlist item's kind and label. The
// first-link join and the twin merge pair rows by them. The separators
// U+0000, U+0001 and U+0002 cannot occur in the parts they join. Pure; any
// thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/sync/domain/library_snapshot.hpp"

namespace bramet::naturalkeys {

inline constexpr char kPartSeparator = '\0';
inline constexpr char kItemSeparator = '\x01';
inline constexpr char kNonSongMark = '\x02';

// The "name" field folded by ScoreSearchText::normalizeQuery; none when it
// is no text or folds to nothing.
std::optional<std::string> nameKey(const PlainRow& row);
// "contentType", U+0000, content; none without content, with a content type
// that is no text, or for "unloaded".
std::optional<std::string> contentKey(const PlainRow& row);
// U+0002, kind, U+0002, the label's text form, for a kind that is a text
// other than "song"; none otherwise.
std::optional<std::string> nonSongItemKey(const JsonValue* kind, const JsonValue* label);
// A value as text: a text as itself, absent or null as the word null, any
// other value as its canonical JSON.
std::string textForm(const JsonValue* value);
// The elements of the "items" field as texts; empty when it is no list.
std::vector<std::string> itemsOf(const PlainRow& row);
// The "song" field when it is a text.
const std::string* songOf(const PlainRow& row);
// A field when it holds a text.
const std::string* textField(const PlainRow& row, std::string_view name);

}  // namespace bramet::naturalkeys
