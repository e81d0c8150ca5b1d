#pragma once

// JSON from files a stranger may have made (archives of this app and of
// others). A tree costs some 16 bytes per value and a heap block per object
// or array, so a few kilobytes of zip can inflate to text whose tree takes
// gigabytes ("[{},{},…]"), and deep nesting makes every later walk slow.
// The text is walked once without building anything, counting nesting,
// containers and values; past a limit it is refused before any tree exists.
// Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bramet {

struct JsonLimits {
    std::size_t maxDepth = 64;
    std::uint64_t maxContainers = 0;  // objects and arrays
    std::uint64_t maxValues = 0;      // every value, containers included

    // For a document of `bytes` bytes that a program wrote: no file of
    // ours nests past a handful of levels, every record spends tens of bytes
    // on its fields (a uuid alone is 36), and a field with its name is no
    // shorter than "\"bpm\":0,". Text of empty objects or bare numbers goes
    // past these long before its tree would matter.
    static JsonLimits forDocumentOf(std::size_t bytes);
};

// A document past its limits: what went past, for the log.
class JsonLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws JsonLimitError past the limits, nlohmann::json::parse_error for
// text that is no JSON.
void checkJsonWithin(std::string_view text, const JsonLimits& limits);

// checkJsonWithin, then the tree.
nlohmann::json parseJsonWithin(std::string_view text, const JsonLimits& limits);

}  // namespace bramet
