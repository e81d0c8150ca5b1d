/*
 * Writes the backup manifest key by key and reads it back, refusing one that lacks a required key.
 * The order of the assignments in toJson() is the order in the file, because ordered_json keeps
 * insertion order. Only "sha256", "kind" and "totalSongs" may be absent when reading.
 */
#include "features/backup/data/models/backup_manifest_json.hpp"

#include "features/backup/data/models/json_fields.hpp"
#include "features/backup/domain/backup_instant.hpp"

namespace bramet {

using namespace backup_json;

nlohmann::ordered_json BackupManifestJson::toJson(const BackupManifest& m) {
    nlohmann::ordered_json o;
    o["version"] = m.version;
    o["exportedAt"] = backupInstantText(m.exportedAt.toUtc());
    o["appVersion"] = m.appVersion;
    // An unset checksum leaves the key out, and strictText() reads that back as none.
    if (m.sha256) o["sha256"] = *m.sha256;
    o["totalScores"] = m.totalScores;
    o["totalSetlists"] = m.totalSetlists;
    o["totalScoreSettings"] = m.totalScoreSettings;
    o["hasAppSettings"] = m.hasAppSettings;
    o["kind"] = m.kind;
    if (m.totalSongs) o["totalSongs"] = *m.totalSongs;
    return o;
}

BackupManifest BackupManifestJson::fromJson(const nlohmann::json& o) {
    if (!o.is_object()) throw FormatError("manifest.json is not an object");
    BackupManifest m;
    m.version = requiredInt(o, "version");
    m.exportedAt = requiredInstant(o, "exportedAt");
    m.appVersion = requiredText(o, "appVersion");
    m.sha256 = strictText(o, "sha256");
    m.totalScores = requiredInt(o, "totalScores");
    m.totalSetlists = requiredInt(o, "totalSetlists");
    m.totalScoreSettings = requiredInt(o, "totalScoreSettings");
    auto has = strictBool(o, "hasAppSettings");
    // Tests whether the key was there, not its value: a written false passes.
    if (!has) throw FormatError("\"hasAppSettings\" is missing");
    m.hasAppSettings = *has;
    // A manifest without a kind counts as a full backup.
    m.kind = strictText(o, "kind").value_or("full");
    m.totalSongs = strictInt(o, "totalSongs");
    return m;
}

}  // namespace bramet
