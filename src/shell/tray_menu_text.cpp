/*
 * Doubles each underscore, so "a_b" becomes "a__b" and shows literally.
 */
#include "shell/tray_menu_text.h"

namespace morvane {

std::string escape_mnemonic(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

}  // namespace morvane
