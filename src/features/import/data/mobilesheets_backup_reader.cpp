/*
 * Turns the bytes of one backup into ChordPro texts and setlist files, held in memory as a folder.
 * The read walks the container front to back with a cursor: header, skipped blocks, embedded
 * SQLite image, then one content record after another up to an end marker. Only after the whole
 * container has parsed is the image written to a temporary folder and queried for titles, artists,
 * keys, groups and setlists. Records and database rows meet through the song id and, within a
 * song, through their position. Faults found in the container or the database leave as one
 * exception type with an error kind, while file-system errors of the temp folder pass through
 * unchanged.
 */
#include "core/data/services/private_files.hpp"
#include "features/import/data/mobilesheets_backup_reader.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/data/database/sqlite_handles.hpp"
#include "core/text/decode_text_file.hpp"
#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/import/domain/chordpro_import_rules.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"

namespace bramet {

namespace {

// The first bytes of a backup; a mismatch means notABackup, while later faults mean corrupted.
constexpr unsigned char kMagic[4] = {0x49, 0x96, 0x02, 0xD7};
// Stands before every content record, so a wrong length in one record shows up as a mismatch at
// the next.
constexpr unsigned char kRecordMarker[8] = {0x11, 0xDE, 0xDA, 0x2C, 0x51, 0x61, 0x65, 0x9C};
// Progress-handler calls (each every kProgressSteps VM steps) one read may take.
constexpr int kProgressSteps = 1000;
// One call per 1000 steps makes this about 200 million steps. The count belongs to the connection
// and is not reset between queries, so they share one budget.
constexpr long kProgressLimit = 200'000;

// Marked noreturn so that callers such as readDatabase need no return value after a failure.
[[noreturn]] void failMobileSheets(MobileSheetsImportError error) { throw MobileSheetsImportException(error); }

// A forward-only view of the input. readInt and take check the remaining length before they move;
// peek and advance do not, so their callers must have checked first. It owns nothing: the input
// must outlive the cursor and the views that take returns.
class BackupCursor {
public:
    explicit BackupCursor(std::string_view bytes) : _bytes(bytes) {}
    std::size_t position() const { return _position; }
    std::size_t remaining() const { return _bytes.size() - _position; }
    bool atEnd() const { return _position >= _bytes.size(); }
    unsigned char peek(std::size_t offset) const { return static_cast<unsigned char>(_bytes[_position + offset]); }
    void advance(std::size_t n) { _position += n; }

    // Reads a big-endian signed number of `width` bytes, at most 8. The bytes FF FE with width 2
    // first give 0xFFFE; the top bit is set, so the upper bits are filled and the result is -2.
    // Width 8 skips that step, because the value already fills the type and a shift by 64 would be
    // undefined.
    std::int64_t readInt(std::size_t width) {
        if (remaining() < width) failMobileSheets(MobileSheetsImportError::corrupted);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = (value << 8) | peek(i);
        _position += width;
        // Sign-extend from `width` bytes.
        if (width < 8 && (value & (std::uint64_t{1} << (width * 8 - 1)))) value |= ~std::uint64_t{0} << (width * 8);
        return static_cast<std::int64_t>(value);
    }
    // A length read by readInt can be negative, so the sign is tested before the cast to unsigned.
    // Zero is allowed and gives an empty view.
    std::string_view take(std::int64_t n) {
        if (n < 0 || static_cast<std::uint64_t>(n) > remaining()) failMobileSheets(MobileSheetsImportError::corrupted);
        auto view = _bytes.substr(_position, static_cast<std::size_t>(n));
        _position += static_cast<std::size_t>(n);
        return view;
    }

private:
    std::string_view _bytes;
    std::size_t _position = 0;
};

// One row of Files. The path is empty when the column holds no text, and the type is unset when it
// holds no integer; an unset type compares unequal to every number.
struct FileRow {
    std::string path;
    std::optional<std::int64_t> type;
};

struct MobileSheetsSetlistRow {
    std::string name;
    std::vector<std::int64_t> songIds;
};

// What the queries found, keyed by song id except for the setlists, which stay in row order. A
// song without an entry in a map simply lacks that detail.
struct Library {
    std::map<std::int64_t, std::string> titles;
    std::map<std::int64_t, std::vector<FileRow>> files;
    std::map<std::int64_t, std::string> artists;
    std::map<std::int64_t, std::string> keys;
    std::map<std::int64_t, std::vector<std::string>> groups;
    std::vector<MobileSheetsSetlistRow> setlists;
};

// No conversion takes place: a number stored as text counts as missing.
std::optional<std::int64_t> intOf(const SqlValue& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    return std::nullopt;
}
// SQLite hands back the bytes that were stored, valid UTF-8 or not: they are
// decoded as any imported text is, so no invalid text reaches the library,
// Pango or a file name.
std::optional<std::string> textOf(const SqlValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return text::decodeTextFile(*s);
    return std::nullopt;
}

using Rows = std::vector<std::vector<SqlValue>>;

// Copies the whole result, so the statement is finished before the caller looks at the rows.
Rows query(sqlite3* db, std::string_view sql) {
    SqliteStatement statement(db, sql);
    Rows rows;
    while (statement.step()) {
        std::vector<SqlValue> row;
        for (int i = 0; i < statement.columnCount(); ++i) row.push_back(statement.column(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A missing optional table reads as no rows; other faults pass on.
Rows optionalQuery(sqlite3* db, std::string_view sql) {
    try {
        return query(db, sql);
    } catch (const SqliteError&) {
        return {};
    }
}

// Called once per source of groups and adds to the same lists, so the order of the calls decides
// the order of a song's groups and which spelling survives. "Rock" followed by "rock" keeps "Rock"
// alone. Slashes become hyphens because read uses the name as a folder: "Rock/Pop" must stay one
// level, "Rock-Pop".
void addGroups(Library& library, const Rows& rows) {
    for (const auto& row : rows) {
        auto id = intOf(row[0]);
        auto name = textOf(row[1]);
        if (!id || !name) continue;
        std::string cleaned = text::trim(text::replaceAll(text::replaceAll(*name, "/", "-"), "\\", "-"));
        if (cleaned.empty()) continue;
        auto& list = library.groups[*id];
        const std::string lower = text::toLower(cleaned);
        if (std::none_of(list.begin(), list.end(), [&](const auto& g) { return text::toLower(g) == lower; })) {
            list.push_back(std::move(cleaned));
        }
    }
}

// Songs and Files are read with query, so a database without them fails the import. Everything
// else goes through optionalQuery and may be absent.
Library readLibrary(sqlite3* db) {
    Library library;
    for (const auto& row : query(db, "SELECT Id, Title FROM Songs ORDER BY Id")) {
        auto id = intOf(row[0]);
        auto title = textOf(row[1]);
        if (id && title) library.titles[*id] = singleLine(*title);
    }
    // The order by Id matters: read pairs the n-th row of a song with its n-th content record. A
    // row with an unreadable path is therefore kept with an empty one, as dropping it would shift
    // the rows after it.
    for (const auto& row : query(db, "SELECT SongId, Path, Type FROM Files ORDER BY Id")) {
        auto id = intOf(row[0]);
        if (!id) continue;
        library.files[*id].push_back({textOf(row[1]).value_or(""), intOf(row[2])});
    }
    for (const auto& row : optionalQuery(db, "SELECT l.SongId, a.Name FROM ArtistsSongs l JOIN Artists a ON "
                                             "a.Id = l.ArtistId ORDER BY l.Id")) {
        auto id = intOf(row[0]);
        auto name = textOf(row[1]);
        // The first usable artist of a song wins; later links are ignored.
        if (!id || !name || text::trim(*name).empty() || library.artists.contains(*id)) continue;
        library.artists[*id] = singleLine(*name);
    }
    // All key names are gathered first, because the best one may not come first.
    std::map<std::int64_t, std::vector<std::string>> keyNames;
    for (const auto& row : optionalQuery(db, "SELECT l.SongId, k.Name FROM KeySongs l JOIN \"Key\" k ON "
                                             "k.Id = l.KeyId ORDER BY l.Id")) {
        auto id = intOf(row[0]);
        auto name = textOf(row[1]);
        if (!id || !name) continue;
        auto trimmed = text::trim(*name);
        if (!trimmed.empty()) keyNames[*id].push_back(std::move(trimmed));
    }
    // Accepts a note letter, an optional # or b and an optional m, such as "F#m" or "Bb".
    static const text::Regex kPlainKey("^[A-G][#b]?m?$");
    for (auto& [id, names] : keyNames) {
        auto plain = std::find_if(names.begin(), names.end(), [](const auto& n) { return kPlainKey.test(n); });
        // For the names "Dorian", "Am", "C" this picks "Am", the first plain one. With no plain
        // name the first of all is used; a list exists only once a name was added, so front() has
        // an element.
        library.keys[id] = plain != names.end() ? *plain : names.front();
    }
    addGroups(library, optionalQuery(db, "SELECT l.SongId, c.Name FROM CollectionSong l JOIN Collections c ON "
                                         "c.Id = l.CollectionId ORDER BY l.Id"));
    addGroups(library, optionalQuery(db, "SELECT l.SongId, g.Name FROM CustomGroupSongs l JOIN CustomGroup g ON "
                                         "g.Id = l.GroupId ORDER BY l.Id"));
    addGroups(library, optionalQuery(db, "SELECT l.SongId, g.Type FROM GenresSongs l JOIN Genres g ON "
                                         "g.Id = l.GenreId ORDER BY l.Id"));
    // Songs are collected per setlist before the names are read, in the order of their link rows.
    // A song listed twice stays twice.
    std::map<std::int64_t, std::vector<std::int64_t>> setlistSongs;
    for (const auto& row : optionalQuery(db, "SELECT SetlistId, SongId FROM SetlistSong ORDER BY Id")) {
        auto setlist = intOf(row[0]);
        auto song = intOf(row[1]);
        if (setlist && song) setlistSongs[*setlist].push_back(*song);
    }
    for (const auto& row : optionalQuery(db, "SELECT Id, Name FROM Setlists ORDER BY Id")) {
        auto id = intOf(row[0]);
        auto name = textOf(row[1]);
        if (!id || !name || text::trim(*name).empty()) continue;
        library.setlists.push_back({*name, setlistSongs[*id]});
    }
    return library;
}

// A fresh folder under the app's temp folder, removed with its content when
// the guard dies (errors of the removal are ignored).
class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& root) {
        // The app's temp folder lies at a guessable place under /tmp: one that
        // someone else made first, or a link, is refused, never written into.
        ensurePrivateTempFolder(root);
        // mkdtemp makes a fresh 0700 folder under a name nobody could take before.
        std::string pattern = (root / "bramet_msb_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the string must be writable and holds the
        // real path afterwards. If it fails, the constructor throws and the destructor does not
        // run, as there is no folder to remove.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::filesystem::filesystem_error("mkdtemp", root, std::error_code(errno, std::generic_category()));
        }
        _path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other guard still uses
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

// SQLite aborts the running statement when this returns nonzero. The first call to do so is number
// 200'001.
int stopRunaway(void* counter) { return ++*static_cast<long*>(counter) > kProgressLimit ? 1 : 0; }

// SQLite opens a file here, so the image has to touch the disk for a while. The folder guard is
// declared before the connection and so outlives it: the database is closed before its file is
// removed.
Library readDatabase(std::string_view image, const std::filesystem::path& tempRoot) {
    TempFolder folder(tempRoot);
    const auto file = folder.path() / "backup.db";
    {
        // The inner scope closes the descriptor before SQLite opens the file.
        const FileDescriptor out = createPrivateFile(file);
        writeAll(out, image, file);
    }
    try {
        char* uri = sqlite3_mprintf("file:%s?mode=ro&immutable=1", file.c_str());
        sqlite3* raw = nullptr;
        // SQLITE_OPEN_URI makes SQLite honour the query part of the name. With immutable=1 it
        // takes no locks and does not look for a journal beside the file.
        const int rc = sqlite3_open_v2(uri, &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        sqlite3_free(uri);
        // Wrapped before the result code is tested, because SQLite can hand out a handle even when
        // opening fails, and that one must be closed too.
        SqliteHandle db(raw);
        if (rc != SQLITE_OK) throwSqliteError(raw, rc, "open backup database");
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        // With triggers and views off, the queries below work on plain tables and not on SQL
        // stored in the backup.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        long counter = 0;
        sqlite3_progress_handler(raw, kProgressSteps, &stopRunaway, &counter);
        // The image is a database file only when SQLite can read its schema.
        query(raw, "SELECT count(*) FROM sqlite_schema");
        return readLibrary(raw);
    } catch (const SqliteError&) {
        // Any SqliteError that gets this far, from opening, from the schema or from a required
        // table, becomes the import's own error.
        failMobileSheets(MobileSheetsImportError::corrupted);
    }
}

// Finds the first line that starts with one of the directives and has a value. `names` must be
// lower case, as the name found is lowered before the lookup: "{Title: Hymn}" matches "title" and
// gives "Hymn". An empty directive such as "{title:}" does not end the search.
std::optional<std::string> directive(std::string_view text, const std::set<std::string>& names) {
    static const text::Regex kDirective(R"(^[ \t]*\{([^}:]+)(?::([^}]*))?\})");
    // The pattern is anchored to the start of its subject, so each line is tested by itself, after
    // all three kinds of line break have been made equal.
    for (const auto& line : text::split(text::replaceAll(text::replaceAll(text, "\r\n", "\n"), "\r", "\n"), "\n")) {
        const std::u16string subject = text::toUtf16(line);
        auto m = kDirective.search(subject);
        if (!m) continue;
        if (!names.contains(text::toLower(text::trim(m->str(1))))) continue;
        auto value = text::trim(m->group(2) ? m->str(2) : std::string());
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

// Unlike directive, this accepts a title without a value, since only its place in the text matters
// to withMetadata.
bool isTitleLine(std::string_view piece) {
    static const text::Regex kDirective(R"(^[ \t]*\{([^}:]+)(?::([^}]*))?\})");
    const std::u16string subject = text::toUtf16(piece);
    auto m = kDirective.search(subject);
    if (!m) return false;
    const auto name = text::toLower(text::trim(m->str(1)));
    return name == "title" || name == "t";
}

// Puts the given artist and key right after the first title line, or at the very top when there is
// none. "{title: X}\nLa" with key G becomes "{title: X}\n{key: G}\nLa". The caller passes only
// what the text itself lacks, so no directive is doubled.
std::string withMetadata(const std::string& text, const std::optional<std::string>& artist,
                         const std::optional<std::string>& key) {
    // The added lines follow the text's own style: one CRLF anywhere selects CRLF.
    const std::string lineBreak = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string added;
    if (artist && !text::trim(*artist).empty()) added += "{artist: " + text::trim(*artist) + "}" + lineBreak;
    if (key && !text::trim(*key).empty()) added += "{key: " + text::trim(*key) + "}" + lineBreak;
    if (added.empty()) return text;
    // Each piece keeps its line break, so joining them again gives the text back unchanged around
    // the insertion.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    auto title = std::find_if(pieces.begin(), pieces.end(), [](const auto& p) { return isTitleLine(p); });
    if (title == pieces.end()) return added + text;
    // A title on an unfinished last line needs a break first, or the new directive would land on
    // the same line.
    if (!title->ends_with("\n")) *title += lineBreak;
    title = pieces.insert(title + 1, added);
    std::string out;
    for (const auto& p : pieces) out += p;
    return out;
}

// Makes a name usable as one path component: "a/b.pro" becomes "a-b.pro". A name with nothing left
// gets a fixed one.
std::string safeName(std::string_view name) {
    std::string cleaned = text::trim(text::replaceAll(text::replaceAll(name, "/", "-"), "\\", "-"));
    return cleaned.empty() ? "senza nome" : cleaned;
}

// Names taken so far, in any case; a taken name gets " (2)", " (3)"… before
// its extension. The next number to try is kept per name, so thousands of
// equal names cost no more than their count.
class UsedPaths {
public:
    std::string unused(const std::string& path) {
        std::string lower = text::toLower(path);
        if (_used.insert(lower).second) return path;
        const auto dot = path.rfind('.');
        const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
        const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
        // Three calls with "a.pro" give "a.pro", "a (2).pro" and "a (3).pro". If "a (2).pro" was
        // already taken by a file of that name, the loop moves on to 3.
        int& next = _next.try_emplace(std::move(lower), 2).first->second;
        for (;; ++next) {
            std::string candidate = stem + " (" + std::to_string(next) + ")" + ext;
            // The candidate is recorded as taken too, so a later file that really has this name is
            // renamed in turn.
            if (_used.insert(text::toLower(candidate)).second) {
                ++next;
                return candidate;
            }
        }
    }

private:
    std::unordered_set<std::string> _used;
    std::unordered_map<std::string, int> _next;
};

const char* errorName(MobileSheetsImportError error) {
    switch (error) {
        case MobileSheetsImportError::tooLarge: return "tooLarge";
        case MobileSheetsImportError::notABackup: return "notABackup";
        case MobileSheetsImportError::corrupted: return "corrupted";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new one is not handled.
    return "corrupted";
}

}  // namespace

MobileSheetsImportException::MobileSheetsImportException(MobileSheetsImportError error)
    : _error(error),
      _text(std::string("MobileSheetsImportException(MobileSheetsImportError.") + errorName(error) + ")") {}

// The views kept in `records` point into `bytes`, so the caller's buffer must stay alive until
// this returns. The texts in the result are copies.
MobileSheetsBackup MobileSheetsBackupReader::read(std::string_view bytes, const std::string& fileName,
                                                  const std::filesystem::path& tempRoot) {
    if (bytes.size() > kMaxBytes) failMobileSheets(MobileSheetsImportError::tooLarge);
    BackupCursor cursor(bytes);
    for (unsigned char expected : kMagic) {
        if (cursor.atEnd() || cursor.peek(0) != expected) failMobileSheets(MobileSheetsImportError::notABackup);
        cursor.advance(1);
    }
    const std::int64_t entries = cursor.readInt(4);
    // Each entry is two blocks, with a 2-byte and an 8-byte length, stepped over unread. An
    // inflated count cannot loop for long: every entry uses at least 10 bytes, and running out
    // fails as corrupted.
    for (std::int64_t i = 0; i < entries; ++i) {
        cursor.take(cursor.readInt(2));
        cursor.take(cursor.readInt(8));
    }
    // Four more blocks are skipped the same way; they must be consumed for the image to be found.
    for (int i = 0; i < 4; ++i) cursor.take(cursor.readInt(8));
    const std::string_view image = cursor.take(cursor.readInt(4));

    // Remembers the order in which songs first appear, which the map, sorted by id, would lose.
    // That order decides who gets the plain file name and who gets " (2)".
    std::vector<std::int64_t> songOrder;
    std::map<std::int64_t, std::vector<std::string_view>> records;
    bool ended = false;
    while (!cursor.atEnd()) {
        if (cursor.remaining() >= 8) {
            bool endMarker = true;
            // Eight FF bytes end the records, and whatever follows is ignored. This is tested
            // before the record marker, which would otherwise reject them.
            for (std::size_t i = 0; i < 8; ++i) endMarker = endMarker && cursor.peek(i) == 0xFF;
            if (endMarker) {
                ended = true;
                break;
            }
        }
        for (unsigned char expected : kRecordMarker) {
            if (cursor.atEnd() || cursor.peek(0) != expected) failMobileSheets(MobileSheetsImportError::corrupted);
            cursor.advance(1);
        }
        const std::int64_t songId = cursor.readInt(8);
        const std::int64_t length = cursor.readInt(8);
        // A song may have several records; they collect under one id in file order.
        auto [it, inserted] = records.try_emplace(songId);
        if (inserted) songOrder.push_back(songId);
        it->second.push_back(cursor.take(length));
    }
    // Input that stops cleanly after a record but lacks the end marker counts as cut off.
    if (!ended) failMobileSheets(MobileSheetsImportError::corrupted);

    const Library library = readDatabase(image, tempRoot);

    MobileSheetsBackup backup;
    UsedPaths used;
    std::map<std::int64_t, std::string> setlistLines;
    for (std::int64_t songId : songOrder) {
        const auto& songRecords = records[songId];
        const auto rowsIt = library.files.find(songId);
        for (std::size_t i = 0; i < songRecords.size(); ++i) {
            const std::string_view content = songRecords[i];
            // A song can have more records than rows; the surplus gets no row and is then treated
            // as text with a made-up name.
            const FileRow* row = rowsIt != library.files.end() && i < rowsIt->second.size() ? &rowsIt->second[i]
                                                                                             : nullptr;
            const std::string path = row ? row->path : std::string();
            // Either sign is enough, the content's first bytes or the row's type, so a PDF with a
            // missing or different type is still counted.
            if ((content.size() >= 4 && content.substr(0, 4) == "%PDF") || (row && row->type == 1)) {
                ++backup.skippedPdfCount;
                continue;
            }
            const bool chordProPath = ChordProImportRules::hasChordProExtension(path);
            const bool isText = !row || row->type == 3 || chordProPath;
            // Other kinds of file and oversized texts are left out without being counted.
            if (!isText || content.size() > kMaxTextBytes) continue;
            const std::string decoded = text::decodeTextFile(content);

            std::optional<std::string> title = directive(decoded, {"title", "t"});
            if (!title) {
                if (auto t = library.titles.find(songId); t != library.titles.end()) title = t->second;
            }
            // Without a path, song 12 becomes "song12.pro". A path without a ChordPro extension
            // keeps its own ending and gets ".pro" after it.
            std::string fileNameOut = path.empty() ? "song" + std::to_string(songId) + ".pro"
                                                   : safeName(path) + (chordProPath ? "" : ".pro");
            // A subtitle counts as the artist here, so such a text gets no artist line from the
            // database.
            const auto textArtist = directive(decoded, {"artist", "a", "subtitle", "st"});
            std::optional<std::string> dbArtist;
            if (auto a = library.artists.find(songId); a != library.artists.end()) dbArtist = a->second;
            const std::optional<std::string> artist = textArtist ? textArtist : dbArtist;
            std::optional<std::string> keyToAdd;
            if (!directive(decoded, {"key", "k"})) {
                if (auto k = library.keys.find(songId); k != library.keys.end()) keyToAdd = k->second;
            }
            const std::string stored = withMetadata(decoded, textArtist ? std::nullopt : dbArtist, keyToAdd);

            const auto groupsIt = library.groups.find(songId);
            if (groupsIt == library.groups.end() || groupsIt->second.empty()) {
                backup.folder.files.push_back({used.unused(fileNameOut), stored});
            } else {
                // A song in three groups is stored three times, once per folder, and each path is
                // made unique separately.
                for (const auto& group : groupsIt->second) {
                    backup.folder.files.push_back({used.unused(group + "/" + fileNameOut), stored});
                }
            }
            // Only the first text of a song that has a title supplies its setlist line, in the
            // form "Title - Artist".
            if (title && !text::trim(*title).empty() && !setlistLines.contains(songId)) {
                std::string line = text::trim(*title);
                if (artist && !text::trim(*artist).empty()) line += " - " + text::trim(*artist);
                setlistLines[songId] = std::move(line);
            }
        }
    }
    for (const auto& setlist : library.setlists) {
        std::vector<std::string> lines;
        for (auto id : setlist.songIds) {
            // Songs that gave no line, such as those with PDFs alone, drop out; a setlist left
            // without songs is not written.
            if (auto l = setlistLines.find(id); l != setlistLines.end()) lines.push_back(l->second);
        }
        if (lines.empty()) continue;
        const std::string name = text::trim(singleLine(setlist.name));
        // The first line of a setlist file is its name, so it has to be a single line; the songs
        // follow one per line.
        lines.insert(lines.begin(), name);
        backup.folder.files.push_back({used.unused(safeName(name) + ".lst"), text::join(lines, "\n")});
    }
    // Sorting comes last, so the numbers added to equal names depend on the backup's order and not
    // on this one.
    std::stable_sort(backup.folder.files.begin(), backup.folder.files.end(), [](const auto& a, const auto& b) {
        return text::toLower(a.relativePath) < text::toLower(b.relativePath);
    });
    backup.folder.name = fileName;
    // Drops the extension in any case: "Band.MSB" gives "Band".
    if (backup.folder.name.size() >= 4 && text::asciiLower(backup.folder.name.substr(backup.folder.name.size() - 4)) == ".msb") {
        backup.folder.name.resize(backup.folder.name.size() - 4);
    }
    return backup;
}

}  // namespace bramet
