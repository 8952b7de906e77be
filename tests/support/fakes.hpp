#pragma once
// Fakes of the platform seams shared by the tests.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/app_state.hpp"
#include "platform/clock.hpp"
#include "platform/credential_vault.hpp"
#include "platform/random.hpp"
#include "platform/webview_host.hpp"

namespace pdv::testing {

// A credential store in memory, with each failure injectable.
class FakeVault final : public platform::CredentialVault {
 public:
  std::map<std::string, std::vector<std::uint8_t>> entries;
  std::optional<std::string> refuse_entry;  // open_entry fails with this text
  std::optional<std::string> read_error;    // read_secret reports this error
  std::optional<std::string> write_error;   // write_secret fails with this text
  int writes = 0;

  std::expected<void, std::string> open_entry(std::string_view, std::string_view) override {
    if (refuse_entry) return std::unexpected(*refuse_entry);
    return {};
  }
  platform::VaultSecret read_secret(std::string_view target) override {
    platform::VaultSecret result;
    if (read_error) {
      result.outcome = platform::VaultSecret::Outcome::error;
      result.error = *read_error;
    } else if (auto found = entries.find(std::string(target)); found != entries.end()) {
      result.outcome = platform::VaultSecret::Outcome::found;
      result.secret = found->second;
    }
    return result;
  }
  std::expected<void, std::string> write_secret(std::string_view target, std::string_view,
                                                const std::vector<std::uint8_t>& secret) override {
    ++writes;
    if (write_error) return std::unexpected(*write_error);
    entries[std::string(target)] = secret;
    return {};
  }
};

// Counts up from a seed, so every fill differs and runs are repeatable.
class CountingRandom final : public platform::RandomSource {
 public:
  explicit CountingRandom(std::uint8_t seed = 1) : next_(seed) {}
  std::expected<void, std::string> fill(std::span<std::uint8_t> bytes) override {
    for (auto& b : bytes) b = next_++;
    return {};
  }

 private:
  std::uint8_t next_;
};

class FakeClock final : public platform::Clock {
 public:
  std::int64_t seconds = 1'700'000'000;
  std::int64_t milliseconds = 1'700'000'000'000;
  std::int64_t unix_seconds() const override { return seconds; }
  std::int64_t unix_milliseconds() const override { return milliseconds; }
};

// The host's application object, over a folder of the test's.
class FakeHostApplication final : public platform::HostApplication {
 public:
  explicit FakeHostApplication(std::filesystem::path folder) : folder(std::move(folder)) {}
  std::filesystem::path folder;
  std::optional<std::string> folder_error;
  std::shared_ptr<AppState> state;

  std::expected<std::filesystem::path, std::string> app_data_folder() override {
    if (folder_error) return std::unexpected(*folder_error);
    return folder;
  }
  void manage(std::shared_ptr<AppState> managed) override { state = std::move(managed); }
};

// A fresh folder under the system's temporary folder, removed at the end.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);
bool file_contains(const std::filesystem::path& path, std::string_view needle);

}  // namespace pdv::testing
