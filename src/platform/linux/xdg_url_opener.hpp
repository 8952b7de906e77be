#pragma once
// The url opener of this machine: a program (xdg-open) started with the
// address as its one argument, without a shell. A helper thread reaps it, so
// it never lingers as a zombie and the caller never waits for it.

#include <filesystem>

#include "platform/url_opener.hpp"

namespace pdv::platform {

class ProgramUrlOpener final : public UrlOpener {
 public:
  // `program` is looked up on the search path when it has no slash.
  explicit ProgramUrlOpener(std::filesystem::path program) : program_(std::move(program)) {}
  std::expected<void, std::string> open(std::string_view url) override;

 private:
  std::filesystem::path program_;
};

}  // namespace pdv::platform
