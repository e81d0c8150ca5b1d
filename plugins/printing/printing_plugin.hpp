#pragma once

#include "engine/plugin_registry.hpp"

namespace bramet::plugins {

inline constexpr const char* kPrintingPluginName = "PrintingPlugin";
inline constexpr const char* kPrintingChannel = "bramet/printing";

// Printing of PDF documents the app made, over GtkPrintOperation.
// Calls (channel bramet/printing):
//   printPdf {path, jobName?} -> "printed" | "cancelled" (the system print dialog)
//   exportPdf {path, target} -> {"pages"}: the same pages through the print
//     pipeline into a PDF file, without a dialog
// Each page is scaled to fit the sheet, keeping its proportions, and centred.
void printingPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);

}  // namespace bramet::plugins
