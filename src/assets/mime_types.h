#pragma once
// The bare MIME type of a served file, by its extension.

#include <string_view>

namespace morvane {

// "application/octet-stream" for an extension the page does not use.
std::string_view mime_type_for(std::string_view key);

}  // namespace morvane
