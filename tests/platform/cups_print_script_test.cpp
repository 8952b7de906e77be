// The CUPS stand-in for the printing scripts: what it prints for the
// destinations, the job options it asks for, and the refusals it makes before
// asking the server anything. Jobs against a real server: tests/printing/.

#include <gtest/gtest.h>

#include "platform/linux/cups_print_job.hpp"
#include "platform/linux/cups_printer_query.hpp"
#include "platform/linux/cups_print_script_runner.hpp"

namespace pdv::platform {
namespace {

TEST(CupsPrinterQuery, DestinationsPrintAsTheQueryScriptPrintsQueues) {
  std::vector<CupsQueue> queues = {
      {"Caixa", true, 3, "Generic Text-Only Printer", "usb://Generic/Text"},
      {"Cozinha", false, 4, std::nullopt, std::nullopt},
      {"Balcão", false, 5, "Epson", "ipp://operador:segredo@10.0.0.9/ipp/print"},
      {"Sem estado", false, std::nullopt, std::nullopt, "file:///dev/null"},
  };
  EXPECT_EQ(cups_queues_as_printer_json(queues),
            R"([{"Name":"Caixa","Default":true,"WorkOffline":false,"PrinterStatus":3,)"
            R"("DriverName":"Generic Text-Only Printer","PortName":"usb://Generic/Text"},)"
            R"({"Name":"Cozinha","Default":false,"WorkOffline":false,"PrinterStatus":4,"DriverName":null,"PortName":null},)"
            R"({"Name":"Balcão","Default":false,"WorkOffline":true,"PrinterStatus":7,"DriverName":"Epson",)"
            R"("PortName":"ipp://10.0.0.9/ipp/print"},)"
            R"({"Name":"Sem estado","Default":false,"WorkOffline":false,"PrinterStatus":2,"DriverName":null,)"
            R"("PortName":"file:///dev/null"}])");
  EXPECT_EQ(cups_queues_as_printer_json({}), "[]");
}

TEST(CupsPrinterQuery, DeviceAddressesLoseTheirUserInformation) {
  struct Case {
    const char* uri;
    const char* shown;
  } cases[] = {
      {"ipp://u:p@host/printers/a", "ipp://host/printers/a"},
      {"smb://DOM;u:p@w@server/share", "smb://server/share"},
      {"socket://192.168.0.5:9100", "socket://192.168.0.5:9100"},
      {"ipp://host/printers/a@b", "ipp://host/printers/a@b"},
      {"usb://Epson/TM-T20?serial=1", "usb://Epson/TM-T20?serial=1"},
      {"cups-pdf:/", "cups-pdf:/"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_user_info(c.uri), c.shown) << c.uri;
}

TEST(CupsPrintJob, OptionsGiveTheScriptsPage) {
  FiscalImageScript image{"TORVIN DANFC-e", {"TORVIN 80mm", 315, 4000}, 4000, 4, 270};
  EXPECT_EQ(fiscal_image_job_options(image),
            (CupsOptions{{"media", "Custom.3.15x40.00in"}, {"fit-to-page", "true"}, {"page-left", "3"},
                         {"page-right", "3"}, {"page-top", "3"}, {"page-bottom", "3"}}));
  TextPrintScript text{"TORVIN PDV", {"TORVIN", 228, 4000}, 4, "Consolas", 9};
  EXPECT_EQ(text_job_options(text),
            (CupsOptions{{"media", "Custom.2.28x40.00in"}, {"page-ranges", "1"}, {"wrap", "true"},
                         {"cpi", "14.55"}, {"lpi", "6.84"}, {"page-left", "3"}, {"page-right", "3"},
                         {"page-top", "3"}, {"page-bottom", "3"}}));
  EXPECT_EQ(cups_custom_media(315, 17), "Custom.3.15x0.17in");
}

TEST(CupsPrintJob, StandardInputThatTheScriptCouldNotReadFails) {
  CupsPrintScriptRunner runner;
  for (const char* input : {"", "[]", "{\"png\":1,\"printer\":\"p\"}", "{\"png\":\"iVBO\"}", "{\"printer\":\"p\"}"}) {
    auto outcome = runner.run(PrintScriptRequest{{}, input, FiscalImageScript{}});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exit_code, 1) << input;
    EXPECT_FALSE(outcome->standard_error.empty()) << input;
  }
  auto text = runner.run(PrintScriptRequest{{}, "{\"content\":\"x\"}", TextPrintScript{}});
  ASSERT_TRUE(text);
  EXPECT_EQ(text->exit_code, 1);
  // Not base64, or too short for an image header.
  for (const char* input : {"{\"png\":\"%%\",\"printer\":\"p\"}", "{\"png\":\"iVBORw0KGgo=\",\"printer\":\"p\"}"}) {
    auto outcome = runner.run(PrintScriptRequest{{}, input, FiscalImageScript{}});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exit_code, 1) << input;
  }
}

}  // namespace
}  // namespace pdv::platform
