#include "commands/result_json.hpp"

namespace pdv::commands {

ResultText json_result(const nlohmann::json& value) {
  try {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
}

ResultText text_result(std::string_view value) { return json_result(nlohmann::json(std::string(value))); }

ResultText optional_text_result(const std::optional<std::string>& value) {
  if (!value) return null_result();
  return text_result(*value);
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
