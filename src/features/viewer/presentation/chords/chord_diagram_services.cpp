/*
 * Collects the holders that a song page's chord diagrams use from one provider scope and returns
 * them as a single bundle of references. A ProviderError from a required holder discards the
 * attempt and gives a null pointer, so callers get a full bundle or none; only the app settings
 * may be absent.
 */
#include "features/viewer/presentation/chords/chord_diagram_services.hpp"

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

std::shared_ptr<ChordDiagramServices> chordDiagramServicesOf(ProviderScope& scope) {
    try {
        auto host = scope.share(sheetHostProvider);
        auto theme = scope.share(themeDataProvider);
        auto messages = scope.share(appMessagesProvider);
        auto data = scope.share(loadedChordDiagramsProvider);
        auto choices = scope.share(chordPositionChoiceProvider);
        auto voicings = scope.share(chordVoicingsProvider);
        auto rootOnly = scope.share(bassRootOnlyProvider);
        auto expanded = scope.share(chordStripExpandedProvider);
        std::shared_ptr<AppSettingsNotifier> app;
        try {
            // The inner try keeps this failure from the outer catch: app stays null and the bundle
            // is still built.
            app = scope.share(appSettingsProvider);
        } catch (const ProviderError&) {
        }
        auto services = std::make_shared<ChordDiagramServices>(ChordDiagramServices{
            *host, *theme, *messages, *data, *choices, *voicings, *rootOnly, *expanded, app.get(), {}});
        // The other members do not own what they refer to; these copies do.
        services->keep = {host, theme, messages, data, choices, voicings, rootOnly, expanded, app};
        return services;
    } catch (const ProviderError&) {
        return nullptr;
    }
}

}  // namespace bramet
