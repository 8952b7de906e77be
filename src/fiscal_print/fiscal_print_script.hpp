#pragma once
// The PowerShell script that prints a DANFC-e image, and what it reads on
// standard input.

#include <string>
#include <string_view>

namespace pdv::fiscal_print {

// The script text, lines ended by CR LF. Nothing in it varies between calls:
// the image and the queue name come on standard input.
const std::string& fiscal_print_script();

// {"png":"<base64>","printer":"<name>"}: compact, in that order, the name
// exactly as the page gave it.
std::string fiscal_print_input(std::string_view png_base64, std::string_view printer_name);

}  // namespace pdv::fiscal_print
