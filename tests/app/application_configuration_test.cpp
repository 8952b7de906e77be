/*
 * Checks the built-in configuration as the window will receive it: label, title, sizes, icon
 * pixels and version, then the content security policy made from a list of server origins.
 */
#include "app/application_configuration.hpp"

#include <gtest/gtest.h>

namespace pdv {
namespace {

TEST(ApplicationConfiguration, WindowMainFullScreenWithItsSizesAndIcon) {
  auto configuration = make_application_configuration();
  ASSERT_TRUE(configuration);
  const platform::WindowConfiguration& window = configuration->main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "TORVIN PDV");
  EXPECT_EQ(std::tie(window.width, window.height, window.min_width, window.min_height),
            std::make_tuple(1280, 800, 1024, 640));
  EXPECT_TRUE(window.fullscreen);
  EXPECT_EQ(window.icon.width, 32);
  EXPECT_EQ(window.icon.height, 32);
  // 32 x 32 pixels of 4 bytes make 4096. The check is fatal because the lines below index into the
  // pixels.
  ASSERT_EQ(window.icon.rgba.size(), 4096u);
  // A corner is transparent, the centre of an edge is the navy square.
  EXPECT_EQ(window.icon.rgba[3], 0);
  // First pixel of row 16, at byte 2048.
  const unsigned char* edge = &window.icon.rgba[(16 * 32 + 0) * 4];
  EXPECT_EQ(std::vector<int>(edge, edge + 4), (std::vector<int>{0x07, 0x11, 0x1e, 0xff}));
  EXPECT_EQ(configuration->version, "0.1.30");
}

TEST(ApplicationConfiguration, PolicyHasFourDirectivesWithTheErpOriginsLast) {
  // The two spaces between the origins come out as one.
  EXPECT_EQ(content_security_policy_for("https://a.example  https://b.example"),
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src 'self' ipc://localhost http://ipc.localhost http://localhost:* http://127.0.0.1:* "
            "https://a.example https://b.example");
  // Scripts therefore fall under default-src 'self'.
  EXPECT_EQ(make_application_configuration()->content_security_policy.find("script-src"), std::string::npos);
}

}  // namespace
}  // namespace pdv
