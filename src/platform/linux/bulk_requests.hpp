#pragma once
// The private scheme's two addresses for long texts of the bridge
// (platform/bulk_texts.hpp): the page fetches a parked answer, or uploads a
// long argument and gets the token its call then names. WebKit reads and
// writes the bytes in pieces on the main loop, so the window keeps drawing.

#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include "platform/bulk_texts.hpp"

namespace pdv::platform::linux_host {

// Answers the request when `path` is one of the two addresses and gives true;
// gives false, leaving it untouched, for any other path.
bool answer_bulk_request(WebKitURISchemeRequest* request, std::string_view path, const std::shared_ptr<BulkTexts>& bulk);

}  // namespace pdv::platform::linux_host
