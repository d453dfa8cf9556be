/*
 * Builds the text handed to the system opener. Targets that are not mailto, and mailto targets
 * without a query, are serialized as they are. Otherwise the query is rebuilt from its '&' pieces,
 * dropping each one that asks_for_attachment flags.
 */
#include "dashboard/opener_address.h"

#include <string_view>

#include "util/form_urlencoded.h"
#include "util/text.h"

namespace morvane {
namespace {

// Parameters by which mail programs put a file on the disk into a new message.
bool asks_for_attachment(std::string_view piece) {
  // A piece holds no '&', so only its first decoded pair counts. Example: "Attach=%2Fhome" decodes
  // and lowers to "attach" and is dropped; an empty piece decodes to no pairs and is kept.
  auto pairs = parse_form_urlencoded(piece);
  if (pairs.empty()) return false;
  std::string name = ascii_lower(pairs.front().first);
  return name == "attach" || name == "attachment";
}

}  // namespace

std::string opener_address(const Url& target) {
  if (target.scheme != "mailto" || !target.query) return target.serialize();
  std::string kept;
  bool removed = false;
  bool first = true;
  for (std::string_view piece : split(*target.query, '&')) {
    if (asks_for_attachment(piece)) {
      removed = true;
      continue;
    }
    if (!first) kept += '&';
    kept += piece;
    first = false;
  }
  // When nothing was dropped, serializing the untouched target keeps its text exactly.
  if (!removed) return target.serialize();
  Url mail = target;
  // first still true means no piece was kept, so the query goes together with its "?".
  mail.query = first ? std::nullopt : std::optional<std::string>(kept);
  return mail.serialize();
}

}  // namespace morvane
