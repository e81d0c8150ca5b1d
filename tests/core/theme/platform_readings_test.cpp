/*
 * Checks how contrast, accent colour and theme names reported by the desktop become values the
 * theme can use. The contrast and accent readers send requests over PlatformChannels and take the
 * answers later, so a fake platform holds each reply until the test gives it, including after the
 * reader has gone. Readings that are missing or make no sense must end as no value, not as an
 * error.
 */
#include <gtest/gtest.h>

#include "core/platform/platform_channels.hpp"
#include "core/theme/platform/system_accent_color.hpp"
#include "core/theme/platform/system_appearance.hpp"
#include "core/theme/platform/system_contrast_notifier.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResponse;

// A platform whose answers the test gives by hand.
struct FakePlatform {
    // Requests in the order they came, named channel/method. Answered ones stay, so an index
    // counts from the first request.
    std::vector<std::pair<std::string, MethodReply>> pending;
    // The handler captures this, so a FakePlatform must stay where it was built.
    PlatformChannels channels{[this](const std::string& channel, MethodCall call, MethodReply reply) {
        pending.emplace_back(channel + "/" + call.method, std::move(reply));
    }};
};

TEST(SystemContrastNotifier, ClampsWhatThePlatformSends) {
    PlatformChannels none;
    SystemContrastNotifier notifier(none);
    struct Case {
        const char* name;
        nlohmann::json argument;
        std::optional<double> expected;
    };
    // Numbers are clamped to 0..1, so 1.7 becomes 1.0, and the integer 1 counts as a number. Null
    // and text clear the level.
    const Case cases[] = {
        {"Above", 1.7, 1.0},   {"Below", -0.2, 0.0},         {"Inside", 0.25, 0.25},
        {"None", nullptr, {}}, {"NotANumber", "high", {}},   {"Integer", 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a known level, so an empty result shows that the call cleared it.
        notifier.level().set(0.5);
        const MethodResponse answer = notifier.handlePlatformCall({"onContrastChanged", c.argument});
        EXPECT_TRUE(answer.isSuccess());
        EXPECT_TRUE(answer.value.is_null());
        EXPECT_EQ(notifier.level().get(), c.expected);
    }
    notifier.level().set(0.5);
    // An unknown method is also answered with success, but leaves the level alone.
    EXPECT_TRUE(notifier.handlePlatformCall({"somethingElse", 0.1}).isSuccess());
    EXPECT_EQ(notifier.level().get(), 0.5);
}

TEST(SystemContrastNotifier, NoNativeSideKeepsNoneAndLogsInItalian) {
    AppLogger::setMinimumLevel(LogLevel::debug);
    // The notifier logs while it is being built, so the capture has to exist first.
    test::LogCapture log;
    PlatformChannels none;
    SystemContrastNotifier notifier(none);
    EXPECT_EQ(notifier.level().get(), std::nullopt);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_TRUE(log.lines().back().starts_with("Contrasto di sistema non disponibile: ")) << log.lines().back();
}

TEST(SystemContrastNotifier, AnswersAfterTheHolderIsGoneAreDropped) {
    FakePlatform platform;
    auto notifier = std::make_unique<SystemContrastNotifier>(platform.channels);
    // Building the notifier already sends the first request.
    ASSERT_EQ(platform.pending.size(), 1u);
    EXPECT_EQ(platform.pending[0].first, "app.bramet/contrast/getContrast");
    // An answer to a request is clamped like a pushed value: 3.0 becomes 1.0.
    platform.pending[0].second(MethodResponse::success(3.0));
    EXPECT_EQ(notifier->level().get(), 1.0);
    notifier->refresh();
    // The second request is still open when its holder is destroyed.
    notifier.reset();
    platform.pending[1].second(MethodResponse::success(0.2));  // must not touch the dead holder
}

TEST(SystemAccentColor, ReadsOncePerResumeAndFallsBackToNone) {
    AppLogger::setMinimumLevel(LogLevel::debug);
    test::LogCapture log;
    FakePlatform platform;
    SystemAccentColor accent(platform.channels);
    accent.ensureRead();
    // The first read is still waiting, so this one must not send another request.
    accent.ensureRead();
    ASSERT_EQ(platform.pending.size(), 1u);
    EXPECT_TRUE(accent.isLoading());
    // The colour arrives without alpha and is made opaque: #3584e4 becomes 0xFF3584E4.
    platform.pending[0].second(MethodResponse::success({{"color", "#3584e4"}, {"source", "portal"}}));
    EXPECT_EQ(accent.color().get(), 0xFF3584E4u);

    // Only after forget() does ensureRead() ask the platform again.
    accent.forget();
    accent.ensureRead();
    ASSERT_EQ(platform.pending.size(), 2u);
    platform.pending[1].second(MethodResponse::error("timeout", "portal did not answer"));
    // A failed read drops the earlier colour instead of keeping it.
    EXPECT_EQ(accent.color().get(), std::nullopt);
    EXPECT_EQ(log.lines().back(), "Colore di sistema non disponibile: portal did not answer");
}

// The value comes straight from JSON, so null and numbers must be turned down as well as short or
// malformed text.
TEST(SystemAccentColor, ParsesOnlySixDigitHex) {
    EXPECT_EQ(SystemAccentColor::parseHex("#aacbff"), 0xFFAACBFFu);
    EXPECT_EQ(SystemAccentColor::parseHex(nullptr), std::nullopt);
    EXPECT_EQ(SystemAccentColor::parseHex("#abc"), std::nullopt);
    EXPECT_EQ(SystemAccentColor::parseHex("#gg0000"), std::nullopt);
    EXPECT_EQ(SystemAccentColor::parseHex(12), std::nullopt);
}

TEST(SystemAppearance, ThemeNames) {
    struct Case {
        const char* name;
        bool dark, highContrast;
    };
    // Both -dark and :dark mark a dark theme, in capitals or not, and so does the inverse high
    // contrast one. Darkish shows that merely containing the word is not enough.
    const Case cases[] = {
        {"Adwaita", false, false},          {"Adwaita-dark", true, false},   {"Adwaita:dark", true, false},
        {"HighContrast", false, true},      {"HighContrastInverse", true, true}, {"Yaru-Dark", true, false},
        {"Darkish", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemAppearance::isDarkThemeName(c.name), c.dark);
        EXPECT_EQ(SystemAppearance::isHighContrastThemeName(c.name), c.highContrast);
    }
}

}  // namespace
}  // namespace bramet
