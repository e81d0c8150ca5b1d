#pragma once

// Credits a song carries about where it came from: the author at the source
// site ("x_bramet_source_author", written by the web import and held apart
// from the editable text), a comment thanking someone, and the display name
// of the source address. Pure; any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bramet {

class SourceNote {
public:
    // The name thanked in the first thanks comment ("{c: Thanks to Ann}").
    static std::optional<std::string> creditOf(std::string_view text);
    // The same for the inner text of one directive ("c: with thanks to Ann").
    static std::optional<std::string> creditOfDirective(std::string_view inner);

    // The source-author lines (trimmed, each followed by LF) and the rest.
    static std::pair<std::string, std::string> splitAuthor(std::string_view text);

    static std::optional<std::string> authorOf(std::string_view text);

    // The directive line recording an author; the name stays on one line and
    // inside the directive.
    static std::string authorDirective(std::string_view author);

    // The song site's display name, else the http(s) host without "www.".
    static std::optional<std::string> sourceName(const std::optional<std::string>& url);

    // "Site – author · Thanks to X": the line shown under the song.
    static std::optional<std::string> label(std::string_view text, const std::optional<std::string>& url,
                                            const std::function<std::string(const std::string&)>& thanks);
};

}  // namespace bramet
