#pragma once

// Maps the JSON of a SongBook Pro backup to the entry records the restore
// engine imports: one new version per song, its viewer settings, tags (its
// labels and folders), setlists with their song items, and the PDFs of PDF
// songs. Ids become name-based uuids, so a backup imported again (on any
// device) gives the same uuids. Songs that cannot come in are listed with
// their reason; a PDF that fails its checksum fails the whole read.
// Stateless; any thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/domain/date_time.hpp"
#include "features/import/domain/models/songbook_pro_import_bundle.hpp"

namespace bramet {

class SongbookProLibraryMapper {
public:
    // PDF file name under "pdf/" -> its bytes.
    using PdfFiles = std::map<std::string, std::shared_ptr<const std::string>>;

    // The URL namespace of RFC 4122 and our own fixed prefix: never change
    // either once shipped, or a second import no longer finds the first.
    // The caps of the ChordPro import: a song's text at most as long as a
    // song file it reads, its title and other fields a line's worth, and
    // no more songs in one import than a large songbook holds. A song past
    // a length cap is left out with its reason; songs past the number are
    // counted.
    static constexpr std::size_t kMaxTextBytes = 256u * 1024u;
    static constexpr std::size_t kMaxFieldBytes = 1024;
    static constexpr std::size_t kMaxSongs = 10'000;

    static constexpr std::string_view kUrlNamespace = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";
    static constexpr std::string_view kIdentityPrefix = "https://bramet.app/import/songbook-pro/";

    // `now` gives the time of songs and setlists without a readable one.
    static SongbookProImportBundle map(const nlohmann::json& data, std::string_view formatVersion,
                                       const PdfFiles& pdfs,
                                       const std::function<DateTime()>& now = &DateTime::nowLocal);

    // Lower-case hexadecimal MD5 of the bytes.
    static std::string md5Hex(std::string_view bytes);
    // The uuid of a song, setlist or tag by the identity rule ("song:12", "set:3", "tag:rock").
    static std::string identity(std::string_view name);
};

}  // namespace bramet
