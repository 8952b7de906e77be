#include "database/outbox_json.hpp"

namespace pdv::database {

std::expected<std::string, std::string> write_held_json(const nlohmann::json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
}

}  // namespace pdv::database
