#pragma once
// Running one printing script of the host: the printer query, the fiscal image
// print and the plain-text print.
//
// The bridges build each request whole: the PowerShell arguments (the script
// itself included), the standard input, and a description of what the script
// does with the numbers written into it. A runner that has PowerShell starts
// it hidden with those arguments and that input; a runner without it carries
// out the described action natively, reading the same standard input, and
// answers with what the script would have printed and its exit code. Either
// way the bridge reads the outcome the same way.

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pdv::platform {

// Lengths in hundredths of an inch, the unit of the printing classes.
struct PaperSize {
  std::string name;
  int width = 0;
  int height = 0;
};

// Prints the installed queues as one JSON array of objects with the keys
// Name, Default, WorkOffline, PrinterStatus, DriverName and PortName. A
// failing query exits non-zero with its error text on standard error.
struct PrinterQueryScript {};

// Reads {"png": base64 of a PNG, "printer": queue name} from standard input
// and prints the image as one page of `paper`, scaled to the width inside the
// margins. Exits non-zero, writing why on standard error, when the queue is
// not valid, when `paper.height` (as tall as the image needs) is above
// `max_paper_height`, or when the driver leaves less than `min_drawn_width`
// or too little height for the scaled image.
struct FiscalImageScript {
  std::string document_name;
  PaperSize paper;
  int max_paper_height = 0;
  int margin = 0;  // on each side
  int min_drawn_width = 0;
};

// Reads {"content": text, "printer": queue name} from standard input and
// draws the whole text on one page of `paper` in the given font, wrapped at
// the right margin; what does not fit on that page is not printed. Exits
// non-zero when the queue is not valid or printing fails.
struct TextPrintScript {
  std::string document_name;
  PaperSize paper;
  int margin = 0;  // on each side
  std::string font_family;
  int font_points = 0;
};

using PrintScript = std::variant<PrinterQueryScript, FiscalImageScript, TextPrintScript>;

struct PrintScriptRequest {
  // Everything after the program's name: "-NoProfile", "-NonInteractive",
  // then "-Command" with the script, or "-EncodedCommand" with its base64.
  std::vector<std::string> arguments;
  // Written whole to the child's standard input, which is then closed;
  // without it the child gets no input.
  std::optional<std::string> standard_input;
  PrintScript script;
};

struct PrintScriptOutcome {
  int exit_code = 0;
  std::string standard_output;  // raw bytes, as printed
  std::string standard_error;
};

// Where carrying out a request failed before the script could answer.
struct PrintScriptFailure {
  enum class Stage {
    start,              // the child could not be started
    input_unavailable,  // the started child offers no standard input
    write_input,        // writing the standard input failed
    wait,               // reading the outputs or waiting for the end failed
  };
  Stage stage = Stage::start;
  std::string system_text;
};

class PrintScriptRunner {
 public:
  virtual ~PrintScriptRunner() = default;
  // Blocks until the script has ended; no time limit.
  virtual std::expected<PrintScriptOutcome, PrintScriptFailure> run(const PrintScriptRequest& request) = 0;
};

// The runner of this machine.
PrintScriptRunner& system_print_script_runner();

}  // namespace pdv::platform
