/*
 * Pins the exact texts that usage events carry: size buckets, names on the wire, import origins
 * and ages in days. Most tests run a table of inputs through one pure function and compare the
 * result. The last two call the shortcut functions with a recording service and read back the
 * event, its daily flag and its properties in order. A change to a text expected here changes what
 * is sent.
 */
#include "core/domain/analytics/analytics_shortcuts.hpp"
#include "core/domain/analytics/analytics_vocabulary.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/recording_analytics_service.hpp"

namespace bramet {
namespace {

using test::propertyTexts;
using test::RecordingAnalyticsService;
using ::testing::ElementsAre;

TEST(AnalyticsBuckets, EveryBoundaryFallsInTheWrittenBucket) {
    struct Case {
        // A pointer to the bucket function sits in each row, so one table and one loop serve them
        // all.
        std::string (*bucket)(long long);
        long long value;
        std::string expected;
    };
    // Values sit on both sides of many boundaries, such as 5 in "1-5" and 6 in "6-10". Numbers
    // below zero fall into the lowest bucket, and an import count of 0 is written "1" because that
    // scale has no zero.
    const std::vector<Case> cases{
        {songsBucket, -3, "0"},         {songsBucket, 0, "0"},          {songsBucket, 1, "1-5"},
        {songsBucket, 5, "1-5"},        {songsBucket, 6, "6-10"},       {songsBucket, 11, "11-14"},
        {songsBucket, 14, "11-14"},     {songsBucket, 15, "15-49"},     {songsBucket, 40, "15-49"},
        {songsBucket, 50, "50-99"},     {songsBucket, 199, "100-199"},  {songsBucket, 200, "200-299"},
        {songsBucket, 499, "300-499"},  {songsBucket, 999, "500-999"},  {songsBucket, 1000, "1000+"},
        {setlistsBucket, 0, "0"},       {setlistsBucket, 1, "1"},       {setlistsBucket, 2, "2-5"},
        {setlistsBucket, 20, "6-20"},   {setlistsBucket, 21, "21+"},    {ageBucket, -1, "0"},
        {ageBucket, 1, "1-6"},          {ageBucket, 7, "7-29"},         {ageBucket, 30, "30-89"},
        {ageBucket, 90, "90+"},         {importCountBucket, 0, "1"},    {importCountBucket, 2, "2-10"},
        {importCountBucket, 11, "11-50"}, {importCountBucket, 200, "51-200"}, {importCountBucket, 201, "201+"},
        {stallCountBucket, 1, "1"},     {stallCountBucket, 2, "2"},     {stallCountBucket, 3, "3-5"},
        {stallCountBucket, 6, "6+"},    {stalledSecondsBucket, 9, "0-9"}, {stalledSecondsBucket, 10, "10-29"},
        {stalledSecondsBucket, 59, "30-59"}, {stalledSecondsBucket, 119, "60-119"},
        {stalledSecondsBucket, 120, "120+"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bucket(c.value), c.expected) << "value " << c.value;
}

// Many names are the member name in snake case, but some are set by hand: feature is sent as "f"
// and autoBackup as "auto". Deriving the names from the members would therefore change what is
// sent.
TEST(AnalyticsVocabulary, WireNamesDifferFromMemberNamesWhereWritten) {
    EXPECT_EQ(wireName(AnalyticsKey::shareFrom), "share_from");
    EXPECT_EQ(wireName(AnalyticsKey::feature), "f");
    EXPECT_EQ(wireName(AnalyticsKey::autoBackup), "auto");
    EXPECT_EQ(wireName(AnalyticsKey::secs), "secs");
    EXPECT_EQ(wireName(AppFeature::fitScreen), "fit_screen");
    EXPECT_EQ(wireName(AppFeature::tab), "tab");
    EXPECT_EQ(wireName(ImportVia::accordiSpartiti), "accordi_spartiti");
    EXPECT_EQ(wireName(ImportVia::share), "share");
    EXPECT_EQ(wireName(ImportOrigin::ugText), "ug_text");
    EXPECT_EQ(wireName(ShareFrom::ultimateGuitar), "ultimate_guitar");
    EXPECT_EQ(wireName(AnalyticsEvent::youtubeStall), "youtube_stall");
    EXPECT_EQ(wireName(AnalyticsEvent::liveModeStarted), "live_mode_started");
}

TEST(AnalyticsVocabulary, SnakeCaseLowersEveryCapital) {
    EXPECT_EQ(snakeCase("angloSaxon"), "anglo_saxon");
    EXPECT_EQ(snakeCase("highContrast"), "high_contrast");
    EXPECT_EQ(snakeCase("dark"), "dark");
    // In UTF-8 the accented capital is made of bytes outside A-Z, so it passes through unchanged,
    // while the C gains an underscore and is lowered.
    EXPECT_EQ(snakeCase("ÀbC"), "Àb_c");  // only A-Z change
}

TEST(AnalyticsVocabulary, OriginsOfFileNames) {
    struct Case {
        std::vector<std::string> names;
        ImportOrigin expected;
    };
    // Rank decides, not position: .lst wins over .msb although it comes later in the first row,
    // and it also wins over .chopro, which in turn wins over .msb. Case is ignored. Only the final
    // ending counts, so "readme.msb.txt" is generic, as is an empty list.
    const std::vector<Case> cases{
        {{"a.cho", "b.msb", "c.lst"}, ImportOrigin::linkesoft},
        {{"a.cho", "B.MSB"}, ImportOrigin::mobilesheets},
        {{}, ImportOrigin::generic},
        {{"x.sbpbackup"}, ImportOrigin::songbookpro},
        {{"song.CHOPRO", "list.lst"}, ImportOrigin::linkesoft},
        {{"song.chopro", "a.msb"}, ImportOrigin::onsong},
        {{"notes.txt", "readme.msb.txt"}, ImportOrigin::generic},
    };
    for (const auto& c : cases) EXPECT_EQ(originFromFileNames(c.names), c.expected) << ::testing::PrintToString(c.names);
}

TEST(AnalyticsVocabulary, ImportPropsKeepTheirOrderAndSendTheShareSourceOnlyWhenGiven) {
    // The way of import is the last argument but the first property. A missing share source leaves
    // its property out altogether.
    EXPECT_THAT(propertyTexts(importProps(3, ImportOrigin::generic, std::nullopt, ImportVia::fileChordpro)),
                ElementsAre("via=file_chordpro", "n=2-10", "origin=generic"));
    EXPECT_THAT(propertyTexts(importProps(1, ImportOrigin::none, ShareFrom::whatsapp, ImportVia::share)),
                ElementsAre("via=share", "n=1", "origin=none", "share_from=whatsapp"));
}

TEST(AnalyticsVocabulary, AgeCountsCalendarDays) {
    struct Case {
        std::optional<std::string> from;
        std::string to;
        long long days;
    };
    // A missing start, a text that is no date and an impossible date such as 30 February all count
    // as 0 days. Dates are compared, not hours, so a day made longer or shorter by a clock change
    // is still one day.
    const std::vector<Case> cases{
        {std::nullopt, "2026-03-29", 0},
        {"not a day", "2026-03-29", 0},
        {"2026-02-30", "2026-03-29", 0},
        {"2026-03-28", "2026-03-29", 1},  // across the spring change in Europe
        {"2026-10-24", "2026-10-26", 2},  // across the autumn change
        {"2025-12-31", "2026-01-01", 1},
        {"2026-03-29", "2026-03-29", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(calendarDaysBetween(c.from, c.to), c.days) << c.to;
}

TEST(AnalyticsShortcuts, RecordWhatEachReportSends) {
    RecordingAnalyticsService analytics;
    featureUsed(analytics, AppFeature::listenYoutube);
    // The value is turned into snake case on the way, so the event carries "anglo_saxon".
    settingChanged(analytics, SettingKey::palette, "angloSaxon");
    songOpened(analytics, SongKind::pdf, SongOpenedFrom::library);
    importFailed(analytics, ImportVia::ug, ImportError::network);
    // Stops the test here if an event is missing, since the lines below index the list.
    ASSERT_EQ(analytics.events.size(), 4u);
    EXPECT_TRUE(analytics.events[0].daily);
    EXPECT_THAT(propertyTexts(analytics.events[0].properties), ElementsAre("f=listen_youtube"));
    // A changed setting is sent without the daily mark, unlike the used feature before it and the
    // opened song after it.
    EXPECT_FALSE(analytics.events[1].daily);
    EXPECT_THAT(propertyTexts(analytics.events[1].properties), ElementsAre("key=palette", "val=anglo_saxon"));
    EXPECT_TRUE(analytics.events[2].daily);
    EXPECT_THAT(propertyTexts(analytics.events[2].properties), ElementsAre("kind=pdf", "from=library"));
    EXPECT_THAT(analytics.names(), ElementsAre("feature_used", "settings_changed", "song_opened", "import_failed"));
    EXPECT_THAT(propertyTexts(analytics.events[3].properties), ElementsAre("via=ug", "err=network"));
}

TEST(AnalyticsShortcuts, YoutubeStallSendsBucketsAndNothingWithoutStalls) {
    RecordingAnalyticsService analytics;
    // With a count of 0 nothing is recorded, even though a stalled time of 40 seconds is given.
    youtubeStall(analytics, 0, StallKind::frozen, std::chrono::seconds(40));
    EXPECT_TRUE(analytics.events.empty());
    // 7 stalls fall into "6+", and 125.9 seconds into "120+".
    youtubeStall(analytics, 7, StallKind::both, std::chrono::milliseconds(125'900));
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].event, AnalyticsEvent::youtubeStall);
    EXPECT_THAT(propertyTexts(analytics.events[0].properties), ElementsAre("n=6+", "secs=120+", "kind=both"));
}

}  // namespace
}  // namespace bramet
