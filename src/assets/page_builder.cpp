/*
 * Turns the page's files into the built-in table at build time: it collects hash sources for
 * script files and for the inline scripts of each HTML file, lays out two CHD tables over asset
 * keys and page keys, and stores entries in slot order. view() then exposes the result through the
 * spans EmbeddedPage uses.
 */
#include "assets/page_builder.h"

#include <algorithm>

#include <brotli/encode.h>
#include <glib.h>

#include "util/text.h"

namespace morvane {
namespace {

bool is_script_file(std::string_view key) { return key.ends_with(".js") || key.ends_with(".mjs"); }

// Whether the tag's attributes (the text between "<script" and ">") name "src".
bool has_src_attribute(std::string_view attributes) {
  const std::string lowered = ascii_lower(attributes);
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t at = lowered.find("src"); at != std::string::npos;
       at = lowered.find("src", at + 1)) {
    const std::size_t after = at + 3;
    // Whitespace must come before and '=', '/', whitespace or the end after: " src=x" counts,
    // while "data-src=x" and " srcset" do not.
    const bool starts_name = at > 0 && blank(lowered[at - 1]);
    const bool ends_name = after == lowered.size() || lowered[after] == '=' ||
                           lowered[after] == '/' || blank(lowered[after]);
    if (starts_name && ends_name) return true;
  }
  return false;
}

}  // namespace

// Each call rebuilds the member vectors the returned spans point into, so an earlier view goes
// stale and a view lasts only as long as this object stays unchanged.
EmbeddedPage BuiltPage::view() {
  asset_view_.clear();
  for (const auto& asset : assets) asset_view_.push_back({asset.key, asset.stored});
  script_view_.assign(script_hashes.begin(), script_hashes.end());
  page_hash_views_.clear();
  for (const auto& page : pages) {
    page_hash_views_.emplace_back(page.hashes.begin(), page.hashes.end());
  }
  page_view_.clear();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    page_view_.push_back({pages[i].key, page_hash_views_[i]});
  }
  return EmbeddedPage{{asset_layout.hash_key, asset_layout.displacements},
                      asset_view_,
                      script_view_,
                      {page_layout.hash_key, page_layout.displacements},
                      page_view_};
}

std::string script_hash_source(std::string_view content) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(content.data()),
                    static_cast<gssize>(content.size()));
  // A SHA-256 digest is 32 bytes; its base64 in the 'sha256-…' form is a CSP hash source.
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  std::string source = "'sha256-" + std::string(encoded) + "'";
  g_free(encoded);
  return source;
}

std::vector<std::string> inline_scripts(std::string_view html) {
  const std::string lowered = ascii_lower(html);
  std::vector<std::string> scripts;
  std::size_t at = 0;
  // Tags are found in a lowercased copy, so "<SCRIPT" counts, while the script text is cut at the
  // same offsets from the original.
  while ((at = lowered.find("<script", at)) != std::string::npos) {
    const std::size_t tag_end = lowered.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::size_t close = lowered.find("</script", tag_end);
    // A script never closed runs to the end of the document; a tag with no '>' ends the scan.
    const std::size_t content_end = close == std::string::npos ? html.size() : close;
    // Example: <script type="module">go()</script> yields "go()"; a tag with a src attribute
    // yields nothing.
    if (!has_src_attribute(html.substr(at + 7, tag_end - at - 7))) {
      scripts.emplace_back(html.substr(tag_end + 1, content_end - tag_end - 1));
    }
    at = content_end;
  }
  return scripts;
}

std::vector<std::uint8_t> brotli_compress(std::string_view content) {
  std::size_t size = BrotliEncoderMaxCompressedSize(content.size());
  if (size == 0) size = content.size() + 1024;  // the bound overflows only for huge inputs
  std::vector<std::uint8_t> out(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                             &size, out.data())) {
    // An empty result marks failure, which build_page reports.
    return {};
  }
  out.resize(size);
  return out;
}

Result<BuiltPage> build_page(const std::vector<PageFile>& files, std::uint64_t seed) {
  if (std::none_of(files.begin(), files.end(),
                   [](const PageFile& f) { return f.key == "/index.html"; })) {
    return fail("the page has no /index.html");
  }
  BuiltPage page;
  std::vector<std::string> asset_keys;
  std::vector<std::string> page_keys;
  std::vector<std::vector<std::string>> page_hashes;
  for (const auto& file : files) {
    asset_keys.push_back(file.key);
    // Script files' hashes go into one global list in file order, applying to every page.
    if (is_script_file(file.key)) page.script_hashes.push_back(script_hash_source(file.content));
    if (file.key.ends_with(".html")) {
      page_keys.push_back(file.key);
      std::vector<std::string> hashes;
      for (const auto& script : inline_scripts(file.content)) {
        hashes.push_back(script_hash_source(script));
      }
      // page_keys and page_hashes grow together, so one index names a page and its hashes.
      page_hashes.push_back(std::move(hashes));
    }
  }
  auto asset_layout = build_chd(asset_keys, seed);
  if (!asset_layout) return fail(asset_layout.error());
  // The page table draws its hash keys from the next seed rather than the asset table's.
  auto page_layout = build_chd(page_keys, seed + 1);
  if (!page_layout) return fail(page_layout.error());
  page.asset_layout = std::move(*asset_layout);
  page.page_layout = std::move(*page_layout);
  // Entries are pushed in slot order so that entry i sits in slot i, which is where chd_find
  // looks.
  for (std::size_t index : page.asset_layout.slot_to_key) {
    std::vector<std::uint8_t> stored = brotli_compress(files[index].content);
    if (stored.empty()) return fail("Brotli compression failed for " + files[index].key);
    page.assets.push_back({files[index].key, std::move(stored)});
  }
  for (std::size_t index : page.page_layout.slot_to_key) {
    page.pages.push_back({page_keys[index], page_hashes[index]});
  }
  return page;
}

}  // namespace morvane
