/*
 * Tests the pure pieces that build an event document: utc_timestamp formatting, scrub_error_text
 * hiding the profile folder and cutting length, build_event_document joining an EventContext with
 * a TelemetryEvent, the JSON text helpers, and the catalogue of event constructors. No test
 * touches files or the network; each compares a returned value or dumped JSON with an exact
 * expectation. The document tests show keys sorted at both levels and event properties merged into
 * the features object beside the context's built-in features.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "telemetry/error_scrub.h"
#include "telemetry/event_catalogue.h"
#include "telemetry/event_document.h"
#include "telemetry/json_text.h"
#include "telemetry/utc_timestamp.h"

namespace morvane {
namespace {

using nlohmann::json;
using namespace std::chrono;

TEST(UtcTimestamp, WholeSecondsInUtc) {
  // Fractions of a second are dropped, not rounded: 23:59:59.900 stays :59. Leap days in 2024 and
  // 2000 format correctly, any time before 1970 becomes the epoch, and a date in 2262 still
  // formats.
  const std::pair<system_clock::time_point, std::string> cases[] = {
      {sys_days{2024y / February / 29} + 23h + 59min + 59s + 900ms, "2024-02-29T23:59:59Z"},
      {sys_days{2024y / March / 1}, "2024-03-01T00:00:00Z"},
      {sys_days{2000y / February / 29} + 12h, "2000-02-29T12:00:00Z"},
      {sys_days{1970y / January / 1}, "1970-01-01T00:00:00Z"},
      {sys_days{1969y / December / 31} + 23h + 59min + 59s, "1970-01-01T00:00:00Z"},
      {sys_days{1900y / January / 1}, "1970-01-01T00:00:00Z"},
      {sys_days{2099y / December / 31} + 23h + 59min + 59s + 999ms, "2099-12-31T23:59:59Z"},
      {sys_days{2262y / January / 2} + 1h + 2min + 3s, "2262-01-02T01:02:03Z"},
  };
  for (const auto& [time, text] : cases) EXPECT_EQ(utc_timestamp(time), text);
}

TEST(ErrorScrub, HidesTheProfileFolderInBothSpellings) {
  struct Case {
    std::string error;
    std::optional<std::string> profile;
    std::string sent;
  };
  // Both slash spellings of a Windows profile are replaced, while a lower-case spelling is not.
  // Back-to-back occurrences each become "~", a one-byte profile is left alone, and invalid bytes
  // become the UTF-8 replacement character.
  const Case cases[] = {
      {"C:\\Users\\demo\\AppData\\x and C:/Users/demo/y", "C:\\Users\\demo",
       "~\\AppData\\x and ~/y"},
      {"c:\\users\\demo\\x", "C:\\Users\\demo", "c:\\users\\demo\\x"},  // case-sensitive
      {"open /home/demo/.config/x: denied; /home/demo", "/home/demo",
       "open ~/.config/x: denied; ~"},
      {"/home/demo/home/demo", "/home/demo", "~~"},
      {"/x/y", "/", "/x/y"},  // a path under two bytes is not replaced
      {"/x/y", std::nullopt, "/x/y"},
      {"ab\xff", std::nullopt, "ab\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(scrub_error_text(c.error, c.profile), c.sent) << c.error;
}

TEST(ErrorScrub, CutsToTwoThousandCharactersAfterScrubbing) {
  const std::string e_acute = "\xC3\xA9";  // two bytes, one character
  // Builds n copies of a unit, so the limit can be tested in characters of one, two and four
  // bytes.
  auto repeat = [](const std::string& unit, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  EXPECT_EQ(scrub_error_text(repeat("x", 2000), std::nullopt), repeat("x", 2000));
  EXPECT_EQ(scrub_error_text(repeat("x", 2001), std::nullopt), repeat("x", 2000));
  EXPECT_EQ(scrub_error_text(repeat(e_acute, 2000), std::nullopt), repeat(e_acute, 2000));
  EXPECT_EQ(scrub_error_text(repeat(e_acute, 2001), std::nullopt), repeat(e_acute, 2000));
  // Four-byte characters are cut at 2000 characters, which is 8000 bytes, never in the middle of a
  // character.
  EXPECT_EQ(scrub_error_text(repeat("\xF0\x9F\x98\x80", 2500), std::nullopt),
            repeat("\xF0\x9F\x98\x80", 2000));
  // 1,990 characters plus a 20-byte home folder: 1,991 characters once it is replaced.
  const std::string home = "/home/abcdefghijklmn";
  const std::string error = repeat("x", 1990) + home;
  // The cut comes after scrubbing. The raw text is 2010 characters; cutting first would keep ten
  // bytes of the home path, but replacing first leaves 1991 characters, under the limit.
  EXPECT_EQ(scrub_error_text(error, home), repeat("x", 1990) + "~");
}

// A fixed context, so the dumped document can be compared byte for byte.
EventContext sample_context() {
  EventContext context;
  context.os = "linux";
  context.arch = "x86_64";
  context.locale = "de-DE";
  context.core_version = "2.3.4";
  context.mvctl_version = "1.0.0";
  context.event_id = "11111111-1111-4111-8111-111111111111";
  context.instance_id = "22222222-2222-4222-a222-222222222222";
  context.version = "0.1.0-beta.2";
  context.timestamp = "2024-02-29T23:59:59Z";
  context.profile = "/home/demo";
  return context;
}

// The event sets no duration or error, so they default to 0 and "". event_type "desktop_event" and
// schema 1 appear although the event sets neither.
TEST(EventDocument, SortedKeysDefaultsAndPropertiesInFeatures) {
  TelemetryEvent event{"open_dashboard", "ok"};
  event = with_prop(std::move(event), "source", "tray");
  const json document = build_event_document(std::move(event), sample_context());
  EXPECT_EQ(document.dump(),
            R"({"duration_ms":0,"error":"","event_id":"11111111-1111-4111-8111-111111111111",)"
            R"("event_type":"desktop_event","features":{"arch":"x86_64","core_version":"2.3.4",)"
            R"("locale":"de-DE","mvctl_version":"1.0.0","os":"linux","source":"tray"},)"
            R"("instance_id":"22222222-2222-4222-a222-222222222222","operation":"open_dashboard",)"
            R"("outcome":"ok","schema":1,"timestamp":"2024-02-29T23:59:59Z",)"
            R"("version":"0.1.0-beta.2"})");
}

TEST(EventDocument, PropertiesReplaceBuiltInFeaturesOnly) {
  // The aggregate order is operation, outcome, duration_ms, error. The error is scrubbed with the
  // context's profile.
  TelemetryEvent event{"start", "error", 1234, "mvctl failed in /home/demo/x"};
  event = with_str_prop(std::move(event), "os", "windows");
  // A property named like a top-level field lands only inside features and leaves the top-level
  // operation alone.
  event = with_str_prop(std::move(event), "operation", "not top-level");
  event.props["aaa"] = json::array({"k"});
  const json document = build_event_document(std::move(event), sample_context());
  EXPECT_EQ(document["features"]["os"], "windows");
  EXPECT_EQ(document["features"]["aaa"], json::array({"k"}));
  EXPECT_EQ(document["features"].begin().key(), "aaa");
  EXPECT_EQ(document["operation"], "start");
  EXPECT_EQ(document["duration_ms"], 1234);
  EXPECT_EQ(document["error"], "mvctl failed in ~/x");
  // Eleven top-level keys, the same set as in the document without these properties.
  EXPECT_EQ(document.size(), 11u);
}

TEST(TelemetryEventProps, LastValueWinsAndAnyTextIsKept) {
  TelemetryEvent event{"x", "ok"};
  // Both helpers write the same map: a later "source" replaces the earlier one, and an empty value
  // still adds a key, giving two entries.
  event = with_str_prop(std::move(event), "source", "panel");
  event = with_prop(std::move(event), "source", "tray");
  event = with_prop(std::move(event), "empty", "");
  EXPECT_EQ(event.props.size(), 2u);
  EXPECT_EQ(event.props.at("source"), "tray");
  EXPECT_EQ(event.props.at("empty"), "");
}

TEST(JsonText, StringsAndNull) {
  EXPECT_EQ(text_to_json("a\"b"), json("a\"b"));
  // A missing text becomes JSON null; an empty one stays "".
  EXPECT_EQ(optional_text_to_json(std::nullopt), json(nullptr));
  EXPECT_EQ(optional_text_to_json(""), json(""));
  // Bytes that are not UTF-8 must never make writing the document fail.
  EXPECT_EQ(text_to_json("x\xff").dump(), "\"x\xEF\xBF\xBD\"");
}

// The catalogue: operation, outcome, duration, error and properties of each event.
TEST(EventCatalogue, FixedEvents) {
  // Every catalogue event has zero duration. The default sources are "panel" for dashboard and
  // cloud clicks and "settings" for update checks and configure, while an explicit empty source is
  // kept.
  struct Case {
    TelemetryEvent event;
    std::string operation;
    std::string outcome;
    std::optional<std::string> error;
    json props;
  };
  // An error text alone turns the outcome to "error". configure keeps its changed keys as given,
  // duplicates and order included.
  const Case cases[] = {
      {app_launch_event(), "app_launch", "ok", std::nullopt, {{"source", "startup"}}},
      {open_dashboard_event(std::nullopt),
       "open_dashboard",
       "ok",
       std::nullopt,
       {{"source", "panel"}}},
      {open_dashboard_event("tray"), "open_dashboard", "ok", std::nullopt, {{"source", "tray"}}},
      {open_browser_event(""), "open_browser", "ok", std::nullopt, {{"source", ""}}},
      {cloud_cta_click_event("tray"), "cloud_cta_click", "ok", std::nullopt, {{"source", "tray"}}},
      {cloud_cta_click_event(std::nullopt),
       "cloud_cta_click",
       "ok",
       std::nullopt,
       {{"source", "panel"}}},
      {check_update_event(std::nullopt),
       "check_update",
       "ok",
       std::nullopt,
       {{"source", "settings"}}},
      {check_update_event("mvctl exited with 2"),
       "check_update",
       "error",
       "mvctl exited with 2",
       {{"source", "settings"}}},
      {configure_event({"kest.enabled", "plugin.tool_call_timeout_seconds"}, 2, std::nullopt),
       "configure",
       "ok",
       std::nullopt,
       {{"changed_keys", {"kest.enabled", "plugin.tool_call_timeout_seconds"}},
        {"env_count", 2},
        {"source", "settings"}}},
      {configure_event({}, 0, std::nullopt),
       "configure",
       "ok",
       std::nullopt,
       {{"changed_keys", json::array()}, {"env_count", 0}, {"source", "settings"}}},
      {configure_event({"a", "a"}, 1, "set failed"),
       "configure",
       "error",
       "set failed",
       {{"changed_keys", {"a", "a"}}, {"env_count", 1}, {"source", "settings"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.event.operation, c.operation);
    EXPECT_EQ(c.event.outcome, c.outcome) << c.operation;
    EXPECT_EQ(c.event.error, c.error) << c.operation;
    EXPECT_EQ(c.event.duration_ms, 0u) << c.operation;
    EXPECT_EQ(json(c.event.props), c.props) << c.operation;
  }
}

TEST(EventCatalogue, LifecycleRuns) {
  // The LifecycleRun fields run in this order: operation, source, start time, error, failed step,
  // driver.
  const auto start = steady_clock::time_point{} + hours(1);
  struct Case {
    LifecycleRun run;
    steady_clock::time_point ended;
    std::string outcome;
    std::uint64_t duration_ms;
    json props;
  };
  // 1234.9 ms truncates to 1234, and an end before the start gives 0. failed_step appears only on
  // errors. Only migrate adds migrate_from_driver: "docker-desktop" maps to "docker", "Docker" to
  // "native", and a missing driver to "".
  const Case cases[] = {
      {{"start", "panel", start, "boom", "pull_image"},
       start + microseconds(1234900),
       "error",
       1234,
       {{"failed_step", "pull_image"}, {"source", "panel"}}},
      {{"start", "tray", start, "boom"}, start + 2s, "error", 2000, {{"source", "tray"}}},
      // A success never carries a failed step.
      {{"stop", "tray", start, std::nullopt, "stray"}, start, "ok", 0, {{"source", "tray"}}},
      {{"install", "startup", start}, start - 5ms, "ok", 0, {{"source", "startup"}}},
      {{"migrate", "panel", start, std::nullopt, std::nullopt, "docker-desktop"},
       start + 1ms,
       "ok",
       1,
       {{"migrate_from_driver", "docker"}, {"source", "panel"}}},
      {{"migrate", "panel", start, std::nullopt, std::nullopt, "Docker"},
       start,
       "ok",
       0,
       {{"migrate_from_driver", "native"}, {"source", "panel"}}},
      {{"migrate", "x", start, "no source instance selected"},
       start,
       "error",
       0,
       {{"migrate_from_driver", ""}, {"source", "x"}}},
      {{"quit", "tray", start, std::nullopt, std::nullopt, "docker"},
       start,
       "ok",
       0,
       {{"source", "tray"}}},
  };
  for (const auto& c : cases) {
    const TelemetryEvent event = lifecycle_event(c.run, c.ended);
    EXPECT_EQ(event.operation, c.run.operation);
    EXPECT_EQ(event.outcome, c.outcome) << c.run.operation;
    EXPECT_EQ(event.error, c.run.error) << c.run.operation;
    EXPECT_EQ(event.duration_ms, c.duration_ms) << c.run.operation;
    EXPECT_EQ(json(event.props), c.props) << c.run.operation;
  }
  // An empty or missing driver both give the empty text.
  EXPECT_EQ(migrate_from_driver(""), "");
  EXPECT_EQ(migrate_from_driver(std::nullopt), "");
}

}  // namespace
}  // namespace morvane
