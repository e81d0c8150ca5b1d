#pragma once

// The platform's file and folder choosers, behind an interface so the
// services above them run against a scripted fake in tests. Main thread
// only; each call answers once, on the main loop.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/data/services/picked_files.hpp"

namespace bramet {

class FileChooser {
public:
    virtual ~FileChooser() = default;

    // One file, restricted to the lower-case extensions (no dots); none when cancelled.
    virtual void pickFile(const std::vector<std::string>& extensions,
                          std::function<void(std::optional<ChosenFile>)> done) = 0;
    // Several files; an empty list when cancelled.
    virtual void pickFiles(const std::vector<std::string>& extensions,
                           std::function<void(std::vector<ChosenFile>)> done) = 0;
    // A folder's path; none when cancelled.
    virtual void pickFolder(std::function<void(std::optional<std::string>)> done) = 0;
    // The save-as dialog proposing `suggestedName`; the chosen path, none
    // when cancelled. An existing file is replaced only after the dialog's
    // own confirmation. Choosers that cannot save throw std::logic_error.
    virtual void saveFile(const std::string& suggestedName, std::function<void(std::optional<std::string>)> done);
};

}  // namespace bramet
