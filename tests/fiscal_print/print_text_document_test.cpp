// Printing plain text: the paper width, the request (the text on standard
// input, never in the script) and the messages.

#include <gtest/gtest.h>

#include "fiscal_print/powershell_text.hpp"
#include "fiscal_print/print_text_document.hpp"
#include "fiscal_print/text_print_script.hpp"
#include "support/fake_print_script_runner.hpp"

namespace pdv::fiscal_print {
namespace {

using platform::PrintScriptFailure;

TEST(PrintTextDocument, PaperWidthByWidthMm) {
  struct Case {
    std::uint16_t width_mm;
    int paper_width;
  } cases[] = {{58, 228}, {80, 315}, {0, 315}, {1000, 315}, {57, 315}, {65535, 315}};
  for (const auto& c : cases) {
    testing::FakePrintScriptRunner runner;
    ASSERT_TRUE(print_text_document(runner, "p", "x", c.width_mm));
    const auto& request = runner.requests.at(0);
    EXPECT_EQ(std::get<platform::TextPrintScript>(request.script).paper.width, c.paper_width) << c.width_mm;
    EXPECT_EQ(testing::decode_encoded_command(request.arguments.at(3)), text_print_script(c.paper_width));
  }
}

TEST(PrintTextDocument, TextAndNameTravelOnStandardInput) {
  testing::FakePrintScriptRunner runner;
  const std::string receipt = "CUPOM NÃO FISCAL\r\nPão de queijo  R$ 4,50\n\"Ação\" \\ ç\t€ 😀\x01";
  ASSERT_TRUE(print_text_document(runner, "  Balcão  ", receipt, 80));
  const auto& request = runner.requests.at(0);
  EXPECT_EQ(request.standard_input,
            "{\"content\":\"CUPOM NÃO FISCAL\\r\\nPão de queijo  R$ 4,50\\n\\\"Ação\\\" \\\\ ç\\t€ 😀\\u0001\","
            "\"printer\":\"  Balcão  \"}");
  ASSERT_EQ(request.arguments.size(), 4u);
  EXPECT_EQ(request.arguments[0], "-NoProfile");
  EXPECT_EQ(request.arguments[1], "-NonInteractive");
  EXPECT_EQ(request.arguments[2], "-EncodedCommand");
  const std::string script = testing::decode_encoded_command(request.arguments[3]);
  EXPECT_EQ(script.find("Balc"), std::string::npos);
  EXPECT_EQ(script.find("CUPOM"), std::string::npos);

  // A long receipt leaves the command line as it was.
  testing::FakePrintScriptRunner long_runner;
  ASSERT_TRUE(print_text_document(long_runner, "Balcão", std::string(200'000, 'x'), 80));
  EXPECT_EQ(long_runner.requests.at(0).arguments, request.arguments);

  const auto& described = std::get<platform::TextPrintScript>(request.script);
  EXPECT_EQ(described.document_name, "TORVIN PDV");
  EXPECT_EQ(described.paper.name, "TORVIN");
  EXPECT_EQ(described.paper.height, 4000);
  EXPECT_EQ(described.margin, 4);
  EXPECT_EQ(described.font_family, "Consolas");
  EXPECT_EQ(described.font_points, 9);
}

TEST(PrintTextDocument, EmptyContentIsPrinted) {
  testing::FakePrintScriptRunner runner;
  ASSERT_TRUE(print_text_document(runner, "p", "", 58));
  EXPECT_EQ(runner.requests.at(0).standard_input, "{\"content\":\"\",\"printer\":\"p\"}");
}

TEST(PrintTextDocument, TheScript) {
  const std::string script = text_print_script(228);
  EXPECT_EQ(script.find('\n'), std::string::npos);
  EXPECT_EQ(script.find('\r'), std::string::npos);
  EXPECT_TRUE(script.starts_with("$ErrorActionPreference = 'Stop'; Add-Type -AssemblyName System.Drawing; "));
  for (std::string_view step : {
           "[Console]::InputEncoding = New-Object System.Text.UTF8Encoding $false; ",
           "$payload = [Console]::In.ReadToEnd() | ConvertFrom-Json; ",
           "$printer = [string]$payload.printer; ",
           "$script:torvinText = [string]$payload.content; ",
           "$doc.DocumentName = 'TORVIN PDV'; ",
           "$doc.PrinterSettings.PrinterName = $printer; ",
           "if (-not $doc.PrinterSettings.IsValid) { throw \"Fila de impressão inválida: $printer\" }; ",
           "New-Object System.Drawing.Printing.StandardPrintController; ",
           "PaperSize('TORVIN', 228, 4000); ",
           "Margins(4, 4, 4, 4); ",
           "$script:torvinFont = New-Object System.Drawing.Font('Consolas', 9); ",
           "DrawString($script:torvinText, $script:torvinFont, [System.Drawing.Brushes]::Black, ",
           "$e.MarginBounds",
           "$e.HasMorePages = $false",
           "$doc.add_PrintPage($handler); ",
           "try { $doc.Print() } finally { $doc.remove_PrintPage($handler); $script:torvinFont.Dispose(); "
           "$doc.Dispose() }",
       }) {
    EXPECT_NE(script.find(step), std::string::npos) << step;
  }
  EXPECT_TRUE(script.ends_with("$doc.Dispose() }"));
}

TEST(PrintTextDocument, Messages) {
  testing::FakePrintScriptRunner runner;
  for (std::string_view blank : {"", "   ", "\t\r\n", "\xE3\x80\x80"}) {
    EXPECT_EQ(print_text_document(runner, blank, "x", 80).error(), "Selecione uma impressora instalada");
  }
  EXPECT_TRUE(runner.requests.empty());

  runner.answer_with(1, "", "Fila de impressão inválida: x");
  EXPECT_EQ(print_text_document(runner, "x", "y", 80).error(), "O Windows não conseguiu imprimir o documento");

  using Stage = PrintScriptFailure::Stage;
  for (Stage stage : {Stage::start, Stage::write_input, Stage::wait}) {
    runner.fail_at(stage, "Argument list too long");
    EXPECT_EQ(print_text_document(runner, "x", "y", 80).error(), "Argument list too long");
  }
}

}  // namespace
}  // namespace pdv::fiscal_print
