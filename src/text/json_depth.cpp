#include "text/json_depth.hpp"

#include <utility>
#include <vector>

namespace pdv::text {

bool nests_at_least(const nlohmann::json& value, int levels) {
  if (levels <= 0) return true;
  // Containers still to look into, each with its own level.
  std::vector<std::pair<const nlohmann::json*, int>> pending;
  if (value.is_structured()) pending.emplace_back(&value, 1);
  while (!pending.empty()) {
    auto [container, level] = pending.back();
    pending.pop_back();
    if (level >= levels) return true;
    for (const auto& child : *container) {
      if (child.is_structured()) pending.emplace_back(&child, level + 1);
    }
  }
  return false;
}

}  // namespace pdv::text
