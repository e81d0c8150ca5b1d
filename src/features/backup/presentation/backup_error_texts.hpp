#pragma once

// The sentence a person reads when a backup, a restore or a backup's
// deletion failed: chosen by the backup's own kind of failure, else by the
// kind of the store's or the disk's error; in English, Spanish or Italian by
// language code. The error's text ("SHA-256 mismatch: expected …") goes to
// the log only. Any thread.

#include <exception>
#include <string>
#include <string_view>

namespace bramet {

std::string backupErrorSentence(const std::exception_ptr& error, std::string_view languageCode);

}  // namespace bramet
