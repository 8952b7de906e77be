#pragma once
// What the bridge script posts for one call, read out of the page's value:
// either the message text alone, or an object {call, texts} holding the
// message text and, by name, the arguments that are long texts (see
// bridge_script.hpp): each the string itself, or {bulk: token} naming a text
// the page has uploaded through the private scheme. Runs on the main loop, as
// WebKit's values must be read there; nothing is parsed here.

#include <jsc/jsc.h>

#include <expected>
#include <string>
#include <vector>

#include "platform/bridge_call.hpp"
#include "platform/bulk_texts.hpp"

namespace pdv::platform::linux_host {

struct PostedMessage {
  std::string text;
  std::vector<LongTextArgument> long_texts;
};

// "invalid bridge message" for a value of any other form, or a token that
// names no parked text.
std::expected<PostedMessage, std::string> read_posted_message(JSCValue* value, BulkTexts& bulk);

}  // namespace pdv::platform::linux_host
