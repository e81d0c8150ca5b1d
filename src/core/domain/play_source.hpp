#pragma once

// Where a play session happened: the score viewer or live mode.

#include <array>
#include <string_view>

#include "core/utils/enum_names.hpp"

namespace bramet {

enum class PlaySource { viewer, live };

template <>
struct EnumNames<PlaySource> {
    static constexpr std::string_view typeName = "PlaySource";
    static constexpr PlaySource fallback = PlaySource::viewer;
    static constexpr std::array<std::string_view, 2> names{"viewer", "live"};
};

}  // namespace bramet
