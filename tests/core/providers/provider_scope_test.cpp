/*
 * Exercises the scope that builds shared holders on first request and keeps them until it is
 * destroyed, plus two helpers used beside it: a one-shot result and a group of signal connections.
 * Factories receive the scope and call get() on it for what they need, so a dependency is finished
 * before its dependent, and that order decides the teardown. The providers at namespace level are
 * constants; the objects they make belong to the scope of the test that asks.
 */
#include "core/providers/provider_scope.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/providers/pending.hpp"
#include "core/providers/subscriptions.hpp"

namespace bramet {
namespace {

struct Counter {
    int value = 0;
};

// Global, so it outlives the scopes; a test that checks it has to set it to zero first.
int builds = 0;
const Provider<Counter> counterProvider{"counter", [](ProviderScope&) {
                                            ++builds;
                                            return std::make_shared<Counter>();
                                        }};

struct Doubled {
    // Refers to the scope's own Counter instead of copying it, so later changes show through; it
    // is good only while that counter lives.
    Counter& source;
};
const Provider<Doubled> doubledProvider{"doubled", [](ProviderScope& s) {
                                            return std::make_shared<Doubled>(Doubled{s.get(counterProvider)});
                                        }};

struct Loop {};
// loopA's factory needs this name before loopB is defined, and a const object can be declared
// ahead of its definition only with extern. Neither factory runs until a get(), so the order of
// the two definitions does no harm.
extern const Provider<Loop> loopB;
const Provider<Loop> loopA{"loopA", [](ProviderScope& s) {
                               s.get(loopB);
                               return std::make_shared<Loop>();
                           }};
const Provider<Loop> loopB{"loopB", [](ProviderScope& s) {
                               s.get(loopA);
                               return std::make_shared<Loop>();
                           }};

const Provider<Counter> optionalProvider{"optional", [](ProviderScope&) { return std::shared_ptr<Counter>(); }};

const Family<std::string, std::string> greetingFamily{
    "greeting", [](ProviderScope&, const std::string& key) { return std::make_shared<std::string>("hi " + key); }};

TEST(ProviderScope, BuildsOnFirstReadAndNeverAgain) {
    builds = 0;
    ProviderScope scope;
    EXPECT_FALSE(scope.exists(counterProvider));
    EXPECT_EQ(scope.peek(counterProvider), nullptr);
    Counter& first = scope.get(counterProvider);
    first.value = 7;
    // The address is compared, not the value. The 7 written through first then shows up in
    // doubledProvider too, whose factory asks for the same counter, so builds stays at 1.
    EXPECT_EQ(&scope.get(counterProvider), &first);
    EXPECT_EQ(scope.get(doubledProvider).source.value, 7);
    EXPECT_EQ(builds, 1);
    // Another scope builds its own.
    ProviderScope other;
    EXPECT_EQ(other.get(counterProvider).value, 0);
    EXPECT_EQ(builds, 2);
}

TEST(ProviderScope, ItsLifetimeEndsBeforeItsHoldersGo) {
    // A holder kept past its scope checks the lifetime before reading the
    // scope from a late callback; it must already read as ended while the
    // scope's own holders are let go.
    struct Watcher {
        // Weak, so that the watcher does not itself keep the lifetime alive and can see it end.
        std::weak_ptr<const void> scope;
        bool* sawScopeEnded;
        ~Watcher() { *sawScopeEnded = scope.expired(); }
    };
    bool sawScopeEnded = false;
    const Provider<Watcher> watcher{"watcher", [&sawScopeEnded](ProviderScope& scope) {
                                        // The temporary Watcher is destroyed here as well and
                                        // writes false, since the scope is still alive; the
                                        // destructor that runs during reset() writes the value the
                                        // test checks.
                                        return std::make_shared<Watcher>(Watcher{scope.lifetime(), &sawScopeEnded});
                                    }};
    auto scope = std::make_unique<ProviderScope>();
    const auto lifetime = scope->lifetime();
    scope->get(watcher);
    EXPECT_FALSE(lifetime.expired());
    scope.reset();
    EXPECT_TRUE(lifetime.expired());
    EXPECT_TRUE(sawScopeEnded);
}

TEST(ProviderScope, OverridesReplaceTheFactoryInThatScopeOnly) {
    auto given = std::make_shared<Counter>(Counter{42});
    ProviderScope scope({counterProvider.overrideWithValue(given)});
    EXPECT_EQ(&scope.get(counterProvider), given.get());
    // The override also reaches providers that depend on the replaced one: doubledProvider's own
    // factory runs and finds the 42.
    EXPECT_EQ(scope.get(doubledProvider).source.value, 42);
    ProviderScope lazy({counterProvider.overrideWith([](ProviderScope&) {
        return std::make_shared<Counter>(Counter{5});
    })});
    EXPECT_EQ(lazy.get(counterProvider).value, 5);
}

TEST(ProviderScope, ACycleIsAnError) {
    ProviderScope scope;
    EXPECT_THROW(scope.get(loopA), ProviderError);
    // Nothing half-built stays behind.
    EXPECT_FALSE(scope.exists(loopA));
    EXPECT_FALSE(scope.exists(loopB));
}

TEST(ProviderScope, AnOptionalValueIsSharedAsNullAndRefusedByGet) {
    ProviderScope scope;
    EXPECT_EQ(scope.share(optionalProvider), nullptr);
    // Null counts as built, so exists() turns true without an object; get() then has to throw
    // because it returns a reference.
    EXPECT_TRUE(scope.exists(optionalProvider));
    EXPECT_THROW(scope.get(optionalProvider), ProviderError);
}

TEST(ProviderScope, FamilyKeepsOneHolderPerKey) {
    ProviderScope scope;
    std::string& a = scope.get(greetingFamily, std::string("a"));
    EXPECT_EQ(a, "hi a");
    EXPECT_EQ(&scope.get(greetingFamily, std::string("a")), &a);
    EXPECT_EQ(scope.get(greetingFamily, std::string("b")), "hi b");
}

struct Recorder {
    Recorder(std::vector<std::string>& l, std::string n) : log(l), name(std::move(n)) {}
    ~Recorder() { log.push_back(name); }
    // The test's own vector, declared before the scope there, so it still exists when the
    // destructors write to it.
    std::vector<std::string>& log;
    std::string name;
};

TEST(ProviderScope, DestroysNewestFirst) {
    std::vector<std::string> log;
    const Provider<Recorder> first{"first", [&](ProviderScope&) {
                                       return std::make_shared<Recorder>(log, "first");
                                   }};
    const Provider<Recorder> second{"second", [&](ProviderScope& s) {
                                        // Builds first inside second's factory. The test asks for
                                        // second alone, yet first is finished earlier and so is
                                        // destroyed later.
                                        s.get(first);
                                        return std::make_shared<Recorder>(log, "second");
                                    }};
    {
        ProviderScope scope;
        scope.get(second);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
}

struct Owner : sigc::trackable {};

TEST(Pending, CompletesOnceAndCallsLiveOwnersOnly) {
    Pending<int> pending;
    std::vector<int> seen;
    auto dead = std::make_unique<Owner>();
    Owner alive;
    pending.then(alive, [&](const int& v) { seen.push_back(v); });
    pending.then(*dead, [&](const int& v) { seen.push_back(-v); });
    // This owner dies before completion, so its callback, which would have added -3, must not run.
    dead.reset();
    EXPECT_TRUE(pending.complete(3));
    // The second result is refused and the 3 stays, so the late listener adds 30 and not 40.
    EXPECT_FALSE(pending.complete(4));
    EXPECT_EQ(seen, std::vector<int>{3});
    // Late listeners get the result at once.
    pending.then([&](const int& v) { seen.push_back(v * 10); });
    EXPECT_EQ(seen, (std::vector<int>{3, 30}));
    EXPECT_EQ(pending.result(), 3);
}

TEST(Subscriptions, CutsItsConnectionsWhenDestroyed) {
    sigc::signal<void()> signal;
    int calls = 0;
    {
        Subscriptions subs;
        subs += signal.connect([&] { ++calls; });
        signal.emit();
    }
    signal.emit();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace bramet
