/*
 * Checks JSON text against size limits before a tree is built from it. The text is first run
 * through a counting SAX handler, whose callbacks return false to stop the parser at the first
 * limit passed. Only text that gets through is parsed a second time into a tree. A stop is then
 * sorted into a passed limit or a syntax error by which of the handler's two messages was set.
 */
#include "core/utils/bounded_json.hpp"

#include <fmt/format.h>

#include <optional>

namespace bramet {

namespace {

// Counts as the parser goes and stops it at the first limit passed.
class BoundedJsonCounter final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit BoundedJsonCounter(const JsonLimits& limits) : _limits(limits) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(); }
    // Member names are not counted; {"a":1} makes two values, the object and the number.
    bool key(string_t&) override { return true; }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        _syntax = e.what();
        return false;
    }

    const std::optional<std::string>& refusal() const { return _refusal; }
    const std::optional<std::string>& syntax() const { return _syntax; }

private:
    bool value() {
        if (++_values > _limits.maxValues) return refuse(fmt::format("more than {} values", _limits.maxValues));
        return true;
    }
    // A container counts as a value too, so the value limit is tested first and names the refusal
    // when several limits are passed at once.
    bool open() {
        if (!value()) return false;
        if (++_containers > _limits.maxContainers) {
            return refuse(fmt::format("more than {} objects and arrays", _limits.maxContainers));
        }
        // With a limit of 64, the 64th nested level is accepted and the 65th refused.
        if (++_depth > _limits.maxDepth) return refuse(fmt::format("nested deeper than {} levels", _limits.maxDepth));
        return true;
    }
    bool close() {
        // Cannot wrap below zero, because the parser reports an end only for a container whose
        // start was accepted.
        --_depth;
        return true;
    }
    bool refuse(std::string why) {
        _refusal = std::move(why);
        return false;
    }

    // Held by reference, so the limits must outlive the counter, as they do within
    // checkJsonWithin.
    const JsonLimits& _limits;
    std::uint64_t _values = 0;
    std::uint64_t _containers = 0;
    std::size_t _depth = 0;
    std::optional<std::string> _refusal;
    std::optional<std::string> _syntax;
};

}  // namespace

JsonLimits JsonLimits::forDocumentOf(std::size_t bytes) {
    JsonLimits limits;
    // Integer division on top of a fixed allowance for small documents: 1,000,000 bytes give 4,096
    // + 31,250 = 35,346 containers and 65,536 + 250,000 = 315,536 values.
    limits.maxContainers = 4'096 + bytes / 32;
    limits.maxValues = 65'536 + bytes / 4;
    return limits;
}

void checkJsonWithin(std::string_view text, const JsonLimits& limits) {
    BoundedJsonCounter counter(limits);
    if (nlohmann::json::sax_parse(text, &counter)) return;
    if (counter.refusal()) throw JsonLimitError("JSON refused: " + *counter.refusal());
    // The parser's own error, with its position, as parse() gives it; the
    // text up to the error is within the limits, so its tree is too.
    (void)nlohmann::json::parse(text);
    throw JsonLimitError("JSON refused: " + counter.syntax().value_or("unreadable"));
}

nlohmann::json parseJsonWithin(std::string_view text, const JsonLimits& limits) {
    checkJsonWithin(text, limits);
    return nlohmann::json::parse(text);
}

}  // namespace bramet
