#pragma once

// The versions step of a snapshot write: the `scores` rows with their
// content columns derived from the content blob (the PDF's local path, or
// the ChordPro text with its search text and tablature flag), and the five
// synced viewer settings of each version in `score_settings`. The local
// viewer settings and the last-access time are never written. Worker thread
// only.

namespace bramet {

class SnapshotWrite;

class VersionsSettingsWriter {
public:
    static void writeVersions(SnapshotWrite& write);
};

}  // namespace bramet
