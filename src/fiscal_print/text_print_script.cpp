/*
 * Builds the PowerShell script that prints plain text on one page, and the JSON it reads from
 * standard input. Only the paper width varies in the script; the text and queue name arrive as
 * data, so they need no quoting in PowerShell. The script reads the input, checks the queue, sets
 * up the page and font, and draws from a PrintPage handler.
 */
#include "fiscal_print/text_print_script.hpp"

#include "text/json_record_writer.hpp"

namespace pdv::fiscal_print {

// Hundredths of an inch: 58 / 25.4 x 100 is about 228 and 80 / 25.4 x 100 about 315.
int text_paper_width(unsigned width_mm) { return width_mm == 58 ? 228 : 315; }

std::string text_print_script(int paper_width) {
  std::string script;
  // The pieces form a single line, so each statement must end with its own semicolon.
  script += "$ErrorActionPreference = 'Stop'; ";
  script += "Add-Type -AssemblyName System.Drawing; ";
  script += "[Console]::InputEncoding = New-Object System.Text.UTF8Encoding $false; ";
  script += "$payload = [Console]::In.ReadToEnd() | ConvertFrom-Json; ";
  script += "$printer = [string]$payload.printer; ";
  // The text and the font are kept in script scope so that the handler, which runs in a scope of
  // its own, can read them.
  script += "$script:torvinText = [string]$payload.content; ";
  script += "$doc = New-Object System.Drawing.Printing.PrintDocument; ";
  script += "$doc.DocumentName = 'TORVIN PDV'; ";
  script += "$doc.PrinterSettings.PrinterName = $printer; ";
  // Double quotes inside the script let PowerShell put the queue name into the message.
  script += "if (-not $doc.PrinterSettings.IsValid) { throw \"Fila de impressão inválida: $printer\" }; ";
  script += "$doc.PrintController = New-Object System.Drawing.Printing.StandardPrintController; ";
  script += "$doc.DefaultPageSettings.PaperSize = New-Object System.Drawing.Printing.PaperSize('TORVIN', ";
  script += std::to_string(paper_width);
  script += ", 4000); ";
  script += "$doc.DefaultPageSettings.Margins = New-Object System.Drawing.Printing.Margins(4, 4, 4, 4); ";
  script += "$script:torvinFont = New-Object System.Drawing.Font('Consolas', 9); ";
  script += "$handler = [System.Drawing.Printing.PrintPageEventHandler]{ param($source, $e); ";
  script += "$e.Graphics.DrawString($script:torvinText, $script:torvinFont, [System.Drawing.Brushes]::Black, "
            "[System.Drawing.RectangleF]$e.MarginBounds); ";
  // Ends the job after one page, 4000 hundredths or 40 inches tall; text that does not fit the
  // margin rectangle is not carried over to a second page.
  script += "$e.HasMorePages = $false }; ";
  script += "$doc.add_PrintPage($handler); ";
  // The finally block detaches the handler and releases the font and document even when Print
  // throws, and the error still ends the script.
  script += "try { $doc.Print() } finally { $doc.remove_PrintPage($handler); $script:torvinFont.Dispose(); $doc.Dispose() }";
  return script;
}

std::string text_print_input(std::string_view content, std::string_view printer_name) {
  text::JsonWriter out;
  out.begin_object();
  // The script looks these two up by name, as $payload.content and $payload.printer.
  out.member("content", content);
  out.member("printer", printer_name);
  out.end_object();
  return out.take();
}

}  // namespace pdv::fiscal_print
