/*
 * Assembles the event document from the event and its context: the built-in features first, then
 * the event's properties written over them, then the top-level fields around them.
 */
#include "telemetry/event_document.h"

#include "telemetry/error_scrub.h"
#include "telemetry/json_text.h"

namespace morvane {

// nlohmann::json objects are std::map based: keys stay in ascending byte order and a
// second insertion under a key replaces its value.
nlohmann::json build_event_document(TelemetryEvent event, const EventContext& context) {
  nlohmann::json features = nlohmann::json::object();
  features["os"] = text_to_json(context.os);
  features["arch"] = text_to_json(context.arch);
  features["locale"] = text_to_json(context.locale);
  features["core_version"] = text_to_json(context.core_version);
  features["mvctl_version"] = text_to_json(context.mvctl_version);
  // A property named "os" or "locale" replaces the built-in value, since it is assigned after
  // them.
  for (auto& [key, value] : event.props) features[key] = std::move(value);

  nlohmann::json document = nlohmann::json::object();
  document["event_type"] = "desktop_event";
  document["schema"] = 1;
  document["event_id"] = text_to_json(context.event_id);
  document["instance_id"] = text_to_json(context.instance_id);
  document["version"] = text_to_json(context.version);
  document["operation"] = text_to_json(event.operation);
  document["outcome"] = text_to_json(event.outcome);
  document["duration_ms"] = event.duration_ms;
  // An event without error still carries "error" as the empty string; the profile is used only to
  // scrub an error that is present.
  document["error"] =
      text_to_json(event.error ? scrub_error_text(*event.error, context.profile) : "");
  document["timestamp"] = text_to_json(context.timestamp);
  document["features"] = std::move(features);
  return document;
}

}  // namespace morvane
