#pragma once

// The only speaker of the Google Drive REST interface (v3). One instance
// works under one grant: every request takes a bearer token from the
// instance's token source, and a 401 is retried once with a forced refresh.
// Every failure reaches callers as a CloudBackupError, except failures of the
// token source and of the local file of a download, which pass unchanged.
// Archives stream from and to disk; only app-data transfers sit in memory.
// Main thread only; operations may overlap freely.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/task.hpp"
#include "features/backup/domain/cloud/drive_file.hpp"

namespace bramet {

class HttpClient;

class DriveApiClient {
public:
    // Yields a bearer access token; `forceRefresh` after a 401.
    using AccessToken = std::function<Task<std::string>(bool forceRefresh)>;

    static constexpr const char* kFolderMimeType = "application/vnd.google-apps.folder";
    static constexpr const char* kFolderName = "Bramet";
    static constexpr const char* kSyncProperty = "brametSync";

    // `baseUrl`: the scheme and host of Drive's REST interface, no trailing
    // slash. `timeout`: one request's limit, and the longest silence of a
    // downloading body.
    DriveApiClient(std::shared_ptr<HttpClient> httpClient, AccessToken accessToken, std::string baseUrl,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Non-folder files of these folders, newest modification first.
    Task<std::vector<DriveFile>> listBackupsIn(std::vector<std::string> folderIds) const;
    // The folders named "Bramet", oldest first (ties by id).
    Task<std::vector<DriveFile>> findFolders() const;
    // findFolders, creating one when there is none; never empty.
    Task<std::vector<DriveFile>> ensureFolders() const;
    Task<DriveFile> createFolder() const;
    // Resumable upload of the file's bytes, streamed from disk.
    Task<DriveFile> upload(std::string path, std::string folderId, std::string name,
                           std::map<std::string, std::string> appProperties) const;
    Task<DriveFile> createInAppData(std::map<std::string, std::string> appProperties, std::string bytes,
                                    std::string name) const;
    // Streams the content into `target` (replaced only once complete).
    Task<std::string> download(std::string fileId, std::string target) const;
    // A body past `maxBytes` (default: the client's cap for app-data
    // transfers) fails with drive:tooLarge instead of coming back empty.
    Task<std::string> downloadBytes(std::string fileId, std::int64_t expectedSize,
                                    std::optional<std::size_t> maxBytes = std::nullopt) const;
    // A file already gone counts as deleted.
    Task<void> deleteFile(std::string fileId) const;
    Task<std::optional<CloudQuota>> quota() const;
    Task<std::optional<CloudAccount>> accountInfo() const;
    Task<std::vector<DriveFile>> listAppDataByProperty(std::string value) const;
    Task<void> checkAppDataAccess() const;

    // 30 s plus one second for every 32 KiB.
    static std::chrono::milliseconds timeoutFor(std::int64_t bytes);
    // The search-text escape: backslash first, then the quote.
    static std::string escapeQueryValue(const std::string& value);

    struct Context;

private:
    std::shared_ptr<const Context> _context;
};

// A Drive file resource; throws CloudBackupError (drive:badResponse) when it
// has no text id.
DriveFile driveFileFromJson(const std::string& json);

// One page of a files listing: its files in order, and the next page's token.
struct DriveListingPage {
    std::vector<DriveFile> files;
    std::optional<std::string> nextPageToken;
};
DriveListingPage driveListingPageFromJson(const std::string& body);

}  // namespace bramet
