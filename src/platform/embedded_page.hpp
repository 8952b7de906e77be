#pragma once
// The built page as the program carries it: every file of the page folder
// Brotli-compressed under its key ("/index.html", "/assets/...", "/brand/..."),
// and the policy sources the build computed for the HTML pages. The table is
// generated at build time from the built page; nothing is read from disk.

#include <cstddef>
#include <span>
#include <string_view>

namespace pdv::platform {

struct EmbeddedAsset {
  std::string_view key;               // path inside the page folder, with one leading "/"
  std::span<const unsigned char> brotli;  // Brotli stream of the file's bytes, no header of its own
  std::size_t file_size;                  // bytes once decompressed
};

enum class PolicySourceKind { script, style };

struct PolicySource {
  PolicySourceKind kind;
  std::string_view text;  // e.g. 'sha256-...'
};

struct PagePolicySources {
  std::string_view key;  // an HTML page of the table
  std::span<const PolicySource> sources;
};

struct EmbeddedPage {
  std::span<const EmbeddedAsset> assets;        // sorted by key
  std::span<const PolicySource> every_page;     // sources that hold for every HTML page
  std::span<const PagePolicySources> per_page;  // each page's own sources
  std::string_view entry;                       // "index.html"
};

// The page built into this program.
const EmbeddedPage& embedded_page();

}  // namespace pdv::platform
