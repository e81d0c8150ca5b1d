/*
 * Checks a value holder that reports changes: set() returns whether the new value differs from the
 * held one and emits only then. The held type's own equality decides, so ints compare by value and
 * shared pointers by address. The last test sends a data, loading and error sequence through the
 * same holder.
 */
#include "core/providers/observable.hpp"

#include <gtest/gtest.h>

#include "core/providers/async_value.hpp"

namespace bramet {
namespace {

TEST(Observable, EmitsOnlyOnRealChange) {
    Observable<int> value(1);
    std::vector<int> seen;
    value.signalChanged().connect([&](const int& v) { seen.push_back(v); });
    EXPECT_FALSE(value.set(1));
    EXPECT_TRUE(value.set(2));
    EXPECT_FALSE(value.set(2));
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(value.get(), 2);
}

TEST(Observable, SharedPointersCompareByIdentity) {
    auto first = std::make_shared<const std::string>("a");
    Observable<std::shared_ptr<const std::string>> value(first);
    int emissions = 0;
    value.signalChanged().connect([&](const auto&) { ++emissions; });
    EXPECT_FALSE(value.set(first));
    EXPECT_TRUE(value.set(std::make_shared<const std::string>("a")));  // equal text, new object
    EXPECT_EQ(emissions, 1);
}

TEST(Observable, AsyncValueKeepsPreviousDataWhileLoadingOrFailed) {
    Observable<AsyncValue<int>> value(AsyncValue<int>::data(3));
    // The old value is read out of the holder and handed to the next state, which is how the 3
    // lives on from data through loading to error.
    EXPECT_TRUE(value.set(AsyncValue<int>::loading(value.get().value())));
    EXPECT_TRUE(value.get().isLoading());
    EXPECT_EQ(value.get().value(), 3);
    EXPECT_TRUE(value.set(AsyncValue<int>::error("boom", value.get().value())));
    EXPECT_EQ(value.get().value(), 3);
    EXPECT_EQ(value.get().errorMessage(), "boom");
}

}  // namespace
}  // namespace bramet
