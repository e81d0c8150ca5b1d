#pragma once

// What a page builder is given about its route. Pure: no GTK.

#include <any>
#include <map>
#include <optional>
#include <string>

#include "core/router/route_table.hpp"

namespace bramet {

struct RouteState {
    std::string location;  // the whole location text, query included
    RouteLocation uri;
    std::string pattern;  // the route's own pattern ("score/:id")
    std::string routeId;  // the route's builder name
    std::map<std::string, std::string> params;
    std::any extra;
    std::string pageKey;
    std::string matchedLocation;  // the path up to this route
    // Set on the error page: why the location could not be shown.
    std::string error{};

    const std::string& path() const { return uri.path; }
    std::optional<std::string> param(const std::string& name) const {
        auto it = params.find(name);
        return it == params.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // The path parameters, then the query parameters over them.
    std::map<std::string, std::string> arguments() const {
        auto out = params;
        for (const auto& [k, v] : uri.query) out[k] = v;
        return out;
    }
    // The extra as T, or none when it is absent or of another type.
    template <typename T>
    std::optional<T> extraAs() const {
        if (const T* v = std::any_cast<T>(&extra)) return *v;
        return std::nullopt;
    }
};

// One page on a navigator.
struct PageEntry {
    NavigatorId navigator = NavigatorId::root;
    const RouteDef* route = nullptr;  // null for the error page
    RouteState state;
    int branch = -1;  // a shell page: its current branch
};

}  // namespace bramet
