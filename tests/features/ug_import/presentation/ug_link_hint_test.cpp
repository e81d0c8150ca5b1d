/*
 * Checks the card that takes a song link from the clipboard: paste() asks for the text through a
 * callback, and the answer either opens a tidied link or puts up a notice. The fixture keeps the
 * answer callbacks in pending and the links in opened, so a test decides when the clipboard
 * replies. Timers are fake and move only when advanced.
 */
#include "features/ug_import/presentation/widgets/ug_link_hint.hpp"

#include <gtest/gtest.h>

#include "l10n/app_messages.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

class UgLinkHintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no widget is built without a
        // display.
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    }
    std::unique_ptr<UgLinkHint> make(std::string_view locale = "en") {
        AppMessages messages(locale);
        auto hint = std::make_unique<UgLinkHint>(UgLinkHint::Deps{
            .l10n = messages.get(),
            .timers = timers,
            .readClipboard = [this](UgLinkHint::TextAnswer answer) { pending.push_back(std::move(answer)); },
            .onClose = [this] { ++closed; },
            .openLink = [this](const std::string& link) { opened.push_back(link); }});
        return hint;
    }

    test::FakeTimerSource timers;
    std::vector<UgLinkHint::TextAnswer> pending;
    std::vector<std::string> opened;
    int closed = 0;
};

TEST_F(UgLinkHintTest, ClipboardTextsLeadToTheLinkOrToTheNotice) {
    struct Case {
        const char* name;
        std::optional<std::string> clipboard;
        const char* link;  // nullptr: the notice
    };
    // The first link loses its query and fragment. In the second, scheme and host become lower
    // case and www turns into tabs, but the path keeps its capitals. "/tab/12345" lacks a segment
    // after the number and gets the notice.
    const Case cases[] = {
        {"words around a link", "see https://tabs.ultimate-guitar.com/tab/jo-lane/blue-road-chords-1?app=1#x ok",
         "https://tabs.ultimate-guitar.com/tab/jo-lane/blue-road-chords-1"},
        {"capitals, path case kept", "HTTPS://WWW.ULTIMATE-GUITAR.COM/TAB/Jo-Lane/Blue-Road",
         "https://tabs.ultimate-guitar.com/TAB/Jo-Lane/Blue-Road"},
        {"playlist link", "https://www.ultimate-guitar.com/playlist/shared/AbC123", nullptr},
        {"home page", "https://www.ultimate-guitar.com/", nullptr},
        {"two segments", "https://tabs.ultimate-guitar.com/tab/12345", nullptr},
        {"no text", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh card for each case, so a notice left by an earlier one cannot satisfy the check.
        auto hint = make();
        hint->show();
        opened.clear();
        pending.clear();
        hint->paste();
        ASSERT_EQ(pending.size(), 1u);
        pending[0](c.clipboard);
        if (c.link) {
            EXPECT_EQ(opened, std::vector<std::string>{c.link});
            EXPECT_FALSE(hint->noticeSlot().notice().has_value());
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(hint->noticeSlot().notice(), "There is no Ultimate Guitar song link in the clipboard.");
        }
    }
}

TEST_F(UgLinkHintTest, AnAnswerAfterTheCardWentDoesNothing) {
    auto hint = make("it");
    hint->show();
    hint->paste();
    hint.reset();  // the editor closed while the clipboard was read
    // The callback outlives its card, so it must find out that the card is gone before touching
    // it.
    pending[0](std::string("https://tabs.ultimate-guitar.com/tab/jo-lane/blue-road-chords-1"));
    EXPECT_TRUE(opened.empty());
    timers.advance(5s);  // no timer of the gone card fires
}

}  // namespace
}  // namespace bramet
