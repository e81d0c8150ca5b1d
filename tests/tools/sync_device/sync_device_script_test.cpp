// The edit script of bramet-sync-device and the rule on which Drive a
// token from the environment may be sent to.

#include <gtest/gtest.h>

#include "sync_device_grant.hpp"
#include "sync_device_script.hpp"

namespace bramet::tools {
namespace {

// Tests the tool's parsing and its token rule by direct calls, with no process and no Drive.
// Script text goes into parseSyncDeviceScript, which gives back records of kind, arguments and
// line number, or throws an error that carries the faulty line. The grant test checks
// isLoopbackAddress and syncDeviceGrant over one table, so the two must agree on each address.
TEST(SyncDeviceScriptTest, ReadsEveryEditWithItsArguments) {
    const auto edits = parseSyncDeviceScript(
        "# a comment\n"
        "add-song Wonderwall | Oasis | {title: Wonderwall}\\n[Em7]Today\n"
        "\n"
        "  edit-song Wonderwall|Champagne Supernova  \n"
        "add-song Blank | | \n"
        "setlist-move Gig | Wonderwall | 2\n"
        "set-text A | back\\\\slash and \\t kept\n",
        10);
    // Seven lines go in; the comment and the blank line yield no edit.
    ASSERT_EQ(edits.size(), 5u);
    EXPECT_EQ(edits[0], (SyncDeviceEdit{SyncDeviceEditKind::addSong,
                                        {"Wonderwall", "Oasis", "{title: Wonderwall}\n[Em7]Today"}, 11}));
    EXPECT_EQ(edits[1], (SyncDeviceEdit{SyncDeviceEditKind::editSong, {"Wonderwall", "Champagne Supernova"}, 13}));
    // An empty artist and an empty text are values, not missing arguments.
    EXPECT_EQ(edits[2], (SyncDeviceEdit{SyncDeviceEditKind::addSong, {"Blank", "", ""}, 14}));
    EXPECT_EQ(edits[3], (SyncDeviceEdit{SyncDeviceEditKind::setlistMove, {"Gig", "Wonderwall", "2"}, 15}));
    // A doubled backslash becomes one, while a backslash before "t" is no escape here and both
    // characters stay.
    EXPECT_EQ(edits[4].args[1], "back\\slash and \\t kept");
}

TEST(SyncDeviceScriptTest, RefusesAFaultyLineByItsNumberAndWhatIsWrong) {
    struct Case {
        const char* text;
        std::size_t line;
        const char* says;
    };
    // The first case shows that one bad line refuses the script although the line before it is
    // good, and the last that blank lines count.
    const Case cases[] = {
        {"add-song A\nrename-song A | B\n", 2, "unknown edit \"rename-song\""},
        {"delete-song\n", 1, "expected delete-song TITLE"},
        {"delete-song A | B\n", 1, "expected delete-song TITLE"},
        {"rename-tag Rock |\n", 1, "empty argument 2"},
        {"setlist-move Gig | A | 0\n", 1, "position \"0\""},
        {"setlist-move Gig | A | first\n", 1, "position \"first\""},
        {"\n\nset-pdf A\n", 3, "expected set-pdf TITLE | FILE.pdf"},
    };
    for (const auto& c : cases) {
        try {
            (void)parseSyncDeviceScript(c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const SyncDeviceScriptError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // rfind with position 0 can match only at the start, so the message must begin with
            // the line number.
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << e.what();
        }
    }
}

TEST(SyncDeviceScriptTest, EveryEditIsInTheHelp) {
    const std::string help = syncDeviceScriptHelp();
    for (auto kind : {SyncDeviceEditKind::addSong, SyncDeviceEditKind::undeleteSong, SyncDeviceEditKind::setPdf,
                      SyncDeviceEditKind::renameFolder, SyncDeviceEditKind::setlistRemove}) {
        // The added space makes sure the name stands as a whole word followed by its arguments.
        EXPECT_NE(help.find(std::string(syncDeviceEditName(kind)) + " "), std::string::npos)
            << syncDeviceEditName(kind);
    }
}

TEST(SyncDeviceGrantTest, ATokenFromTheEnvironmentGoesOnlyToThisMachine) {
    struct Case {
        const char* url;
        bool loopback;
    };
    // The host must match as a whole: 127.0.0.1.example.com merely begins like a loopback address.
    // Letter case does not matter, the scheme must be http or https, and an address without a
    // scheme is refused.
    const Case cases[] = {
        {"http://127.0.0.1:8080", true},
        {"https://127.0.0.1", true},
        {"http://[::1]:9000/drive", true},
        {"http://LocalHost:1", true},
        {"https://www.googleapis.com", false},
        {"http://127.0.0.1.example.com", false},
        {"http://localhost.example.com", false},
        {"http://127.0.0.2", false},
        {"ftp://127.0.0.1", false},
        {"127.0.0.1:8080", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isLoopbackAddress(c.url), c.loopback) << c.url;
        if (c.loopback) {
            const auto grant = syncDeviceGrant(c.url, std::string("refresh-1"));
            EXPECT_TRUE(grant.fromEnvironment) << c.url;
        } else {
            try {
                (void)syncDeviceGrant(c.url, std::string("refresh-1"));
                ADD_FAILURE() << "the token was taken for " << c.url;
            } catch (const SyncDeviceGrantRefused& e) {
                // The message has to name the variable, so that the user knows which setting to
                // change.
                EXPECT_NE(std::string(e.what()).find(kSyncDeviceTokenVariable), std::string::npos);
                // The refusal never repeats the token.
                EXPECT_EQ(std::string(e.what()).find("refresh-1"), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace bramet::tools
