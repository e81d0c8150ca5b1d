#pragma once

// A label of the library; songs refer to tags by uuid. Plain value.

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace bramet {

struct Tag {
    std::string uuid;
    std::string name;
    int colorIndex = 0;  // index into the palette of tag colours

    bool operator==(const Tag&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::json toJson() const;
};

}  // namespace bramet

template <>
struct std::hash<bramet::Tag> {
    std::size_t operator()(const bramet::Tag& v) const { return v.hash(); }
};
