#pragma once
// Build-time assembly of the page table from the files of dist/: compression, script
// hashes and both CHD tables. embed_assets renders the result as C++; tests use it in memory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/chd_builder.h"
#include "assets/embedded_page.h"
#include "util/result.h"

namespace morvane {

struct PageFile {
  std::string key;  // path below dist/ with "/" separators and a leading "/"
  std::string content;
};

struct BuiltAsset {
  std::string key;
  std::vector<std::uint8_t> stored;
};

struct BuiltPageHashes {
  std::string key;
  std::vector<std::string> hashes;
};

class BuiltPage {
 public:
  ChdLayout asset_layout;
  std::vector<BuiltAsset> assets;  // in slot order
  std::vector<std::string> script_hashes;
  ChdLayout page_layout;
  std::vector<BuiltPageHashes> pages;  // in slot order

  // A view over this object; valid while it lives and is neither moved nor changed.
  EmbeddedPage view();

 private:
  std::vector<AssetEntry> asset_view_;
  std::vector<std::string_view> script_view_;
  std::vector<std::vector<std::string_view>> page_hash_views_;
  std::vector<PageHashesEntry> page_view_;
};

// "'sha256-" + Base64 of the SHA-256 digest + "'".
std::string script_hash_source(std::string_view content);

// The content of every script element without a src attribute.
std::vector<std::string> inline_scripts(std::string_view html);

std::vector<std::uint8_t> brotli_compress(std::string_view content);

// Fails without "/index.html" (the last fallback of serving) and on a repeated key.
Result<BuiltPage> build_page(const std::vector<PageFile>& files, std::uint64_t seed);

}  // namespace morvane
