#pragma once
// Random version-4 identifiers for events and installations.

#include <string>

namespace morvane {

// 36 characters: lower-case hexadecimal in 8-4-4-4-12 groups, version 4, RFC variant.
// Each half is SipHash-1-3 of the clock in nanoseconds under the calling thread's random
// key pair, whose first key advances with every use, so two calls within one clock tick
// still differ.
std::string new_uuid_v4();

}  // namespace morvane
