#pragma once
// Handing an address to the program the desktop registers for its scheme
// (the default browser for https). Windows: rundll32.exe with
// url.dll,FileProtocolHandler and CREATE_NO_WINDOW. This machine: xdg-open.
// The opener is started without a shell and is not waited for; the call
// returns once the child exists.

#include <expected>
#include <string>
#include <string_view>

namespace pdv::platform {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Fails with "{system message} (os error {code})" when the opener cannot be started.
  virtual std::expected<void, std::string> open(std::string_view url) = 0;
};

UrlOpener& system_url_opener();

}  // namespace pdv::platform
