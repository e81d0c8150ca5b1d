#pragma once

// A small RFC 3986 URI reader for links that users paste or songs carry.
// Any thread (plain values).
//
// Scheme, authority and port are checked strictly: an invalid scheme, a host
// with characters outside the RFC's reg-name/IP-literal sets, a bad
// percent-escape in the host or a non-numeric port make the text no URI.
// Path, query and fragment are read leniently (any text without control
// characters), because pasted links often carry raw blanks or accents there;
// they are escaped when a URI is rebuilt.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bramet {

class Uri {
public:
    // One query parameter name with all of its values, in order of appearance.
    using Parameter = std::pair<std::string, std::vector<std::string>>;

    // None when the text is no URI (relative references parse too).
    static std::optional<Uri> parse(std::string_view text);

    // Builds `scheme://[userInfo@]host[:port]path[?query][#fragment]` from
    // parts; the query is written from the parameters (none when empty).
    static Uri build(std::string scheme, std::string userInfo, std::string host, std::optional<int> port,
                     std::string path, const std::vector<Parameter>& parameters, std::optional<std::string> fragment);

    const std::string& scheme() const { return _scheme; }  // lower case, empty when none
    bool hasAuthority() const { return _hasAuthority; }
    const std::string& userInfo() const { return _userInfo; }
    const std::string& host() const { return _host; }  // lower case, empty when none
    std::optional<int> port() const { return _port; }  // only when written
    const std::string& path() const { return _path; }
    const std::optional<std::string>& query() const { return _query; }
    const std::optional<std::string>& fragment() const { return _fragment; }

    // The decoded path segments after the leading "/"; "" gives none,
    // "/a//b/" gives {"a", "", "b", ""}.
    std::vector<std::string> pathSegments() const;

    // The decoded query parameters ("+" is a blank), grouped by name in order
    // of first appearance; empty pieces between "&" are skipped.
    std::vector<Parameter> queryParametersAll() const;

    // The last value of a query parameter, or none.
    std::optional<std::string> queryParameter(std::string_view name) const;

    std::string toString() const;

    // Percent-decodes (invalid escapes stay as written); with `plusAsBlank`
    // "+" becomes a blank, as in form-encoded queries.
    static std::string decode(std::string_view text, bool plusAsBlank);
    // Escapes all but the unreserved characters; a blank becomes "+".
    static std::string encodeQueryComponent(std::string_view text);

private:
    std::string _scheme;
    bool _hasAuthority = false;
    std::string _userInfo;
    std::string _host;
    std::optional<int> _port;
    std::string _path;
    std::optional<std::string> _query;
    std::optional<std::string> _fragment;
};

}  // namespace bramet
