/*
 * Turns sync reports, the automatic sync's status and open waits into Italian sentences for people
 * to read. describeSyncReport writes the lines of one run, and buildSyncClipboardReport sets them
 * between device details, automatic status and lists that arrive already worded. describePending
 * stands apart: it looks up rows in a sync state to name what each wait is for and which device it
 * comes from. The functions keep no state between calls and only read their arguments.
 */
#include "features/sync/domain/sync_report_text.hpp"

#include <cstdio>
#include <utility>

#include "core/text/text.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {

namespace {

// Pads to at least two digits, so 7 gives "07", while a longer number is printed whole.
std::string reportTextTwoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// The parts after the first one, shared by both summaries.
void appendSummaryRest(std::vector<std::string>& parts, const JoinSummary& summary) {
    // Zero counts are skipped, so parts can still be empty afterwards. Both callers test for that
    // and use a fixed sentence instead.
    if (summary.raccolte >= 1) parts.push_back(syncCountText(summary.raccolte, "raccolta", "raccolte"));
    if (summary.etichette >= 1) parts.push_back(syncCountText(summary.etichette, "etichetta", "etichette"));
    if (summary.scalette >= 1) parts.push_back(syncCountText(summary.scalette, "scaletta", "scalette"));
}

// The separator goes only between parts: "2 raccolte" and "1 scaletta" with ", " give "2 raccolte,
// 1 scaletta". No parts give an empty text.
std::string joinReportParts(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string_view reportStopCauseText(SyncStopCause cause) {
    switch (cause) {
        case SyncStopCause::permission: return "permesso mancante";
        case SyncStopCause::formatTooNew: return "formato troppo nuovo";
        case SyncStopCause::deviceIdCollision: return "identificativo doppio";
        case SyncStopCause::unsupported: return "valore non supportato";
    }
    // Only a value outside the enum gets here. The switch has no default, so a compiler can warn
    // when a new cause has no text.
    return "?";
}

// A field of a row when it holds a text that is not blank (kept untrimmed).
std::optional<std::string> pendingRowText(const SyncRow* row, std::string_view field) {
    // A null row is accepted, so the result of pendingRowOf can be passed straight in.
    if (row == nullptr) return std::nullopt;
    const Reg* reg = row->field(field);
    if (reg == nullptr || !reg->value().isString() || text::isBlank(reg->value().asString())) return std::nullopt;
    return std::string(reg->value().asString());
}

// The pointer belongs to the state and must not outlive it. It is null when the state has no such
// row.
const SyncRow* pendingRowOf(const SyncState& state, const std::string& kind, const std::string& uuid) {
    const SyncRowPtr* found = state.find(RowId(kind, uuid));
    return found != nullptr ? found->get() : nullptr;
}

// A missing uuid, a missing row and a blank title all come back as nullopt, so callers need just
// one fallback text.
std::optional<std::string> pendingSongTitle(const SyncState& state, const std::optional<std::string>& songUuid) {
    if (!songUuid) return std::nullopt;
    return pendingRowText(pendingRowOf(state, "song", *songUuid), "title");
}

}  // namespace

// Only exactly 1 takes the singular, so zero reads as "0 canzoni".
std::string syncCountText(std::int64_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

// Both units round down: 59,999 ms is "59 s", 60 s is "1 min" and 90 s is also "1 min".
std::string describeSyncInterval(std::chrono::milliseconds interval) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(interval).count();
    if (seconds <= 59) return std::to_string(seconds) + " s";
    return std::to_string(std::chrono::duration_cast<std::chrono::minutes>(interval).count()) + " min";
}

// Converts to local time first, so the same instant can read differently on devices in different
// time zones.
std::string formatSyncTime(const DateTime& time) {
    const CivilFields f = civilFieldsOf(time.toLocal());
    return reportTextTwoDigits(f.day) + "/" + reportTextTwoDigits(f.month) + "/" + std::to_string(f.year) + " " +
           reportTextTwoDigits(f.hour) + ":" + reportTextTwoDigits(f.minute);
}

std::string describeSyncOrigin(std::optional<SyncAutoReason> reason) {
    // No reason means the run was started by hand. A pull in the library does carry a reason, yet
    // it is worded as manual too.
    if (!reason) return "manuale";
    switch (*reason) {
        case SyncAutoReason::libraryPull: return "manuale dalla libreria";
        case SyncAutoReason::opening: return "automatico: apertura";
        case SyncAutoReason::foreground: return "automatico: ritorno in primo piano";
        case SyncAutoReason::localChange: return "automatico: modifica locale";
        case SyncAutoReason::news: return "automatico: novità da Drive";
        case SyncAutoReason::pendingFiles: return "automatico: file attesi";
        case SyncAutoReason::leaving: return "automatico: uscita dall'app";
    }
    return "?";
}

// Versions are mentioned only when no song matched: 3 songs and 5 versions give just "3 canzoni
// già presenti", while 0 songs and 5 versions give "5 versioni".
std::string describeJoinSummary(const JoinSummary& summary) {
    std::vector<std::string> parts;
    if (summary.canzoni >= 1) {
        parts.push_back(syncCountText(summary.canzoni, "canzone già presente", "canzoni già presenti"));
    } else if (summary.versioni >= 1) {
        parts.push_back(syncCountText(summary.versioni, "versione", "versioni"));
    }
    appendSummaryRest(parts, summary);
    if (parts.empty()) return "Primo collegamento: niente da abbinare";
    return "Primo collegamento: " + joinReportParts(parts, ", ");
}

// Songs again take precedence over versions. The verb is part of the first entry because it has to
// agree with it, and the other counts follow bare: 2 songs and 1 collection give "Uniti 2 brani
// doppi, 1 raccolta".
std::string describeTwinMergeSummary(const JoinSummary& summary) {
    std::vector<std::string> parts;
    if (summary.canzoni == 1) {
        parts.push_back("Unito 1 brano doppio");
    } else if (summary.canzoni > 1) {
        parts.push_back("Uniti " + std::to_string(summary.canzoni) + " brani doppi");
    } else if (summary.versioni >= 1) {
        parts.push_back("Unite " + syncCountText(summary.versioni, "versione doppia", "versioni doppie"));
    }
    appendSummaryRest(parts, summary);
    if (parts.empty()) return "Uniti doppioni";
    return joinReportParts(parts, ", ");
}

// The first three lines are there for every run, even when the counts are zero. The others appear
// only when their field is set, with notes on backups and waits ahead of format, id and storage
// problems.
std::vector<std::string> describeSyncReport(const SyncReport& report) {
    std::vector<std::string> lines;
    lines.push_back("Dispositivi uniti: " + std::to_string(report.merged.size()));
    lines.push_back("File scaricati: " + std::to_string(report.downloadedStates) + " di stato, " +
                    std::to_string(report.downloadedBlobs) + " di contenuto");
    lines.push_back("File caricati: " + std::to_string(report.uploadedBlobs) + " di contenuto" +
                    (report.uploadedState ? ", stato aggiornato" : ", stato invariato"));
    if (report.firstLink) lines.push_back(describeJoinSummary(*report.firstLink));
    if (report.twinsMerged) lines.push_back(describeTwinMergeSummary(*report.twinsMerged));
    if (report.twinBackupError) {
        lines.push_back("Backup prima di unire i brani doppi: non riuscito (" + *report.twinBackupError +
                        "). L'unione dei doppioni non c'è stata, si riprova al giro dopo.");
    }
    // Whether an error text is present decides the ending. For 12 songs and no error the line is
    // "Backup prima di cancellare 12 canzoni: fatto".
    if (report.bigDeletion) {
        std::string line = "Backup prima di cancellare " + syncCountText(*report.bigDeletion, "canzone", "canzoni");
        if (report.bigDeletionBackupError) {
            line += ": non riuscito (" + *report.bigDeletionBackupError +
                    "). L'unione non c'è stata, si riprova al giro dopo.";
        } else {
            line += ": fatto";
        }
        lines.push_back(std::move(line));
    }
    if (report.deletedStates > 0) {
        lines.push_back("Vecchi stati di questo dispositivo tolti: " + std::to_string(report.deletedStates));
    }
    if (!report.pending.empty()) {
        lines.push_back("In attesa di un file: " + std::to_string(report.pending.size()) +
                        ". Ciò che lo nomina resta com'era, il resto è allineato; si riprova a ogni giro. "
                        "L'elenco è più sotto, con «Lascia perdere».");
    }
    if (report.formatTooNew) {
        lines.push_back(
            "Formato troppo nuovo: un altro dispositivo ha un'app più recente. Qui non si scrive niente finché "
            "Bramet non viene aggiornato.");
    }
    if (report.deviceIdCollision) {
        lines.push_back(
            "Identificativo doppio: un altro dispositivo usa lo stesso identificativo di questo. Non si carica "
            "niente.");
    }
    for (const auto& name : report.unreadable) lines.push_back("File illeggibile: " + name);
    if (report.unsupported) lines.push_back("Valore non supportato da questa versione: " + *report.unsupported);
    for (const auto& failure : report.failures) lines.push_back("Errore dello storage: " + failure);
    // Comes last and depends on clean(), so it does not appear next to an unreadable file, a wait
    // or a storage error. It can still follow lines that are no failure, such as old states
    // removed.
    if (report.clean()) lines.push_back("Tutto allineato.");
    return lines;
}

// Several conditions may hold at once, but only the first is told, in the order held, stopped,
// backoff. Without a status there is no text, and the clipboard report leaves the line out.
std::optional<std::string> describeSyncAuto(const std::optional<SyncAutoStatus>& status) {
    if (!status) return std::nullopt;
    if (status->held) return "Automatico: sospeso (" + *status->held + ")";
    if (status->stopped) return "Automatico: fermo (" + std::string(reportStopCauseText(*status->stopped)) + ")";
    if (status->backoff) {
        return "Automatico: in pausa per errori, prossimo controllo fra " + describeSyncInterval(*status->backoff);
    }
    return "Automatico: attivo";
}

// The sections come in a fixed order. Those for waits, recent runs and state files keep their
// heading when empty and say so beneath it, so a reader can tell an empty list from one left out.
std::string buildSyncClipboardReport(const SyncClipboardReportInput& input) {
    std::string out;
    // Ends every line with a newline, and the last one is taken off at the end.
    const auto line = [&out](std::string_view text) {
        out += text;
        out += '\n';
    };
    line("Bramet, sync in prova");
    line("Dispositivo: " + input.deviceName + " (" + input.deviceId + ")");
    line(std::string("Sync acceso: ") + (input.enabled ? "sì" : "no"));
    line(std::string("Permesso su Drive: ") +
         (!input.hasPermission ? "non verificato" : (*input.hasPermission ? "presente" : "mancante")));
    if (input.lastError) line("Ultimo errore: " + *input.lastError);
    // Needs both the report and its time. With either one missing, the text says that no run was
    // made in this session.
    if (input.lastReport && input.lastRunAt) {
        line("Ultimo giro: " + formatSyncTime(*input.lastRunAt));
        line("Avviato da: " + describeSyncOrigin(input.lastReason));
        for (const auto& reportLine : describeSyncReport(*input.lastReport)) line(reportLine);
    } else {
        line("Nessun giro fatto in questa sessione.");
    }
    if (auto autoLine = describeSyncAuto(input.autoStatus)) line(*autoLine);
    line("In attesa di un file:");
    if (input.pendingLines.empty()) line("  niente");
    for (const auto& pending : input.pendingLines) line("  " + pending);
    line("Ultimi giri (dal più recente):");
    if (input.eventLines.empty()) line("  niente");
    for (const auto& event : input.eventLines) line("  " + event);
    line("File di stato visti:");
    // An unset list means the listing could not be had, which is reported with its error. A list
    // that is set but empty means no state files were seen.
    if (!input.stateFiles) {
        line("  elenco non disponibile: " + input.listingError.value_or("sconosciuto"));
    } else if (input.stateFiles->empty()) {
        line("  nessuno");
    } else {
        for (const auto& name : *input.stateFiles) line("  " + name);
    }
    // Removes the newline left by the last line, along with any blanks its text ended with.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\t' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

std::vector<PendingItem> describePending(const std::vector<PendingWait>& waits, const SyncState& state,
                                         const std::map<std::string, std::string>& deviceNames) {
    std::vector<PendingItem> items;
    items.reserve(waits.size());
    // Makes one item per wait, in the order of the waits. A wait whose row is not in the state
    // still gets an item, with fallback words in its label and no device.
    for (const auto& wait : waits) {
        const SyncRow* row = pendingRowOf(state, wait.kind(), wait.uuid());
        std::optional<std::string> node;
        if (row != nullptr) {
            // Content is kept in the row's heads and not in a field, so it needs its own search by
            // key. If no head carries the awaited key, the node stays empty.
            if (wait.slot() == "content") {
                // The last head that carries the awaited key names the device.
                for (const auto& head : row->heads()) {
                    if (head.content() == wait.wanted()) node = head.hlc().node();
                }
            } else if (const Reg* reg = row->field(wait.slot())) {
                // For other slots, the stamp of the field's register names the device that wrote
                // the value now in force.
                node = reg->hlc().node();
            }
        }

        std::string label;
        if (wait.isContent()) {
            // The version's row holds only the uuid of its song, so the title takes a second
            // lookup. A new version labelled Live of a song titled Aria reads "Versione «Live» di
            // «Aria» (nuova)".
            const auto versionLabel = pendingRowText(row, "versionLabel");
            label = versionLabel ? "Versione «" + *versionLabel + "»" : "Versione";
            label += " di «" + pendingSongTitle(state, pendingRowText(row, "song")).value_or("senza titolo") + "»";
            if (wait.isNew()) label += " (nuova)";
        } else if (wait.kind() == "setlist") {
            label = "Copertina della scaletta «" + pendingRowText(row, "name").value_or("senza nome") + "»";
        } else {
            // Any remaining kind is treated as a song, with the wait's own uuid used to find the
            // title.
            label = "Copertina di «" + pendingSongTitle(state, wait.uuid()).value_or("senza titolo") + "»";
        }

        std::optional<std::string> deviceName;
        if (node) {
            // A node without a known name leaves deviceName empty, but the item still carries the
            // node.
            if (auto it = deviceNames.find(*node); it != deviceNames.end()) deviceName = it->second;
        }
        // The label, node and name are moved because they are built anew for each wait, while the
        // wait itself is copied from the caller's list.
        items.push_back(PendingItem{wait, std::move(label), std::move(node), std::move(deviceName)});
    }
    return items;
}

}  // namespace bramet
