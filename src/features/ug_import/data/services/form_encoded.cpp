/*
 * Percent-escapes a value through GLib, then writes each blank as a plus; a literal plus is
 * already %2B by then.
 */
#include "features/ug_import/data/services/form_encoded.hpp"

#include <glib.h>

#include "core/text/text.hpp"

namespace bramet {

std::string formEncoded(const std::string& value) {
    char* escaped = g_uri_escape_string(value.c_str(), nullptr, false);
    std::string out = escaped ? escaped : "";
    g_free(escaped);
    return text::replaceAll(out, "%20", "+");
}

}  // namespace bramet
