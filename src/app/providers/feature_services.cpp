// The services a lower feature calls and a higher one does: each is declared
// (its interface and provider) beside its callers and built here, from the
// feature that does the work. Main thread only.

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "features/backup/presentation/cloud/sign_in_address_sheet.hpp"
#include "features/import/presentation/views/add_new_score_bottom_sheet.hpp"
#include "features/setlists/presentation/widgets/add_to_setlist_bottom_sheet.hpp"
#include "features/songs/presentation/setlist_adder.hpp"
#include "features/songs/presentation/song_adder.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {
namespace {

class SetlistSheetAdder : public SetlistAdder {
public:
    Pending<std::optional<bool>> addToSetlist(ProviderScope& scope, std::vector<std::string> versionUuids) override {
        return AddToSetlistBottomSheet::show(scope, std::move(versionUuids));
    }
};

class ImportSheetSongAdder : public SongAdder {
public:
    void addSong(ProviderScope& scope, SongSources sources) override {
        if (sources == SongSources::otherApps) {
            showAddSongSheetOtherApps(scope);
        } else {
            showAddSongSheet(scope);
        }
    }
    void addSongForSetlist(ProviderScope& scope, const std::string& setlistUuid, const std::string& query,
                           std::function<void(bool handedOn)> onClosed) override {
        showAddSongSheetForSetlist(scope, setlistUuid, query, std::move(onClosed));
    }
};

}  // namespace

const Provider<SongAdder> songAdderProvider{
    "songAdder", [](ProviderScope&) { return std::make_shared<ImportSheetSongAdder>(); }};

const Provider<SignInAddressPresenter> signInAddressPresenterProvider{
    "signInAddressPresenter", [](ProviderScope& scope) {
        return std::make_shared<SignInAddressSheet>(scope.get(sheetHostProvider), scope.get(appMessagesProvider));
    }};

const Provider<SetlistAdder> setlistAdderProvider{
    "setlistAdder", [](ProviderScope&) { return std::make_shared<SetlistSheetAdder>(); }};

}  // namespace bramet
