/*
 * Runs openMediaLink over a table of links and checks where each one ends: in the local player's
 * callback, in the YouTube callback, with the system launcher, or nowhere, together with the text
 * the snack bar shows. The audio folder is built on disk once and shared by the cases, while
 * window, snack bar, timers and launcher are made anew for each. Results are read after the main
 * loop has been pumped for the returned task.
 */
#include "features/listening/presentation/open_media_link.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "l10n/app_messages.hpp"
#include "support/fake_timer_source.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

// Records the addresses handed to the system; answers as told.
class RecordingLauncher final : public UrlLauncher {
public:
    bool opens = true;
    std::vector<std::string> launched;
    Task<bool> launch(const std::string& url) override {
        // Recorded before answering, so a launch that is refused still leaves its address in the
        // list.
        launched.push_back(url);
        return readyTask(opens);
    }
};

TEST(OpenMediaLinkTest, WhereEachLinkGoes) {
    BRAMET_REQUIRE_GTK();
    // The process id in the name keeps two runs at the same time from sharing, and deleting, one
    // folder.
    const fs::path root = fs::temp_directory_path() / ("bramet_links_" + std::to_string(::getpid()));
    fs::create_directories(root / "audio");
    std::ofstream(root / "audio" / "take.wav") << "RIFF";
    std::ofstream(root / "elsewhere.wav") << "RIFF";
    // The link's own path lies inside the audio folder but its target does not: comparing
    // unresolved paths alone would let it through.
    fs::create_symlink(root / "elsewhere.wav", root / "audio" / "sneaky.wav");

    struct Case {
        const char* name;
        ScoreMediaKind kind;
        std::string url;
        bool launcherOpens;
        const char* played;  // "local", "youtube:<id>", "launched" or ""
        const char* snack;
    };
    const Case cases[] = {
        {"local audio in the audio folder", ScoreMediaKind::localAudio, (root / "audio" / "take.wav").string(), true,
         "local", ""},
        {"local audio gone", ScoreMediaKind::localAudio, (root / "audio" / "gone.wav").string(), true, "",
         "The file is not there any more."},
        {"local audio outside the folder", ScoreMediaKind::localAudio, (root / "elsewhere.wav").string(), true, "",
         "I cannot open this link."},
        {"a link out of the folder", ScoreMediaKind::localAudio, (root / "audio" / "sneaky.wav").string(), true, "",
         "I cannot open this link."},
        {"YouTube Music stays in the app", ScoreMediaKind::youtubeMusic,
         "https://music.youtube.com/watch?v=dQw4w9WgXcQ", true, "youtube:dQw4w9WgXcQ", ""},
        {"Apple Music goes to the system", ScoreMediaKind::appleMusic, "https://music.apple.com/album/1", true,
         "launched", ""},
        {"nothing takes it", ScoreMediaKind::spotify, "https://open.spotify.com/track/1", false, "launched",
         "I cannot open this link."},
        {"not a web address", ScoreMediaKind::other, "file:///etc/passwd", true, "", "I cannot open this link."},
        {"a custom scheme", ScoreMediaKind::other, "javascript:alert(1)", true, "", "I cannot open this link."},
    };
    AppMessages messages("en");
    for (const auto& c : cases) {
        Gtk::Window window;
        SnackBarHost snacks;
        window.add(snacks);
        test::FakeTimerSource timers;
        RecordingLauncher launcher;
        launcher.opens = c.launcherOpens;
        std::string played;
        ScoreMediaLink link{c.kind, c.url};
        auto task = openMediaLink({launcher, snacks, timers, messages.current(), root / "audio"}, link,
                                  {[&](const ScoreMediaLink&) { played = "local"; },
                                   [&](const ScoreMediaLink&, const std::string& id) { played = "youtube:" + id; }});
        test::pumpMainContextUntil(nullptr, [&] { return task.done(); }, 5);
        // A launch counts as soon as the launcher was asked, whatever it answered. In "nothing
        // takes it" it records the address and returns false, so the case expects both "launched"
        // and the snack text.
        if (!launcher.launched.empty() && played.empty()) played = "launched";
        EXPECT_EQ(played, c.played) << c.name;
        EXPECT_EQ(snacks.currentText(), c.snack) << c.name;
    }
    // Removes the symlink itself without following it.
    fs::remove_all(root);
}

}  // namespace
}  // namespace bramet
