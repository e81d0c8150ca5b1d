/*
 * Prints a PDF, or exports it to another file, by having Poppler draw its pages into a GTK print
 * operation. Both calls open the document with openDocument(), build the operation with
 * newOperation() and have their pages drawn by onDrawPage(). An export finishes within the call
 * and replies directly. A print may go on after the call returns, so its job, holding document and
 * reply, is handed to the "done" handler, which answers and frees it.
 */
#include "plugins/printing/printing_plugin.hpp"

#include "plugins/plugin_arguments.hpp"

#include <gtk/gtk.h>
#include <gtkmm/window.h>
#include <poppler.h>

#include <algorithm>
#include <memory>

namespace bramet::plugins {

namespace {

using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResponse;

// The document and the reply of one print job; freed when the job is done.
struct PrintJob {
    PopplerDocument* document = nullptr;
    // Filled for printing only; exportPdf() answers with its own reply.
    MethodReply reply;
    ~PrintJob() {
        if (document) g_object_unref(document);
    }
};

// Fits a page into the printable area, keeping its proportions and centring it. A 600 by 800 page
// on an area of 450 by 800 gets the scale min(0.75, 1) = 0.75, becomes 450 by 600 and is moved
// down by (800 - 600) / 2 = 100. Smaller pages are enlarged in the same way.
void onDrawPage(GtkPrintOperation*, GtkPrintContext* context, int pageNumber, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    PopplerPage* page = poppler_document_get_page(job->document, pageNumber);
    // The sheet stays blank if Poppler cannot supply the page.
    if (!page) return;
    double pageWidth = 0, pageHeight = 0;
    poppler_page_get_size(page, &pageWidth, &pageHeight);
    cairo_t* cr = gtk_print_context_get_cairo_context(context);
    double width = gtk_print_context_get_width(context);
    double height = gtk_print_context_get_height(context);
    // Guards the divisions against a page without a size.
    if (pageWidth > 0 && pageHeight > 0) {
        double scale = std::min(width / pageWidth, height / pageHeight);
        cairo_save(cr);
        // Moved before scaling, because the offsets are in the units of the print context and not
        // of the page.
        cairo_translate(cr, (width - pageWidth * scale) / 2, (height - pageHeight * scale) / 2);
        cairo_scale(cr, scale, scale);
        poppler_page_render_for_printing(page, cr);
        cairo_restore(cr);
    }
    g_object_unref(page);
}

// On failure the reply is answered here and null returned, so the caller just returns; on success
// it is left untouched for the caller to use.
std::unique_ptr<PrintJob> openDocument(const std::string& path, MethodReply& reply) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    // Skipped when the path gives no URI, so the first error is kept for the reply. Poppler opens
    // documents by URI, not by path.
    PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, &error) : nullptr;
    g_free(uri);
    if (!document) {
        reply(MethodResponse::error("bad_document", error ? error->message : "cannot open " + path));
        g_clear_error(&error);
        return nullptr;
    }
    auto job = std::make_unique<PrintJob>();
    job->document = document;
    return job;
}

// The operation only borrows the job for drawing, so the job must stay at the same address until
// the run is over. The caller owns the returned reference.
GtkPrintOperation* newOperation(PrintJob& job, const std::string& jobName) {
    GtkPrintOperation* operation = gtk_print_operation_new();
    gtk_print_operation_set_job_name(operation, jobName.c_str());
    gtk_print_operation_set_n_pages(operation, poppler_document_get_n_pages(job.document));
    // Puts the origin and size that onDrawPage() works with inside the page margins.
    gtk_print_operation_set_use_full_page(operation, FALSE);
    gtk_print_operation_set_embed_page_setup(operation, TRUE);
    g_signal_connect(operation, "draw-page", G_CALLBACK(onDrawPage), &job);
    return operation;
}

void exportPdf(const MethodCall& call, MethodReply reply) {
    auto path = stringArgument(call, "path");
    auto target = stringArgument(call, "target");
    if (!path) return reply(missingArgument("path"));
    if (!target) return reply(missingArgument("target"));
    auto job = openDocument(*path, reply);
    if (!job) return;
    int pages = poppler_document_get_n_pages(job->document);
    GtkPrintOperation* operation = newOperation(*job, "Bramet");
    gtk_print_operation_set_export_filename(operation, target->c_str());
    GError* error = nullptr;
    // Without allow_async the run returns only when the export has ended, so the local job
    // outlives its use in drawing.
    GtkPrintOperationResult result =
        gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, &error);
    g_object_unref(operation);
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        reply(MethodResponse::error("print_failed", error ? error->message : "export failed"));
        g_clear_error(&error);
        return;
    }
    reply(MethodResponse::success({{"pages", pages}}));
}

void printPdf(engine::PluginRegistrar& registrar, const MethodCall& call, MethodReply reply) {
    auto path = stringArgument(call, "path");
    if (!path) return reply(missingArgument("path"));
    auto job = openDocument(*path, reply);
    if (!job) return;
    // Moved only now, since openDocument() needs the reply to report a failure.
    job->reply = std::move(reply);
    GtkPrintOperation* operation = newOperation(*job, stringArgument(call, "jobName").value_or("Bramet"));
    gtk_print_operation_set_allow_async(operation, TRUE);
    // From here the "done" handler owns the job. Its address does not change, so the pointer given
    // to "draw-page" stays valid.
    PrintJob* raw = job.release();
    // "done" comes once, whether the run finished at once or later.
    g_signal_connect(operation, "done", G_CALLBACK(+[](GtkPrintOperation* op, GtkPrintOperationResult result,
                                                      gpointer data) {
                         // Takes the job back, so the document and the reply are freed when the
                         // handler ends.
                         std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
                         if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
                             GError* error = nullptr;
                             gtk_print_operation_get_error(op, &error);
                             job->reply(MethodResponse::error("print_failed",
                                                              error ? error->message : "printing failed"));
                             g_clear_error(&error);
                         } else {
                             job->reply(MethodResponse::success(
                                 result == GTK_PRINT_OPERATION_RESULT_CANCEL ? "cancelled" : "printed"));
                         }
                         // Drops the reference from newOperation(); the emission holds one of its
                         // own until the handler has returned.
                         g_object_unref(op);
                     }),
                     raw);
    Gtk::Window* parent = registrar.window();
    GError* error = nullptr;
    // "done" may already have run when this returns, so neither the operation nor the job may be
    // touched afterwards.
    GtkPrintOperationResult result = gtk_print_operation_run(
        operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, parent ? parent->gobj() : nullptr, &error);
    // An error before the dialog opened also comes through "done".
    g_clear_error(&error);
    (void)result;
}

}  // namespace

void printingPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar) {
    // A copy kept by the handler, as printPdf() asks it for the parent window on each call, long
    // after registration.
    auto handle = std::make_shared<engine::PluginRegistrar>(registrar);
    registrar.setMethodHandler(kPrintingChannel, [handle](const MethodCall& call, MethodReply reply) {
        if (call.method == "exportPdf") {
            exportPdf(call, std::move(reply));
        } else if (call.method == "printPdf") {
            printPdf(*handle, call, std::move(reply));
        } else {
            reply(MethodResponse::notImplemented());
        }
    });
}

}  // namespace bramet::plugins
