// Printing a DANFC-e: the request handed to the script runner (arguments,
// encoded script, standard input) and how its end becomes the cashier's
// message.

#include <gtest/gtest.h>

#include "fiscal_print/danfce_fixtures.hpp"
#include "fiscal_print/fiscal_print_script.hpp"
#include "fiscal_print/powershell_text.hpp"
#include "fiscal_print/print_danfce_image.hpp"
#include "support/fake_print_script_runner.hpp"

namespace pdv::fiscal_print {
namespace {

using platform::PrintScriptFailure;

constexpr char kNotConfirmed[] =
    "Impressão fiscal não confirmada. Confira fila, papel de 80 mm e tamanho do cupom antes de reimprimir; "
    "não reemita a nota";

TEST(PrintDanfceImage, SendsTheImageAndUntrimmedNameOnStandardInput) {
  testing::FakePrintScriptRunner runner;
  const std::string png = testing::png_base64(600, 7786);
  const std::string name = " Caixa \"1\" \\ Térmica\t";
  ASSERT_TRUE(print_danfce_image(runner, name, testing::pdf_base64(), png));
  ASSERT_EQ(runner.requests.size(), 1u);
  const auto& request = runner.requests[0];
  EXPECT_EQ(request.standard_input,
            "{\"png\":\"" + png + "\",\"printer\":\" Caixa \\\"1\\\" \\\\ Térmica\\t\"}");

  ASSERT_EQ(request.arguments.size(), 4u);
  EXPECT_EQ(request.arguments[0], "-NoProfile");
  EXPECT_EQ(request.arguments[1], "-NonInteractive");
  EXPECT_EQ(request.arguments[2], "-EncodedCommand");
  EXPECT_EQ(testing::decode_encoded_command(request.arguments[3]), fiscal_print_script());

  const auto* script = std::get_if<platform::FiscalImageScript>(&request.script);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->document_name, "TORVIN DANFC-e");
  EXPECT_EQ(script->paper.name, "TORVIN 80mm");
  EXPECT_EQ(script->paper.width, 315);
  EXPECT_EQ(script->paper.height, 4000);
  EXPECT_EQ(script->max_paper_height, 4000);
  EXPECT_EQ(script->margin, 4);
  EXPECT_EQ(script->min_drawn_width, 270);
}

TEST(PrintDanfceImage, TheEncodedCommandIsTheSameOnEveryCall) {
  testing::FakePrintScriptRunner runner;
  ASSERT_TRUE(print_danfce_image(runner, "a", testing::pdf_base64(), testing::png_base64(600, 1)));
  ASSERT_TRUE(print_danfce_image(runner, "b", testing::pdf_base64(), testing::png_base64(600, 7800)));
  EXPECT_EQ(runner.requests[0].arguments, runner.requests[1].arguments);
  EXPECT_EQ(std::get<platform::FiscalImageScript>(runner.requests[0].script).paper.height, 17);
  // Too tall for the paper: the host lets it through, the script refuses it.
  EXPECT_EQ(std::get<platform::FiscalImageScript>(runner.requests[1].script).paper.height, 4007);
}

TEST(PrintDanfceImage, TheScript) {
  const std::string& script = fiscal_print_script();
  ASSERT_TRUE(script.ends_with("}\r\n"));
  // Every line ends in CR LF, and nothing varies between calls.
  for (std::size_t at = script.find('\n'); at != std::string::npos; at = script.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(script[at - 1], '\r') << at;
  }
  EXPECT_TRUE(script.starts_with("$ErrorActionPreference = 'Stop'\r\nAdd-Type -AssemblyName System.Drawing\r\n"));
  for (std::string_view step : {
           "[Console]::InputEncoding = New-Object System.Text.UTF8Encoding $false",
           "$payload = [Console]::In.ReadToEnd() | ConvertFrom-Json",
           "$bytes = [Convert]::FromBase64String($payload.png)",
           "$image = [System.Drawing.Image]::FromStream($stream)",
           "$doc.DocumentName = 'TORVIN DANFC-e'",
           "$doc.PrinterSettings.PrinterName = $payload.printer",
           "throw 'Fila de impressão inválida'",
           "New-Object System.Drawing.Printing.StandardPrintController",
           "$height = [int][Math]::Ceiling($image.Height * 307.0 / $image.Width + 16)",
           "if ($height -gt 4000) {",
           "throw 'Cupom excede o limite térmico'",
           "PaperSize('TORVIN 80mm', 315, $height)",
           "Margins(4, 4, 4, 4)",
           "$w = [Math]::Min($bounds.Width, $e.PageSettings.PrintableArea.Width)",
           "if ($w -lt 270 -or $h -gt $bounds.Height) {",
           "throw 'Driver não respeitou o papel térmico; impressão cancelada para evitar cortes'",
           "InterpolationMode]::NearestNeighbor",
           "PixelOffsetMode]::Half",
           "$e.HasMorePages = $false",
           "$doc.add_PrintPage($handler)",
           "$doc.Print()",
           "$doc.remove_PrintPage($handler)",
           "$stream.Dispose()",
       }) {
    EXPECT_NE(script.find(step), std::string::npos) << step;
  }
}

TEST(PrintDanfceImage, RefusalsStartNothing) {
  testing::FakePrintScriptRunner runner;
  EXPECT_EQ(print_danfce_image(runner, "  ", testing::pdf_base64(), testing::png_base64(600, 1)).error(),
            "Selecione uma impressora instalada");
  EXPECT_EQ(print_danfce_image(runner, "p", testing::pdf_base64(), testing::png_base64(580, 1)).error(),
            "Dimensões do DANFC-e incompatíveis com impressão de 80 mm");
  EXPECT_TRUE(runner.requests.empty());
}

TEST(PrintDanfceImage, HowTheScriptsEndBecomesTheMessage) {
  using Stage = PrintScriptFailure::Stage;
  struct Case {
    std::expected<platform::PrintScriptOutcome, PrintScriptFailure> answer;
    std::string message;  // empty: success
  } cases[] = {
      {platform::PrintScriptOutcome{0, "", ""}, ""},
      {platform::PrintScriptOutcome{0, "ignored", "ignored"}, ""},
      {platform::PrintScriptOutcome{1, "", "Cupom excede o limite térmico"}, kNotConfirmed},
      {platform::PrintScriptOutcome{-1, "", ""}, kNotConfirmed},
      {std::unexpected(PrintScriptFailure{Stage::start, "not found"}),
       "Não foi possível iniciar a impressão fiscal do Windows"},
      {std::unexpected(PrintScriptFailure{Stage::input_unavailable, "x"}), "Canal de impressão indisponível"},
      {std::unexpected(PrintScriptFailure{Stage::write_input, "Broken pipe"}), "Falha ao enviar o DANFC-e à impressão"},
      {std::unexpected(PrintScriptFailure{Stage::wait, "x"}), "Falha ao aguardar a fila fiscal"},
  };
  for (const auto& c : cases) {
    testing::FakePrintScriptRunner runner;
    runner.answer = c.answer;
    auto printed = print_danfce_image(runner, "p", testing::pdf_base64(), testing::png_base64(600, 1));
    if (c.message.empty()) {
      EXPECT_TRUE(printed) << printed.error();
    } else {
      ASSERT_FALSE(printed) << c.message;
      EXPECT_EQ(printed.error(), c.message);
    }
  }
}

}  // namespace
}  // namespace pdv::fiscal_print
