// Every test binary keeps the app's data (the preferences file above all) in a
// folder of its own, made fresh when the binary starts and removed when it
// ends, instead of the user's ~/.local/share; its temporary files go below it
// too, instead of the shared /tmp. Binaries run side by side under ctest: a
// one-time hint one of them marks as seen, a key it writes, or a file the app
// leaves under a fixed name in its temporary folder (an export, a download)
// must not change what another binary's tests see, nor what the next run sees.
// Built into each test binary (not the support library), so the folder is set
// before any test or test environment runs.
//
// The folder starts as a library that has already seen this version's notes:
// a root test's library holds songs, and the What's new sheet would otherwise
// open over the screen it drives. The notes' own tests give a store of their own.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

struct PrivateDataHome {
    std::filesystem::path folder;

    static void markNotesSeen(const std::filesystem::path& appData) {
        std::error_code ec;
        if (!std::filesystem::create_directory(appData, ec)) return;
        std::filesystem::permissions(appData, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
        const std::string version = BRAMET_TEST_APP_VERSION;
        const auto firstDot = version.find('.');
        const auto secondDot = firstDot == std::string::npos ? firstDot : version.find('.', firstDot + 1);
        std::ofstream(appData / "preferences.json")
            << "{\"whats_new_seen_v1\":\"" << version.substr(0, secondDot) << "\"}\n";
    }

    PrivateDataHome() {
        std::error_code ec;
        auto base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string name = (base / "bramet-test-data-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) return;
        folder = name;
        ::setenv("XDG_DATA_HOME", name.c_str(), 1);
        auto temporary = folder / "tmp";
        if (std::filesystem::create_directory(temporary, ec)) ::setenv("TMPDIR", temporary.c_str(), 1);
        markNotesSeen(folder / "app.bramet.Bramet");
    }
    ~PrivateDataHome() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

const PrivateDataHome kPrivateDataHome;

}  // namespace
