#pragma once
// The system opener on GIO: URLs and files go to the desktop's default application for
// their scheme or type, never through a shell.

#include "platform/opener.h"

namespace morvane {

class GioOpener : public Opener {
 public:
  Result<void> open_url(const std::string& url) override;
  Result<void> open_path(const std::filesystem::path& path) override;
  // Asks the file manager (org.freedesktop.FileManager1 on the session bus) to show the
  // item selected; when no file manager answers, opens the item's folder instead.
  Result<void> reveal(const std::filesystem::path& path) override;
};

}  // namespace morvane
