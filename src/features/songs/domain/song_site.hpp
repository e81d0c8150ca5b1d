#pragma once

// The song sites the web import reads, and which of them an address belongs
// to. Compared and stored by `id`. Constant values; any thread.

#include <array>
#include <optional>
#include <string_view>

namespace bramet {

class SongSite {
public:
    static const SongSite ultimateGuitar;
    static const SongSite worshipTogether;
    static const SongSite accordiSpartiti;
    static const SongSite classicCountry;
    static const SongSite chordie;

    // All sites in their fixed order (the order `index` counts).
    static const std::array<SongSite, 5>& values();

    // The site of an address: its host equals the site's host or ends with
    // "." and the site's host. None for a text that is no address, an
    // address without host, or a host of no site. Never fails.
    static std::optional<SongSite> ofUrl(std::string_view url);

    // The site with this id; ultimateGuitar for an unknown or empty id.
    static SongSite fromId(std::string_view id);

    int index() const { return _index; }
    std::string_view id() const { return _id; }
    std::string_view displayName() const { return _displayName; }  // site cards, source names
    std::string_view shortName() const { return _shortName; }      // site button, version labels
    std::string_view host() const { return _host; }                // registrable domain, lower case

    bool operator==(const SongSite& other) const { return _index == other._index; }

private:
    constexpr SongSite(int index, std::string_view id, std::string_view displayName, std::string_view shortName,
                       std::string_view host)
        : _index(index), _id(id), _displayName(displayName), _shortName(shortName), _host(host) {}

    int _index;
    std::string_view _id;
    std::string_view _displayName;
    std::string_view _shortName;
    std::string_view _host;
};

inline constexpr SongSite SongSite::ultimateGuitar{0, "ultimate_guitar", "Ultimate Guitar", "Ultimate Guitar",
                                                   "ultimate-guitar.com"};
inline constexpr SongSite SongSite::worshipTogether{1, "worship_together", "WorshipTogether", "WorshipTogether",
                                                    "worshiptogether.com"};
inline constexpr SongSite SongSite::accordiSpartiti{2, "accordi_e_spartiti", "Accordi e Spartiti",
                                                    "Accordi e Spartiti", "accordiespartiti.it"};
inline constexpr SongSite SongSite::classicCountry{3, "classic_country", "Classic Country Song Lyrics",
                                                   "Classic Country", "classic-country-song-lyrics.com"};
inline constexpr SongSite SongSite::chordie{4, "chordie", "Chordie", "Chordie", "chordie.com"};

}  // namespace bramet
