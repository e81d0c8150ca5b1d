#pragma once

// Choosing files of given kinds through the platform chooser, with the check
// of the chosen name's extension. Main thread only.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/services/file_chooser.hpp"

namespace bramet {

class ExtensionFilePicker {
public:
    // Shows a snack bar for the given time. The caller passes an empty
    // function when its screen is gone, and nothing is shown.
    using ShowMessage = std::function<void(const std::string& text, std::chrono::milliseconds duration)>;

    static constexpr std::chrono::milliseconds messageDuration{4000};

    // `languageCode` gives the current language ("it", "es", else English).
    ExtensionFilePicker(FileChooser& chooser, std::function<std::string()> languageCode);

    // One file whose name ends in one of the extensions; none when cancelled
    // or when the name does not match (then the message says which kinds fit).
    void pick(std::vector<std::string> extensions, ShowMessage showMessage,
              std::function<void(std::optional<ChosenFile>)> done);
    // Several ChordPro-like files, zips or MobileSheets backups; none when cancelled.
    void pickMultiple(std::function<void(std::optional<std::vector<ChosenFile>>)> done);

    // "pro", "chordpro", "chopro", "crd", "cho", "chord", "zip", "msb".
    static const std::vector<std::string>& multipleExtensions();
    // Whether the name ends in "." + one of the lower-case extensions, ignoring case.
    static bool matchesExtension(std::string_view fileName, const std::vector<std::string>& extensions);
    static std::string unsupportedFileMessage(std::string_view languageCode,
                                              const std::vector<std::string>& extensions);

private:
    FileChooser& _chooser;
    std::function<std::string()> _languageCode;
};

}  // namespace bramet
