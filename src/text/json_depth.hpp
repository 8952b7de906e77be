#pragma once
// How deep a held JSON value nests, measured without recursion, so a value
// nested far deeper than any real call can be refused before anything walks
// it recursively (a copy, the writer, a reader).

#include <nlohmann/json.hpp>

namespace pdv::text {

// True when arrays and objects inside `value` (itself included) nest `levels`
// deep or deeper: [] is one level, [[]] two. Stops looking as soon as it knows.
bool nests_at_least(const nlohmann::json& value, int levels);

}  // namespace pdv::text
