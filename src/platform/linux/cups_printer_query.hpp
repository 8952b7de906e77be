#pragma once
// The printer query carried out through CUPS: its destinations printed as the
// query script prints the system's queues.

#include <optional>
#include <string>
#include <vector>

#include "platform/print_script_runner.hpp"

namespace pdv::platform {

// One CUPS destination, as much of it as the query reports.
struct CupsQueue {
  std::string name;
  bool is_default = false;
  std::optional<int> state;  // printer-state: 3 idle, 4 processing, 5 stopped
  std::optional<std::string> make_and_model;
  std::optional<std::string> device_uri;
};

// [{"Name":..,"Default":..,"WorkOffline":..,"PrinterStatus":..,"DriverName":..,"PortName":..}]:
// idle is status 3, processing 4, stopped 7 and offline, anything else 2
// (unknown); the make and model stand for the driver, the device address
// (without any user name or password in it) for the port.
std::string cups_queues_as_printer_json(const std::vector<CupsQueue>& queues);

// The device address without the user information before the host.
std::string without_user_info(const std::string& uri);

// Asks the CUPS server; exits 1 with its error text when it cannot answer.
PrintScriptOutcome run_cups_printer_query();

}  // namespace pdv::platform
