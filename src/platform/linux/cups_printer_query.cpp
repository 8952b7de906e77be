/*
 * Lists the CUPS destinations and prints the plain queues as a JSON array on one line. The query
 * copies what it needs from each destination into a CupsQueue, frees the CUPS array and only then
 * builds the text, so the JSON step works without a server. An option that a destination lacks
 * stays an empty optional on the way and ends as null or as the unknown status.
 */
#include "platform/linux/cups_printer_query.hpp"

#include <cups/cups.h>

#include <charconv>

#include <nlohmann/json.hpp>

namespace pdv::platform {
namespace {

constexpr int kIppIdle = 3, kIppProcessing = 4, kIppStopped = 5;
constexpr int kStatusUnknown = 2, kStatusIdle = 3, kStatusPrinting = 4, kStatusOffline = 7;

// The value belongs to the destination's option array, so it is copied to outlive cupsFreeDests.
std::optional<std::string> option_text(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<int> option_int(const cups_dest_t& dest, const char* name) {
  auto text = option_text(dest, name);
  if (!text) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be a number: "3" gives 3, while "3x", an empty text or a value too large
  // for int gives nothing.
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

nlohmann::json optional_json(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

std::string without_user_info(const std::string& uri) {
  auto scheme_end = uri.find("://");
  if (scheme_end == std::string::npos) return uri;
  auto authority = scheme_end + 3;
  auto authority_end = uri.find_first_of("/?#", authority);
  auto at = uri.rfind('@', authority_end == std::string::npos ? std::string::npos : authority_end - 1);
  if (at == std::string::npos || at < authority) return uri;
  return uri.substr(0, authority) + uri.substr(at + 1);
}

std::string cups_queues_as_printer_json(const std::vector<CupsQueue>& queues) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& queue : queues) {
    // An empty state equals none of the three values, so a queue that reports no state stays
    // unknown.
    int status = kStatusUnknown;
    if (queue.state == kIppIdle) status = kStatusIdle;
    if (queue.state == kIppProcessing) status = kStatusPrinting;
    if (queue.state == kIppStopped) status = kStatusOffline;
    nlohmann::ordered_json item;
    item["Name"] = queue.name;
    item["Default"] = queue.is_default;
    item["WorkOffline"] = queue.state == kIppStopped;
    item["PrinterStatus"] = status;
    item["DriverName"] = optional_json(queue.make_and_model);
    item["PortName"] =
        queue.device_uri ? nlohmann::ordered_json(without_user_info(*queue.device_uri)) : nlohmann::ordered_json();
    items.push_back(std::move(item));
  }
  // Bytes that are not valid UTF-8 are replaced; the default handler would throw on them.
  return items.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

PrintScriptOutcome run_cups_printer_query() {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  PrintScriptOutcome outcome;
  // No destinations and an error: the server did not answer, which the query
  // reports as a failure, never as an empty list.
  if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    // Not-found is let through above because CUPS answers so when it has no queues, which is an
    // empty list and no failure.
    outcome.exit_code = 1;
    outcome.standard_error = std::string(cupsLastErrorString()) + "\n";
    cupsFreeDests(count, dests);
    return outcome;
  }
  std::vector<CupsQueue> queues;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& dest = dests[i];
    // Instances are saved option sets of a queue, not queues of their own.
    if (dest.instance != nullptr) continue;
    CupsQueue queue;
    queue.name = dest.name;
    queue.is_default = dest.is_default != 0;
    queue.state = option_int(dest, "printer-state");
    queue.make_and_model = option_text(dest, "printer-make-and-model");
    queue.device_uri = option_text(dest, "device-uri");
    queues.push_back(std::move(queue));
  }
  // The queues own copies of their texts by now, so the array can go.
  cupsFreeDests(count, dests);
  outcome.standard_output = cups_queues_as_printer_json(queues) + "\n";
  return outcome;
}

}  // namespace pdv::platform
