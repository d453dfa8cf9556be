#pragma once
// The serving rules over any page table, so that they can be exercised on small tables.

#include <string>
#include <string_view>

#include "assets/embedded_page.h"
#include "assets/serve.h"

namespace morvane {

// A request path turned into a table key: one trailing "/" dropped, percent-decoded (invalid
// UTF-8 replaced), "index.html" when empty, then its components joined with "/" behind a
// leading "/" (empty and "." components left out).
std::string request_key(std::string_view request_path);

// Looks the key up as is, then with ".html", then with "/index.html", then "/index.html";
// .html keys get `policy` completed with the page's script hashes.
AssetResponse serve_asset(const EmbeddedPage& page, std::string_view policy,
                          std::string_view request_path);

}  // namespace morvane
