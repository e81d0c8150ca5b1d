/*
 * Assembles the container as one byte string: msbFile puts msbHeader first, then the image's
 * length and bytes, then the output of msbRecords. The container's numbers go through appendInt,
 * so their byte order is set in one place. databaseImage is a separate step whose result the
 * caller passes in, which lets a test use other bytes as the image.
 */
#pragma once

// Builds MobileSheets backups (".msb") for tests: an SQLite database made
// from the given statements, wrapped in the container with file records.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.hpp"

namespace bramet::test {

// Writes the highest byte first: value 258 with width 4 gives 00 00 01 02. The unsigned cast lets
// a negative value go out as its two's complement bytes. Higher bytes that do not fit the width
// are dropped, and width must not pass 8, since a shift by 64 bits is undefined.
inline void appendInt(std::string& out, std::int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

inline std::string databaseImage(const std::vector<std::string>& statements) {
    TempDir dir;
    const auto file = dir.path() / "image.db";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    for (const auto& sql : statements) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied first, because sqlite3_free releases the buffer that error points to.
            std::string message = error ? error : "?";
            sqlite3_free(error);
            sqlite3_close(db);
            throw std::runtime_error(message + " in " + sql);
        }
    }
    // Closed before the file is read, so the connection has finished with it.
    sqlite3_close(db);
    return *readFile(file);
}

// The standard tables of a backup (songs, files, artists, keys, groups, setlists).
inline std::vector<std::string> backupSchema() {
    return {"CREATE TABLE Songs (Id INTEGER PRIMARY KEY, Title TEXT)",
            "CREATE TABLE Files (Id INTEGER PRIMARY KEY, SongId INTEGER, Path TEXT, Type INTEGER)",
            "CREATE TABLE Artists (Id INTEGER PRIMARY KEY, Name TEXT)",
            "CREATE TABLE ArtistsSongs (Id INTEGER PRIMARY KEY, SongId INTEGER, ArtistId INTEGER)",
            "CREATE TABLE \"Key\" (Id INTEGER PRIMARY KEY, Name TEXT)",
            "CREATE TABLE KeySongs (Id INTEGER PRIMARY KEY, SongId INTEGER, KeyId INTEGER)",
            "CREATE TABLE Collections (Id INTEGER PRIMARY KEY, Name TEXT)",
            "CREATE TABLE CollectionSong (Id INTEGER PRIMARY KEY, SongId INTEGER, CollectionId INTEGER)",
            "CREATE TABLE CustomGroup (Id INTEGER PRIMARY KEY, Name TEXT)",
            "CREATE TABLE CustomGroupSongs (Id INTEGER PRIMARY KEY, SongId INTEGER, GroupId INTEGER)",
            "CREATE TABLE Genres (Id INTEGER PRIMARY KEY, Type TEXT)",
            "CREATE TABLE GenresSongs (Id INTEGER PRIMARY KEY, SongId INTEGER, GenreId INTEGER)",
            "CREATE TABLE Setlists (Id INTEGER PRIMARY KEY, Name TEXT)",
            "CREATE TABLE SetlistSong (Id INTEGER PRIMARY KEY, SetlistId INTEGER, SongId INTEGER)"};
}

struct MsbRecord {
    std::int64_t songId;
    std::string content;
};

// Each count or length stands before what it measures. With one entry the header is 66 bytes: 4
// and 4, then 2 + 3 + 8 + 5 for the pair, then four blocks of 8 + 2.
inline std::string msbHeader(int entries = 1) {
    std::string out("\x49\x96\x02\xD7", 4);
    appendInt(out, entries, 4);
    for (int i = 0; i < entries; ++i) {
        appendInt(out, 3, 2);
        out += "key";
        appendInt(out, 5, 8);
        out += "value";
    }
    for (int i = 0; i < 4; ++i) {
        appendInt(out, 2, 8);
        out += "bl";
    }
    return out;
}

inline std::string msbRecords(const std::vector<MsbRecord>& records, bool endMarker = true) {
    std::string out;
    for (const auto& r : records) {
        out += std::string("\x11\xDE\xDA\x2C\x51\x61\x65\x9C", 8);
        appendInt(out, r.songId, 8);
        appendInt(out, static_cast<std::int64_t>(r.content.size()), 8);
        out += r.content;
    }
    // Passing false ends the bytes right after the last record, or gives an empty string when
    // there are no records.
    if (endMarker) out += std::string(8, '\xFF');
    return out;
}

inline std::string msbFile(const std::string& image, const std::vector<MsbRecord>& records, bool endMarker = true) {
    std::string out = msbHeader();
    appendInt(out, static_cast<std::int64_t>(image.size()), 4);
    out += image;
    return out + msbRecords(records, endMarker);
}

}  // namespace bramet::test
