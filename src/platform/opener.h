#pragma once
// The system opener: URLs in the default browser, files and folders in their default
// applications. Never through a shell.

#include <filesystem>
#include <string>

#include "util/result.h"

namespace morvane {

class Opener {
 public:
  virtual ~Opener() = default;
  virtual Result<void> open_url(const std::string& url) = 0;
  virtual Result<void> open_path(const std::filesystem::path& path) = 0;
  // Shows the item selected in its folder.
  virtual Result<void> reveal(const std::filesystem::path& path) = 0;
};

}  // namespace morvane
