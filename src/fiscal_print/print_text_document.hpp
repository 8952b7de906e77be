#pragma once
// Printing a plain-text document (a non-fiscal receipt) unchanged, in a
// fixed-width font, on one tall page of 58 mm or 80 mm thermal paper.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/print_script_runner.hpp"

namespace pdv::fiscal_print {

// The request that prints `content` on the named queue; 58 selects 58 mm
// paper, every other width 80 mm.
platform::PrintScriptRequest text_print_request(std::string_view printer_name, std::string_view content,
                                                std::uint16_t width_mm);

// Blocks until the print script has ended.
std::expected<void, std::string> print_text_document(platform::PrintScriptRunner& runner,
                                                     std::string_view printer_name, std::string_view content,
                                                     std::uint16_t width_mm);
std::expected<void, std::string> print_text_document(std::string_view printer_name, std::string_view content,
                                                     std::uint16_t width_mm);

}  // namespace pdv::fiscal_print
