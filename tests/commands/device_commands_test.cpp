// The card-service bridge and the printer commands through the dispatcher,
// with the exchange and the print scripts answered by recording fakes.

#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>

#include "commands/command_harness.hpp"
#include "commands/dispatcher.hpp"
#include "fiscal_print/danfce_fixtures.hpp"

namespace pdv::testing {
namespace {

using nlohmann::json;

// The defaults need tidying on purpose: a trailing slash, a lower-case method between blanks, and
// a timeout of 600. A test that leaves them alone also exercises that tidying.
json tef_call(json overrides = json::object()) {
  json call{{"endpoint", "http://localhost:9090/"}, {"path", "/health"}, {"method", " get "},
            {"token", nullptr},                      {"payloadJson", nullptr}, {"timeoutSeconds", 600}};
  // Replaces the given top-level keys and keeps the others, so a test states just the argument it
  // changes.
  call.update(overrides);
  return call;
}

TEST(DeviceCommands, TefRequestRunsOnTheBlockingPoolAndAnswersStatusAndBody) {
  CommandHarness harness;
  harness.tef_exchanges.result.exit_code = 0;
  // Body comes before status here but after it in the expected answer, which shows that the answer
  // is built anew and not passed through.
  harness.tef_exchanges.result.standard_output = R"({"body":"{\"ok\":true}","status":200})";
  // Starts as the test's own thread, so the inequality below also fails if the hook never ran.
  std::thread::id worker_thread = std::this_thread::get_id();
  harness.tef_exchanges.during = [&] { worker_thread = std::this_thread::get_id(); };
  EXPECT_EQ(harness.call("local_tef_request", tef_call()), success(R"({"status":200,"body":"{\"ok\":true}"})"));
  ASSERT_EQ(harness.tef_exchanges.exchanges.size(), 1u);
  const auto& exchange = harness.tef_exchanges.exchanges[0];
  EXPECT_EQ(exchange.method, "GET");
  EXPECT_EQ(exchange.address, "http://localhost:9090");
  // The 600 seconds asked for come down to 180 by the time the exchange is made.
  EXPECT_EQ(exchange.timeout_seconds, 180u);
  EXPECT_NE(worker_thread, std::this_thread::get_id());
  EXPECT_EQ(harness.blocking.thread_count(), 1u);  // the exchange ran there
}

TEST(DeviceCommands, TefRequestRefusals) {
  CommandHarness harness;
  // The three refusals differ in kind: a number that does not fit the argument's type, a method
  // that is not permitted, and an address on another machine.
  EXPECT_EQ(harness.call("local_tef_request", tef_call({{"timeoutSeconds", -1}})),
            failure("invalid args `timeoutSeconds` for command `local_tef_request`: invalid value: integer `-1`, "
                    "expected u64"));
  EXPECT_EQ(harness.call("local_tef_request", tef_call({{"method", "DELETE"}})),
            failure("Operação TEF local não permitida"));
  EXPECT_EQ(harness.call("local_tef_request", tef_call({{"endpoint", "http://192.168.0.5:9090"}})),
            failure("Por segurança, o integrador TEF deve estar neste computador"));
  // Each refusal has to come before the runner is called, since the fake records an exchange even
  // when it goes wrong.
  EXPECT_TRUE(harness.tef_exchanges.exchanges.empty());
}

TEST(DeviceCommands, ATefJobThatEndsWithoutAValueHasItsOwnText) {
  CommandHarness harness;
  // The exception's own text does not appear in the answer; the page gets the fixed message
  // instead.
  harness.tef_exchanges.during = [] { throw std::runtime_error("runner broke"); };
  EXPECT_EQ(harness.call("local_tef_request", tef_call()),
            failure("Falha ao executar o diagnóstico do integrador TEF"));

  // The blocking pool stops while the job waits in its queue.
  harness.tef_exchanges.during = nullptr;
  // `busy` tells that the pool's thread is taken and `release` lets it go. Both are declared
  // before the pool, so they outlive the job that refers to them.
  std::latch busy(1);
  std::latch release(1);
  // A single thread, so the blocking job occupies the whole pool and the exchange has to queue
  // behind it.
  commands::TaskPool one(1);
  commands::CommandServices services{harness.workers,     one,           harness.url_opener, harness.print_scripts,
                                     harness.tef_exchanges, harness.clock};
  one.submit([&] {
    busy.count_down();
    release.wait();
  });
  // Without this wait the blocking job itself could still be in the queue, and the queued_count()
  // loop below would end before the exchange was there.
  busy.wait();
  auto responder = std::make_shared<RecordingResponder>();
  // Built by hand because start() would use the harness's own services, not the ones with the
  // small pool. The null state is fine for a command that takes none.
  ASSERT_TRUE(commands::dispatch_command_on(platform::Invocation{.command = "local_tef_request",
                                                                 .window_label = "main",
                                                                 .page_url = std::string(kHostPage),
                                                                 .arguments = tef_call(),
                                                                 .responder = responder,
                                                                 .state = nullptr,
                                                                 .windows = nullptr},
                                            services));
  while (one.queued_count() == 0) std::this_thread::yield();
  // On a thread of its own, because the blocking job is let go only further down: a stop() that
  // waits for that job would hang if called here.
  std::jthread stopper([&] { one.stop(); });
  while (one.thread_count() != 0) std::this_thread::yield();  // stopped: the queue is already emptied
  // Let go only after the queue has been emptied; any earlier and the freed thread could pick up
  // the exchange and answer it normally.
  release.count_down();
  stopper.join();
  EXPECT_EQ(*responder->wait(), failure("Falha ao executar o diagnóstico do integrador TEF"));
}

// The second printer leaves fields out to bring out the defaults: not default, and null driver and
// port. Its status 7 makes it offline even though WorkOffline is missing, while status 3 gives
// `Pronta` for the first.
const char* kTwoPrinters =
    R"([{"Name":"Caixa 1","Default":true,"WorkOffline":false,"PrinterStatus":3,"DriverName":"Generic","PortName":"USB001"},)"
    R"({"Name":"Cozinha","PrinterStatus":7}])";

TEST(DeviceCommands, BothPrinterListsNameTheSamePrintersInOrder) {
  CommandHarness harness;
  harness.print_scripts.outcome.standard_output = kTwoPrinters;
  EXPECT_EQ(harness.call("list_system_printer_details"),
            success(R"([{"name":"Caixa 1","isDefault":true,"offline":false,"status":"Pronta","driverName":"Generic",)"
                    R"("portName":"USB001"},{"name":"Cozinha","isDefault":false,"offline":true,"status":"Offline",)"
                    R"("driverName":null,"portName":null}])"));
  EXPECT_EQ(harness.call("list_system_printers"), success(R"(["Caixa 1","Cozinha"])"));
  // A query that prints nothing means no printers, not an error.
  harness.print_scripts.outcome.standard_output = "";
  EXPECT_EQ(harness.call("list_system_printer_details"), success("[]"));
  EXPECT_EQ(harness.call("list_system_printers"), success("[]"));
}

TEST(DeviceCommands, APrinterQueryRefusalIsAnsweredUnchangedByBothLists) {
  CommandHarness harness;
  harness.print_scripts.outcome.exit_code = 1;
  // The blanks and the line break around the text must be gone in the answer.
  harness.print_scripts.outcome.standard_error = "  spooler stopped \n";
  auto details = harness.call("list_system_printer_details");
  EXPECT_FALSE(details.succeeded);
  EXPECT_EQ(details.value, "O Windows não conseguiu consultar as impressoras: spooler stopped");
  // Compares the flag and the text together, so both lists have to fail in the same words.
  EXPECT_EQ(harness.call("list_system_printers"), details);
}

TEST(DeviceCommands, FiscalDocumentIsCheckedThenPrinted) {
  CommandHarness harness;
  json call{{"printerName", "Caixa 1"}, {"pdfBase64", pdf_base64()}, {"pngBase64", png_base64(600, 1000)}};
  EXPECT_EQ(harness.call("print_fiscal_document", call), success("null"));
  EXPECT_EQ(harness.print_scripts.requests.size(), 1u);

  // The same call with 580 in place of 600 is refused, so the size of the image is checked before
  // anything is sent to the printer.
  call["pngBase64"] = png_base64(580, 1000);
  EXPECT_EQ(harness.call("print_fiscal_document", call),
            failure("Dimensões do DANFC-e incompatíveis com impressão de 80 mm"));
  EXPECT_EQ(harness.call("print_fiscal_document", json{{"printerName", "Caixa 1"}, {"pdfBase64", pdf_base64()}}),
            failure("invalid args `pngBase64` for command `print_fiscal_document`: command print_fiscal_document "
                    "missing required key pngBase64"));
  // Still the one request of the successful call: neither the wrong size nor the missing key
  // reached the script runner.
  EXPECT_EQ(harness.print_scripts.requests.size(), 1u);
}

TEST(DeviceCommands, SystemDocumentPrintsAndRefusesAWidthOutOfRange) {
  CommandHarness harness;
  EXPECT_EQ(harness.call("print_system_document", json{{"printerName", "Caixa 1"}, {"content", "Olá"}, {"widthMm", 58}}),
            success("null"));
  EXPECT_EQ(harness.print_scripts.requests.size(), 1u);
  // One value on each side of the u16 range: 70000 is above its maximum of 65535 and -1 is below
  // zero. Neither may be wrapped into a width that looks valid.
  for (int width : {70000, -1}) {
    EXPECT_EQ(harness.call("print_system_document",
                           json{{"printerName", "Caixa 1"}, {"content", "x"}, {"widthMm", width}}),
              failure("invalid args `widthMm` for command `print_system_document`: invalid value: integer `" +
                      std::to_string(width) + "`, expected u16"));
  }
  // A printer name of blanks alone counts as no printer chosen.
  EXPECT_EQ(harness.call("print_system_document", json{{"printerName", "  "}, {"content", "x"}, {"widthMm", 80}}),
            failure("Selecione uma impressora instalada"));
  EXPECT_EQ(harness.print_scripts.requests.size(), 1u);
}

TEST(DeviceCommands, PrinterCommandsNeedNoState) {
  CommandHarness harness;
  // From here the invocation carries a null state, so the query succeeds only if nothing on its
  // way asks for one.
  harness.forget_state();
  harness.print_scripts.outcome.standard_output = kTwoPrinters;
  EXPECT_EQ(harness.call("list_system_printers"), success(R"(["Caixa 1","Cozinha"])"));
}

}  // namespace
}  // namespace pdv::testing
