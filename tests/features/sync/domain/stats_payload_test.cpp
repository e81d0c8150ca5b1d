// Statistics files: their text, how other devices' files are read, and the
// merge that makes every device converge.

#include <gtest/gtest.h>

#include "features/sync/domain/stats_payload.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_time_text.hpp"
#include "zone_for_test.hpp"

namespace bramet {
namespace {

// The second argument asks for a UTC value; with false, as in session(), the same instant is held
// as local time.
DateTime utcMillis(std::int64_t ms) { return DateTime::fromMillisecondsSinceEpoch(ms, true); }

constexpr std::int64_t kT = 1709647629120;  // 2024-03-05T14:07:09.120Z

// The start is held as local time, so encoding has to convert it. localDay and localHour are
// stored values, not derived from the start: hour 15 is written out as it stands beside a UTC
// start at 14:07.
PlaySession session(const std::string& uuid, std::int64_t startMs, std::chrono::microseconds duration = std::chrono::seconds(60)) {
    PlaySession s;
    s.uuid = uuid;
    s.scoreUuid = "score-" + uuid;
    s.deviceUuid = "dev-a";
    s.startedAt = DateTime::fromMillisecondsSinceEpoch(startMs, false);
    s.localDay = "2024-03-05";
    s.localHour = 15;
    s.duration = duration;
    return s;
}

PlayDevice device(const std::string& uuid, const std::string& name, std::int64_t seenMs) {
    return PlayDevice{uuid, name, utcMillis(seenMs)};
}

// Success gives the text "decoded", so one table can hold both refused and accepted inputs. Only
// SyncFormatError is caught; another exception would escape and fail the test.
std::string formatError(const std::string& text) {
    try {
        StatsPayload::decode(text);
    } catch (const SyncFormatError& e) {
        return e.message();
    }
    return "decoded";
}

TEST(StatsPayloadTest, EncodesTheFileFieldByField) {
    // Parts of a second are cut off, not rounded: 90.7 seconds is written as 90.
    PlaySession s = session("s1", kT, std::chrono::microseconds(90'700'000));
    s.usedAutoscroll = true;
    s.source = PlaySource::live;
    s.setlistUuid = "p1";
    s.deviceUuid.reset();
    s.scoreUuid = "caffè \"1\"";
    // The reset lies one second before the session, so it appears in the text without removing the
    // session.
    const StatsPayload payload(utcMillis(kT - 1000), {s}, {device("d1", "Desk", kT)});
    EXPECT_EQ(StatsPayload::encode(payload),
              "{\"format\":1,\"resetAt\":\"2024-03-05T14:07:08.120Z\","
              "\"devices\":[{\"uuid\":\"d1\",\"name\":\"Desk\",\"lastSeenAt\":\"2024-03-05T14:07:09.120Z\"}],"
              "\"sessions\":[{\"uuid\":\"s1\",\"score\":\"caffè \\\"1\\\"\",\"device\":null,"
              "\"startedAt\":\"2024-03-05T14:07:09.120Z\",\"localDay\":\"2024-03-05\",\"localHour\":15,"
              "\"durationSec\":90,\"autoscroll\":true,\"metronome\":false,\"source\":\"live\",\"setlist\":\"p1\"}]}");
    // Empty payloads still write their keys, with null for the reset and empty lists.
    EXPECT_EQ(StatsPayload::encode(StatsPayload()), "{\"format\":1,\"resetAt\":null,\"devices\":[],\"sessions\":[]}");
}

TEST(StatsPayloadTest, EncodingIsTheNormalFormWhateverTheOrder) {
    // Sessions are ordered newest first and then by uuid: a starts 5 ms later and leads, then b
    // and c, which start together. Devices go by uuid, x before y.
    const StatsPayload a(std::nullopt, {session("b", kT), session("a", kT + 5), session("c", kT)},
                         {device("y", "Y", kT), device("x", "X", kT)});
    // Session b is given twice here, and the duplicate has to collapse for the two texts to match.
    const StatsPayload b(std::nullopt, {session("c", kT), session("b", kT), session("a", kT + 5), session("b", kT)},
                         {device("x", "X", kT), device("y", "Y", kT)});
    EXPECT_EQ(StatsPayload::encode(a), StatsPayload::encode(b));
    const StatsPayload decoded = StatsPayload::decode(StatsPayload::encode(a));
    ASSERT_EQ(decoded.sessions().size(), 3u);
    EXPECT_EQ(decoded.sessions()[0].uuid, "a");
    EXPECT_EQ(decoded.devices()[0].uuid, "x");
    // Encoding what was decoded gives the same text, so a file is not changed by being read and
    // written again.
    EXPECT_EQ(StatsPayload::encode(decoded), StatsPayload::encode(a));
}

TEST(StatsPayloadTest, RefusesTextsThatAreNoStatisticsFile) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The format must be an integer no greater than 1. A 1.0 is refused although its message
    // prints 1, as is the text "1"; 0 and -3 pass. A missing format reads as null.
    const std::vector<Case> cases = {
        {"[1]", "non è un oggetto"},
        {"{\"format\":2}", "formato 2 non supportato"},
        {"{\"format\":1.5}", "formato 1.5 non supportato"},
        {"{\"format\":1.0}", "formato 1 non supportato"},
        {"{\"format\":\"1\"}", "formato 1 non supportato"},
        {"{\"format\":null}", "formato null non supportato"},
        {"{}", "formato null non supportato"},
        {"{\"format\":0}", "decoded"},
        {"{\"format\":-3}", "decoded"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatError(c.text), c.message) << c.text;
    EXPECT_THROW(StatsPayload::decode("{\"format\":1,"), SyncFormatError);
    // Three hundred nested arrays must end in the same error type as other unreadable input.
    EXPECT_THROW(StatsPayload::decode(std::string(300, '[') + std::string(300, ']')), SyncFormatError);
}

TEST(StatsPayloadTest, SkipsDevicesAndSessionsThatDoNotRead) {
    // Sets the zone for the duration of the test, so the start without a zone further down has a
    // known meaning.
    const ZoneForTest zone;
    // The object is left open so that uses can close it as it is or first append a second value of
    // another kind, such as a duration of 12.0 or an hour given as text.
    const std::string good =
        "{\"uuid\":\"s\",\"startedAt\":\"2024-03-05T14:07:09.120Z\",\"localDay\":\"2024-03-05\",\"localHour\":1,\"durationSec\":12";
    const std::string text = std::string("{\"format\":1,\"resetAt\":\"soon\",\"devices\":[") +
                             "{\"uuid\":\"d1\",\"name\":\"\",\"lastSeenAt\":\"2024-03-05T14:07:09Z\"}," +
                             "{\"uuid\":\"d2\",\"name\":\"No time\"}," + "{\"uuid\":\"\",\"name\":\"x\",\"lastSeenAt\":\"2024-03-05\"}," +
                             "{\"uuid\":\"d3\",\"name\":5,\"lastSeenAt\":\"2024-03-05\"},7],\"sessions\":[" + good + "}," +
                             good + ",\"durationSec\":12.0}," + good + ",\"localHour\":\"1\"}," +
                             "{\"uuid\":\"s2\",\"startedAt\":\"2024-03-05T15:07:09\",\"localDay\":\"d\",\"localHour\":3,"
                             "\"durationSec\":5,\"autoscroll\":1,\"metronome\":true,\"source\":\"radio\",\"score\":7}," +
                             "{\"uuid\":\"s3\",\"startedAt\":\"2024-03-05T14:07:09Z\",\"localDay\":\"d\",\"localHour\":3,"
                             "\"durationSec\":99999999999999}," +
                             "\"nope\"]}";
    const StatsPayload p = StatsPayload::decode(text);
    // A reset that cannot be read counts as no reset and does not make the file fail.
    EXPECT_EQ(p.resetAt(), std::nullopt);
    // Only d1 is kept, and its empty name is allowed. The others lack a time, have an empty uuid,
    // have a number for a name, or are no object.
    ASSERT_EQ(p.devices().size(), 1u);
    EXPECT_EQ(p.devices()[0].name, "");
    ASSERT_EQ(p.sessions().size(), 2u);
    EXPECT_EQ(p.sessions()[0].duration, std::chrono::seconds(12));
    const PlaySession& s2 = p.sessions()[1];
    EXPECT_EQ(s2.uuid, "s2");
    // Optional fields fall back instead of dropping the session: the number 1 is not true, an
    // unknown source becomes viewer, and a numeric score becomes none. Bad required fields do drop
    // it, as with the huge duration of s3.
    EXPECT_FALSE(s2.usedAutoscroll);
    EXPECT_TRUE(s2.usedMetronome);
    EXPECT_EQ(s2.source, PlaySource::viewer);
    EXPECT_EQ(s2.scoreUuid, std::nullopt);
    // A time without a zone is local time (an hour ahead of UTC here).
    EXPECT_EQ(isoOf(s2.startedAt), "2024-03-05T14:07:09.000Z");
    for (const char* reset : {"", ",\"resetAt\":null", ",\"resetAt\":17"}) {
        EXPECT_EQ(StatsPayload::decode(std::string("{\"format\":1") + reset + "}").resetAt(), std::nullopt) << reset;
    }
}

TEST(StatsPayloadTest, MergingInEitherOrderGivesOneText) {
    // Both sides hold the uuid "same" with different durations. The choice must not depend on
    // which side comes first, so the copy with the greater text wins.
    PlaySession a1 = session("same", kT);
    PlaySession b1 = session("same", kT);
    b1.duration = std::chrono::seconds(75);  // the greater text: "75" after "60"
    PlaySession b2 = session("same-text", kT);
    b2.duration = std::chrono::microseconds(60'400'000);  // written as 60, like a's
    b2.localHour = 15;
    // The reset is ten seconds before the sessions, so it is carried into the merge without
    // removing one of them.
    const StatsPayload a(utcMillis(kT - 10'000), {a1, session("only-a", kT), session("same-text", kT)},
                         {device("d1", "Alpha", kT), device("d2", "Beta", kT)});
    const StatsPayload b(std::nullopt, {b1, session("only-b", kT), b2},
                         {device("d1", "Alpha", kT + 1), device("d2", "Gamma", kT), device("d3", "C", kT)});
    const std::string ab = StatsPayload::encode(StatsPayload::merge(a, b));
    EXPECT_EQ(ab, StatsPayload::encode(StatsPayload::merge(b, a)));
    const StatsPayload merged = StatsPayload::merge(a, b);
    // The four distinct uuids start at one instant, so they are ordered by uuid: only-a, only-b,
    // same, same-text.
    ASSERT_EQ(merged.sessions().size(), 4u);
    EXPECT_EQ(merged.sessions()[0].uuid, "only-a");
    EXPECT_EQ(merged.sessions()[2].uuid, "same");
    EXPECT_EQ(merged.sessions()[2].duration, std::chrono::seconds(75));
    EXPECT_EQ(merged.resetAt(), utcMillis(kT - 10'000));
    ASSERT_EQ(merged.devices().size(), 3u);
    // For d1 the later sighting wins. For d2 the times are equal, so the greater name, Gamma over
    // Beta, decides.
    EXPECT_EQ(merged.devices()[0].lastSeenAt, utcMillis(kT + 1));
    EXPECT_EQ(merged.devices()[1].name, "Gamma");
    // Equal texts keep the first met.
    EXPECT_EQ(StatsPayload::merge(a, b).sessions()[3].duration, std::chrono::seconds(60));
    EXPECT_EQ(StatsPayload::merge(b, a).sessions()[3].duration, std::chrono::microseconds(60'400'000));
    // Idempotent: a payload with itself or with nothing is its normal form.
    EXPECT_EQ(StatsPayload::encode(StatsPayload::merge(merged, merged)), ab);
    // Merging with an empty payload adds nothing, so a device with no statistics leaves the
    // others' text unchanged.
    EXPECT_EQ(StatsPayload::encode(StatsPayload::merge(StatsPayload(), merged)), ab);
}

TEST(StatsPayloadTest, ADeviceMetTwiceAtOneTimeKeepsTheGreaterNameOrTheFirst) {
    PlayDevice first = device("d", "Same", kT);
    // The instant and the name are equal, so only the UTC flag shows which of the two copies the
    // merge kept.
    first.lastSeenAt = DateTime::fromMillisecondsSinceEpoch(kT, false);  // one instant, local this time
    const StatsPayload a(std::nullopt, {}, {first});
    const StatsPayload b(std::nullopt, {}, {device("d", "Same", kT)});
    EXPECT_FALSE(StatsPayload::merge(a, b).devices()[0].lastSeenAt.isUtc());
    EXPECT_TRUE(StatsPayload::merge(b, a).devices()[0].lastSeenAt.isUtc());
    const StatsPayload c(std::nullopt, {}, {device("d", "Samf", kT)});
    // "Samf" is greater than "Same" at its last letter and wins in both orders; the rule of the
    // first met applies only to equal names.
    EXPECT_EQ(StatsPayload::merge(a, c).devices()[0].name, "Samf");
    EXPECT_EQ(StatsPayload::merge(c, a).devices()[0].name, "Samf");
}

TEST(StatsPayloadTest, AResetRemovesEarlierSessionsFromEitherSide) {
    const DateTime reset = utcMillis(kT);
    // The limit is strict: a session starting exactly at the reset stays, and one starting a
    // millisecond earlier goes.
    const StatsPayload a(reset, {session("before", kT - 1), session("at", kT)}, {device("d", "D", kT - 50'000)});
    // This side has no reset of its own, yet its old session must go too, or merging would bring
    // back statistics that were cleared elsewhere.
    const StatsPayload b(std::nullopt, {session("old", kT - 60'000), session("after", kT + 1)}, {});
    for (const StatsPayload& m : {StatsPayload::merge(a, b), StatsPayload::merge(b, a)}) {
        std::vector<std::string> uuids;
        for (const auto& s : m.sessions()) uuids.push_back(s.uuid);
        // Newest first: the session at kT + 1 goes before the one at kT.
        EXPECT_EQ(uuids, (std::vector<std::string>{"after", "at"}));
        EXPECT_EQ(m.devices().size(), 1u);  // devices are never dropped for the reset
    }
    // Encoding alone applies the reset too.
    const StatsPayload decoded = StatsPayload::decode(StatsPayload::encode(a));
    ASSERT_EQ(decoded.sessions().size(), 1u);
    EXPECT_EQ(decoded.sessions()[0].uuid, "at");
    // The later of two resets wins.
    EXPECT_EQ(StatsPayload::merge(StatsPayload(utcMillis(5), {}, {}), StatsPayload(utcMillis(9), {}, {})).resetAt(), utcMillis(9));
}

}  // namespace
}  // namespace bramet
