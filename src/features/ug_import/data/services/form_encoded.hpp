#pragma once

// A query parameter value as application/x-www-form-urlencoded writes it:
// blanks as "+", everything but unreserved characters escaped. Any thread.

#include <string>

namespace bramet {

std::string formEncoded(const std::string& value);

}  // namespace bramet
