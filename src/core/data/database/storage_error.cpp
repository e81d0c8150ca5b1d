#include "core/data/database/storage_error.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>
#include <unistd.h>

#include "core/data/database/app_database.hpp"
#include "core/data/database/sqlite_handles.hpp"

namespace bramet {

namespace {

StorageErrorKind kindOfErrno(const std::error_code& code) {
    if (code == std::errc::read_only_file_system || code == std::errc::permission_denied) {
        return StorageErrorKind::readOnly;
    }
    if (code == std::errc::no_space_on_device) return StorageErrorKind::diskFull;
    return StorageErrorKind::other;
}

}  // namespace

StorageErrorKind classifyStorageError(const std::exception_ptr& error) {
    if (!error) return StorageErrorKind::other;
    try {
        std::rethrow_exception(error);
    } catch (const SchemaVersionError&) {
        return StorageErrorKind::newerVersion;
    } catch (const SqliteError& e) {
        switch (e.code()) {
            case SQLITE_READONLY: return StorageErrorKind::readOnly;
            case SQLITE_FULL: return StorageErrorKind::diskFull;
            case SQLITE_NOTADB: return StorageErrorKind::notALibrary;
            default: break;
        }
        return StorageErrorKind::other;
    } catch (const std::filesystem::filesystem_error& e) {
        return kindOfErrno(e.code());
    } catch (const std::system_error& e) {
        return kindOfErrno(e.code());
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
        if ((e.code() & 0xff) != SQLITE_CANTOPEN) return kind;
    } catch (...) {
        return kind;
    }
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
