#include "server/same_path.h"

#include <vector>

namespace morvane {
namespace {

// The path's components: empty ones (repeated or trailing separators) and "." after the
// first component are no components.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> out;
  for (const auto& part : path) {
    if (part.empty()) continue;
    if (part == "." && !out.empty()) continue;
    out.push_back(part);
  }
  return out;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec_a;
  std::error_code ec_b;
  const std::filesystem::path canonical_a = std::filesystem::canonical(a, ec_a);
  const std::filesystem::path canonical_b = std::filesystem::canonical(b, ec_b);
  if (!ec_a && !ec_b) return components(canonical_a) == components(canonical_b);
  return components(a) == components(b);
}

}  // namespace morvane
