#pragma once

// What a song page read by one of the song sites' parsers becomes for the
// import: the parsers write ChordPro, kept at the page's canonical address.
// `Song` has content, title, artist and hasChords.

#include <string>

#include "features/ug_import/domain/models/ug_import_records.hpp"

namespace bramet {

template <typename Song>
UGTabContent chordProContentOf(const Song& song, std::string pageUrl) {
    UGTabContent content;
    content.content = song.content;
    content.songName = song.title;
    content.artistName = song.artist;
    content.type = "Chords";
    content.pageUrl = std::move(pageUrl);
    content.isChordPro = true;
    content.hasChords = song.hasChords;
    return content;
}

}  // namespace bramet
