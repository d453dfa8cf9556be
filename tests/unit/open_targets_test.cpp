/*
 * Tests the commands that hand links, folders, the config file and the local dashboard to the
 * system opener. link_allowed is checked alone against a table. The other commands go through
 * dispatch_command on a PanelSandbox app whose opener records each call and can be told to fail,
 * so each test checks both the reply and what was opened. OpenInBrowser also points telemetry at a
 * recording HTTP server, to check that reports are posted even when the opener fails.
 */
#include "commands/open_targets.h"

#include <gtest/gtest.h>

#include <thread>

#include "commands/dispatcher.h"
#include "panel_sandbox.h"
#include "recording_http_server.h"
#include "server/home.h"

namespace morvane {
namespace {

using testing::PanelSandbox;
using testing::RecordingHttpServer;
using testing::write_test_file;

// The table gives the rule: a URL passes only if it is an entry exactly, or an entry followed by
// '/' or '?'. A different case, scheme, explicit port, leading space, '#', longer host or entry
// inside a query all reject it.
TEST(LinkAllowList, ComparesByteForByteWithAnEntryThenSlashOrQuestionMark) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://docs.morvane.app", true},
      {"https://docs.morvane.app/", true},
      {"https://docs.morvane.app/guide/install", true},
      {"https://docs.morvane.app?lang=en", true},
      {"https://morvane.app", true},
      {"https://market.morvane.app/plugins", true},
      {"https://cloud.morvane.app/?utm_source=x", true},
      {"https://docs.morvane.app#top", false},
      {"https://docs.morvane.app.evil.example", false},
      {"https://docs.morvane.appx", false},
      {"https://Docs.morvane.app", false},
      {"http://docs.morvane.app", false},
      {"https://docs.morvane.app:443/", false},
      {" https://docs.morvane.app", false},
      {"https://evil.example/?https://docs.morvane.app", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(link_allowed(c.url), c.allowed) << c.url;
}

class OpenTargets : public PanelSandbox {
 protected:
  OpenTargets() = default;
  explicit OpenTargets(std::string telemetry_url) : PanelSandbox(std::move(telemetry_url)) {}

  // The reply is read as soon as dispatch_command returns, so this relies on the callback having
  // run by then; if it has not, the preset "no reply" failure is returned. EXPECT_TRUE checks only
  // that the command name was dispatched.
  Result<IpcValue> call(const std::string& command, nlohmann::json payload = {}) {
    Result<IpcValue> out = fail("no reply");
    EXPECT_TRUE(dispatch_command(app, command, {std::move(payload)},
                                 [&](Result<IpcValue> reply) { out = std::move(reply); }));
    return out;
  }
  std::vector<std::string> opened() {
    std::vector<std::string> out;
    for (const auto& c : app.recording_opener().calls()) out.push_back(c.kind + " " + c.target);
    return out;
  }
};

TEST_F(OpenTargets, OpenLinkOpensOnlyAllowedLinks) {
  EXPECT_EQ(call("open_link", {{"url", "https://docs.morvane.app/start"}}), IpcValue(nullptr));
  EXPECT_EQ(call("open_link", {{"url", "http://docs.morvane.app"}}), fail("link not allowed"));
  // The refused http link made no opener call; only the allowed one was recorded.
  EXPECT_EQ(opened(), (std::vector<std::string>{"url https://docs.morvane.app/start"}));
  // From here every opener call fails with this message, and the command passes it through
  // unchanged as its reply.
  app.recording_opener().fail_with("no browser");
  EXPECT_EQ(call("open_link", {{"url", "https://morvane.app"}}), fail("no browser"));
}

TEST_F(OpenTargets, OpenFolderByExactKind) {
  // Only the exact kinds "logs" and "data" map to subfolders. "Logs" and the empty kind fall back
  // to the instance directory itself, and none of these is an error.
  for (const char* kind : {"logs", "data", "Logs", ""}) {
    EXPECT_EQ(call("open_folder", {{"kind", kind}}), IpcValue(nullptr));
  }
  const std::string dir = instance_dir().string();
  EXPECT_EQ(opened(), (std::vector<std::string>{"path " + dir + "/logs", "path " + dir + "/data",
                                                "path " + dir, "path " + dir}));
  app.recording_opener().fail_with("no such folder");
  EXPECT_EQ(call("open_folder", {{"kind", "logs"}}), fail("no such folder"));
}

TEST_F(OpenTargets, OpenConfigFileOpensItOrShowsItInItsFolder) {
  // While the file is missing the command fails before reaching the opener.
  EXPECT_EQ(call("open_config_file"),
            fail("config.yaml does not exist yet; start Morvane once first"));
  EXPECT_TRUE(opened().empty());

  const auto config = instance_dir() / "data" / "config.yaml";
  write_test_file(config, "proxy: {}\n");
  EXPECT_EQ(call("open_config_file"), IpcValue(nullptr));
  EXPECT_EQ(opened(), (std::vector<std::string>{"path " + config.string()}));

  // Every opener call fails: opening, then showing it; the second failure is the reply.
  app.recording_opener().fail_with("nothing opens yaml");
  EXPECT_EQ(call("open_config_file"), fail("nothing opens yaml"));
  // The reveal is the last call recorded, so the failed open came first and did not stop the
  // fallback.
  EXPECT_EQ(opened().back(), "reveal " + config.string());
}

struct TelemetryRecorder {
  RecordingHttpServer telemetry;
};

// TelemetryRecorder is listed before OpenTargets, so its server is constructed first and its url
// can be passed to the OpenTargets constructor; base classes initialize in declaration order.
class OpenInBrowser : protected TelemetryRecorder, public OpenTargets {
 protected:
  OpenInBrowser() : OpenTargets(telemetry.url("/t")) {}
};

TEST_F(OpenInBrowser, RequiresAFinishedInstallThenReportsBeforeOpening) {
  EXPECT_EQ(call("open_in_browser"), fail("Morvane is not installed"));
  install(5300);
  // The pending marker makes even a written instance record count as not installed. Refused calls
  // neither open anything nor post telemetry.
  mark_install_pending();
  EXPECT_EQ(call("open_in_browser"), fail("Morvane is not installed"));
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(telemetry.connections(), 0);

  // Removing the marker completes the install; the opener is then made to fail, to show that the
  // report is still posted.
  std::filesystem::remove(install_pending_path(instance_dir()));
  app.recording_opener().fail_with("no browser");
  EXPECT_EQ(call("open_in_browser", {{"source", "tray"}}), fail("no browser"));
  // A null source is reported as "panel", as the sorted sources below show.
  EXPECT_EQ(call("open_in_browser", {{"source", nullptr}}), fail("no browser"));
  // The two reports may arrive in either order, hence the sort before comparing.
  ASSERT_TRUE(telemetry.wait_for_requests(2, std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the posting threads end
  std::vector<std::string> sources;
  for (const auto& request : telemetry.requests()) {
    auto body = nlohmann::json::parse(request.body);
    EXPECT_EQ(body["operation"], "open_browser");
    sources.push_back(body["features"]["source"]);
  }
  std::sort(sources.begin(), sources.end());
  EXPECT_EQ(sources, (std::vector<std::string>{"panel", "tray"}));
  // Both calls reached the opener with the port written by install(5300), even though each one
  // failed.
  EXPECT_EQ(opened(),
            (std::vector<std::string>{"url http://127.0.0.1:5300", "url http://127.0.0.1:5300"}));
}

}  // namespace
}  // namespace morvane
