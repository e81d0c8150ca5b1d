// The stubs of a library loaded on first use, on a small library of our own:
// nothing is loaded before the first call, every call reaches the library
// with its arguments and result unchanged (the first through the resolver,
// the later ones directly), from any thread, and a library that cannot be
// found ends the program with a message naming it.

#ifdef BRAMET_LAZY_STUBS

#include "fixtures/lazy_link/lazy_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern "C" int lazy_missing_answer(void);

namespace {

bool fixtureLoaded() {
    void* handle = dlopen(BRAMET_LAZY_FIXTURE_SONAME, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

std::string formatted(double value, long count, const char* word) {
    char buffer[64];
    const int written = lazy_fixture_format(buffer, sizeof buffer, "%.2f|%ld|%s|%g", value, count, word, value * 2);
    return std::string(buffer, written > 0 ? static_cast<size_t>(written) : 0);
}

TEST(LazyLibrary, OpensAtTheFirstCallAndPassesEveryArgumentUnchanged) {
    ASSERT_FALSE(fixtureLoaded()) << "linked stubs alone load nothing";

    struct Case {
        const char* what;
        std::function<std::string()> call;
        std::string expected;
    };
    const Case cases[] = {
        {"eight integers, two on the stack", [] { return std::to_string(lazy_fixture_weigh_integers(1, 2, 3, 4, 5, 6, 7, 8)); },
         std::to_string(1 + 4 + 9 + 16 + 25 + 36 + 49 + 64)},
        {"floating point in registers and on the stack",
         [] {
             return std::to_string(
                 lazy_fixture_weigh_mixed(0.5, 1, 1.5f, 2.5, 3, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5));
         },
         std::to_string(0.5 + 2 + 4.5 + 10 + 15 + 21 + 31.5 + 44 + 58.5 + 75 + 93.5 + 114)},
        {"variadic with doubles", [] { return formatted(3.25, 7, "capo"); }, "3.25|7|capo|6.5"},
        {"structure returned in memory",
         [] {
             LazyFixtureTriple t = lazy_fixture_triple(-1, 1L << 40, 99);
             return std::to_string(t.first) + "," + std::to_string(t.second) + "," + std::to_string(t.third);
         },
         "-1," + std::to_string(1L << 40) + ",99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what << ", first call";
        EXPECT_EQ(c.call(), c.expected) << c.what << ", later call";
    }
    EXPECT_TRUE(fixtureLoaded());
}

TEST(LazyLibrary, ThreadsCallingAtOnceEachReachTheLibraryOnce) {
    constexpr int kThreads = 8;
    constexpr int kCallsEach = 1000;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([] {
            for (int n = 0; n < kCallsEach; ++n) lazy_fixture_count();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(lazy_fixture_count(), kThreads * kCallsEach + 1);
}

TEST(LazyLibraryDeathTest, ALibraryThatCannotBeFoundEndsTheProgramNamingIt) {
    EXPECT_DEATH(
        {
            setenv("LANGUAGE", "en", 1);
            lazy_missing_answer();
        },
        "Bramet cannot go on: the library libbramet_lazy_missing.so could not be loaded");
}

}  // namespace

#endif
