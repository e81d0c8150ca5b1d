/*
 * Runs shared texts through shareDestinationOf, importLinkOf and capSharedText and checks where
 * each one leads. The tables fix an order of precedence that ignores position in the text: a
 * playlist beats a song link, a song link beats a music link, and a music link beats chord text.
 * Text without a known link becomes a draft if it reads as chords, otherwise nothing. importLinkOf
 * leaves the choice between song and playlist to its caller, while shareDestinationOf puts the
 * playlist first.
 */
#include <gtest/gtest.h>

#include "features/ug_import/domain/utils/share_destination.hpp"

namespace bramet {
namespace {

using Kind = ShareDestination::Kind;

// Differs from kPlainChords only by the "[Verse 1]" line, so that header alone accounts for the
// different showLinkHint values at the end of the first test.
const char* kUgAppText = "[Verse 1]\nC        G\nHello harbor lights\nAm       F\nCarry me home\n";
const char* kPlainChords = "C        G\nHello harbor lights\nAm       F\nCarry me home\n";

TEST(ShareDestinationTest, ASharedTextLeadsWhereItsFirstKindOfContentPoints) {
    struct Case {
        const char* name;
        std::string text;
        Kind kind;
        std::string link;  // songLink: the canonical link; musicLink: its address
    };
    // Expected links are not always the text as typed: the Ultimate Guitar song row gains the
    // "tabs." host, the Spotify row loses "?si=x", and the Apple Music row keeps "?i=1441" because
    // that part names the song within the album.
    const Case cases[] = {
        {"playlist link", "my set https://www.ultimate-guitar.com/playlist/shared/AbC123 for sunday", Kind::playlist,
         "https://www.ultimate-guitar.com/playlist/shared/AbC123"},
        {"a playlist wins over a song link before it",
         "https://tabs.ultimate-guitar.com/tab/a/b-chords-2 https://www.ultimate-guitar.com/playlist/shared/AbC123",
         Kind::playlist, "https://www.ultimate-guitar.com/playlist/shared/AbC123"},
        {"ultimate guitar song link", "look https://ultimate-guitar.com/tab/jo-lane/blue-road-chords-1 ok", Kind::songLink,
         "https://tabs.ultimate-guitar.com/tab/jo-lane/blue-road-chords-1"},
        {"accordi e spartiti song link", "https://www.accordiespartiti.it/accordi/italiani/lucio-mare/la-vita-nuova/",
         Kind::songLink, "https://www.accordiespartiti.it/accordi/italiani/lucio-mare/la-vita-nuova/"},
        {"a song link wins over a music link before it",
         "https://youtu.be/dQw4w9WgXcQ https://tabs.ultimate-guitar.com/tab/a/b-chords-2", Kind::songLink,
         "https://tabs.ultimate-guitar.com/tab/a/b-chords-2"},
        {"youtube", "https://youtu.be/dQw4w9WgXcQ", Kind::musicLink, "https://youtu.be/dQw4w9WgXcQ"},
        {"spotify", "Blue Road https://open.spotify.com/track/4uLU6hMC?si=x", Kind::musicLink,
         "https://open.spotify.com/track/4uLU6hMC"},
        {"apple music", "https://music.apple.com/it/album/harbor/1440?i=1441", Kind::musicLink,
         "https://music.apple.com/it/album/harbor/1440?i=1441"},
        {"deezer", "https://www.deezer.com/track/3135556", Kind::musicLink, "https://www.deezer.com/track/3135556"},
        {"soundcloud", "https://soundcloud.com/jo-lane/blue-road", Kind::musicLink, "https://soundcloud.com/jo-lane/blue-road"},
        {"pandora", "https://pandora.app.link/Zx9", Kind::musicLink, "https://pandora.app.link/Zx9"},
        {"shazam", "https://www.shazam.com/song/1442/blue-road", Kind::musicLink, "https://www.shazam.com/song/1442/blue-road"},
        {"a music link wins over chord text", std::string(kPlainChords) + "https://youtu.be/dQw4w9WgXcQ", Kind::musicLink,
         "https://youtu.be/dQw4w9WgXcQ"},
        {"ultimate guitar app chord text", kUgAppText, Kind::draft, ""},
        {"plain chord text", kPlainChords, Kind::draft, ""},
        {"prose", "See you at the rehearsal tonight, bring the capo.", Kind::nothing, ""},
        {"a link to nothing known", "https://example.com/song", Kind::nothing, ""},
        {"empty", "", Kind::nothing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto destination = shareDestinationOf(c.text, InstrumentMode::guitar);
        EXPECT_EQ(destination.kind, c.kind);
        // Music links are left out here because their address is read from musicLink->url below;
        // for drafts and empty results the link is not compared at all.
        if (c.kind == Kind::songLink || c.kind == Kind::playlist) EXPECT_EQ(destination.link, c.link);
        if (c.kind == Kind::musicLink) {
            // Stops the test before an empty optional is dereferenced; being an ASSERT, it also
            // ends the loop, so later rows do not run after this failure.
            ASSERT_TRUE(destination.musicLink.has_value());
            EXPECT_EQ(destination.musicLink->url, c.link);
        }
        // Checks both directions: a draft must exist for chord text and must be absent for every
        // other kind, even when chord lines stand beside a winning music link.
        EXPECT_EQ(destination.draft.has_value(), c.kind == Kind::draft);
    }
    // Only text shared by the Ultimate Guitar app asks for the song's link.
    EXPECT_TRUE(shareDestinationOf(kUgAppText, std::nullopt).draft->showLinkHint);
    EXPECT_FALSE(shareDestinationOf(kPlainChords, std::nullopt).draft->showLinkHint);
}

// Every place that takes text reads its link the one way; only the one that
// wins when a text holds both differs by the place.
TEST(ShareDestinationTest, ImportLinksAreReadTheSameWayWhereverTheTextComesFrom) {
    using LinkKind = ImportLink::Kind;
    const std::string song = "https://tabs.ultimate-guitar.com/tab/a/b-chords-2";
    const std::string playlist = "https://www.ultimate-guitar.com/playlist/v2/AbC123";
    struct Case {
        const char* name;
        std::string text;
        // The two expectations differ only in the "both" row. There the playlist comes first in
        // the text, yet LinkFirst::song still returns the song, so the argument decides and not
        // the position.
        std::optional<ImportLink> songFirst;
        std::optional<ImportLink> playlistFirst;
    };
    const Case cases[] = {
        {"a playlist page", "our set " + playlist + " for sunday", ImportLink{LinkKind::playlist, playlist},
         ImportLink{LinkKind::playlist, playlist}},
        {"a song of another site", "https://www.accordiespartiti.it/accordi/italiani/lucio-mare/la-vita-nuova/",
         ImportLink{LinkKind::song, "https://www.accordiespartiti.it/accordi/italiani/lucio-mare/la-vita-nuova/"},
         ImportLink{LinkKind::song, "https://www.accordiespartiti.it/accordi/italiani/lucio-mare/la-vita-nuova/"}},
        {"both", playlist + " " + song, ImportLink{LinkKind::song, song}, ImportLink{LinkKind::playlist, playlist}},
        {"a music link is no import link", "https://youtu.be/dQw4w9WgXcQ", std::nullopt, std::nullopt},
        {"words", "yellow coldplay", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(importLinkOf(c.text, LinkFirst::song), c.songFirst);
        EXPECT_EQ(importLinkOf(c.text, LinkFirst::playlist), c.playlistFirst);
    }
    // This playlist address has the "/playlist/v2/" form, unlike the "/playlist/shared/" ones
    // above, and must come back unchanged.
    EXPECT_EQ(shareDestinationOf(playlist, std::nullopt).kind, Kind::playlist);
    EXPECT_EQ(shareDestinationOf(playlist, std::nullopt).link, playlist);
}

TEST(ShareDestinationTest, OnlyTheFirstMebibyteIsReadAndNoCharacterIsCut) {
    // Leaves one byte free under the cap. The two-byte character would need that byte and the
    // next, so it is dropped whole and the capped size is kSharedTextCap - 1, not kSharedTextCap.
    std::string big(kSharedTextCap - 1, 'a');
    big += "\u00E9";  // two bytes across the cap
    big += " https://youtu.be/dQw4w9WgXcQ";
    const std::string capped = capSharedText(big);
    EXPECT_EQ(capped.size(), kSharedTextCap - 1);
    // Passes the uncapped text on purpose: the same link gives a musicLink in the first table, so
    // getting nothing here shows that shareDestinationOf applies the cap by itself.
    EXPECT_EQ(shareDestinationOf(big, std::nullopt).kind, Kind::nothing) << "the link lies past the cap";
    EXPECT_EQ(capSharedText("short"), "short");
}

}  // namespace
}  // namespace bramet
