/*
 * Walks a fixed table of plugins and registers each one with the view's registry. An entry pairs a
 * plugin's name with its register function: the name gets a registrar from the registry, and the
 * function then receives that registrar. A further plugin takes an include and a table row, while
 * the loop stays as it is.
 */
#include "plugin_registrant.hpp"

#include "plugins/audio_player/audio_player_plugin.hpp"
#include "plugins/ble_midi/ble_midi_plugin.hpp"
#include "plugins/file_chooser/file_chooser_plugin.hpp"
#include "plugins/keyboard/keyboard_plugin.hpp"
#include "plugins/midi/midi_plugin.hpp"
#include "plugins/printing/printing_plugin.hpp"
#include "plugins/secure_storage/secure_storage_plugin.hpp"
#include "plugins/system_colors/system_colors_plugin.hpp"
#include "plugins/url_launcher/url_launcher_plugin.hpp"
#include "plugins/web_view/web_view_plugin.hpp"

namespace bramet::runner {

namespace {

struct PluginEntry {
    const char* name;
    void (*registerWithRegistrar)(engine::PluginRegistrar&);
};

// Row order is the order of registration, so moving a row changes which plugin registers first.
constexpr PluginEntry kPlugins[] = {
    {plugins::kAudioPlayerPluginName, plugins::audioPlayerPluginRegisterWithRegistrar},
    {plugins::kSystemColorsPluginName, plugins::systemColorsPluginRegisterWithRegistrar},
    {plugins::kFileChooserPluginName, plugins::fileChooserPluginRegisterWithRegistrar},
    {plugins::kSecureStoragePluginName, plugins::secureStoragePluginRegisterWithRegistrar},
    {plugins::kPrintingPluginName, plugins::printingPluginRegisterWithRegistrar},
    {plugins::kUrlLauncherPluginName, plugins::urlLauncherPluginRegisterWithRegistrar},
    {plugins::kWebViewPluginName, plugins::webViewPluginRegisterWithRegistrar},
    {plugins::kMidiPluginName, plugins::midiPluginRegisterWithRegistrar},
    {plugins::kBleMidiPluginName, plugins::bleMidiPluginRegisterWithRegistrar},
    {plugins::kKeyboardPluginName, plugins::keyboardPluginRegisterWithRegistrar},
};

}  // namespace

void registerPlugins(engine::PluginRegistry& registry) {
    for (const PluginEntry& plugin : kPlugins) {
        // Held in a local shared_ptr, so the registrar lives at least until the register function,
        // which gets a plain reference, returns.
        std::shared_ptr<engine::PluginRegistrar> registrar = registry.registrarForPlugin(plugin.name);
        plugin.registerWithRegistrar(*registrar);
    }
}

}  // namespace bramet::runner
