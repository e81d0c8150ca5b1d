/*
 * Looks up cover art and song lengths with MusicBrainz searches and the Cover Art Archive, and
 * keeps a found image as one file per cover name. fetchCoverArt runs a chain of queries, has
 * searchMatches gather the releases into groups, tries their images in turn and hands the first
 * good one to saveResult. searchCoverCandidates uses the same searches but returns a list to
 * choose from; the id of a choice goes to downloadCoverArt. Each lookup sets one deadline at its
 * start and passes it to its requests, which run through the shared _requests.
 */
#include "core/data/services/music_brainz_cover_art_service.hpp"

#include "core/data/network/soup_http_client.hpp"
#include "core/domain/services/cover_search_matching.hpp"
#include "core/logging/app_logger.hpp"
#include "core/text/regex.hpp"
#include "core/text/text.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <unordered_set>

namespace bramet {

using nlohmann::json;

namespace {

constexpr std::string_view kMusicBrainzCoverArtServiceTag = "CoverArt";
// At most 8 groups per search, with at most 3 release ids each, are looked at: 24 release fronts
// per query in the worst case.
constexpr std::size_t maxGroupsPerQuery = 8;
constexpr std::size_t maxReleaseFrontsPerGroup = 3;
constexpr std::size_t maxCandidates = 10;

// No reserved character is exempted, so "&" becomes "%26" and "/" becomes "%2F": a value can
// neither add a query parameter nor split a path segment. GLib allocates the result, hence g_free.
std::string escapeQueryValue(const std::string& value) {
    char* escaped = g_uri_escape_string(value.c_str(), nullptr, FALSE);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

std::string trimSlash(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// Not an object, no such key and a JSON null all give nullptr, so callers can chain lookups
// without type checks. The pointer refers into `object` and must not outlive it.
const json* memberOf(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::string> textMember(const json& object, const char* key) {
    const json* value = memberOf(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Lower is better. A flag counts when it is present and a boolean, so "true" as a string is
// ignored. `contains` comes first because [] on a const json requires the key to exist.
int imagePriority(const json& image) {
    bool front = image.contains("front") && image["front"].is_boolean() && image["front"].get<bool>();
    bool approved = image.contains("approved") && image["approved"].is_boolean() && image["approved"].get<bool>();
    if (front && approved) return 0;
    if (front) return 1;
    if (approved) return 2;
    return 3;
}

// A file name unlikely to collide with a concurrent write of the same cover.
std::string temporarySuffix() {
    static std::mt19937 generator(std::random_device{}());
    return fmt::format(".{:08x}.tmp", generator());
}

}  // namespace

std::string CoverArtResult::toString() const {
    return fmt::format("CoverArtResult(coverPath: {}, durationSec: {})", coverPath.value_or("null"),
                       durationSec ? std::to_string(*durationSec) : std::string("null"));
}

std::string CoverArtCandidate::toString() const {
    return fmt::format("CoverArtCandidate(id: {}, title: {}, artist: {}, year: {}, primaryType: {}, status: {}, "
                       "hasFrontArt: {})",
                       id, title, artist.value_or("null"), year.value_or("null"), primaryType.value_or("null"),
                       status.value_or("null"), hasFrontArt);
}

// Without a client the service makes and owns one; a client passed in is only pointed to and must
// outlive the service. _ownedClient, _client and _requests are built from one another, so their
// declaration order in the class has to stay the same as here.
MusicBrainzCoverArtService::MusicBrainzCoverArtService(std::filesystem::path appDataPath, HttpClient* client,
                                                       CoverRequestTools tools, CoverArtServiceSettings settings)
    : _appDataPath(std::move(appDataPath)),
      _ownedClient(client == nullptr ? std::make_unique<SoupHttpClient>() : nullptr),
      _client(client == nullptr ? _ownedClient.get() : client),
      _settings(std::move(settings)),
      _requests(*_client, std::move(tools)) {
    // The request paths below begin with "/", so a trailing slash in a base address would be
    // doubled.
    _settings.musicBrainzBaseUrl = trimSlash(_settings.musicBrainzBaseUrl);
    _settings.coverArtArchiveBaseUrl = trimSlash(_settings.coverArtArchiveBaseUrl);
}

MusicBrainzCoverArtService::~MusicBrainzCoverArtService() = default;

// Cover names become file names, so this is the gate before a cover path is built: hex digits and
// hyphens leave no room for a slash or dot.
bool MusicBrainzCoverArtService::isValidCoverName(std::string_view coverName) {
    static const text::Regex uuid("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$");
    return uuid.fullMatch(text::toUtf16(coverName));
}

bool MusicBrainzCoverArtService::looksLikeImage(std::string_view bytes) {
    auto startsWith = [&bytes](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    if (startsWith("\xFF\xD8\xFF")) return true;
    if (startsWith("\x89PNG\r\n\x1A\n")) return true;
    if (startsWith("GIF87a") || startsWith("GIF89a")) return true;
    // RIFF also wraps other formats, such as WAV sound, so the type at offset 8 decides. The
    // length test comes first because substr(8, 4) throws on fewer than 8 bytes.
    return bytes.size() >= 12 && startsWith("RIFF") && bytes.substr(8, 4) == "WEBP";
}

std::string MusicBrainzCoverArtService::releaseFrontUrl(const std::string& releaseId) const {
    return _settings.coverArtArchiveBaseUrl + "/release/" + escapeQueryValue(releaseId) + "/front-250";
}

bool MusicBrainzCoverArtService::isAllowedImageUrl(std::string_view url) const {
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return false;
    // GLib's getters point into `uri`, so the parts are copied before g_uri_unref. Lower-casing
    // makes the comparison independent of case, provided the settings hold lower-case entries.
    std::string scheme = g_uri_get_scheme(uri) != nullptr ? text::toLower(g_uri_get_scheme(uri)) : "";
    std::string host = g_uri_get_host(uri) != nullptr ? text::toLower(g_uri_get_host(uri)) : "";
    bool hasUser = g_uri_get_userinfo(uri) != nullptr;
    g_uri_unref(uri);
    if (host.empty() || hasUser) return false;
    if (std::find(_settings.imageSchemes.begin(), _settings.imageSchemes.end(), scheme) == _settings.imageSchemes.end()) {
        return false;
    }
    for (const auto& allowed : _settings.imageHosts) {
        if (host == allowed) return true;
        // With "b.c" allowed, "a.b.c" passes and "ab.c" does not, because the dot is part of the
        // suffix. The length test also refuses ".b.c", which has nothing before the dot.
        if (host.size() > allowed.size() + 1 && host.ends_with("." + allowed)) return true;
    }
    return false;
}

Task<std::optional<std::string>> MusicBrainzCoverArtService::fetchRawRecordingsJson(std::string query,
                                                                                   SystemTime deadline) {
    std::string url = _settings.musicBrainzBaseUrl + "/ws/2/recording/?query=" + escapeQueryValue(query) +
                      "&fmt=json&limit=100";
    CoverRequestOptions options;
    options.headers = {{"User-Agent", _settings.userAgent}};
    // Both hooks capture `this`, so the service must outlive a running search. They are set for
    // searches alone; requests for listings and images use the circuit breaker instead.
    options.beforeAttempt = [this, deadline] { return _requests.waitForMusicBrainz(deadline); };
    options.afterAttempt = [this] { _requests.holdMusicBrainzAfterResponse(); };
    options.maxBodyBytes = _settings.maxSearchBytes;
    Task<HttpResponse> pending = _requests.getWithRetry(std::move(url), deadline, "musicbrainz", std::move(options));
    HttpResponse response = co_await pending;
    if (response.status != 200 || response.bodyTooLarge) co_return std::nullopt;
    co_return std::optional<std::string>(std::move(response.body));
}

Task<MusicBrainzCoverArtService::SearchMatches> MusicBrainzCoverArtService::searchMatches(
    std::string query, std::string title, SystemTime deadline, std::optional<std::string> artist) {
    Task<std::optional<std::string>> pending = fetchRawRecordingsJson(std::move(query), deadline);
    std::optional<std::string> raw = co_await pending;
    SearchMatches matches;
    if (!raw) co_return matches;
    std::vector<long long> lengths;
    auto releases = cover::extractAndFilterReleases(*raw, title, artist, &lengths);
    // The map sorts by key, so `order` keeps the sequence in which the groups first appeared among
    // the releases.
    std::vector<std::string> order;
    std::map<std::string, CoverGroup> byKey;
    for (const auto& release : releases) {
        std::string id = textMember(release, "id").value_or("");
        if (id.empty()) continue;
        std::string groupId;
        if (const json* group = memberOf(release, "release-group")) groupId = textMember(*group, "id").value_or("");
        // The prefixes keep release ids and group ids apart. A release without a group forms an
        // entry of its own with releaseGroupId unset, which sends fetchCoverArt straight to the
        // release's front image.
        std::string key = groupId.empty() ? "release:" + id : "group:" + groupId;
        auto [it, added] = byKey.try_emplace(key);
        if (added) {
            order.push_back(key);
            if (!groupId.empty()) it->second.releaseGroupId = groupId;
        }
        it->second.releaseIds.push_back(id);
    }
    for (const auto& key : order) {
        if (matches.groups.size() == maxGroupsPerQuery) break;
        matches.groups.push_back(byKey[key]);
    }
    if (!lengths.empty()) {
        std::sort(lengths.begin(), lengths.end());
        // The lower median, so the result is a length that really occurred and outliers have
        // little pull. Lengths 180400, 201600, 215000 and 300000 give index (4 - 1) / 2 = 1, so
        // 201600 ms, rounded to 202 seconds.
        long long median = lengths[(lengths.size() - 1) / 2];
        matches.durationSec = static_cast<int>(std::llround(static_cast<double>(median) / 1000.0));
    }
    co_return matches;
}

std::optional<std::string> MusicBrainzCoverArtService::preferredImageUri(const json& image) const {
    std::optional<std::string> chosen;
    if (const json* thumbnails = memberOf(image, "thumbnails")) {
        // This exception leaves the method; fetchReleaseGroupCover catches it and gives up the
        // whole listing. Absent or null thumbnails are no error and lead to the "image" address.
        if (!thumbnails->is_object()) throw std::domain_error("thumbnails is not an object");
        for (const char* size : {"250", "small", "500"}) {
            chosen = textMember(*thumbnails, size);
            if (chosen) break;
        }
    }
    if (!chosen) chosen = textMember(image, "image");
    if (!chosen) return std::nullopt;
    GUri* uri = g_uri_parse(chosen->c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return std::nullopt;
    bool hasHost = g_uri_get_host(uri) != nullptr && *g_uri_get_host(uri) != '\0';
    std::string scheme = g_uri_get_scheme(uri) != nullptr ? text::toLower(g_uri_get_scheme(uri)) : "";
    g_uri_unref(uri);
    if (!hasHost) return std::nullopt;
    bool httpsAllowed = std::find(_settings.imageSchemes.begin(), _settings.imageSchemes.end(), "https") !=
                        _settings.imageSchemes.end();
    // Dropping the 4 characters of "http" keeps everything from "://" on. This must come before
    // the check below, which would refuse http when the settings list https alone.
    if (scheme == "http" && httpsAllowed) chosen = "https" + chosen->substr(4);
    if (!isAllowedImageUrl(*chosen)) {
        AppLogger::warning("cover_image_refused reason=host", kMusicBrainzCoverArtServiceTag);
        return std::nullopt;
    }
    return chosen;
}

Task<std::optional<std::string>> MusicBrainzCoverArtService::fetchImage(std::string url, SystemTime deadline) {
    CoverRequestOptions options;
    options.useCircuitBreaker = true;
    options.maxBodyBytes = _settings.maxImageBytes;
    // Redirects are held to the same rule as listed addresses. The first address is not checked
    // here: preferredImageUri has already done so, and releaseFrontUrl builds on the configured
    // base.
    options.allowRedirect = [this](std::string_view next) { return isAllowedImageUrl(next); };
    Task<HttpResponse> pending = _requests.getWithRetry(std::move(url), deadline, "cover_art_archive", std::move(options));
    HttpResponse response = co_await pending;
    if (response.status != 200 || response.body.empty()) co_return std::nullopt;
    if (response.bodyTooLarge || !looksLikeImage(response.body)) {
        AppLogger::warning(response.bodyTooLarge ? "cover_image_refused reason=size" : "cover_image_refused reason=format",
                           kMusicBrainzCoverArtServiceTag);
        co_return std::nullopt;
    }
    co_return std::optional<std::string>(std::move(response.body));
}

Task<std::optional<std::string>> MusicBrainzCoverArtService::fetchReleaseCover(std::string releaseId,
                                                                              SystemTime deadline) {
    Task<std::optional<std::string>> pending = fetchImage(releaseFrontUrl(releaseId), deadline);
    co_return co_await pending;
}

// Lets a search go on past one failed image. An error with a status code is parked in `broken` and
// reported as no image; one without is rethrown and ends the whole lookup. `broken` belongs to the
// caller and must live until the task has finished; a later error replaces an earlier one.
Task<std::optional<std::string>> MusicBrainzCoverArtService::skipBrokenImage(Task<std::optional<std::string>> fetch,
                                                                            BrokenSlot& broken) {
    try {
        co_return co_await fetch;
    } catch (const CoverArtException& error) {
        if (!error.statusCode()) throw;
        broken = error;
    }
    co_return std::nullopt;
}

Task<std::optional<std::string>> MusicBrainzCoverArtService::fetchReleaseGroupCover(std::string id,
                                                                                   SystemTime deadline) {
    CoverRequestOptions options;
    options.useCircuitBreaker = true;
    options.maxBodyBytes = _settings.maxSearchBytes;
    Task<HttpResponse> pending = _requests.getWithRetry(
        _settings.coverArtArchiveBaseUrl + "/release-group/" + escapeQueryValue(id), deadline, "cover_art_archive",
        std::move(options));
    HttpResponse response = co_await pending;
    if (response.status != 200 || response.bodyTooLarge) co_return std::nullopt;

    std::vector<std::pair<int, std::string>> addresses;
    try {
        json listing = json::parse(response.body);
        if (!listing.is_object()) throw std::domain_error("listing is not an object");
        const json* images = memberOf(listing, "images");
        if (images != nullptr && !images->is_array()) throw std::domain_error("images is not a list");
        if (images != nullptr) {
            for (const auto& image : *images) {
                if (!image.is_object()) continue;
                auto address = preferredImageUri(image);
                if (address) addresses.emplace_back(imagePriority(image), *address);
            }
        }
    } catch (const std::exception&) {
        AppLogger::warning("cover_metadata_invalid source=release_group", kMusicBrainzCoverArtServiceTag);
        co_return std::nullopt;
    }
    // Stable, so images of equal priority are tried in the listing's order.
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    BrokenSlot broken;
    for (const auto& [priority, address] : addresses) {
        Task<std::optional<std::string>> image = skipBrokenImage(fetchImage(address, deadline), broken);
        std::optional<std::string> bytes = co_await image;
        if (bytes) co_return bytes;
    }
    // Reached when no address delivered: a stored error is then thrown, so that a failed request
    // is not mistaken for a group without a cover.
    if (broken) throw *broken;
    co_return std::nullopt;
}

CoverArtResult MusicBrainzCoverArtService::saveResult(const std::string& coverName, const std::string& bytes,
                                                      std::optional<int> duration) {
    // The name ends in .jpg whichever accepted format the bytes have, so deleteCoverArt can find
    // the file from the cover name alone.
    std::filesystem::path target = coversFolder() / (coverName + ".jpg");
    // In the same folder as the target, because a rename replaces atomically only within one file
    // system.
    std::filesystem::path temporary = coversFolder() / ("." + coverName + ".jpg" + temporarySuffix());
    try {
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("cannot open " + temporary.string());
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Buffered bytes may be written no earlier than close, so a full disk can show up
            // here; the stream is checked afterwards, before the rename.
            out.close();
            if (!out) throw std::runtime_error("cannot write " + temporary.string());
        }
        // The old cover stays until the new one is complete.
        std::filesystem::rename(temporary, target);
    } catch (const std::exception& error) {
        // The error_code overload keeps a failed clean-up from replacing the error being reported.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw CoverArtException(CoverArtErrorType::storageError, std::string("Failed to save cover art: ") + error.what());
    }
    return {.coverPath = std::filesystem::absolute(target).string(), .durationSec = duration};
}

// The outcomes are a saved cover with the length if known, a length alone, nothing, or an
// exception. One deadline covers the whole chain of queries.
Task<std::optional<CoverArtResult>> MusicBrainzCoverArtService::fetchCoverArt(std::optional<std::string> artist,
                                                                             std::string title,
                                                                             std::string coverName) {
    if (text::isBlank(title) || !artist || text::isBlank(*artist)) co_return std::nullopt;
    if (!isValidCoverName(coverName)) throw std::invalid_argument("coverName is not a uuid: " + coverName);
    std::filesystem::create_directories(coversFolder());
    const auto chain = cover::buildQueryChain(artist, title);
    const SystemTime deadline = _requests.deadlineFromNow();

    // Later queries can return the same groups and releases again; these sets span the chain so
    // that none is requested twice.
    std::unordered_set<std::string> triedGroups;
    std::unordered_set<std::string> triedReleases;
    std::optional<int> duration;
    BrokenSlot broken;
    for (const auto& query : chain) {
        _requests.ensureWithinBudget(deadline);
        Task<SearchMatches> search = searchMatches(query, title, deadline, artist);
        SearchMatches matches = co_await search;
        if (!duration) duration = matches.durationSec;
        for (const auto& group : matches.groups) {
            bool groupBroken = false;
            if (group.releaseGroupId) {
                if (triedGroups.insert(*group.releaseGroupId).second) {
                    BrokenSlot groupError;
                    Task<std::optional<std::string>> cover =
                        skipBrokenImage(fetchReleaseGroupCover(*group.releaseGroupId, deadline), groupError);
                    std::optional<std::string> bytes = co_await cover;
                    if (bytes) co_return saveResult(coverName, *bytes, duration);
                    if (groupError) {
                        broken = groupError;
                        groupBroken = true;
                    }
                }
                // The single releases are a fallback for a group whose request failed with a
                // status. A group that simply had no cover, or was tried for an earlier query, is
                // done with; groups without an id skip this block and go to their releases.
                if (!groupBroken) continue;
            }
            std::size_t tried = 0;
            for (const auto& releaseId : group.releaseIds) {
                // Ids already tried count too: with releases a, b, c, d and a tried before, b and
                // c are requested and d is not.
                if (tried == maxReleaseFrontsPerGroup) break;
                ++tried;
                if (!triedReleases.insert(releaseId).second) continue;
                Task<std::optional<std::string>> cover = skipBrokenImage(fetchReleaseCover(releaseId, deadline), broken);
                std::optional<std::string> bytes = co_await cover;
                if (bytes) co_return saveResult(coverName, *bytes, duration);
            }
        }
    }
    // The error outranks a known length: the length alone is returned only if no image request
    // failed with a status.
    if (broken) throw *broken;
    if (duration) co_return CoverArtResult{.coverPath = std::nullopt, .durationSec = duration};
    co_return std::nullopt;
}

Task<std::optional<int>> MusicBrainzCoverArtService::fetchDurationSec(std::optional<std::string> artist,
                                                                     std::string title) {
    if (text::isBlank(title) || !artist || text::isBlank(*artist)) co_return std::nullopt;
    const SystemTime deadline = _requests.deadlineFromNow();
    // Stops at the first query with a usable length and requests no images.
    for (const auto& query : cover::buildQueryChain(artist, title)) {
        _requests.ensureWithinBudget(deadline);
        Task<SearchMatches> search = searchMatches(query, title, deadline, artist);
        SearchMatches matches = co_await search;
        if (matches.durationSec) co_return matches.durationSec;
    }
    co_return std::nullopt;
}

std::vector<CoverArtCandidate> MusicBrainzCoverArtService::parseCandidates(
    const std::string& responseText, const std::string& title, const std::optional<std::string>& artist) const {
    std::vector<CoverArtCandidate> candidates;
    std::unordered_set<std::string> seen;
    for (const auto& release : cover::extractAndFilterReleases(responseText, title, artist, nullptr,
                                                               cover::ReleaseFilter::withOthers)) {
        std::string id = textMember(release, "id").value_or("");
        if (id.empty() || !seen.insert(id).second) continue;
        CoverArtCandidate candidate;
        candidate.id = id;
        candidate.title = textMember(release, "title").value_or("");
        if (const json* credits = memberOf(release, "artist-credit"); credits != nullptr && credits->is_array() &&
                                                                      !credits->empty() && (*credits)[0].is_object()) {
            const json& first = (*credits)[0];
            if (const json* named = memberOf(first, "artist")) candidate.artist = textMember(*named, "name");
            if (!candidate.artist) candidate.artist = textMember(first, "name");
        }
        // "1997-05" gives "1997"; a shorter date or one with other characters in the first four
        // leaves the year empty.
        if (auto date = textMember(release, "date"); date && date->size() >= 4 &&
                                                     std::all_of(date->begin(), date->begin() + 4, ::isdigit)) {
            candidate.year = date->substr(0, 4);
        }
        if (const json* group = memberOf(release, "release-group")) candidate.primaryType = textMember(*group, "primary-type");
        candidate.status = textMember(release, "status");
        // The search reply itself tells whether front art exists, so listing candidates needs no
        // request per release. A missing or non-boolean flag counts as no.
        if (const json* art = memberOf(release, "cover-art-archive")) {
            const json* front = memberOf(*art, "front");
            candidate.hasFrontArt = front != nullptr && front->is_boolean() && front->get<bool>();
        }
        candidate.thumbnailUrl = releaseFrontUrl(id);
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

Task<std::vector<CoverArtCandidate>> MusicBrainzCoverArtService::searchCoverCandidates(
    std::optional<std::string> artist, std::string title) {
    const SystemTime deadline = _requests.deadlineFromNow();
    auto chain = cover::buildQueryChain(artist, title);
    // For input that yields no queries the title is searched as it stands and then as a recording
    // field: "Hymn" gives "Hymn" and "recording:(Hymn)".
    if (chain.empty()) chain = {title, "recording:(" + title + ")"};
    std::vector<CoverArtCandidate> collected;
    std::unordered_set<std::string> ids;
    for (const auto& query : chain) {
        _requests.ensureWithinBudget(deadline);
        Task<std::optional<std::string>> pending = fetchRawRecordingsJson(query, deadline);
        std::optional<std::string> raw = co_await pending;
        if (!raw) continue;
        for (auto& candidate : parseCandidates(*raw, title, artist)) {
            if (ids.insert(candidate.id).second) collected.push_back(std::move(candidate));
        }
        // Only releases with front art count toward the ten, so the search goes on while the list
        // is filled with others.
        auto withArt = std::count_if(collected.begin(), collected.end(), [](const auto& c) { return c.hasFrontArt; });
        if (withArt >= static_cast<long>(maxCandidates)) break;
    }
    if (std::any_of(collected.begin(), collected.end(), [](const auto& c) { return c.hasFrontArt; })) {
        // Releases without art stay in the list only when no release has any.
        std::erase_if(collected, [](const auto& c) { return !c.hasFrontArt; });
    }
    if (collected.size() > maxCandidates) collected.resize(maxCandidates);
    co_return collected;
}

Task<std::optional<CoverArtResult>> MusicBrainzCoverArtService::downloadCoverArt(std::string releaseId,
                                                                                std::string coverName) {
    if (!isValidCoverName(coverName)) throw std::invalid_argument("coverName is not a uuid: " + coverName);
    const SystemTime deadline = _requests.deadlineFromNow();
    std::filesystem::create_directories(coversFolder());
    // skipBrokenImage is not used for the one chosen release: an error with a status reaches the
    // caller at once.
    Task<std::optional<std::string>> pending = fetchReleaseCover(releaseId, deadline);
    std::optional<std::string> bytes = co_await pending;
    if (!bytes) co_return std::nullopt;
    co_return saveResult(coverName, *bytes, std::nullopt);
}

void MusicBrainzCoverArtService::deleteCoverArt(const std::string& coverName) {
    // An invalid name is logged and ignored here, where the fetching methods throw; a missing file
    // is no error either.
    if (!isValidCoverName(coverName)) {
        AppLogger::warning("cover_delete_refused reason=name", kMusicBrainzCoverArtServiceTag);
        return;
    }
    std::filesystem::path file = coversFolder() / (coverName + ".jpg");
    if (std::filesystem::exists(file)) std::filesystem::remove(file);
}

}  // namespace bramet
