#pragma once
// The installation's anonymous instance identifier carried by every event.

#include <string>
#include <string_view>

namespace morvane {

class App;

// Lower-case 8-4-4-4-12 hexadecimal; version and variant digits are not checked.
bool is_well_formed_instance_id(std::string_view id);

// The stored identifier when well-formed; else a new one, which it tries to store
// (keeping the stored switch) and returns whether or not the save worked.
std::string ensure_instance_id(App& app);

}  // namespace morvane
