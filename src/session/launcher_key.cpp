#include "session/launcher_key.h"

#include <array>
#include <cstdint>

#include "platform/files.h"
#include "platform/os_random.h"
#include "server/home.h"
#include "util/text.h"

namespace morvane {
namespace {

constexpr size_t kKeyBytes = 32;

std::string lower_hex(const std::array<std::uint8_t, kKeyBytes>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

}  // namespace

std::filesystem::path launcher_key_path() {
  return desktop_instance_dir() / "data" / "desktop-launcher.key";
}

std::optional<std::string> usable_launcher_key(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::string_view key = trim_white(text);
  if (key.size() < kKeyBytes) return std::nullopt;
  return std::string(key);
}

std::optional<std::string> load_or_create_launcher_key(const std::filesystem::path& path) {
  if (auto text = read_file(path)) {
    if (auto key = usable_launcher_key(*text)) return key;
  }
  std::array<std::uint8_t, kKeyBytes> bytes{};
  fill_os_random(bytes);
  std::string key = lower_hex(bytes);
  if (!write_atomic(path, key)) return std::nullopt;
  return key;
}

}  // namespace morvane
