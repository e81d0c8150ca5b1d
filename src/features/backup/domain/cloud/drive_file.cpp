/*
 * Chooses the text that stands for an account, falling back to the e-mail address when the display
 * name is missing or blank.
 */
#include "features/backup/domain/cloud/drive_file.hpp"

#include "core/text/text.hpp"

namespace bramet {

std::string CloudAccount::label() const {
    if (displayName) {
        std::string trimmed = text::trim(*displayName);
        if (!trimmed.empty()) return trimmed;
    }
    return emailAddress;
}

}  // namespace bramet
