// The loopback guard on the card-payment service's address: every spelling a
// URL parser reads as this computer passes, normalised; everything else is
// refused with its own message.

#include "net/local_tef_endpoint.hpp"

#include <gtest/gtest.h>

namespace pdv::net {
namespace {

struct Accepted {
  const char* endpoint;
  const char* address;
};

TEST(LocalTefEndpoint, AcceptsLoopbackAddressesInTheirNormalForm) {
  const Accepted cases[] = {
      {"http://localhost:6060/api/", "http://localhost:6060/api"},
      {"http://LOCALHOST:6060", "http://localhost:6060"},
      {"HTTP://LocalHost:6060/Path/", "http://localhost:6060/Path"},
      {"  http://localhost:6060/ \n", "http://localhost:6060"},
      {"\u00A0http://localhost:6060\u3000", "http://localhost:6060"},
      {"http://localhost:80/", "http://localhost"},
      {"http://localhost:080", "http://localhost"},
      {"http://localhost:", "http://localhost"},
      {"http://127.0.0.1:6060", "http://127.0.0.1:6060"},
      {"http://127.1:6060", "http://127.0.0.1:6060"},
      {"http://0x7f.0.0.1", "http://127.0.0.1"},
      {"http://0X7F.0.0.1", "http://127.0.0.1"},
      {"http://0177.0.0.01/", "http://127.0.0.1"},
      {"http://2130706433/", "http://127.0.0.1"},
      {"http://127.0.0.1./", "http://127.0.0.1"},
      {"http://[::1]:6060/", "http://[::1]:6060"},
      {"http://[0:0::1]:6060", "http://[::1]:6060"},
      {"http://[0000:0000:0000:0000:0000:0000:0000:0001]", "http://[::1]"},
      {"http://[::0.0.0.1]", "http://[::1]"},
      {"http://%6Cocalhost:6060", "http://localhost:6060"},
      {"http://%6c%4F%63alhost", "http://localhost"},
      {"http://\xEF\xBD\x8C\xEF\xBD\x8F\xEF\xBD\x83\xEF\xBD\x81\xEF\xBD\x8C\xEF\xBD\x88\xEF\xBD\x8F\xEF\xBD\x93\xEF\xBD\x94",
       "http://localhost"},  // full-width letters
      {"http:localhost:6060", "http://localhost:6060"},
      {"http:\\\\localhost\\api\\", "http://localhost/api"},
      {"http://local\thost:60\n60", "http://localhost:6060"},
      {"http://@localhost", "http://localhost"},  // an empty user name is none
      {"http://localhost:6060/a/../b/./c//", "http://localhost:6060/b/c"},
      {"http://localhost/a/%2e%2E/b", "http://localhost/b"},
      {"http://localhost/caf\xC3\xA9 x", "http://localhost/caf%C3%A9%20x"},
      {"http://localhost//", "http://localhost"},
  };
  for (const auto& [endpoint, address] : cases) {
    auto result = validate_local_tef_endpoint(endpoint);
    ASSERT_TRUE(result) << endpoint << ": " << result.error();
    EXPECT_EQ(*result, address) << endpoint;
  }
}

struct Refused {
  const char* endpoint;
  std::string_view message;
};

TEST(LocalTefEndpoint, RefusesEverythingElseWithItsMessage) {
  const Refused cases[] = {
      // not a URL
      {"", kEndpointInvalidText},
      {"   ", kEndpointInvalidText},
      {"127.0.0.1:6060", kEndpointInvalidText},
      {"//localhost:6060", kEndpointInvalidText},
      {"http://", kEndpointInvalidText},
      {"http://:6060", kEndpointInvalidText},
      {"http://user@", kEndpointInvalidText},
      {"http://localhost:65536", kEndpointInvalidText},
      {"http://localhost:60a0", kEndpointInvalidText},
      {"http://[::1", kEndpointInvalidText},
      {"http://[::1::]", kEndpointInvalidText},
      {"http://256.0.0.1", kEndpointInvalidText},
      {"http://127.0.0.1.5.6", kEndpointInvalidText},
      {"http://09.0.0.1", kEndpointInvalidText},
      {"http://loc alhost", kEndpointInvalidText},
      {"http://local%host", kEndpointInvalidText},
      {"http://local%00host", kEndpointInvalidText},
      {"http://0x7g.0.0.1", kEndpointInvalidText},
      {"http://%C0%AClocalhost", kEndpointInvalidText},  // decoded, an overlong form
      {"http://%ED%A0%80localhost", kEndpointInvalidText},  // decoded, a surrogate
      {"http://local\xC3host", kEndpointInvalidText},  // a sequence cut short
      {"https://[::1", kEndpointInvalidText},
      // parsed, but carrying what a service address must not
      {"http://user@localhost:6060", kEndpointInvalidText},
      {"http://user:secret@localhost", kEndpointInvalidText},
      {"http://:secret@localhost", kEndpointInvalidText},
      {"http://user@192.168.0.10", kEndpointInvalidText},
      {"http://localhost:6060/?", kEndpointInvalidText},
      {"http://localhost:6060/?a=1", kEndpointInvalidText},
      {"http://localhost:6060#", kEndpointInvalidText},
      {"http://localhost:6060/#top", kEndpointInvalidText},
      {"http://localhost:0", kEndpointInvalidText},
      {"http://localhost:000", kEndpointInvalidText},
      // another scheme
      {"https://localhost:6060", kEndpointNotHttpText},
      {"localhost:6060", kEndpointNotHttpText},
      {"ftp://localhost", kEndpointNotHttpText},
      {"ws://localhost:6060", kEndpointNotHttpText},
      {"file:///C:/tef", kEndpointNotHttpText},
      {"javascript:alert(1)", kEndpointNotHttpText},
      // another computer
      {"http://127.0.0.2:6060", kEndpointNotLocalText},
      {"http://0.0.0.0:6060", kEndpointNotLocalText},
      {"http://192.168.0.10:6060", kEndpointNotLocalText},
      {"http://[::2]", kEndpointNotLocalText},
      {"http://[::ffff:127.0.0.1]", kEndpointNotLocalText},
      {"http://caixa-01:6060", kEndpointNotLocalText},
      {"http://localhost.:6060", kEndpointNotLocalText},
      {"http://localhost.example.com", kEndpointNotLocalText},
      {"http://127.0.0.1.nip.io", kEndpointNotLocalText},
  };
  for (const auto& [endpoint, message] : cases) {
    auto result = validate_local_tef_endpoint(endpoint);
    ASSERT_FALSE(result) << endpoint << " gave " << *result;
    EXPECT_EQ(result.error(), message) << endpoint;
  }
}

}  // namespace
}  // namespace pdv::net
