// The answer as the page's script receives it: a JavaScript string holding
// every byte of the text.

#include "platform/linux/script_reply_responder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pdv::platform::linux_host {
namespace {

std::string bytes_of(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data, size);
  g_bytes_unref(bytes);
  return out;
}

TEST(ScriptReply, AnswerKeepsANulByteAndWhatFollowsIt) {
  JSCContext* context = jsc_context_new();
  for (std::string text : {std::string("error:Command a\0b not found", 27), std::string("ok:\"Caf\xc3\xa9\""),
                           std::string()}) {
    JSCValue* value = page_string(context, text);
    ASSERT_TRUE(jsc_value_is_string(value));
    EXPECT_EQ(bytes_of(value), text);
    g_object_unref(value);
  }
  g_object_unref(context);
}

}  // namespace
}  // namespace pdv::platform::linux_host
