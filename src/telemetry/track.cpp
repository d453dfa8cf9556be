/*
 * Turns a caller's event into a posted telemetry document. After the enabled check, it gathers
 * system, version, identifier and time fields into an EventContext on the calling thread and
 * builds the JSON document. It then hands the document and the endpoint to a detached thread that
 * calls send_telemetry.
 */
#include "telemetry/track.h"

#include <chrono>

#include "config/app_config.h"
#include "platform/dirs.h"
#include "server/mvctl_version_cache.h"
#include "telemetry/core_version.h"
#include "telemetry/event_document.h"
#include "telemetry/instance_id.h"
#include "telemetry/locale_rule.h"
#include "telemetry/send_telemetry.h"
#include "telemetry/system_features.h"
#include "telemetry/telemetry_enabled.h"
#include "telemetry/telemetry_endpoint.h"
#include "telemetry/utc_timestamp.h"
#include "telemetry/uuid_v4.h"
#include "util/guarded_thread.h"

namespace morvane {

void track(App& app, TelemetryEvent event) {
  // Checked first, so a disabled switch reads no system details and never reaches
  // ensure_instance_id.
  if (!telemetry_enabled(app)) return;

  EventContext context;
  context.os = telemetry_os();
  context.arch = telemetry_arch();
  context.locale = telemetry_locale();
  context.core_version = deployed_core_version();
  context.mvctl_version = mvctl_version().value_or("");
  // The event's identifier is drawn before a missing instance identifier is made.
  context.event_id = new_uuid_v4();
  context.instance_id = ensure_instance_id(app);
  context.version = std::string(kAppVersion);
  if (event.error) {
    // Only events that carry an error get the profile directory.
    if (auto profile = profile_dir()) context.profile = profile->string();
  }
  context.timestamp = utc_timestamp(std::chrono::system_clock::now());
  nlohmann::json document = build_event_document(std::move(event), context);

  // No thread to be had: the event is lost, as a failed post would be.
  (void)start_detached_thread(
      "telemetry", [endpoint = telemetry_endpoint(), document = std::move(document)]() mutable {
        // The endpoint and document were moved into the lambda's captures when it was built, so
        // the thread uses nothing of the caller's.
        send_telemetry(std::move(endpoint), std::move(document));
      });
}

}  // namespace morvane
