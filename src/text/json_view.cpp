/*
 * Gives record readers one way to look at a JSON value, whether it is a library value or a node of
 * a parsed text. A view borrows a single pointer, so the value must outlive the view and the keys
 * and strings read through it. A reader asks kind() first and then calls the accessor for that
 * kind; the answer comes from the node when there is one and from the library value otherwise. The
 * functions at the end turn a refused value into the wording of a message.
 */
#include "text/json_view.hpp"

#include "text/shortest_digits.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace pdv::text {

JsonView::Kind JsonView::kind() const {
  if (node_ != nullptr) return node_->kind;
  switch (parsed_->type()) {
    case nlohmann::json::value_t::null: return Kind::null;
    case nlohmann::json::value_t::boolean: return Kind::boolean;
    case nlohmann::json::value_t::number_integer:
      // The library stores an integer built from a signed C++ type as number_integer even when it
      // is not negative, so the sign decides here: an int 5 is reported as unsigned_integer, -5 as
      // negative_integer.
      return parsed_->get<std::int64_t>() < 0 ? Kind::negative_integer : Kind::unsigned_integer;
    case nlohmann::json::value_t::number_unsigned: return Kind::unsigned_integer;
    case nlohmann::json::value_t::number_float: return Kind::floating;
    case nlohmann::json::value_t::string: return Kind::string;
    case nlohmann::json::value_t::array: return Kind::array;
    case nlohmann::json::value_t::object: return Kind::object;
    default: return Kind::null;  // binary and discarded values never come from a parse
  }
}

// Call after kind() has said boolean: the library throws on a parsed value of another type, while
// a node returns its field whatever its kind.
bool JsonView::boolean() const { return node_ != nullptr ? node_->boolean : parsed_->get<bool>(); }

std::int64_t JsonView::negative_integer() const {
  return node_ != nullptr ? node_->negative_integer : parsed_->get<std::int64_t>();
}

std::uint64_t JsonView::unsigned_integer() const {
  if (node_ != nullptr) return node_->unsigned_integer;
  if (parsed_->is_number_unsigned()) return parsed_->get<std::uint64_t>();
  // Reached by a non-negative signed value, which kind() also calls unsigned_integer, so the cast
  // keeps the number.
  return static_cast<std::uint64_t>(parsed_->get<std::int64_t>());
}

double JsonView::floating() const { return node_ != nullptr ? node_->floating : parsed_->get<double>(); }

const std::string& JsonView::string() const {
  return node_ != nullptr ? node_->string : parsed_->get_ref<const std::string&>();
}

std::size_t JsonView::size() const { return node_ != nullptr ? node_->elements.size() : parsed_->size(); }

// Neither branch checks the index, so it must be below size().
JsonView JsonView::element(std::size_t index) const {
  return node_ != nullptr ? JsonView(node_->elements[index]) : JsonView((*parsed_)[index]);
}

std::vector<JsonMember> JsonView::members() const {
  std::vector<JsonMember> out;
  if (node_ != nullptr) {
    out.reserve(node_->members.size());
    for (const auto& member : node_->members) out.push_back({member.key, member.key_end, JsonView(member.value)});
  } else {
    out.reserve(parsed_->size());
    for (const auto& [key, value] : parsed_->items()) out.push_back({key, std::nullopt, JsonView(value)});
  }
  return out;
}

std::optional<std::size_t> JsonView::fault_at() const {
  if (node_ == nullptr) return std::nullopt;
  // In {"a":[1]} the array gives 5, the offset of its bracket, and the number 1 gives 7, just past
  // its last byte.
  if (node_->kind == Kind::array || node_->kind == Kind::object) return node_->begin;
  return node_->end;
}

std::optional<std::size_t> JsonView::end_at() const {
  if (node_ == nullptr) return std::nullopt;
  return node_->end;
}

std::optional<std::size_t> JsonView::begin_at() const {
  if (node_ == nullptr) return std::nullopt;
  return node_->begin;
}

namespace {

// A deep copy with a stack of its own: the library's copy recurses once per
// level, and a value handed to a command may nest as deep as its caller made
// it. Each container is filled before any of its children, so the children's
// places never move while they wait on the stack.
nlohmann::json copy_without_recursion(const nlohmann::json& source) {
  auto empty_like = [](const nlohmann::json& value) {
    return value.is_array() ? nlohmann::json::array() : nlohmann::json::object();
  };
  if (!source.is_structured()) return source;
  nlohmann::json copy = empty_like(source);
  std::vector<std::pair<const nlohmann::json*, nlohmann::json*>> pending{{&source, &copy}};
  while (!pending.empty()) {
    // Copied out rather than referenced, because pop_back destroys the pair on the stack.
    auto [from, to] = pending.back();
    pending.pop_back();
    if (from->is_array()) {
      auto& elements = to->get_ref<nlohmann::json::array_t&>();
      // Pointers to elements go on the stack while this array is still growing; without the
      // reserve a reallocation would leave them dangling.
      elements.reserve(from->size());
      for (const auto& element : *from) {
        elements.push_back(element.is_structured() ? empty_like(element) : element);
        if (element.is_structured()) pending.emplace_back(&element, &elements.back());
      }
    } else {
      auto& members = to->get_ref<nlohmann::json::object_t&>();
      for (const auto& [key, value] : from->items()) {
        // The object is a std::map, whose nodes stay put on insertion, so the slot's address holds
        // without any reserve.
        nlohmann::json& slot = members.emplace(key, value.is_structured() ? empty_like(value) : value).first->second;
        if (value.is_structured()) pending.emplace_back(&value, &slot);
      }
    }
  }
  return copy;
}

}  // namespace

// A node of a stored text nests no deeper than its parser allows
// (kMaxJsonDepth), so its conversion may recurse.
nlohmann::json JsonView::to_json() const {
  return node_ != nullptr ? text_node_to_json(*node_) : copy_without_recursion(*parsed_);
}

std::string display_float(double value) {
  // NaN and infinity are handled before the digits are laid out, since positional_text would add
  // the suffix to their text and give "inf.0".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return positional_text(shortest_digits(value), ".0");
}

std::string display_string(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    // Where char is signed, the bytes of non-ASCII UTF-8 are negative and would pass for control
    // characters below; as unsigned they are 0x80 or more and are copied unchanged.
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", u);
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string describe_found(const JsonView& value) {
  switch (value.kind()) {
    case JsonView::Kind::null: return "null";
    case JsonView::Kind::boolean: return value.boolean() ? "boolean `true`" : "boolean `false`";
    case JsonView::Kind::negative_integer: return "integer `" + std::to_string(value.negative_integer()) + "`";
    case JsonView::Kind::unsigned_integer: return "integer `" + std::to_string(value.unsigned_integer()) + "`";
    case JsonView::Kind::floating: return "floating point `" + display_float(value.floating()) + "`";
    case JsonView::Kind::string: return "string " + display_string(value.string());
    case JsonView::Kind::array: return "sequence";
    case JsonView::Kind::object: return "map";
  }
  return "null";
}

}  // namespace pdv::text
