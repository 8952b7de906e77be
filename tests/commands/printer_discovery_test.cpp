// Listing the installed printers: the query's request, and how its output,
// error and exit code become the page's list or a message.

#include <gtest/gtest.h>

#include "commands/printer_discovery.hpp"
#include "support/fake_print_script_runner.hpp"

namespace pdv::commands {
namespace {

using platform::PrintScriptFailure;

// Feeds canned output, error text and exit codes through a fake script runner into
// query_system_printers and checks the list or message that comes back. A failed start or a
// non-zero exit gives a message; otherwise the output is read as a JSON array and turned into
// PrinterInfo records, which are then rendered as names or as the page's JSON. This helper serves
// the tests where only the result matters, while those that inspect the request or fail the start
// set up their own runner.
std::expected<std::vector<PrinterInfo>, std::string> query_printing(std::string output, int exit_code = 0,
                                                                    std::string error = {}) {
  testing::FakePrintScriptRunner runner;
  runner.answer_with(exit_code, std::move(output), std::move(error));
  return query_system_printers(runner);
}

TEST(PrinterDiscovery, QueryRunsTheOneLineScriptAfterCommandWithNoInput) {
  testing::FakePrintScriptRunner runner;
  runner.answer_with(0, "[]");
  ASSERT_TRUE(query_system_printers(runner));
  // Stops the test here if nothing was run, because requests[0] is read next.
  ASSERT_EQ(runner.requests.size(), 1u);
  const auto& request = runner.requests[0];
  // The script has to come last: PowerShell takes everything after -Command as the command text.
  EXPECT_EQ(request.arguments,
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command", printer_query_script()}));
  EXPECT_FALSE(request.standard_input.has_value());
  EXPECT_TRUE(std::holds_alternative<platform::PrinterQueryScript>(request.script));

  const std::string& script = printer_query_script();
  // The array survives any number of printers thanks to two details: @() makes an array even of
  // one item or none, and -InputObject hands it over whole instead of unrolling it through a pipe.
  // A single printer would otherwise arrive as a bare object, which the reader refuses.
  EXPECT_EQ(script,
            "$ErrorActionPreference = 'Stop'; "
            "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; "
            "$items = @(Get-CimInstance Win32_Printer | "
            "Select-Object Name, Default, WorkOffline, PrinterStatus, DriverName, PortName); "
            "ConvertTo-Json -InputObject $items -Compress");
  EXPECT_EQ(script.find('\n'), std::string::npos);
  // A double quote inside the argument would need escaping on a Windows command line.
  EXPECT_EQ(script.find('"'), std::string::npos) << "the script travels as one argument";
}

TEST(PrinterDiscovery, EmptyOrBlankOutputGivesAnEmptyList) {
  // Blank output counts as no printers, not as broken JSON. The last case wraps the brackets in
  // U+00A0 and U+3000, which JSON does not accept as whitespace, so the trimming has to know
  // Unicode spaces as well.
  for (std::string output : {"", "[]", "  \r\n\t ", "\n\n[]\r\n", "\xC2\xA0[]\xE3\x80\x80"}) {
    auto printers = query_printing(output);
    ASSERT_TRUE(printers) << output << ": " << printers.error();
    EXPECT_TRUE(printers->empty()) << output;
  }
}

TEST(PrinterDiscovery, MapsEachRecordInOrderKeepingDuplicates) {
  // Three record shapes are accepted. An object may carry unknown keys such as Extra, an array is
  // read by position in the order of the query's columns, and an object with just a Name gets
  // false flags, the fallback label and no driver or port.
  auto printers = query_printing(
      "\r\n[{\"Name\":\"Caixa 1\",\"Default\":true,\"WorkOffline\":false,\"PrinterStatus\":3,"
      "\"DriverName\":\"Generic / Text Only\",\"PortName\":\"USB001\",\"Extra\":{\"x\":[1]}},"
      "[\"Balcão\",false,false,4,null,\"LPT1:\"],"
      "{\"Name\":\"Caixa 1\"}]\n");
  ASSERT_TRUE(printers) << printers.error();
  ASSERT_EQ(printers->size(), 3u);
  EXPECT_EQ((*printers)[0], (PrinterInfo{"Caixa 1", true, false, "Pronta", "Generic / Text Only", "USB001"}));
  EXPECT_EQ((*printers)[1], (PrinterInfo{"Balcão", false, false, "Imprimindo", std::nullopt, "LPT1:"}));
  EXPECT_EQ((*printers)[2], (PrinterInfo{"Caixa 1", false, false, "Instalada", std::nullopt, std::nullopt}));
  EXPECT_EQ(collect_printer_names(*printers), (std::vector<std::string>{"Caixa 1", "Balcão", "Caixa 1"}));
}

// A printer is offline when its status is 7 or WorkOffline is true, and the flag leaves the label
// alone: status 3 with WorkOffline true is still "Pronta" but offline. Codes outside 3 to 7,
// negative ones and a missing status fall back to "Instalada".
TEST(PrinterDiscovery, StatusLabelsAndTheOfflineRule) {
  struct Case {
    const char* record;
    const char* status;
    bool offline;
  } cases[] = {
      {R"({"Name":"p","PrinterStatus":3})", "Pronta", false},
      {R"({"Name":"p","PrinterStatus":4})", "Imprimindo", false},
      {R"({"Name":"p","PrinterStatus":5})", "Aquecendo", false},
      {R"({"Name":"p","PrinterStatus":6})", "Interrompida", false},
      {R"({"Name":"p","PrinterStatus":7,"WorkOffline":false})", "Offline", true},
      {R"({"Name":"p","PrinterStatus":3,"WorkOffline":true})", "Pronta", true},
      {R"({"Name":"p","PrinterStatus":1})", "Instalada", false},
      {R"({"Name":"p","PrinterStatus":2})", "Instalada", false},
      {R"({"Name":"p","PrinterStatus":8})", "Instalada", false},
      {R"({"Name":"p","PrinterStatus":-7})", "Instalada", false},
      {R"({"Name":"p"})", "Instalada", false},
  };
  for (const auto& c : cases) {
    auto printers = query_printing(std::string("[") + c.record + "]");
    ASSERT_TRUE(printers) << c.record << ": " << printers.error();
    EXPECT_EQ((*printers)[0].status, c.status) << c.record;
    EXPECT_EQ((*printers)[0].offline, c.offline) << c.record;
  }
}

TEST(PrinterDiscovery, OneBadRecordRefusesTheWholeAnswer) {
  const std::string prefix = "Resposta inválida do serviço de impressão: ";
  // The column is the 1-based place of the last character read when the error was found. In the
  // second case the first record ends at column 13, the comma is 14 and the second record's
  // closing brace is 30, where the missing Name becomes certain. A bare object is refused before
  // anything is read, hence column 0. The valid record "a" is lost with the bad one.
  struct Case {
    const char* output;
    const char* reader_text;
  } cases[] = {
      {R"({"Name":"p"})", "invalid type: map, expected a sequence at line 1 column 0"},
      {R"([{"Name":"a"},{"Default":true}])", "missing field `Name` at line 1 column 30"},
      {R"([{"Name":"p","Default":null}])", "invalid type: null, expected a boolean at line 1 column 27"},
      {R"([{"Name":"p","PrinterStatus":null}])", "invalid type: null, expected i64 at line 1 column 33"},
      {R"([{"Name":"p","PrinterStatus":3.0}])", "invalid type: floating point `3.0`, expected i64 at line 1 column 32"},
      {R"([{"Name":"p","Name":"q"}])", "duplicate field `Name` at line 1 column 19"},
      {R"([{"Name":"p"}] x)", "trailing characters at line 1 column 16"},
  };
  for (const auto& c : cases) {
    auto printers = query_printing(c.output);
    ASSERT_FALSE(printers) << c.output;
    EXPECT_EQ(printers.error(), prefix + c.reader_text) << c.output;
  }
}

TEST(PrinterDiscovery, FailuresOfTheQuery) {
  // The exit code is checked ahead of the output: "[]" alone would be an empty list, yet exit code
  // 1 makes it a failure. The error text is trimmed at both ends.
  auto failed = query_printing("[]", 1, "  Get-CimInstance : Acesso negado\r\n");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "O Windows não conseguiu consultar as impressoras: Get-CimInstance : Acesso negado");

  // With no error text the message is the bare prefix, its trailing space included.
  auto silent = query_printing("", 1, "");
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), "O Windows não conseguiu consultar as impressoras: ");

  // The byte FF is not valid UTF-8 and comes out as the replacement character U+FFFD, so the
  // message stays valid text for the page.
  auto mangled = query_printing("", 2, "erro \xFF");
  ASSERT_FALSE(mangled);
  EXPECT_EQ(mangled.error(), "O Windows não conseguiu consultar as impressoras: erro \xEF\xBF\xBD");

  testing::FakePrintScriptRunner runner;
  // A process that never started has its own prefix, distinct from that of a script that ran and
  // failed.
  runner.fail_at(PrintScriptFailure::Stage::start, "O sistema não pode encontrar o arquivo especificado.");
  auto unstarted = query_system_printers(runner);
  ASSERT_FALSE(unstarted);
  EXPECT_EQ(unstarted.error(),
            "Não foi possível consultar o serviço de impressão: O sistema não pode encontrar o arquivo especificado.");
}

TEST(PrinterDiscovery, PrinterInfoGoesToThePageAsCompactJson) {
  // An absent driver or port is written as null and its key is kept, so the page finds the same
  // six keys in each record. The quotes in the first name check the escaping.
  std::vector<PrinterInfo> printers = {{"Caixa \"1\"", true, true, "Offline", std::nullopt, "USB001"},
                                       {"Balcão", false, false, "Pronta", "Driver", std::nullopt}};
  EXPECT_EQ(printer_info_list_to_json(printers),
            R"([{"name":"Caixa \"1\"","isDefault":true,"offline":true,"status":"Offline","driverName":null,)"
            R"("portName":"USB001"},{"name":"Balcão","isDefault":false,"offline":false,"status":"Pronta",)"
            R"("driverName":"Driver","portName":null}])");
  EXPECT_EQ(printer_info_list_to_json({}), "[]");
}

}  // namespace
}  // namespace pdv::commands
