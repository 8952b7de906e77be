#pragma once
// The two print scripts carried out through CUPS: one job per call, on the
// named destination, with the page the script would set up.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/print_script_runner.hpp"

namespace pdv::platform {

using CupsOptions = std::vector<std::pair<std::string, std::string>>;

// "Custom.3.15x40.00in": a custom media size in inches, from hundredths.
std::string cups_custom_media(int width, int height);

// The image scaled to the width inside the margins, on a custom page of the
// script's paper.
CupsOptions fiscal_image_job_options(const FiscalImageScript& script);

// The text on one custom page of the script's paper, wrapped at the right
// margin, in a pitch close to the script's font; later pages are dropped.
CupsOptions text_job_options(const TextPrintScript& script);

// Each reads the script's standard input, refuses as the script does (exit 1,
// the reason on standard error) and otherwise submits the job (exit 0 once
// CUPS has accepted the whole document).
PrintScriptOutcome run_cups_fiscal_image(const FiscalImageScript& script, std::string_view standard_input);
PrintScriptOutcome run_cups_text_print(const TextPrintScript& script, std::string_view standard_input);

}  // namespace pdv::platform
