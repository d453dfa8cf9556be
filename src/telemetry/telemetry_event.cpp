/*
 * Each builder takes the event by value, sets one prop through text_to_json and returns it;
 * insert_or_assign replaces an earlier value under the same key.
 */
#include "telemetry/telemetry_event.h"

#include "telemetry/json_text.h"

namespace morvane {

TelemetryEvent with_prop(TelemetryEvent event, std::string_view key, std::string value) {
  event.props.insert_or_assign(std::string(key), text_to_json(value));
  return event;
}

TelemetryEvent with_str_prop(TelemetryEvent event, std::string_view key, std::string_view value) {
  return with_prop(std::move(event), key, std::string(value));
}

}  // namespace morvane
