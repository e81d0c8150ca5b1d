/*
 * Opens a library in a data folder without the app's windows and applies scripted edits to it
 * through the app's own repositories. An edit enters at apply, which hands it to applyBody; there,
 * names are resolved to rows, the change is made and each step is awaited before the next. The
 * helpers turn callback calls into tasks, so a failed outcome surfaces as an exception at the
 * co_await. The database, the provider scope and the blob store all work on the same folder, and
 * digest condenses the library's state into a hash and a count.
 */
#include "sync_device_library.hpp"

#include <algorithm>
#include <variant>

#include "core/data/database/app_database.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/data/services/file_chooser.hpp"
#include "core/data/services/local_file_service.hpp"
#include "core/providers/app_data_folder_provider.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/uuid.hpp"
#include "features/setlists/data/setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/data/tag_repository.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/domain/sync_version.hpp"

namespace bramet::tools {

namespace {

// A repository call with a callback, as a task.
template <typename T, typename Call>
Task<T> syncDeviceCall(Call&& call) {
    // Copies of a Completer share one result: the callback completes its own copy, and the task
    // returned here sees it. The call itself is made before this function returns, which is why
    // the callers' lambdas may capture locals by reference. The callback has to be called in the
    // end, or the awaiting coroutine never resumes.
    Completer<T> done;
    call([done](Outcome<T> outcome) mutable {
        if (outcome.ok()) {
            done.complete(std::move(outcome.value()));
        } else {
            done.fail(outcome.error());
        }
    });
    return done.task();
}

// The first value a stream gives; the stream is dropped with the returned
// holder.
template <typename T>
struct SyncDeviceFirst {
    // Kept together behind a shared_ptr so that the waiting coroutine can cancel the subscription
    // once the value has arrived.
    Completer<T> done;
    StreamSubscription subscription;
};

template <typename T, typename Watch>
Task<T> syncDeviceFirstOf(std::shared_ptr<SyncDeviceFirst<T>> holder, Watch&& watch) {
    // The listener captures a copy of the completer rather than the holder. Capturing the holder
    // would let the subscription it stores keep that same holder alive in a cycle.
    holder->subscription = watch([done = holder->done](Outcome<T> outcome) mutable {
        if (outcome.ok()) {
            done.complete(outcome.value());
        } else {
            done.fail(outcome.error());
        }
    });
    return holder->done.task();
}

// PDFs are copied the way the editor copies a chosen one; nothing here
// shows a chooser.
class SyncDeviceNoChooser final : public FileChooser {
public:
    // Answers at once with nothing chosen, as the other two do, so code that waits for a choice
    // still gets its callback.
    void pickFile(const std::vector<std::string>&, std::function<void(std::optional<ChosenFile>)> done) override {
        done(std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
};

// Text for a song added without any: the title as a directive, then one line with chords in
// brackets. The title Amazing gives "{title: Amazing}" as the first line.
std::string syncDeviceDefaultText(const std::string& title) {
    return "{title: " + title + "}\n[C]Here the [G]song be[Am]gins\n";
}

// The one live song of that title.
Task<Song> syncDeviceSongNamed(ScoreRepository& scores, SyncDeviceEdit edit, std::string title) {
    // The title and the edit are taken by value, so they live in the coroutine's frame across the
    // awaits. The repository is only a reference and must outlive the task; here the library's
    // scope owns it.
    auto reading = syncDeviceCall<std::vector<Song>>([&](auto done) { scores.getAllSongs(done); });
    const std::vector<Song> all = co_await reading;
    std::vector<Song> found;
    for (const auto& song : all) {
        if (song.title == title) found.push_back(song);
    }
    // Titles are compared exactly, letter case included. None or several matches is an error
    // rather than a guess, so an edit can't land on the wrong one of two songs with the same
    // title.
    if (found.empty()) throw SyncDeviceEditError(edit, "no song is titled \"" + title + "\"");
    if (found.size() > 1) {
        throw SyncDeviceEditError(edit, std::to_string(found.size()) + " songs are titled \"" + title + "\"");
    }
    co_return found.front();
}

Task<std::vector<ScoreVersionSummary>> syncDeviceVersionsOf(ScoreRepository& scores, std::string songUuid) {
    auto reading = syncDeviceCall<std::vector<ScoreVersionSummary>>(
        [&](auto done) { scores.getVersions(songUuid, done); });
    co_return co_await reading;
}

// The song's first (oldest) live version, whole.
Task<Score> syncDeviceFirstVersionOf(ScoreRepository& scores, SyncDeviceEdit edit, std::string title) {
    auto finding = syncDeviceSongNamed(scores, edit, title);
    const Song song = co_await finding;
    // Two reads are needed: the list holds only summaries, and the whole score is then fetched by
    // the uuid of its first entry. The summaries are used in the order the repository gives them.
    auto listing = syncDeviceVersionsOf(scores, song.uuid);
    const auto versions = co_await listing;
    if (versions.empty()) throw SyncDeviceEditError(edit, "\"" + title + "\" has no version");
    auto reading = syncDeviceCall<std::optional<Score>>(
        [&](auto done) { scores.getScoreById(versions.front().uuid, done); });
    const std::optional<Score> score = co_await reading;
    // The version is looked up in a separate call after the listing, so an empty answer is handled
    // here too.
    if (!score) throw SyncDeviceEditError(edit, "\"" + title + "\" has no version");
    co_return *score;
}

Task<Setlist> syncDeviceSetlistNamed(SetlistRepository& setlists, SyncDeviceEdit edit, std::string name) {
    auto searching = syncDeviceCall<std::vector<Setlist>>([&](auto done) { setlists.searchSetlists(name, done); });
    const auto found = co_await searching;
    // Only an exact name counts, whatever else the search returns: a search for Sunday that also
    // finds Sunday Evening keeps just the first. As with songs, no match and several matches are
    // both errors.
    std::vector<Setlist> exact;
    for (const auto& s : found) {
        if (s.name == name) exact.push_back(s);
    }
    if (exact.empty()) throw SyncDeviceEditError(edit, "no setlist is named \"" + name + "\"");
    if (exact.size() > 1) {
        throw SyncDeviceEditError(edit, std::to_string(exact.size()) + " setlists are named \"" + name + "\"");
    }
    co_return exact.front();
}

// The setlist's entries in their order.
Task<std::vector<SetlistItem>> syncDeviceItemsOf(SetlistRepository& setlists, std::string setlistUuid) {
    // The repository offers the entries only as a watched stream, so the first value is taken as
    // the current state. The holder stays in this coroutine's frame, which keeps the subscription
    // alive until that value comes.
    auto holder = std::make_shared<SyncDeviceFirst<std::vector<SetlistItem>>>();
    auto reading = syncDeviceFirstOf<std::vector<SetlistItem>>(
        holder, [&](auto listener) { return setlists.watchSetlistItems(setlistUuid, listener); });
    std::vector<SetlistItem> items = co_await reading;
    // One value is enough; later changes to the setlist must not reach a completer that is already
    // done.
    holder->subscription.cancel();
    std::sort(items.begin(), items.end(),
              [](const SetlistItem& a, const SetlistItem& b) { return a.sortOrder < b.sortOrder; });
    co_return items;
}

// Where the song's first entry is in `items`.
Task<std::size_t> syncDeviceEntryOf(ScoreRepository& scores, SyncDeviceEdit edit, std::vector<SetlistItem> items,
                                    Song song) {
    // A setlist entry names a version, not a song, so an entry belongs to the song if it names any
    // of the song's versions.
    auto listing = syncDeviceVersionsOf(scores, song.uuid);
    const auto versions = co_await listing;
    // Entries form the outer loop, so the result is the earliest position in the setlist, not the
    // position of the oldest version. With entries [X, v2, v1] and versions [v1, v2] the result is
    // 1. Entries without a scoreUuid are passed over.
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (const auto& v : versions) {
            if (items[i].scoreUuid && *items[i].scoreUuid == v.uuid) co_return i;
        }
    }
    throw SyncDeviceEditError(edit, "\"" + song.title + "\" is not in that setlist");
}

Task<std::monostate> syncDeviceSave(ScoreRepository& scores, Score score) {
    // Moving from score inside the lambda is fine because syncDeviceCall runs the lambda before
    // this function returns.
    return syncDeviceCall<std::monostate>([&](auto done) { scores.saveScore(std::move(score), done); });
}

// The deletion found again by its instant: the song's stamp and the
// versions stamped with it.
Task<std::optional<PendingDeletion>> syncDeviceLastDeletion(AppDatabase& database, std::string title) {
    return syncDeviceCall<std::optional<PendingDeletion>>([&](auto done) {
        database.runThen(
            [title](DatabaseSession& session) -> std::optional<PendingDeletion> {
                // The latest deletion wins when several deleted songs share the title; id settles
                // equal stamps. The title is captured by value, since the query runs as a database
                // job and may start after this function has returned.
                auto songs = session.select(
                    "SELECT id, uuid, deleted_at FROM songs WHERE title = ? AND deleted_at IS NOT NULL "
                    "ORDER BY deleted_at DESC, id DESC LIMIT 1",
                    {SqlValue(title)});
                if (songs.empty()) return std::nullopt;
                PendingDeletion found;
                found.songUuid = songs.front().readText("uuid");
                // The stamp is kept as the stored text for the next query, so the comparison
                // matches exactly and doesn't depend on converting a date back and forth. A
                // version deleted on its own at another time has a different stamp, is left out
                // and stays deleted.
                const std::string stamp = songs.front().readText("deleted_at");
                found.deletedAt = dateTimeFromSql(stamp);
                for (const auto& row :
                     session.select("SELECT uuid FROM scores WHERE song_id = ? AND deleted_at = ? ORDER BY id",
                                    {SqlValue(songs.front().readInt("id")), SqlValue(stamp)})) {
                    found.scoreUuids.push_back(row.readText("uuid"));
                }
                return found;
            },
            done);
    });
}

}  // namespace

SyncDeviceLibrary::SyncDeviceLibrary(std::filesystem::path dataFolder) : _folder(std::move(dataFolder)) {
    // The folder has to exist before the database is opened in it; one that is already there is
    // left as it is.
    std::filesystem::create_directories(_folder);
    _database = std::make_shared<AppDatabase>(openDatabaseConnection(_folder));
    // As at the app's start: the first query opens the file and creates or
    // upgrades the schema.
    _database->run([](DatabaseSession& session) { return session.select("SELECT * FROM app_settings").size(); }).get();
    // The overrides make each repository taken from this scope use this database and this folder
    // instead of the ones the providers would set up themselves.
    _scope = std::make_unique<ProviderScope>(
        ProviderScope::Overrides{appDatabaseProvider.overrideWithValue(_database),
                                 appDataFolderProvider.overrideWithValue(
                                     std::make_shared<AppDataFolder>(AppDataFolder{_folder}))});
    _blobs = std::make_shared<FileBlobStore>(syncBlobFolder(_folder), FileBlobStore::scoreTextLookup(*_database));
}

SyncDeviceLibrary::~SyncDeviceLibrary() {
    // Repositories go before the database they hold.
    _scope.reset();
}

Task<void> SyncDeviceLibrary::apply(SyncDeviceEdit edit) {
    try {
        // applyBody gets its own copy of the edit, because the handler below still needs this one
        // to build its error.
        auto applying = applyBody(edit);
        co_await applying;
    } catch (const SyncDeviceEditError&) {
        // This handler must stay first: an error that already names its edit goes out unchanged.
        // Other standard exceptions, from a repository, the file system or std::stoul, become a
        // SyncDeviceEditError carrying their message.
        throw;
    } catch (const std::exception& e) {
        throw SyncDeviceEditError(edit, e.what());
    }
}

Task<void> SyncDeviceLibrary::applyBody(SyncDeviceEdit edit) {
    // The references belong to the scope, so the library must stay alive until the task has
    // finished.
    auto& scores = _scope->get(scoreRepositoryProvider);
    auto& tags = _scope->get(tagRepositoryProvider);
    auto& setlists = _scope->get(setlistRepositoryProvider);
    // The cases index the arguments they require without checking, so the caller must have checked
    // the count for each kind. Only arguments tested by size here are optional.
    const std::vector<std::string> args = edit.args;
    const auto now = std::chrono::system_clock::now();

    switch (edit.kind) {
        case SyncDeviceEditKind::addSong: {
            Score::CreateOptions options;
            // Arguments are title, artist, text. An empty artist means none, which lets a text be
            // given without one; an empty text is kept as it is and doesn't bring in the default.
            if (args.size() > 1 && !args[1].empty()) options.artist = args[1];
            const std::string text = args.size() > 2 ? args[2] : syncDeviceDefaultText(args[0]);
            auto saving = syncDeviceSave(scores, Score::create(TextContent{text}, args[0], options));
            co_await saving;
            break;
        }
        case SyncDeviceEditKind::editSong: {
            auto reading = syncDeviceFirstVersionOf(scores, edit, args[0]);
            const Score score = co_await reading;
            Score::Changes changes;
            changes.title = args[1];
            // Leaving the artist out keeps the present one, while an empty string is passed on as
            // no artist.
            if (args.size() > 2) {
                changes.artist = args[2].empty() ? std::nullopt : std::optional<std::string>(args[2]);
            }
            // Changes built from an existing score carry the edit's time explicitly; now is read
            // once at the start of the edit.
            changes.updatedAt = now;
            auto saving = syncDeviceSave(scores, score.copyWith(changes));
            co_await saving;
            break;
        }
        case SyncDeviceEditKind::deleteSong: {
            auto finding = syncDeviceSongNamed(scores, edit, args[0]);
            const Song song = co_await finding;
            auto deleting = syncDeviceCall<PendingDeletion>([&](auto done) { scores.deleteSong(song.uuid, done); });
            // The deletion that comes back says what was deleted, and commitDeletion needs it, so
            // the two calls can't be swapped or run side by side.
            const PendingDeletion deletion = co_await deleting;
            // No one is there to undo it: committed at once, as when the
            // app's undo notice closes.
            auto committing =
                syncDeviceCall<std::monostate>([&](auto done) { scores.commitDeletion(deletion, done); });
            co_await committing;
            break;
        }
        case SyncDeviceEditKind::undeleteSong: {
            // Nothing was kept from the deletion, which may have been made by an earlier library
            // object, so its record is rebuilt from the database before it can be undone.
            auto finding = syncDeviceLastDeletion(*_database, args[0]);
            const std::optional<PendingDeletion> deletion = co_await finding;
            if (!deletion) throw SyncDeviceEditError(edit, "no deleted song is titled \"" + args[0] + "\"");
            auto undoing = syncDeviceCall<std::monostate>([&](auto done) { scores.undoDeletion(*deletion, done); });
            co_await undoing;
            break;
        }
        case SyncDeviceEditKind::setText: {
            auto reading = syncDeviceFirstVersionOf(scores, edit, args[0]);
            const Score score = co_await reading;
            Score::Changes changes;
            // The content is replaced whole, so a version that held a PDF becomes a text version.
            changes.content = ScoreContent(TextContent{args[1]});
            changes.updatedAt = now;
            auto saving = syncDeviceSave(scores, score.copyWith(changes));
            co_await saving;
            break;
        }
        case SyncDeviceEditKind::setPdf: {
            const std::filesystem::path source(args[1]);
            // Checked before the song is looked up, so a wrong path is reported as such. A folder
            // is refused too.
            if (!std::filesystem::is_regular_file(source)) {
                throw SyncDeviceEditError(edit, "no file at " + source.string());
            }
            auto reading = syncDeviceFirstVersionOf(scores, edit, args[0]);
            const Score score = co_await reading;
            SyncDeviceNoChooser chooser;
            // The service needs a chooser by its constructor, and chooser is declared first so
            // that it outlives the service.
            LocalFileService files(chooser, [folder = _folder] { return folder; });
            // The copy is made only once the song is known, so a wrong title leaves no stray file.
            // The score then refers to the copy's path, and the source may be moved or deleted
            // afterwards.
            const auto copy = files.copyPdf(source, source.filename().string());
            Score::Changes changes;
            changes.content = ScoreContent(PdfContent{copy.path, std::nullopt});
            changes.updatedAt = now;
            auto saving = syncDeviceSave(scores, score.copyWith(changes));
            co_await saving;
            break;
        }
        case SyncDeviceEditKind::tagSong: {
            auto reading = syncDeviceFirstVersionOf(scores, edit, args[0]);
            const Score score = co_await reading;
            auto listing = syncDeviceCall<std::vector<Tag>>([&](auto done) { tags.getAllTags(done); });
            const std::vector<Tag> all = co_await listing;
            auto it = std::find_if(all.begin(), all.end(), [&](const Tag& t) { return t.name == args[1]; });
            std::string tagUuid;
            if (it == all.end()) {
                // An unknown tag is created on the way. Its last field runs through 0 to 11 by the
                // number of tags there are: with 14 tags the new one gets 14 % 12 = 2.
                const Tag tag{newUuid(), args[1], static_cast<int>(all.size() % 12)};
                tagUuid = tag.uuid;
                auto making = syncDeviceCall<std::monostate>([&](auto done) { tags.saveTag(tag, done); });
                // The tag is saved before the score that will refer to its uuid.
                co_await making;
            } else {
                tagUuid = it->uuid;
            }
            auto ids = score.tagIds();
            // The break leaves the whole case: a song that already has the tag isn't saved again,
            // so its updatedAt doesn't move.
            if (std::find(ids.begin(), ids.end(), tagUuid) != ids.end()) break;
            ids.push_back(tagUuid);
            Score::Changes changes;
            changes.tagIds = ids;
            changes.updatedAt = now;
            auto saving = syncDeviceSave(scores, score.copyWith(changes));
            co_await saving;
            break;
        }
        case SyncDeviceEditKind::renameTag: {
            auto listing = syncDeviceCall<std::vector<Tag>>([&](auto done) { tags.getAllTags(done); });
            const std::vector<Tag> all = co_await listing;
            auto it = std::find_if(all.begin(), all.end(), [&](const Tag& t) { return t.name == args[0]; });
            if (it == all.end()) throw SyncDeviceEditError(edit, "no tag is named \"" + args[0] + "\"");
            // Only the name changes. The uuid stays, and scores list their tags by uuid, so they
            // keep the tag under its new name.
            Tag renamed = *it;
            renamed.name = args[1];
            auto saving = syncDeviceCall<std::monostate>([&](auto done) { tags.saveTag(renamed, done); });
            co_await saving;
            break;
        }
        case SyncDeviceEditKind::addSetlist: {
            CreateSetlistOptions options;
            // The optional second argument becomes the setlist's only tag.
            if (args.size() > 1) options.tags = {args[1]};
            auto making =
                syncDeviceCall<Setlist>([&](auto done) { setlists.createSetlist(args[0], std::move(options), done); });
            co_await making;
            break;
        }
        case SyncDeviceEditKind::renameFolder: {
            // A folder is a tag on setlists, the same kind addSetlist gives, and has nothing to do
            // with the song tags above. What happens with an unknown name is left to the
            // repository.
            auto renaming =
                syncDeviceCall<std::monostate>([&](auto done) { setlists.renameTag(args[0], args[1], done); });
            co_await renaming;
            break;
        }
        case SyncDeviceEditKind::setlistAdd: {
            auto finding = syncDeviceSetlistNamed(setlists, edit, args[0]);
            const Setlist setlist = co_await finding;
            // The entry refers to the song's first version, the same one that the text and PDF
            // edits change.
            auto reading = syncDeviceFirstVersionOf(scores, edit, args[1]);
            const Score score = co_await reading;
            auto adding = syncDeviceCall<SetlistItem>(
                [&](auto done) { setlists.addScoreToSetlist(setlist.uuid, score.uuid(), done); });
            co_await adding;
            break;
        }
        case SyncDeviceEditKind::setlistRemove: {
            auto finding = syncDeviceSetlistNamed(setlists, edit, args[0]);
            const Setlist setlist = co_await finding;
            auto findingSong = syncDeviceSongNamed(scores, edit, args[1]);
            const Song song = co_await findingSong;
            auto reading = syncDeviceItemsOf(setlists, setlist.uuid);
            const auto items = co_await reading;
            // Only the song's first entry is removed; if the song is in the setlist twice, the
            // later entry stays.
            auto locating = syncDeviceEntryOf(scores, edit, items, song);
            const std::size_t at = co_await locating;
            auto removing =
                syncDeviceCall<std::monostate>([&](auto done) { setlists.removeSetlistItem(items[at].uuid, done); });
            co_await removing;
            break;
        }
        case SyncDeviceEditKind::setlistMove: {
            auto finding = syncDeviceSetlistNamed(setlists, edit, args[0]);
            const Setlist setlist = co_await finding;
            auto findingSong = syncDeviceSongNamed(scores, edit, args[1]);
            const Song song = co_await findingSong;
            auto reading = syncDeviceItemsOf(setlists, setlist.uuid);
            auto items = co_await reading;
            auto locating = syncDeviceEntryOf(scores, edit, items, song);
            const std::size_t at = co_await locating;
            // Positions are given from 1, and one past the end is cut to the last place. The list
            // can't be empty here, because syncDeviceEntryOf throws when the song isn't in it, so
            // size() - 1 doesn't wrap. Text that is no number makes std::stoul throw, which apply
            // reports as an edit error.
            const std::size_t to = std::min<std::size_t>(std::stoul(args[2]) - 1, items.size() - 1);
            auto moved = items[at];
            // The target counts in the finished list, so the entry is taken out first. Moving A to
            // 3 in [A, B, C, D] gives to = 2: [B, C, D], then [B, C, A, D]. With position 9, to is
            // 3, which is the end of the shortened list and still valid for insert.
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), moved);
            auto reordering = syncDeviceCall<std::monostate>(
                [&](auto done) { setlists.reorderSetlistItems(setlist.uuid, items, done); });
            co_await reordering;
            break;
        }
    }
}

Task<SyncDeviceDigest> SyncDeviceLibrary::digest() {
    Completer<SyncDeviceDigest> done;
    _database->runThen(
        [blobs = _blobs](DatabaseSession& session) {
            LibrarySnapshotReader reader(session, *blobs);
            const auto view = reader.read();
            // The entry count goes along with the hash, so two libraries that differ can also be
            // compared by size.
            return SyncDeviceDigest{SyncVersion::hashOfView(view), view.size()};
        },
        [done](Outcome<SyncDeviceDigest> outcome) mutable {
            if (outcome.ok()) {
                done.complete(outcome.value());
            } else {
                done.fail(outcome.error());
            }
        });
    return done.task();
}

}  // namespace bramet::tools
