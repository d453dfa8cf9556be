#pragma once
// Choosing a TCP port for a new instance that no other program uses.

#include <cstdint>
#include <optional>
#include <vector>

namespace morvane {

// The first of start .. start+199 that is not excluded and can be bound and listened on,
// first on 0.0.0.0 and then on 127.0.0.1 (default options, closed at once); nothing when
// none can. Candidates above 65535 are never free.
std::optional<uint16_t> find_free_port(uint16_t start, const std::vector<uint16_t>& excluded);

}  // namespace morvane
