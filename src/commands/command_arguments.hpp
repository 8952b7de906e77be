#pragma once
// The arguments of one command call, read by their camelCase keys. Every
// reader gives the value or the whole failure text the page receives:
// "invalid args `{key}` for command `{name}`: {reason}".
//
// Keys the command does not read are ignored; when the arguments value is not
// an object every key counts as absent; a raw byte body (the host's binary
// value) refuses every key, optional ones included.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "text/error_flow.hpp"
#include "text/json_record_reader.hpp"

namespace pdv::commands {

class CommandArguments {
 public:
  CommandArguments(std::string_view command, const nlohmann::json& arguments)
      : command_(command), arguments_(arguments) {}

  template <class T>
  using Read = std::expected<T, std::string>;

  Read<std::string> text(std::string_view key) const;
  Read<std::optional<std::string>> optional_text(std::string_view key) const;
  Read<std::int64_t> i64(std::string_view key) const;
  Read<std::uint64_t> u64(std::string_view key) const;
  Read<std::uint16_t> u16(std::string_view key) const;
  Read<bool> boolean(std::string_view key) const;

  // A record argument: an object with the record's keys, or an array of its
  // field values in field order, read by the record's own reader.
  template <class T>
  Read<T> record(std::string_view key, const text::RecordReader<T>& reader) const {
    PDV_TAKE(value, required(key));
    auto read = reader.from_json(**value);
    if (!read) return std::unexpected(failure(key, read.error()));
    return read;
  }

  // The same, for a record whose reader is a plain function.
  template <class T>
  Read<T> record(std::string_view key, std::expected<T, std::string> (*from_json)(const nlohmann::json&)) const {
    PDV_TAKE(value, required(key));
    auto read = from_json(**value);
    if (!read) return std::unexpected(failure(key, read.error()));
    return read;
  }

  // The whole failure text for `key` with the given reason.
  std::string failure(std::string_view key, std::string_view reason) const;

 private:
  // The value under `key`, or the missing-key / bytes-payload failure.
  Read<const nlohmann::json*> required(std::string_view key) const;
  // The value under `key`, null when absent, or the bytes-payload failure.
  Read<const nlohmann::json*> optional(std::string_view key) const;

  template <class T>
  Read<T> read_required(std::string_view key, const text::ValueReader<T>& reader) const;

  std::string_view command_;
  const nlohmann::json& arguments_;
};

}  // namespace pdv::commands
