/*
 * Judges whether a sync run ended clean and writes reports and progress as one-line developer
 * texts. The report's text starts with a fixed set of counts and then adds a part for each further
 * field that holds something, so a quiet run stays short. An empty list in the fixed part shows as
 * [] and an unset text as null.
 */
#include "features/sync/domain/sync_report.hpp"

namespace bramet {

namespace {

// Items are joined as they are, without quotes or escapes, so the text is for reading and not for
// parsing back.
std::string syncReportListText(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out += ", ";
        out += items[k];
    }
    out += "]";
    return out;
}

std::string syncReportOptionalText(const std::optional<std::string>& value) { return value ? *value : "null"; }

}  // namespace

// describeSyncReport closes with its all-aligned line when this is true, so a new kind of failure
// field has to be tested here as well.
bool SyncReport::clean() const {
    return failures.empty() && unreadable.empty() && pending.empty() && !formatTooNew && !deviceIdCollision &&
           !unsupported && !bigDeletionBackupError && !twinBackupError;
}

std::string SyncReport::toString() const {
    std::string out = "SyncReport(uniti: " + syncReportListText(merged) +
                      ", scaricati: " + std::to_string(downloadedStates) + " stati " +
                      std::to_string(downloadedBlobs) + " blob, caricati: " + std::to_string(uploadedBlobs) +
                      " blob, stato: " + syncReportOptionalText(uploadedState) +
                      ", cancellati: " + std::to_string(deletedStates);
    if (!unreadable.empty()) out += ", illeggibili: " + syncReportListText(unreadable);
    if (formatTooNew) out += ", formatTooNew";
    if (deviceIdCollision) out += ", deviceIdCollision";
    // Only the number of waits is given, and describePending is what puts each one into words.
    if (!pending.empty()) out += ", in attesa: " + std::to_string(pending.size());
    if (stopped) out += ", fermato";
    if (!failures.empty()) out += ", guasti: " + syncReportListText(failures);
    if (unsupported) out += ", non supportato: " + *unsupported;
    if (forgottenBy) out += ", scollegato da " + forgottenBy->by();
    if (forgottenStatesDeleted != 0) out += ", stati di scollegati cancellati: " + std::to_string(forgottenStatesDeleted);
    if (version) out += ", versione: " + *version;
    if (firstLink) out += ", primo collegamento: " + firstLink->toString();
    if (twinsMerged) out += ", doppioni uniti: " + twinsMerged->toString();
    if (twinBackupError) out += ", backup dei doppioni non riuscito: " + *twinBackupError;
    if (bigDeletion) {
        // The backed-up flag picks the wording, and the error text is read only when the flag is
        // false.
        out += ", cancellazione grossa: " + std::to_string(*bigDeletion) + " canzoni, backup " +
               (bigDeletionBackedUp ? std::string("fatto")
                                    : "non riuscito: " + syncReportOptionalText(bigDeletionBackupError));
    }
    out += ")";
    return out;
}

std::string syncProgressPhaseName(SyncProgressPhase phase) {
    switch (phase) {
        case SyncProgressPhase::checking: return "checking";
        case SyncProgressPhase::downloading: return "downloading";
        case SyncProgressPhase::uploading: return "uploading";
        case SyncProgressPhase::finishing: return "finishing";
    }
    // Reached only by a value outside the enum, since every named phase returns above.
    return "checking";
}

std::string SyncProgress::toString() const {
    return "SyncProgress(" + syncProgressPhaseName(phase) + ", " + std::to_string(done) + "/" + std::to_string(total) +
           ")";
}

}  // namespace bramet
