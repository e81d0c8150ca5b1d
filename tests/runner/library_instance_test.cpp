/*
 * Checks how a library folder becomes an application id, how only one holder at a time gets the
 * lock on such a folder, and which language the message about a library in use is written in. The
 * id tests work on path text alone, while the lock tests create real folders and files in a
 * temporary home.
 */
#include "library_instance.hpp"
#include "my_application.hpp"

#include "support/test_paths.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>


using namespace bramet::runner;

TEST(LibraryInstance, OneIdPerLibraryFolderWhateverItsSpelling) {
    struct Case {
        const char* what;
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"same path", "/home/ann/songs", "/home/ann/songs", true},
        {"trailing slash", "/home/ann/songs", "/home/ann/songs/", true},
        {"dot and dot-dot components", "/home/ann/songs", "/home/ann/./x/../songs", true},
        {"another folder", "/home/ann/songs", "/home/ann/songs2", false},
        {"another user", "/home/ann/songs", "/home/bob/songs", false},
    };
    for (const auto& c : cases) {
        // Comparing the equality with `same` catches both mistakes: two ids for one library, which
        // would let two apps open it, and one id for two libraries, which would send a start to
        // the wrong app.
        EXPECT_EQ(applicationIdForLibrary(c.a) == applicationIdForLibrary(c.b), c.same) << c.what;
    }
}

TEST(LibraryInstance, TheIdIsAValidBusNameUnderTheProgramsId) {
    for (const char* folder : {"/", "/tmp/a b/ümlaut", "/home/ann/.local/share/app.bramet.Bramet"}) {
        const std::string id = applicationIdForLibrary(folder);
        EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. As a valid id has no empty part, something must also follow the dot.
        EXPECT_EQ(id.rfind(std::string(kApplicationId) + ".", 0), 0u) << id;
    }
}

// The lock holds between processes of any login session; it is taken here
// twice in one process, which flock treats alike (one lock per open file).
TEST(LibraryInstance, OneLockPerLibraryFolderUntilItsHolderLetsGo) {
    bramet::test::TempDir home;
    // Neither of the two folders exists yet, so taking the lock has to create both before the lock
    // file can be there.
    const std::filesystem::path library = home.path() / "not-yet-made" / "library";
    // The optional lets the test end this lock midway with reset(). The other locks here are
    // temporaries that let go at the end of their own statement, so they don't disturb the later
    // checks.
    std::optional<LibraryLock> first(LibraryLock::take(library));
    ASSERT_EQ(first->state(), LibraryLock::State::held) << first->problem();
    EXPECT_TRUE(std::filesystem::exists(library / kLibraryLockFileName));
    EXPECT_EQ(LibraryLock::take(library).state(), LibraryLock::State::heldByAnother);
    EXPECT_EQ(LibraryLock::take(home.path() / "other").state(), LibraryLock::State::held) << "another library";
    first.reset();
    EXPECT_EQ(LibraryLock::take(library).state(), LibraryLock::State::held) << "the lock dies with its holder";
}

// No lock file can be made where the folder cannot be (a file lies in its
// place): the start goes on, and the app says what is wrong with the folder.
TEST(LibraryInstance, AFolderWithoutRoomForTheLockIsNoObstacle) {
    bramet::test::TempDir home;
    std::ofstream(home.path() / "file") << "x";
    const LibraryLock lock = LibraryLock::take(home.path() / "file" / "library");
    EXPECT_EQ(lock.state(), LibraryLock::State::notPossible);
    EXPECT_NE(lock.problem().find(kLibraryLockFileName), std::string::npos) << lock.problem();
}

TEST(LibraryInstance, TheInUseLineSpeaksTheUsersLanguage) {
    struct Case {
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {"it_IT.UTF-8", "Bramet è già aperto sulla libreria /l in un'altra sessione"},
        {"es", "Bramet ya está abierto con la biblioteca /l en otra sesión"},
        {"de_DE", "Bramet is already open on the library /l in another session"},
    };
    for (const auto& c : cases) {
        // A null-terminated list, most preferred language first. "it_IT.UTF-8" must find the
        // Italian text despite its region and encoding, and "de_DE", which has no text of its own,
        // ends up with the English one.
        const char* languages[] = {c.language, "C", nullptr};
        EXPECT_NE(libraryInUseMessage("/l", languages).find(c.expected), std::string::npos) << c.language;
    }
}
