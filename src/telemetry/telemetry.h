#pragma once
// Usage telemetry and the language preference: what the rest of the launcher calls.
//
//   track(app, open_dashboard_event(source));           // a catalogue event
//   track(app, with_str_prop(event, "source", "tray"));  // or one filled by hand
//
// track() never fails and never waits; it does nothing while telemetry is off.

#include "telemetry/event_catalogue.h"
#include "telemetry/json_text.h"
#include "telemetry/language.h"
#include "telemetry/telemetry_enabled.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"
#include "telemetry/track.h"
