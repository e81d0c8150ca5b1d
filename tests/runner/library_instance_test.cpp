#include "library_instance.hpp"
#include "my_application.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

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
        EXPECT_EQ(applicationIdForLibrary(c.a) == applicationIdForLibrary(c.b), c.same) << c.what;
    }
}

TEST(LibraryInstance, TheIdIsAValidBusNameUnderTheProgramsId) {
    for (const char* folder : {"/", "/tmp/a b/ümlaut", "/home/ann/.local/share/app.bramet.Bramet"}) {
        const std::string id = applicationIdForLibrary(folder);
        EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
        EXPECT_EQ(id.rfind(std::string(kApplicationId) + ".", 0), 0u) << id;
    }
}
