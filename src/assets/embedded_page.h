#pragma once
// The built-in page: the files of dist/, Brotli-compressed at build time, in a CHD table,
// with the content-security-policy hash sources of the page's scripts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/chd.h"

namespace morvane {

struct AssetEntry {
  std::string_view key;                  // the file's path below dist/, with a leading "/"
  std::span<const std::uint8_t> stored;  // Brotli stream
};

// The hash sources of content written inline in one page.
struct PageHashesEntry {
  std::string_view key;
  std::span<const std::string_view> hashes;
};

struct EmbeddedPage {
  ChdIndex asset_index;
  std::span<const AssetEntry> assets;
  // One "'sha256-…'" source per script file.
  std::span<const std::string_view> script_hashes;
  ChdIndex page_hash_index;
  std::span<const PageHashesEntry> page_hashes;
};

// The table compiled into the launcher; defined by the source that embed_assets generates.
const EmbeddedPage& embedded_page();

// The decoded bytes of a key's entry, decoded afresh on every call. Nothing when the key is
// absent or its stored bytes do not decode.
std::optional<std::string> get_asset(const EmbeddedPage& page, std::string_view key);

// The script hashes that apply to a page: the global list, then the page's own.
std::vector<std::string_view> page_script_hashes(const EmbeddedPage& page, std::string_view key);

}  // namespace morvane
