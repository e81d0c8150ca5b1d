// Clock stamps: their text, order and the clock's tick, tickAfter and observe.

#include "features/sync/domain/hlc.hpp"

#include <gtest/gtest.h>

#include "features/sync/domain/sync_errors.hpp"

namespace bramet {
namespace {

// Pins the text form and the order of clock stamps, and the rules by which HlcClock gives them
// out. In text, millis are padded to 13 digits and the counter to 5, and the rest is the node. The
// clock keeps its last stamp and reads the wall time through a function, so the tests set the time
// themselves. tick moves last forward, tickAfter gives a stamp later than a given one, and observe
// takes over a stamp seen elsewhere if it is not too far ahead.
TEST(Hlc, ParsesItsTextForm) {
    struct Case {
        const char* text;
        std::int64_t millis;
        int counter;
        std::string node;
    };
    // The node is everything after the second separator, so it may be empty or contain dashes and
    // line breaks.
    const std::vector<Case> cases = {
        {"0000000000000-00000-", 0, 0, ""},
        {"0000000000001-00007-ab", 1, 7, "ab"},
        {"1700000000000-99999-a-b\nc", 1700000000000, 99999, "a-b\nc"},
    };
    for (const Case& c : cases) {
        const Hlc h = Hlc::parse(c.text);
        EXPECT_EQ(h.millis(), c.millis) << c.text;
        EXPECT_EQ(h.counter(), c.counter) << c.text;
        EXPECT_EQ(h.node(), c.node) << c.text;
        EXPECT_EQ(h.toString(), c.text);
    }
}

TEST(Hlc, RefusesOtherTexts) {
    // The widths are exact, one digit less or more is refused, and the dash before the node is
    // needed even if the node is empty. The last text has the right length, so a number parser
    // that accepts a plus sign would wrongly let it through.
    for (const char* text : {"000000000000-00000-x", "00000000000000-00000-x", "0000000000000-0000-x",
                             "0000000000000-000000-x", "0000000000000-00000", "000000000000a-00000-x", "",
                             "0000000000000+00000-x", "+000000000000-00000-x"}) {
        try {
            Hlc::parse(text);
            ADD_FAILURE() << text;
        } catch (const SyncFormatError& e) {
            EXPECT_EQ(e.message(), "Hlc non valido");
            EXPECT_EQ(e.source(), std::string(text));
        }
    }
}

TEST(Hlc, TextFormPadsAndNeverCuts) {
    EXPECT_EQ(Hlc(1, 7, "ab").toString(), "0000000000001-00007-ab");
    EXPECT_EQ(Hlc(12345678901234, 123456, "x").toString(), "12345678901234-123456-x");
    HlcClock clock("x", std::nullopt, [] { return 0; });
    EXPECT_EQ(clock.last().toString(), "0000000000000-00000-x");
}

// The last pair rules out comparing UTF-8 bytes, where F0 comes after EF and the order would be
// reversed.
TEST(Hlc, OrdersByMillisCounterThenNodeInUtf16) {
    EXPECT_LT(Hlc(1, 5, "z"), Hlc(2, 0, "a"));
    EXPECT_LT(Hlc(1, 5, "z"), Hlc(1, 6, "a"));
    EXPECT_LT(Hlc(1, 5, "a"), Hlc(1, 5, "b"));
    // U+10000 (D800 DC00) sorts before U+FF01 in UTF-16.
    EXPECT_LT(Hlc(1, 5, "\xF0\x90\x80\x80"), Hlc(1, 5, "\xEF\xBC\x81"));
    EXPECT_EQ(Hlc(1, 5, "a"), Hlc(1, 5, std::string("a")));
    EXPECT_EQ(Hlc(1, 5, "a").hash(), Hlc(1, 5, "a").hash());
    const Hlc a(3, 0, "a");
    const Hlc b(3, 0, "a");
    // Addresses are compared because the values are equal: on a tie max returns a reference to its
    // first argument.
    EXPECT_EQ(&Hlc::max(a, b), &a);
}

TEST(Hlc, Successor) {
    // 99999 is the highest counter that fits five digits, so the next step carries into millis,
    // from 7 to 8, and restarts at 0.
    EXPECT_EQ(Hlc(7, 99999, "a").successor("b"), Hlc(8, 0, "b"));
    EXPECT_EQ(Hlc(7, 5, "a").successor("b"), Hlc(7, 6, "b"));
}

TEST(HlcClock, TickFollowsTheWallClockAndNeverGoesBack) {
    std::int64_t wall = 1000;
    HlcClock clock("d", std::nullopt, [&] { return wall; });
    EXPECT_EQ(clock.tick(), Hlc(1000, 0, "d"));
    EXPECT_EQ(clock.tick(), Hlc(1000, 1, "d"));
    wall = 500;  // the wall clock went back
    EXPECT_EQ(clock.tick(), Hlc(1000, 2, "d"));
    wall = 2000;
    EXPECT_EQ(clock.tick(), Hlc(2000, 0, "d"));

    // The wall still says 2000, but the counter is full, so the tick runs one millisecond ahead of
    // it.
    HlcClock full("d", Hlc(2000, 99999, "d"), [] { return 2000; });
    EXPECT_EQ(full.tick(), Hlc(2001, 0, "d"));
}

TEST(HlcClock, TickAfter) {
    HlcClock clock("d", std::nullopt, [] { return 1000; });
    EXPECT_EQ(clock.tickAfter(std::nullopt), Hlc(1000, 0, "d"));
    // A stamp far ahead: its successor with this node, while last stays the tick.
    const Hlc future(999999, 4, "x");
    // The clock's own tick, 1000 with counter 1, lies behind the given stamp, so the result is
    // that stamp's successor. last keeps the tick, so one far stamp does not pull later ticks
    // ahead.
    EXPECT_EQ(clock.tickAfter(future), Hlc(999999, 5, "d"));
    EXPECT_EQ(clock.last(), Hlc(1000, 1, "d"));
    EXPECT_EQ(clock.tick(), Hlc(1000, 2, "d"));
    // A stamp behind: the plain tick.
    EXPECT_EQ(clock.tickAfter(Hlc(5, 0, "x")), Hlc(1000, 3, "d"));
}

TEST(HlcClock, ObserveAdoptsUpToOneDayAhead) {
    const std::int64_t wall = 10'000'000;
    struct Case {
        const char* name;
        Hlc seen;
        Hlc last;
    };
    // The limit counts from the wall clock and is inclusive: 86'400'000 milliseconds ahead is
    // adopted, one more is ignored. An adopted stamp keeps the clock's own node, and at equal
    // millis and counter the node zz changes nothing.
    const std::vector<Case> cases = {
        {"exactly a day ahead", Hlc(wall + 86'400'000, 3, "x"), Hlc(wall + 86'400'000, 3, "me")},
        {"a millisecond more", Hlc(wall + 86'400'001, 3, "x"), Hlc(wall, 7, "me")},
        {"same millis and counter, other node", Hlc(wall, 7, "zz"), Hlc(wall, 7, "me")},
        {"greater counter", Hlc(wall, 9, "a"), Hlc(wall, 9, "me")},
        {"behind", Hlc(5, 0, "x"), Hlc(wall, 7, "me")},
    };
    for (const Case& c : cases) {
        HlcClock clock("me", Hlc(wall, 7, "me"), [&] { return wall; });
        clock.observe(c.seen);
        EXPECT_EQ(clock.last(), c.last) << c.name;
    }
    HlcClock clock("me", std::nullopt, [&] { return wall; });
    // last is now ahead of the wall by 5, so the next tick can only raise the counter, from 4 to
    // 5.
    clock.observe(Hlc(wall + 5, 4, "x"));
    EXPECT_EQ(clock.tick(), Hlc(wall + 5, 5, "me"));
}

}  // namespace
}  // namespace bramet
