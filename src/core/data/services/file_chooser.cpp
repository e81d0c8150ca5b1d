/*
 * Gives choosers without a save dialog a default that throws instead of answering.
 */
#include "core/data/services/file_chooser.hpp"

#include <stdexcept>

namespace bramet {

void FileChooser::saveFile(const std::string&, std::function<void(std::optional<std::string>)>) {
    throw std::logic_error("this file chooser cannot save files");
}

}  // namespace bramet
