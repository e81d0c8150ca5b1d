/*
 * Sorts an exception into a StorageErrorKind by throwing it again and letting the catch clauses
 * pick by type; SQLite codes and errno values then go through small tables of their own. A wrapper
 * from std::throw_with_nested is peeled one layer at a time, by recursion between
 * classifyStorageError and kindOfNested. The library-open variant starts from that result and
 * looks further only when it is other. A null exception pointer gives other, or an empty text.
 */
#include "core/data/database/storage_error.hpp"

#include <cerrno>
#include <filesystem>
#include <ios>
#include <system_error>

#include <sqlite3.h>
#include <unistd.h>

#include "core/data/database/app_database.hpp"
#include "core/data/database/sqlite_handles.hpp"
#include "core/data/network/http_client.hpp"

namespace bramet {

namespace {

StorageErrorKind kindOfErrno(const std::error_code& code) {
    if (code == std::errc::read_only_file_system || code == std::errc::permission_denied ||
        code == std::errc::operation_not_permitted) {
        return StorageErrorKind::readOnly;
    }
    // std::errc has no member for an exceeded quota, so EDQUOT is compared as a condition built by
    // hand and counts as a full disk.
    if (code == std::errc::no_space_on_device || code == std::error_condition(EDQUOT, std::generic_category())) return StorageErrorKind::diskFull;
    if (code == std::errc::io_error) return StorageErrorKind::ioError;
    if (code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory) {
        return StorageErrorKind::fileMissing;
    }
    if (code == std::errc::device_or_resource_busy || code == std::errc::text_file_busy) return StorageErrorKind::busy;
    return StorageErrorKind::other;
}

StorageErrorKind kindOfSqliteCode(int code) {
    switch (code) {
        case SQLITE_READONLY:
        case SQLITE_PERM: return StorageErrorKind::readOnly;
        case SQLITE_FULL: return StorageErrorKind::diskFull;
        case SQLITE_NOTADB: return StorageErrorKind::notALibrary;
        case SQLITE_IOERR: return StorageErrorKind::ioError;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return StorageErrorKind::busy;
        case SQLITE_CORRUPT: return StorageErrorKind::corrupt;
        default: return StorageErrorKind::other;
    }
}

// The kind of the error a wrapper carries, if it carries one.
StorageErrorKind kindOfNested(const std::exception& wrapper) {
    // std::throw_with_nested throws a type derived from both the given exception and
    // std::nested_exception, so this cross-cast finds the inner error; for an exception thrown
    // plainly it gives null.
    const auto* nested = dynamic_cast<const std::nested_exception*>(&wrapper);
    return nested && nested->nested_ptr() ? classifyStorageError(nested->nested_ptr()) : StorageErrorKind::other;
}

}  // namespace

// The order of the clauses matters: filesystem_error and ios_base::failure derive from
// system_error, and HttpError from std::exception, so each must stand before its base to be
// reached. Only errors that fall through to the std::exception clause are unwrapped.
StorageErrorKind classifyStorageError(const std::exception_ptr& error) {
    if (!error) return StorageErrorKind::other;
    try {
        std::rethrow_exception(error);
    } catch (const SchemaVersionError&) {
        return StorageErrorKind::newerVersion;
    } catch (const RecordNotFoundError&) {
        return StorageErrorKind::notFound;
    } catch (const SqliteError& e) {
        return kindOfSqliteCode(e.code());
    } catch (const std::filesystem::filesystem_error& e) {
        return kindOfErrno(e.code());
    } catch (const std::ios_base::failure& e) {
        // A stream's failure bit carries no errno of its own: say no more
        // than that the disk would not do it.
        const auto kind = kindOfErrno(e.code());
        return kind == StorageErrorKind::other ? StorageErrorKind::ioError : kind;
    } catch (const std::system_error& e) {
        return kindOfErrno(e.code());
    } catch (const HttpError&) {
        return StorageErrorKind::network;
    } catch (const std::exception& e) {
        return kindOfNested(e);
    } catch (...) {
        return StorageErrorKind::other;
    }
}

StorageErrorKind classifyLibraryOpenError(const std::exception_ptr& error, const std::filesystem::path& libraryFolder) {
    const StorageErrorKind kind = classifyStorageError(error);
    if (kind != StorageErrorKind::other || !error) return kind;
    try {
        std::rethrow_exception(error);
    } catch (const SqliteError& e) {
        // The low byte is the primary result code: the extended SQLITE_CANTOPEN_ISDIR is 526, and
        // 526 & 0xff gives 14, SQLITE_CANTOPEN.
        if ((e.code() & 0xff) != SQLITE_CANTOPEN) return kind;
    } catch (...) {
        return kind;
    }
    // errno means something only once access() has failed, hence the order of the tests. A missing
    // folder sets ENOENT, so the kind stays other.
    if (::access(libraryFolder.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        return StorageErrorKind::readOnly;
    }
    return kind;
}

std::string storageErrorDetail(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const SqliteError& e) {
        return e.detail().empty() ? e.what() : e.detail();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace bramet
