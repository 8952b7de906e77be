// open_downloads_page: the one shape of address it hands on, and the opener.

#include "commands/downloads_page.hpp"

#include <gtest/gtest.h>

#include "commands/command_harness.hpp"

namespace pdv::testing {
namespace {

using nlohmann::json;

// Checks which downloads addresses are accepted and what happens to them next. A table of
// addresses goes straight to the shape check, and the remaining tests send the command through a
// harness whose opener records the addresses it receives. An accepted address reaches the opener
// unchanged and the command answers null, while a refused one leaves the opener's list empty. An
// opener's own failure text becomes the command's failure.
std::string with_host(std::string host) { return "https://" + host + "/downloads"; }

TEST(DownloadsPage, ShapeCheck) {
  std::string host_253(253, 'a');
  // Dots at indexes 10, 20 and so on up to 250 split the host into short labels. The scheme part
  // is 8 bytes and the path 10, so this host gives 8 + 253 + 10 = 271 bytes, and one more letter
  // gives the refused 272.
  for (std::size_t i = 10; i < host_253.size(); i += 10) host_253[i] = '.';
  struct Case {
    std::string url;
    bool accepted;
  };
  const Case cases[] = {
      {"https://a/downloads", true},  // 19 bytes
      {"https:///downloads", false},  // 18 bytes: no host
      {with_host(host_253), true},    // 271 bytes
      {with_host(host_253 + "a"), false},  // 272 bytes
      {"https://erp.example.com/downloads", true},
      {"https://erp.example.com:8443/downloads", true},
      {"https://192.168.0.10:443/downloads", true},
      {"https://My-Host.Example/downloads", true},
      {"http://erp.example.com/downloads", false},
      {"HTTPS://erp.example.com/downloads", false},
      {"https://erp.example.com/DOWNLOADS", false},
      {"https://erp.example.com/downloads/", false},
      {"https://erp.example.com/api/downloads", false},
      {"https://erp_example.com/downloads", false},
      {"https://erpã.example.com/downloads", false},
      {"https://[::1]/downloads", false},
      {"https://user@erp.example.com/downloads", false},
      {"https://erp.example.com?x=/downloads", false},
      {"https://erp.example.com#/downloads", false},
      {"https://erp%2eexample.com/downloads", false},
      {"https://erp example.com/downloads", false},
      {" https://erp.example.com/downloads", false},
      {"https://erp.example.com/downloads ", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(commands::is_downloads_page_address(c.url), c.accepted) << c.url;
  // These two sizes pin the table's byte counts, so an edit to the helper or the host cannot
  // quietly move the boundary cases.
  EXPECT_EQ(std::string("https://a/downloads").size(), 19u);
  EXPECT_EQ(with_host(host_253).size(), 271u);
}

TEST(DownloadsPage, AnAcceptedAddressGoesToTheOpenerAndAnswersNull) {
  CommandHarness harness;
  EXPECT_EQ(harness.call("open_downloads_page", json{{"url", "https://erp.example.com:8443/downloads"}}),
            success("null"));
  EXPECT_EQ(harness.url_opener.opened, std::vector<std::string>{"https://erp.example.com:8443/downloads"});
}

TEST(DownloadsPage, Refusals) {
  CommandHarness harness;
  EXPECT_EQ(harness.call("open_downloads_page", json{{"url", "http://erp.example.com/downloads"}}),
            failure("Endereço de downloads inválido"));
  EXPECT_EQ(harness.call("open_downloads_page", json::object()),
            failure("invalid args `url` for command `open_downloads_page`: command open_downloads_page missing "
                    "required key url"));
  // This must be checked before the accepted address below is sent, because it proves that neither
  // a wrong scheme nor a missing argument got as far as the opener.
  EXPECT_TRUE(harness.url_opener.opened.empty());
  harness.url_opener.refusal = "No such file or directory (os error 2)";
  EXPECT_EQ(harness.call("open_downloads_page", json{{"url", "https://a/downloads"}}),
            failure("No such file or directory (os error 2)"));
}

}  // namespace
}  // namespace pdv::testing
