/*
 * Translates stored folder icon names into the glyph names used to draw them, and checks setlist
 * names for content. The lookup scans one constant table and falls back to a plain folder, so an
 * unknown name still yields a usable glyph.
 */
#include "features/setlists/domain/folder_icons.hpp"

#include "core/text/text.hpp"

namespace bramet {

// Pairs run from icon name to glyph name, and the two can differ: "eq" maps to "graphic_eq". The
// table is built once, on first call, and lives until program exit, so the returned reference
// stays valid. The views point at string literals and own nothing.
const std::vector<std::pair<std::string_view, std::string_view>>& folderIconTable() {
    static const std::vector<std::pair<std::string_view, std::string_view>> table = {
        {"folder", "folder"}, {"star", "star"}, {"favorite", "favorite"}, {"lock", "lock"},
        {"music_note", "music_note"}, {"library_music", "library_music"}, {"queue_music", "queue_music"}, {"piano", "piano"},
        {"mic", "mic"}, {"headphones", "headphones"}, {"speaker", "speaker"}, {"album", "album"},
        {"radio", "radio"}, {"volume_up", "volume_up"}, {"eq", "graphic_eq"}, {"video", "videocam"},
        {"disc", "disc_full"}, {"hearing", "hearing"}, {"church", "church"}, {"school", "school"},
        {"event", "event"}, {"groups", "groups"}, {"work", "work"}, {"local_bar", "local_bar"},
        {"theater", "theater_comedy"}, {"restaurant", "restaurant"}, {"coffee", "local_cafe"}, {"stadium", "stadium"},
        {"home", "home"}, {"car", "directions_car"}, {"flight", "flight_takeoff"}, {"sunny", "sunny"},
        {"nightlight", "nightlight_round"}, {"forest", "forest"}, {"waves", "waves"}, {"celebration", "celebration"},
        {"bolt", "bolt"}, {"spa", "spa"}, {"fire", "whatshot"}, {"sad", "heart_broken"},
        {"happy", "sentiment_very_satisfied"}, {"baby", "child_care"}, {"pets", "pets"}, {"nature", "emoji_nature"},
        {"umbrella", "umbrella"}, {"book", "menu_book"}, {"history", "history"}, {"new_releases", "new_releases"},
        {"construction", "construction"}, {"idea", "lightbulb"}, {"check", "check_circle"}, {"warning", "warning_amber"},
        {"loop", "loop"}, {"shuffle", "shuffle"}, {"premium", "workspace_premium"}, {"people", "people_alt"},
        {"cloud", "cloud"}, {"translate", "translate"}, {"calendar", "calendar_month"}, {"key", "key"},
    };
    return table;
}

// Matches exactly, including case: "coffee" gives "local_cafe", but "Coffee" or the glyph name
// "local_cafe" itself gives "folder".
std::string getFolderIcon(std::string_view iconName) {
    for (const auto& [name, glyph] : folderIconTable()) {
        if (name == iconName) return std::string(glyph);
    }
    return "folder";
}

// Trims only for the test: " A " passes, yet the caller's text keeps its spaces.
bool isValidSetlistName(std::string_view name) { return !text::trim(name).empty(); }

}  // namespace bramet
