/*
 * Turns a print request into either a routed page or a job for the system print dialog. For a PDF
 * it shows a modal dialog and returns a task at once; the response handler later settles that task
 * through copies of one completer. From there the path splits: a printer that accepts PDF gets the
 * file itself as a GTK print job, while another leaves the drawing to the platform channel. Each
 * branch must complete or fail the completer, or the caller waits forever.
 */
#include "features/song/presentation/share/score_printing.hpp"

#include <glibmm/main.h>
#include <gtkmm/printer.h>
#include <gtkmm/pagesetup.h>
#include <gtkmm/papersize.h>
#include <gtkmm/printsettings.h>
#include <gtk/gtkunixprint.h>
#include <gtkmm/printunixdialog.h>
#include <gtkmm/window.h>

#include <stdexcept>

#include "core/logging/app_logger.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/router/app_router_provider.hpp"

namespace bramet {

namespace {

// The printing plugin's channel: a PDF drawn page by page through the print pipeline.
constexpr const char* kPrintingChannel = "bramet/printing";

class SystemScorePrinting final : public ScorePrinting {
public:
    // The router and channels are held by reference and must outlive this object. The parent may
    // be null, and the dialog then has no window to stay above.
    SystemScorePrinting(Router& router, const PlatformChannels& channels, Gtk::Window* parent)
        : _router(router), _channels(channels), _parent(parent) {}

    void openPrintView(ScorePrintRequest request) override {
        // Read before the request is moved into the push below. A null score gives an empty id, so
        // the location becomes "/print/score/".
        const std::string uuid = request.score ? request.score->uuid() : std::string();
        _router.push(scorePrintLocation(uuid), std::move(request));
    }

    Task<> printPdf(std::string path, std::string documentName, std::optional<PrintPaper> paper) override {
        Completer<> done;
        auto* dialog = new Gtk::PrintUnixDialog(documentName);
        if (_parent) dialog->set_transient_for(*_parent);
        dialog->set_modal(true);
        if (paper) {
            // The paper the sheet was laid out on, edge to edge: the PDF carries its own margins.
            auto setup = Gtk::PageSetup::create();
            // Width and height are taken as points, 72 to the inch: 595 by 842 is about A4
            // portrait.
            auto size = Gtk::PaperSize("bramet-print", documentName, paper->width, paper->height, Gtk::UNIT_POINTS);
            setup->set_paper_size(size);
            setup->set_top_margin(0, Gtk::UNIT_POINTS);
            setup->set_bottom_margin(0, Gtk::UNIT_POINTS);
            setup->set_left_margin(0, Gtk::UNIT_POINTS);
            setup->set_right_margin(0, Gtk::UNIT_POINTS);
            dialog->set_page_setup(setup);
        }
        // No capabilities means the application does no scaling, page selection or the like
        // itself, so the dialog offers only what the print system can do on its own.
        dialog->set_manual_capabilities(Gtk::PrintCapabilities(0));
        // The printer, settings and page setup are read while the dialog still exists. The handler
        // uses this object, so it must live until the user answers.
        dialog->signal_response().connect([this, dialog, done, path, documentName](int response) mutable {
            Glib::RefPtr<Gtk::Printer> printer = dialog->get_selected_printer();
            auto settings = dialog->get_settings();
            auto pageSetup = dialog->get_page_setup();
            dialog->hide();
            // Deleted after this handler has returned.
            Glib::signal_idle().connect_once([dialog] { delete dialog; });
            // Cancelling counts as a normal finish, so the caller cannot tell it from a sent job.
            if (response != Gtk::RESPONSE_OK || !printer) return done.complete();
            // Only the path and name go on from here; the choices made in the dialog are not
            // passed along.
            if (!printer->accepts_pdf()) return printPages(path, documentName, done);
            sendFile(path, documentName, printer, settings, pageSetup, done);
        });
        dialog->show();
        return done.task();
    }

private:
    // Through the C API: gtkmm's wrapper of the job's completion drops a
    // reference it never took, and the backend then reads a freed job.
    struct Sending {
        Completer<> done;
        // Holds the reference from gtk_print_job_new until GTK drops the callback data.
        GtkPrintJob* job;
    };

    static void sendFile(const std::string& path, const std::string& documentName,
                         const Glib::RefPtr<Gtk::Printer>& printer, const Glib::RefPtr<Gtk::PrintSettings>& settings,
                         const Glib::RefPtr<Gtk::PageSetup>& pageSetup, Completer<> done) {
        GtkPrintJob* job = gtk_print_job_new(documentName.c_str(), printer->gobj(), settings ? settings->gobj() : nullptr,
                                             pageSetup ? pageSetup->gobj() : nullptr);
        GError* error = nullptr;
        if (!gtk_print_job_set_source_file(job, path.c_str(), &error)) {
            // The message is copied before the error that owns it is freed.
            const std::string why = error ? error->message : "cannot print " + path;
            if (error) g_error_free(error);
            g_object_unref(job);
            return done.fail(std::make_exception_ptr(std::runtime_error(why)));
        }
        gtk_print_job_send(
            job,
            +[](GtkPrintJob*, gpointer data, const GError* error) noexcept {
                // GTK owns the error here, so it is read but not freed. An exception must not
                // leave this noexcept callback, since that would end the program.
                auto* sending = static_cast<Sending*>(data);
                try {
                    if (error) sending->done.fail(std::make_exception_ptr(std::runtime_error(error->message)));
                    else sending->done.complete();
                } catch (const std::exception& e) {
                    AppLogger::error(std::string("print job answer failed: ") + e.what(), "Share");
                }
            },
            new Sending{done, job},
            +[](gpointer data) noexcept {
                auto* sending = static_cast<Sending*>(data);
                // Runs when GTK is done with the data, after the completion callback, so neither
                // the job nor the completer goes away too early.
                g_object_unref(sending->job);
                delete sending;
            });
    }

    void printPages(const std::string& path, const std::string& documentName, Completer<> done) {
        engine::MethodCall call{"printPdf", {{"path", path}, {"jobName", documentName}}};
        _channels.invoke(kPrintingChannel, std::move(call), [done](engine::MethodResponse response) mutable {
            // Any response other than success fails the task, with a general text when it carries
            // no message.
            if (response.kind != engine::MethodResponse::Kind::success) {
                const std::string why = response.errorMessage.empty() ? "printing is not available" : response.errorMessage;
                done.fail(std::make_exception_ptr(std::runtime_error(why)));
            } else {
                done.complete();
            }
        });
    }

    Router& _router;
    const PlatformChannels& _channels;
    Gtk::Window* _parent;
};

}  // namespace

std::string scorePrintLocation(const std::string& scoreUuid) { return "/print/score/" + scoreUuid; }

const Provider<ScorePrinting> scorePrintingProvider{"scorePrinting", [](ProviderScope& scope) {
    // The cast gives null while the root overlay is not inside a window, and the dialog then opens
    // without a parent.
    auto* top = dynamic_cast<Gtk::Window*>(scope.get(rootOverlayProvider).get_toplevel());
    return std::make_shared<SystemScorePrinting>(scope.get(appRouterProvider), scope.get(platformChannelsProvider),
                                                 top);
}};

}  // namespace bramet
