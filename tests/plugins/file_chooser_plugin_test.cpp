#include "plugins/file_chooser/file_chooser_plugin.hpp"

#include "plugin_test_support.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

using namespace bramet;
using engine::MethodResponse;

namespace {

// GTK's own dialog stands in for the portal outside a sandbox: find it.
GtkDialog* openChooserDialog() {
    GtkDialog* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* w = toplevels; w; w = w->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
            found = GTK_DIALOG(w->data);
        }
    }
    g_list_free(toplevels);
    return found;
}

class FileChooserPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::initDisplay()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        plugins::fileChooserPluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kFileChooserPluginName));
    }

    // Opens the dialog, answers it like a user, and returns the plugin's answer.
    MethodResponse chooseAndAnswer(const std::string& method, nlohmann::json arguments, int response) {
        std::optional<MethodResponse> answer;
        registry.invokeMethod(plugins::kFileChooserChannel, {method, std::move(arguments)},
                              [&](MethodResponse r) { answer = std::move(r); });
        GtkDialog* dialog = nullptr;
        EXPECT_TRUE(test::runUntil([&] { return (dialog = openChooserDialog()) != nullptr; })) << "no dialog";
        if (!dialog) return MethodResponse::error("test", "no dialog");
        // Another call while the dialog is open is refused, not queued.
        MethodResponse busy = test::callAndWait(registry, plugins::kFileChooserChannel, {"openFiles", nullptr});
        EXPECT_EQ(busy.errorCode, "busy");
        // As a user does: the dialog checks the typed name before it answers.
        GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
        if (button) {
            gtk_button_clicked(GTK_BUTTON(button));
        } else {
            gtk_dialog_response(dialog, response);
        }
        EXPECT_TRUE(test::runUntil([&] { return answer.has_value(); }));
        return answer.value_or(MethodResponse::error("test", "no answer"));
    }

    engine::PluginRegistry registry;
    test::TempDir dir;
};

TEST_F(FileChooserPluginTest, CancellingGivesNothing) {
    MethodResponse r = chooseAndAnswer(
        "saveFile", {{"title", "Export"}, {"initialDirectory", dir.path().string()}, {"suggestedName", "set.cho"}},
        GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(r.isSuccess());
    EXPECT_TRUE(r.value.is_null());
}

}  // namespace
