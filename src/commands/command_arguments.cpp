/*
 * Looks up one argument by key and turns it into a typed value or a complete failure text. The
 * typed readers go through the two lookups, which separate a bytes payload, an absent key and a
 * present value, and then pass the JSON value to a reader. Whatever fails, the reason is wrapped
 * with the key and command name in the same way.
 */
#include "commands/command_arguments.hpp"

#include "text/error_flow.hpp"


namespace pdv::commands {
using nlohmann::json;

std::string CommandArguments::failure(std::string_view key, std::string_view reason) const {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command_).append("`: ").append(reason);
  return out;
}

// Turns the null pointer of an absent key into a failure; a bytes-payload failure passes through
// unchanged. A key that is present with a JSON null is not absent: its pointer is non-null, and
// the reader decides about it.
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
  // Must come before the object test: a binary value is not an object either, and would otherwise
  // count as an absent key.
  if (arguments_.is_binary()) {
    std::string reason = "command ";
    reason.append(command_).append(" expected a value for key ").append(key).append(
        " but the IPC call used a bytes payload");
    return std::unexpected(failure(key, reason));
  }
  if (!arguments_.is_object()) return nullptr;
  auto found = arguments_.find(key);
  if (found == arguments_.end()) return nullptr;
  // Points into the caller's JSON, which this class only references, so the pointer is good only
  // while that value lives unchanged.
  return &*found;
}

template <class T>
CommandArguments::Read<T> CommandArguments::read_required(std::string_view key,
                                                          const text::ValueReader<T>& reader) const {
  PDV_TAKE(value, required(key));
  auto read = text::read_json(**value, reader);
  if (!read) return std::unexpected(failure(key, read.error()));
  return read;
}

CommandArguments::Read<std::string> CommandArguments::text(std::string_view key) const {
  return read_required<std::string>(key, text::read_string);
}

// An absent key gives an empty optional without calling a reader. A present value of the wrong
// type is still a failure, not an empty result.
CommandArguments::Read<std::optional<std::string>> CommandArguments::optional_text(std::string_view key) const {
  PDV_TAKE(value, optional(key));
  if (*value == nullptr) return std::optional<std::string>();
  auto read = text::read_json(**value, text::optional_of(text::ValueReader<std::string>(text::read_string)));
  if (!read) return std::unexpected(failure(key, read.error()));
  return read;
}

CommandArguments::Read<std::int64_t> CommandArguments::i64(std::string_view key) const {
  return read_required<std::int64_t>(key, text::read_i64);
}

CommandArguments::Read<std::uint64_t> CommandArguments::u64(std::string_view key) const {
  return read_required<std::uint64_t>(key, text::read_u64);
}

CommandArguments::Read<std::uint16_t> CommandArguments::u16(std::string_view key) const {
  return read_required<std::uint16_t>(key, text::read_u16);
}

CommandArguments::Read<bool> CommandArguments::boolean(std::string_view key) const {
  return read_required<bool>(key, text::read_bool);
}

}  // namespace pdv::commands
