#pragma once
// The JSON forms of the outbox records: the intake reader and the writers of
// the records handed to the page.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "database/outbox.hpp"

namespace pdv::database {

// A held JSON value as stored text: compact, keys in ascending byte order.
std::expected<std::string, std::string> write_held_json(const nlohmann::json& value);

}  // namespace pdv::database
