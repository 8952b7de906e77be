// Serving the embedded page: request paths to keys, the fallbacks, the
// decompressed bytes, media types and the policy completed for HTML and for
// worker scripts.

#include "platform/asset_server.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/application_configuration.hpp"

namespace pdv::platform {
namespace {

std::vector<unsigned char> brotli(std::string_view bytes) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A small page folder: the six kinds of file and a nested index.
class SmallPage {
 public:
  SmallPage() {
    add("/assets/index-abc.css", "body{margin:0}");
    add("/assets/index-abc.js", "console.log(1)");
    add("/assets/catalogueWorker-x1_Y-z.js", "onmessage = () => {}");
    add("/assets/Worker-abc.js", "console.log(2)");
    add("/brand/torvin-mark.png", std::string("\x89PNG\r\n\x1a\n", 8));
    add("/docs/index.html", "<p>docs</p>");
    add("/index.html", "<!doctype html><div id=\"root\"></div>");
    add("/about.html", "<p>about</p>");
    for (auto& [key, stored] : stored_) assets_.push_back({key, stored, files_[key].size()});
    page.assets = assets_;
    page.every_page = every_page_;
    page.entry = "index.html";
  }
  EmbeddedPage page;

 private:
  void add(const std::string& key, std::string bytes) {
    stored_[key] = brotli(bytes);
    files_[key] = std::move(bytes);
  }
  std::map<std::string, std::vector<unsigned char>> stored_;  // ordered: the table is sorted by key
  std::map<std::string, std::string> files_;
  std::vector<EmbeddedAsset> assets_;
  PolicySource every_page_[1] = {{PolicySourceKind::script, "'sha256-AAAA'"}};
};

constexpr std::string_view kPolicy = "default-src 'self'; style-src 'self' 'unsafe-inline'";

std::optional<std::string> header(const AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

TEST(AssetServer, RequestPathsResolveToKeysWithFallbacks) {
  SmallPage small;
  struct Case {
    const char* path;
    const char* key;
  };
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/pos", "/index.html"},
      {"/pos/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/brand/torvin-mark.png", "/brand/torvin-mark.png"},
      {"/brand/torvin-mark.png/", "/brand/torvin-mark.png"},
      {"//brand/torvin-mark.png", "/brand/torvin-mark.png"},
      {"/brand/torvin%2Dmark.png", "/brand/torvin-mark.png"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/assets/index-abc.js", "/assets/index-abc.js"},
      {"/assets/missing.js", "/index.html"},
      {"/%zz", "/index.html"},
  };
  for (const Case& c : cases) {
    auto served = serve_asset(small.page, kPolicy, "torvin://localhost", c.path);
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->key, c.key) << c.path;
  }
}

TEST(AssetServer, AnswersDecompressedBytesMediaTypeAndOriginHeader) {
  SmallPage small;
  struct Case {
    const char* path;
    const char* media_type;
    bool has_policy;
  };
  const Case cases[] = {
      {"/", "text/html", true},
      {"/assets/index-abc.js", "text/javascript", false},
      {"/assets/index-abc.css", "text/css", false},
      {"/brand/torvin-mark.png", "image/png", false},
  };
  for (const Case& c : cases) {
    auto served = serve_asset(small.page, kPolicy, "torvin://localhost", c.path);
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->media_type, c.media_type) << c.path;
    EXPECT_EQ(header(*served, "Access-Control-Allow-Origin"), "torvin://localhost") << c.path;
    EXPECT_EQ(header(*served, "Content-Security-Policy").has_value(), c.has_policy) << c.path;
  }
  EXPECT_EQ(serve_asset(small.page, kPolicy, "torvin://localhost", "/")->body, "<!doctype html><div id=\"root\"></div>");
  EXPECT_EQ(serve_asset(small.page, kPolicy, "torvin://localhost", "/brand/torvin-mark.png")->body,
            std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(AssetServer, AWorkerScriptCarriesThePagesPolicyAndNoOtherScriptDoes) {
  SmallPage small;
  const auto page_policy = header(*serve_asset(small.page, kPolicy, "torvin://localhost", "/"), "Content-Security-Policy");
  ASSERT_TRUE(page_policy);
  struct Case {
    const char* path;
    bool has_policy;
  };
  for (const Case& c : {Case{"/assets/catalogueWorker-x1_Y-z.js", true}, Case{"/assets/index-abc.js", false},
                        Case{"/assets/Worker-abc.js", false}}) {
    auto served = serve_asset(small.page, kPolicy, "torvin://localhost", c.path);
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->media_type, "text/javascript") << c.path;
    EXPECT_EQ(header(*served, "Content-Security-Policy"), c.has_policy ? page_policy : std::nullopt) << c.path;
  }
}

TEST(AssetServer, PageGetsOneScriptSrcWithSelfAndTheDigestTheSameOnEveryLoad) {
  SmallPage small;
  auto first = serve_asset(small.page, kPolicy, "torvin://localhost", "/");
  auto second = serve_asset(small.page, kPolicy, "torvin://localhost", "/pos");
  EXPECT_EQ(header(*first, "Content-Security-Policy"),
            "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-AAAA'");
  EXPECT_EQ(header(*first, "Content-Security-Policy"), header(*second, "Content-Security-Policy"));
}

TEST(AssetServer, CompletePolicyAddsToExistingDirectivesAndSelfOnlyWhenMissing) {
  const std::vector<PolicySource> both = {{PolicySourceKind::script, "'sha256-S'"},
                                          {PolicySourceKind::style, "'sha256-T'"}};
  struct Case {
    const char* policy;
    std::vector<PolicySource> sources;
    const char* completed;
  };
  const Case cases[] = {
      {"default-src 'self'", {}, "default-src 'self'"},
      {"default-src 'self'", both, "default-src 'self'; script-src 'self' 'sha256-S'; style-src 'self' 'sha256-T'"},
      {"script-src https://a.example; style-src 'self'", both,
       "script-src https://a.example 'self' 'sha256-S'; style-src 'self' 'sha256-T'"},
      {"  default-src 'self' ;; img-src data: ;", {{PolicySourceKind::script, "'sha256-S'"}},
       "default-src 'self'; img-src data:; script-src 'self' 'sha256-S'"},
      {"script-src-elem 'none'", {{PolicySourceKind::script, "'sha256-S'"}},
       "script-src-elem 'none'; script-src 'self' 'sha256-S'"},
  };
  for (const Case& c : cases) EXPECT_EQ(complete_policy(c.policy, c.sources), c.completed) << c.policy;
}

TEST(AssetServer, DamagedStoredBytesAreAFailureNotAPage) {
  const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff};
  const EmbeddedAsset assets[] = {{"/index.html", junk, 10}};
  EmbeddedPage page{.assets = assets, .every_page = {}, .per_page = {}, .entry = "index.html"};
  auto served = serve_asset(page, kPolicy, "torvin://localhost", "/");
  ASSERT_FALSE(served);
  EXPECT_EQ(served.error(), "/index.html: embedded file is damaged");
}

// One page module that index.html loads (its digest is the policy's one
// source), one style sheet, and any worker modules beside them, which the page
// module starts and index.html never loads.
TEST(EmbeddedPage, HoldsThePageItsModuleAndStyleSheetAndTheModuleDigest) {
  const EmbeddedPage& page = embedded_page();
  auto index = serve_asset(page, "default-src 'self'", "torvin://localhost", "/");
  ASSERT_TRUE(index);
  EXPECT_NE(index->body.find("Iniciando TORVIN PDV\u2026"), std::string::npos);
  ASSERT_EQ(page.every_page.size(), 1u);
  EXPECT_EQ(page.every_page[0].text.size(), 53u);
  int page_modules = 0;
  int sheets = 0;
  for (const EmbeddedAsset& asset : page.assets) {
    const bool loaded_by_index = index->body.find("\"." + std::string(asset.key) + "\"") != std::string::npos;
    if (asset.key.starts_with("/assets/") && asset.key.ends_with(".js")) {
      if (loaded_by_index) {
        ++page_modules;
      } else {
        EXPECT_NE(asset.key.find("Worker-"), std::string_view::npos) << asset.key << " is loaded by nothing";
      }
    }
    if (asset.key.starts_with("/assets/") && asset.key.ends_with(".css")) ++sheets;
    auto body = decompress_brotli(asset.brotli, asset.file_size);
    EXPECT_TRUE(body) << asset.key;
  }
  EXPECT_EQ(page_modules, 1);
  EXPECT_EQ(sheets, 1);
}

}  // namespace
}  // namespace pdv::platform
