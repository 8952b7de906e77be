#pragma once
// Printing the fiscal receipt image (DANFC-e) of a sale on an 80 mm thermal
// printer, on one page exactly as tall as the image needs.

#include <expected>
#include <string>
#include <string_view>

#include "fiscal_print/danfce_document.hpp"
#include "platform/print_script_runner.hpp"

namespace pdv::fiscal_print {

// The request that prints a checked image on the named queue.
platform::PrintScriptRequest fiscal_print_request(const DanfceImage& image, std::string_view printer_name);

// Checks both files, then prints the PNG; blocks until the print script has
// ended. The PDF is required and checked but never printed.
std::expected<void, std::string> print_danfce_image(platform::PrintScriptRunner& runner, std::string_view printer_name,
                                                    std::string_view pdf_base64, std::string_view png_base64);
std::expected<void, std::string> print_danfce_image(std::string_view printer_name, std::string_view pdf_base64,
                                                    std::string_view png_base64);

}  // namespace pdv::fiscal_print
