/*
 * Holds the fixed PowerShell script that draws a receipt image on one thermal page, and builds the
 * JSON it reads from standard input. The script decodes the image, selects the queue, sizes the
 * page and draws from a PrintPage handler, with clean-up in a finally block. For a 600 x 1200
 * image the page is 1200 x 307 / 600 + 16 = 630 tall. Margins of 4 leave 307 x 622, and the image
 * takes 307 x 614 of it. A driver offering a width of 280 gets a smaller drawing of 280 x 560,
 * while one offering 260 falls below 270 and the script throws.
 */
#include "fiscal_print/fiscal_print_script.hpp"

#include <array>

#include "text/json_record_writer.hpp"

namespace pdv::fiscal_print {
namespace {

// Refusals are thrown: they end the script with a non-zero exit code, which is
// all the host reads. The page is as tall as the image scaled to 307 wide plus
// 16; the handler checks that the driver kept that width before drawing.
constexpr std::array<std::string_view, 47> kLines = {
    "$ErrorActionPreference = 'Stop'",
    "Add-Type -AssemblyName System.Drawing",
    "[Console]::InputEncoding = New-Object System.Text.UTF8Encoding $false",
    "$payload = [Console]::In.ReadToEnd() | ConvertFrom-Json",
    "$bytes = [Convert]::FromBase64String($payload.png)",
    "$stream = New-Object System.IO.MemoryStream(,$bytes)",
    "$image = $null",
    "$doc = $null",
    "$handler = $null",
    "try {",
    "  $image = [System.Drawing.Image]::FromStream($stream)",
    "  $doc = New-Object System.Drawing.Printing.PrintDocument",
    "  $doc.DocumentName = 'TORVIN DANFC-e'",
    "  $doc.PrinterSettings.PrinterName = $payload.printer",
    "  if (-not $doc.PrinterSettings.IsValid) {",
    "    throw 'Fila de impressão inválida'",
    "  }",
    "  $doc.PrintController = New-Object System.Drawing.Printing.StandardPrintController",
    "  $height = [int][Math]::Ceiling($image.Height * 307.0 / $image.Width + 16)",
    "  if ($height -gt 4000) {",
    "    throw 'Cupom excede o limite térmico'",
    "  }",
    "  $doc.DefaultPageSettings.PaperSize = New-Object System.Drawing.Printing.PaperSize('TORVIN 80mm', 315, $height)",
    "  $doc.DefaultPageSettings.Margins = New-Object System.Drawing.Printing.Margins(4, 4, 4, 4)",
    "  $handler = [System.Drawing.Printing.PrintPageEventHandler]{",
    "    param($source, $e)",
    "    $bounds = $e.MarginBounds",
    "    $w = [Math]::Min($bounds.Width, $e.PageSettings.PrintableArea.Width)",
    "    $h = $image.Height * $w / $image.Width",
    "    if ($w -lt 270 -or $h -gt $bounds.Height) {",
    "      throw 'Driver não respeitou o papel térmico; impressão cancelada para evitar cortes'",
    "    }",
    "    $e.Graphics.InterpolationMode = [System.Drawing.Drawing2D.InterpolationMode]::NearestNeighbor",
    "    $e.Graphics.PixelOffsetMode = [System.Drawing.Drawing2D.PixelOffsetMode]::Half",
    "    $e.Graphics.DrawImage($image, (New-Object System.Drawing.RectangleF($bounds.X, $bounds.Y, $w, $h)))",
    "    $e.HasMorePages = $false",
    "  }",
    "  $doc.add_PrintPage($handler)",
    "  $doc.Print()",
    "} finally {",
    "  if ($doc) {",
    "    if ($handler) { $doc.remove_PrintPage($handler) }",
    "    $doc.Dispose()",
    "  }",
    "  if ($image) { $image.Dispose() }",
    "  $stream.Dispose()",
    "}",
};

std::string join_lines() {
  std::string script;
  // The array size must match the number of lines: one too small does not compile, one too large
  // leaves empty entries that come out as blank lines.
  for (std::string_view line : kLines) {
    script += line;
    // The last line gets its CR LF too.
    script += "\r\n";
  }
  return script;
}

}  // namespace

const std::string& fiscal_print_script() {
  // Joined on the first call and kept for the life of the program, so callers may hold the
  // reference. C++ makes this initialisation run once even with concurrent first calls.
  static const std::string script = join_lines();
  return script;
}

std::string fiscal_print_input(std::string_view png_base64, std::string_view printer_name) {
  text::JsonWriter out;
  out.begin_object();
  // The keys must stay "png" and "printer", since the script reads $payload.png and
  // $payload.printer. Sending both as data keeps the script text constant, so its encoded form can
  // be reused.
  out.member("png", png_base64);
  out.member("printer", printer_name);
  out.end_object();
  return out.take();
}

}  // namespace pdv::fiscal_print
