/*
 * Turns command results into JSON text, with json_result as the writer the text and list forms go
 * through. list_result instead joins records that are already JSON, without checking them.
 */
#include "commands/result_json.hpp"

#include "text/utf8_check.hpp"

namespace pdv::commands {

ResultText json_result(const nlohmann::json& value) {
  try {
    // Strict handling throws on invalid UTF-8, which the catch turns into a failure; -1 keeps the
    // output on one line.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
}

ResultText text_result(std::string_view value) { return json_result(nlohmann::json(std::string(value))); }

std::expected<CommandResult, std::string> text_as_is_result(std::string value) {
  if (!text::is_valid_utf8(value)) {
    auto refused = text_result(value);  // the writer's own message
    // The fallback covers a writer that accepts what the check refused.
    return std::unexpected(refused ? std::string("invalid UTF-8") : std::move(refused.error()));
  }
  return CommandResult::text(std::move(value));
}

ResultText list_of_texts_result(const std::vector<std::string>& values) { return json_result(nlohmann::json(values)); }

std::string list_result(const std::vector<std::string>& written_records) {
  std::string out = "[";
  for (std::size_t i = 0; i < written_records.size(); ++i) {
    if (i > 0) out += ',';
    out += written_records[i];
  }
  out += ']';
  return out;
}

}  // namespace pdv::commands
