#pragma once

// Per-version enumerations stored by member name.

#include <array>
#include <optional>
#include <string_view>

namespace bramet {

enum class InstrumentMode { keyboard, guitar, ukulele, bass };
enum class PreferredAccidentals { automatic, sharp, flat };  // stored name "auto"
enum class ChordNotation { angloSaxon, latin, nashville, roman, german };
enum class NashvilleMinor { tonic, relative };

template <typename E>
struct EnumNames;  // specialised with `static constexpr std::array names`

template <>
struct EnumNames<InstrumentMode> {
    static constexpr std::array<std::string_view, 4> names{"keyboard", "guitar", "ukulele", "bass"};
};
template <>
struct EnumNames<PreferredAccidentals> {
    static constexpr std::array<std::string_view, 3> names{"auto", "sharp", "flat"};
};
template <>
struct EnumNames<ChordNotation> {
    static constexpr std::array<std::string_view, 5> names{"angloSaxon", "latin", "nashville", "roman", "german"};
};
template <>
struct EnumNames<NashvilleMinor> {
    static constexpr std::array<std::string_view, 2> names{"tonic", "relative"};
};

// The stored member name.
template <typename E>
constexpr std::string_view enumName(E value) {
    return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// The member of exactly that name (case-sensitive), or none.
template <typename E>
constexpr std::optional<E> enumFromName(std::string_view name) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace bramet
