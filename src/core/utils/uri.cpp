/*
 * Splits a URI text into scheme, authority, path, query and fragment, and puts such parts together
 * again. The path, query and fragment are stored as written: the accessors decode them on each
 * call, and toString escapes what may not stand there. Scheme and host are lower-cased on both
 * ways in, parse and build. parse answers none for text it refuses, while build takes its parts
 * without these checks and encodes just the query parameters.
 */
#include "core/utils/uri.hpp"

#include <charconv>

#include "core/text/text.hpp"

namespace bramet {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}
bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}
// Expects a character that isHex accepts; anything else would give a meaningless number.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
bool validEscapeAt(std::string_view s, std::size_t i) {
    // `i` is the index of the "%". For "%4" at index 0 the test 2 < 2 fails, so no byte past the
    // end is read.
    return i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2]);
}

// Characters of `part` that may stand unescaped (besides unreserved,
// sub-delims and valid escapes); non-ASCII bytes count as allowed so that
// international host names read.
bool validComponent(std::string_view part, std::string_view extra) {
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '%') {
            if (!validEscapeAt(part, i)) return false;
            i += 2;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80) continue;
        if (isUnreserved(c) || isSubDelim(c) || extra.find(c) != std::string_view::npos) continue;
        return false;
    }
    return true;
}

// Looks at the characters only, between the brackets; how an address such as "::1" is grouped is
// not examined.
bool validIpLiteral(std::string_view inner) {
    if (inner.empty()) return false;
    for (char c : inner) {
        if (!(isUnreserved(c) || isSubDelim(c) || c == ':')) return false;
    }
    return true;
}

// Escapes every byte that may not stand in a path, query or fragment;
// existing valid escapes are kept.
std::string escapeComponent(std::string_view part, std::string_view extra) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        // "%41" passes through whole, while the "%" of "100%" becomes "%25". Escaping a text twice
        // therefore gives the same result as escaping it once.
        if (c == '%' && validEscapeAt(part, i)) {
            out.append(part.substr(i, 3));
            i += 2;
            continue;
        }
        if (isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || extra.find(c) != std::string_view::npos) {
            out += c;
            continue;
        }
        // char may be signed, so a byte such as 0xC3 must become unsigned before its halves index
        // kHex.
        const auto u = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[u >> 4];
        out += kHex[u & 0xF];
    }
    return out;
}

}  // namespace

std::optional<Uri> Uri::parse(std::string_view text) {
    for (char c : text) {
        if (isControl(c)) return std::nullopt;
    }
    Uri uri;
    std::string_view rest = text;

    // Scheme: the text before the first ":" when no "/", "?" or "#" comes first.
    const auto colon = rest.find(':');
    const auto delimiter = rest.find_first_of("/?#");
    // "mailto:a" has a scheme; in "a/b:c" the slash comes first, so the colon belongs to the path.
    if (colon != std::string_view::npos && (delimiter == std::string_view::npos || colon < delimiter)) {
        const auto scheme = rest.substr(0, colon);
        if (scheme.empty() || !isAlpha(scheme[0])) return std::nullopt;
        for (char c : scheme) {
            if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
        }
        uri._scheme = text::asciiLower(scheme);
        rest.remove_prefix(colon + 1);
    }

    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        uri._hasAuthority = true;
        const auto end = rest.find_first_of("/?#");
        // Without a delimiter `end` is npos, and the authority takes all the remaining text.
        std::string_view authority = rest.substr(0, end);
        rest.remove_prefix(authority.size());

        // The first "@" ends the user info; a second one is left in the host or port, whose checks
        // refuse it.
        const auto at = authority.find('@');
        if (at != std::string_view::npos) {
            const auto userInfo = authority.substr(0, at);
            if (!validComponent(userInfo, ":")) return std::nullopt;
            uri._userInfo = std::string(userInfo);
            authority.remove_prefix(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        bool hasPortColon = false;
        // The colons inside an IPv6 literal are no port separators, so the closing bracket is
        // found first and only a colon right after it starts a port.
        if (!authority.empty() && authority.front() == '[') {
            const auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            if (!validIpLiteral(authority.substr(1, close - 1))) return std::nullopt;
            host = authority.substr(0, close + 1);
            const auto after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return std::nullopt;
                hasPortColon = true;
                port = after.substr(1);
            }
        } else {
            const auto portColon = authority.rfind(':');
            if (portColon != std::string_view::npos) {
                host = authority.substr(0, portColon);
                port = authority.substr(portColon + 1);
                hasPortColon = true;
            }
            if (!validComponent(host, "")) return std::nullopt;
        }
        uri._host = text::asciiLower(host);
        // A colon with nothing after it, as in "host:", is accepted and leaves the port unset.
        if (hasPortColon && !port.empty()) {
            int value = 0;
            // from_chars would read a minus sign, so "-1" has to be refused here.
            for (char c : port) {
                if (!isDigit(c)) return std::nullopt;
            }
            const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
            // 70000 fails the range test; a number too large for int fails through `ec`.
            if (ec != std::errc() || ptr != port.data() + port.size() || value > 65535) return std::nullopt;
            uri._port = value;
        }
    }

    const auto pathEnd = rest.find_first_of("?#");
    uri._path = std::string(rest.substr(0, pathEnd));
    if (uri._hasAuthority && !uri._path.empty() && uri._path.front() != '/') return std::nullopt;
    rest.remove_prefix(uri._path.size());
    if (!rest.empty() && rest.front() == '?') {
        const auto queryEnd = rest.find('#');
        // With the rest "?a=1#b" the "#" is at 4, so 3 characters from index 1 give "a=1". A lone
        // "?" stores an empty query, which toString still writes as "?", unlike an absent one.
        uri._query = std::string(rest.substr(1, queryEnd == std::string_view::npos ? queryEnd : queryEnd - 1));
        rest.remove_prefix(1 + uri._query->size());
    }
    if (!rest.empty() && rest.front() == '#') {
        uri._fragment = std::string(rest.substr(1));
    }
    return uri;
}

Uri Uri::build(std::string scheme, std::string userInfo, std::string host, std::optional<int> port, std::string path,
               const std::vector<Parameter>& parameters, std::optional<std::string> fragment) {
    Uri uri;
    uri._scheme = text::asciiLower(scheme);
    uri._hasAuthority = true;
    uri._userInfo = std::move(userInfo);
    uri._host = text::asciiLower(host);
    uri._port = port;
    uri._path = std::move(path);
    if (!parameters.empty()) {
        std::string query;
        for (const auto& [name, values] : parameters) {
            // Each value repeats the name, and an empty value leaves out the "=": "a" with "1" and
            // "" gives "a=1&a". queryParametersAll reads that back as the same two values.
            for (const auto& value : values) {
                if (!query.empty()) query += '&';
                query += encodeQueryComponent(name);
                if (!value.empty()) {
                    query += '=';
                    query += encodeQueryComponent(value);
                }
            }
        }
        uri._query = std::move(query);
    }
    uri._fragment = std::move(fragment);
    return uri;
}

std::vector<std::string> Uri::pathSegments() const {
    std::vector<std::string> out;
    std::string_view path = _path;
    if (path.empty()) return out;
    // The leading slash opens the first segment rather than ending an empty one: "/a/b" gives "a"
    // and "b", "/a/" gives "a" and "", and "/" gives one empty segment.
    if (path.front() == '/') path.remove_prefix(1);
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        // Splitting comes before decoding, so an escaped slash "%2F" stays inside its segment. For
        // the last segment the length is huge, and substr cuts it at the end.
        out.push_back(decode(path.substr(start, slash - start), false));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

std::vector<Uri::Parameter> Uri::queryParametersAll() const {
    std::vector<Parameter> out;
    if (!_query) return out;
    std::string_view query = *_query;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto amp = query.find('&', start);
        // The size stands in for npos, so that amp + 1 passes the end and stops the loop instead
        // of wrapping round to 0.
        if (amp == std::string_view::npos) amp = query.size();
        const auto piece = query.substr(start, amp - start);
        if (!piece.empty()) {
            const auto eq = piece.find('=');
            // Only the first "=" separates: "a=b=c" is "a" with the value "b=c". Decoding after
            // the split keeps an escaped "&" or "=" within its name or value.
            std::string name = decode(piece.substr(0, eq), true);
            std::string value = eq == std::string_view::npos ? std::string() : decode(piece.substr(eq + 1), true);
            // Names keep the order of their first appearance: "a=1&b=2&a=3" gives a with 1 and 3,
            // then b with 2.
            auto it = out.begin();
            while (it != out.end() && it->first != name) ++it;
            if (it == out.end()) {
                out.push_back({std::move(name), {std::move(value)}});
            } else {
                it->second.push_back(std::move(value));
            }
        }
        start = amp + 1;
    }
    return out;
}

std::optional<std::string> Uri::queryParameter(std::string_view name) const {
    for (const auto& [key, values] : queryParametersAll()) {
        // The last value wins for a repeated name. back() has a value to return, since an entry is
        // created with its first one.
        if (key == name) return values.back();
    }
    return std::nullopt;
}

std::string Uri::toString() const {
    std::string out;
    if (!_scheme.empty()) {
        out += _scheme;
        out += ':';
    }
    if (_hasAuthority) {
        out += "//";
        if (!_userInfo.empty()) {
            out += _userInfo;
            out += '@';
        }
        out += _host;
        if (_port) {
            out += ':';
            out += std::to_string(*_port);
        }
    }
    // A "?" or "#" inside the path is escaped, as it would otherwise start the query or fragment
    // when the text is parsed again.
    out += escapeComponent(_path, "/");
    if (_query) {
        out += '?';
        out += escapeComponent(*_query, "/?");
    }
    if (_fragment) {
        out += '#';
        out += escapeComponent(*_fragment, "/?");
    }
    return out;
}

// Works in a single pass, so "%2541" gives "%41" and not "A". A "%" without two hex digits stays
// as it is. Only query text reads "+" as a blank; in a path it is a plain plus.
std::string Uri::decode(std::string_view text, bool plusAsBlank) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && validEscapeAt(text, i)) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusAsBlank) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Stricter than escapeComponent, because "&", "=" and "+" have a meaning between parameters:
// "a&b=c d" becomes "a%26b%3Dc+d". A "%" is escaped too, so the input must be plain text, and
// decode with plusAsBlank restores it.
std::string Uri::encodeQueryComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        if (isUnreserved(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

}  // namespace bramet
