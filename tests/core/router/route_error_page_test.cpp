/*
 * Opens an address that no route matches inside the real app root and reads the two labels of the
 * error page in Spanish, Italian and English. The address is pushed once and only the locale
 * changes between cases, so the open page itself has to follow.
 */
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/presentation/app_root.hpp"
#include "core/router/app_router_provider.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_thread_io_watch.hpp"

namespace bramet {
namespace {

// An address that leads nowhere shows the error page in the app's language,
// and the page follows a language switch.
TEST(RouteErrorPage, SpeaksTheAppsLanguage) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    test::MainThreadIoWatch watch;
    auto scope = std::make_unique<ProviderScope>();
    auto root = std::make_unique<AppRoot>(*scope);
    // An offscreen window draws its content without appearing on the display, and its picture can
    // be saved further down.
    Gtk::OffscreenWindow window;
    window.set_default_size(360, 560);
    window.add(root->widget());
    window.show_all();
    test::pumpIdle();

    auto& messages = scope->get(appMessagesProvider);
    scope->get(appRouterProvider).push("/no/such/place");
    test::pumpIdle();

    struct Case {
        const char* locale;
        const char* title;
        const char* detail;
    };
    const Case cases[] = {
        {"es", "Página no encontrada", "No hay nada en la app en esta dirección:\n/no/such/place"},
        {"it", "Pagina non trovata", "Nell'app non c'è niente a questo indirizzo:\n/no/such/place"},
        {"en", "Page not found", "Nothing in the app lives at this address:\n/no/such/place"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        messages.setLocale(c.locale);
        test::pumpIdle();
        // Looked up again for each locale, after the loop has run, so the test does not rely on
        // the labels outliving a switch.
        auto* title = test::findNamedWidget<Gtk::Label>(root->widget(), "route_error_title");
        auto* detail = test::findNamedWidget<Gtk::Label>(root->widget(), "route_error_detail");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(title->get_text(), c.title);
        EXPECT_EQ(detail->get_text(), c.detail);
        // The std::string makes this compare text; two plain char pointers would compare
        // addresses.
        if (std::string(c.locale) == "it") test::writeWindowPng(window, "route_error_page", "it_narrow");
    }
    // The window lets go of the widget first, then the root goes, and last the scope it was built
    // on.
    window.remove();
    root.reset();
    scope.reset();
}

}  // namespace
}  // namespace bramet
