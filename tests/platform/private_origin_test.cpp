/*
 * Checks the decision is_trusted_caller makes from a window name and a page address, through one
 * table of admitted and refused pairs.
 */
#include "platform/private_origin.hpp"

#include <gtest/gtest.h>

namespace pdv::platform {
namespace {

TEST(PrivateOrigin, AdmitsOnlyPagesOfTheOriginInWindowMain) {
  struct Case {
    const char* window;
    const char* url;
    bool trusted;
  };
  const Case cases[] = {
      {"main", "torvin://localhost/index.html", true},
      {"main", "torvin://localhost/", true},
      {"main", "torvin://localhost", true},
      {"main", "torvin://localhost/pos?x=1#y", true},
      {"main", "torvin://localhost?x", true},
      {"main", "torvin://localhost.evil.example/index.html", false},
      {"main", "torvin://localhost:8080/index.html", false},
      {"main", "torvin://localhostx/", false},
      {"main", "https://localhost/index.html", false},
      {"main", "http://127.0.0.1:5173/", false},
      {"main", "about:blank", false},
      {"main", "", false},
      {"other", "torvin://localhost/index.html", false},
      {"", "torvin://localhost/index.html", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_trusted_caller(c.window, c.url), c.trusted) << c.window << " " << c.url;
  }
}

}  // namespace
}  // namespace pdv::platform
