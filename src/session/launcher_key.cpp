#include "session/launcher_key.h"

#include <fcntl.h>
#include <sys/file.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/files.h"
#include "platform/os_random.h"
#include "platform/private_dirs.h"
#include "platform/unique_fd.h"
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

std::optional<std::string> read_usable_key(const std::filesystem::path& path) {
  auto text = read_file(path);
  return text ? usable_launcher_key(*text) : std::nullopt;
}

// The key's folder, made and locked: callers that find no usable key make one in turn, in
// this process or another, so that each of them ends up with the key that is stored.
std::optional<UniqueFd> lock_folder(const std::filesystem::path& dir) {
  if (!create_private_dirs(dir)) return std::nullopt;
  UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  while (flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return fd;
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
  if (auto key = read_usable_key(path)) return key;
  auto locked = lock_folder(path.parent_path());
  if (!locked) return std::nullopt;
  // Another caller may have stored one while this one waited for the lock.
  if (auto key = read_usable_key(path)) return key;
  std::array<std::uint8_t, kKeyBytes> bytes{};
  fill_os_random(bytes);
  std::string key = lower_hex(bytes);
  if (!write_atomic(path, key)) return std::nullopt;
  return key;
}

}  // namespace morvane
