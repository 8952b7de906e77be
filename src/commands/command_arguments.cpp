#include "commands/command_arguments.hpp"

#include <limits>

#include "text/json_found.hpp"

namespace pdv::commands {
namespace {

using nlohmann::json;

std::string invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + text::describe_json_value(value) + ", expected " + std::string(expected);
}

template <class Integer>
std::string invalid_integer(Integer n, std::string_view expected) {
  return "invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(expected);
}

}  // namespace

std::string CommandArguments::failure(std::string_view key, std::string_view reason) const {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command_).append("`: ").append(reason);
  return out;
}

CommandArguments::Read<const json*> CommandArguments::required(std::string_view key) const {
  auto value = optional(key);
  if (!value) return value;
  if (*value == nullptr) {
    std::string reason = "command ";
    reason.append(command_).append(" missing required key ").append(key);
    return std::unexpected(failure(key, reason));
  }
  return value;
}

CommandArguments::Read<const json*> CommandArguments::optional(std::string_view key) const {
  if (arguments_.is_binary()) {
    std::string reason = "command ";
    reason.append(command_).append(" expected a value for key ").append(key).append(
        " but the IPC call used a bytes payload");
    return std::unexpected(failure(key, reason));
  }
  if (!arguments_.is_object()) return nullptr;
  auto found = arguments_.find(key);
  if (found == arguments_.end()) return nullptr;
  return &*found;
}

CommandArguments::Read<std::string> CommandArguments::text(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(failure(key, invalid_type(**value, "a string")));
  return (*value)->get<std::string>();
}

CommandArguments::Read<std::optional<std::string>> CommandArguments::optional_text(std::string_view key) const {
  auto value = optional(key);
  if (!value) return std::unexpected(value.error());
  if (*value == nullptr || (*value)->is_null()) return std::optional<std::string>();
  if (!(*value)->is_string()) return std::unexpected(failure(key, invalid_type(**value, "a string")));
  return (*value)->get<std::string>();
}

CommandArguments::Read<std::int64_t> CommandArguments::i64(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  const json& v = **value;
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(failure(key, invalid_integer(n, "i64")));
    }
    return static_cast<std::int64_t>(n);
  }
  return std::unexpected(failure(key, invalid_type(v, "i64")));
}

CommandArguments::Read<std::uint64_t> CommandArguments::u64(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  const json& v = **value;
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0) return std::unexpected(failure(key, invalid_integer(n, "u64")));
    return static_cast<std::uint64_t>(n);
  }
  return std::unexpected(failure(key, invalid_type(v, "u64")));
}

CommandArguments::Read<std::uint16_t> CommandArguments::u16(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  const json& v = **value;
  constexpr auto kMax = std::numeric_limits<std::uint16_t>::max();
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > kMax) return std::unexpected(failure(key, invalid_integer(n, "u16")));
    return static_cast<std::uint16_t>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0 || n > kMax) return std::unexpected(failure(key, invalid_integer(n, "u16")));
    return static_cast<std::uint16_t>(n);
  }
  return std::unexpected(failure(key, invalid_type(v, "u16")));
}

CommandArguments::Read<bool> CommandArguments::boolean(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) return std::unexpected(failure(key, invalid_type(**value, "a boolean")));
  return (*value)->get<bool>();
}

}  // namespace pdv::commands
