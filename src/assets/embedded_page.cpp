/*
 * Looks assets up in the CHD table and inflates their Brotli bytes on demand; also gathers the
 * script hashes that apply to one page from the global list and the page's own table.
 */
#include "assets/embedded_page.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace morvane {
namespace {

// A whole Brotli stream, or nothing when it is truncated, damaged or followed by garbage.
std::optional<std::string> brotli_decode(std::span<const std::uint8_t> stored) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  // The buffer starts at the stored size, at least 64 bytes, and doubles whenever the decoder
  // needs more room.
  std::string out(std::max<std::size_t>(stored.size(), 64), '\0');
  std::size_t available_in = stored.size();
  const std::uint8_t* next_in = stored.data();
  std::size_t produced = 0;
  for (;;) {
    std::size_t available_out = out.size() - produced;
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data() + produced);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // available_out counts the space left, so what the buffer holds is its size minus that.
    produced = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes left after a complete stream count as damage.
        if (available_in != 0) return std::nullopt;
        out.resize(produced);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream ends early
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace

std::optional<std::string> get_asset(const EmbeddedPage& page, std::string_view key) {
  // chd_find checks the stored key, so an absent key that hashes to an occupied slot still yields
  // nothing.
  const AssetEntry* entry = chd_find(page.asset_index, page.assets, key);
  if (!entry) return std::nullopt;
  return brotli_decode(entry->stored);
}

std::vector<std::string_view> page_script_hashes(const EmbeddedPage& page, std::string_view key) {
  // The views point into the page's tables and stay valid only as long as those do.
  std::vector<std::string_view> hashes(page.script_hashes.begin(), page.script_hashes.end());
  if (const PageHashesEntry* own = chd_find(page.page_hash_index, page.page_hashes, key)) {
    hashes.insert(hashes.end(), own->hashes.begin(), own->hashes.end());
  }
  return hashes;
}

}  // namespace morvane
