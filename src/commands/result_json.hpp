#pragma once
// Writing a command's result as the compact JSON text the page parses.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/task_boundary.hpp"

namespace pdv::commands {

using ResultText = std::expected<std::string, std::string>;

inline std::string null_result() { return "null"; }
inline std::string boolean_result(bool value) { return value ? "true" : "false"; }
inline std::string integer_result(std::int64_t value) { return std::to_string(value); }

// A JSON string; fails with the writer's text when `value` is not UTF-8.
ResultText text_result(std::string_view value);
// A result that is one text, handed to the page as it is; fails as
// text_result does when `value` is not UTF-8.
std::expected<CommandResult, std::string> text_as_is_result(std::string value);

ResultText list_of_texts_result(const std::vector<std::string>& values);

// Any JSON value, compact, non-ASCII characters as they are.
ResultText json_result(const nlohmann::json& value);

// Joins records already written as compact JSON into one array.
std::string list_result(const std::vector<std::string>& written_records);

}  // namespace pdv::commands
