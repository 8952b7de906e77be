#include "platform/linux/posted_message.hpp"

#include <optional>

namespace pdv::platform::linux_host {
namespace {

std::string invalid_message() { return std::string(kInvalidBridgeMessageText); }

// A page string as UTF-8, given by its length (a text may hold a NUL).
std::string utf8_of(JSCValue* string) {
  GBytes* bytes = jsc_value_to_string_as_bytes(string);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data == nullptr ? "" : std::string(data, size));
  g_bytes_unref(bytes);
  return out;
}

// The value's own property, or null when the page's value has none.
JSCValue* property_of(JSCValue* object, const char* name) {
  if (!jsc_value_object_has_property(object, name)) return nullptr;
  return jsc_value_object_get_property(object, name);
}

// A long text: the string itself, or {bulk: token} for one the page (or its
// worker) has uploaded through the private scheme; an answer's token names
// no argument.
std::optional<std::string> long_text_of(JSCValue* value, BulkTexts& bulk) {
  if (jsc_value_is_string(value)) return utf8_of(value);
  if (!jsc_value_is_object(value) || jsc_value_is_array(value)) return std::nullopt;
  JSCValue* token = property_of(value, "bulk");
  std::optional<std::string> text;
  if (token != nullptr && jsc_value_is_string(token)) text = bulk.take(utf8_of(token), BulkKind::upload);
  if (token != nullptr) g_object_unref(token);
  return text;
}

}  // namespace

std::expected<PostedMessage, std::string> read_posted_message(JSCValue* value, BulkTexts& bulk) {
  if (jsc_value_is_string(value)) return PostedMessage{.text = utf8_of(value), .long_texts = {}};
  if (!jsc_value_is_object(value) || jsc_value_is_array(value)) return std::unexpected(invalid_message());

  PostedMessage out;
  JSCValue* call = property_of(value, "call");
  const bool call_is_text = call != nullptr && jsc_value_is_string(call);
  if (call_is_text) out.text = utf8_of(call);
  if (call != nullptr) g_object_unref(call);
  if (!call_is_text) return std::unexpected(invalid_message());

  JSCValue* texts = property_of(value, "texts");
  if (texts == nullptr) return out;
  bool valid = jsc_value_is_object(texts) && !jsc_value_is_array(texts);
  gchar** names = valid ? jsc_value_object_enumerate_properties(texts) : nullptr;
  for (gchar** name = names; valid && name != nullptr && *name != nullptr; ++name) {
    JSCValue* text = jsc_value_object_get_property(texts, *name);
    auto long_text = long_text_of(text, bulk);
    g_object_unref(text);
    valid = long_text.has_value();
    if (valid) out.long_texts.push_back(LongTextArgument{.name = *name, .text = std::move(*long_text)});
  }
  g_strfreev(names);
  g_object_unref(texts);
  if (!valid) return std::unexpected(invalid_message());
  return out;
}

}  // namespace pdv::platform::linux_host
