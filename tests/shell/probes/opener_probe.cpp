// Runs one call of the GIO opener in a process of its own, so that each test can give
// GIO a fresh environment (desktop files, default applications, session bus).
// Usage: opener_probe url|path|reveal TARGET; prints "ok" or the error text.

#include <cstdio>
#include <string>

#include "platform/gio_opener.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  morvane::GioOpener opener;
  std::string kind = argv[1];
  morvane::Result<void> result = kind == "url"    ? opener.open_url(argv[2])
                                 : kind == "path" ? opener.open_path(argv[2])
                                                  : opener.reveal(argv[2]);
  if (!result) {
    std::printf("%s\n", result.error().c_str());
    return 1;
  }
  std::printf("ok\n");
  return 0;
}
