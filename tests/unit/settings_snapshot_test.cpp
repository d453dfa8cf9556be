/*
 * Checks the snapshot that get_settings returns. The snapshot gathers config.yaml values, the
 * stored desktop settings, the desktop's proxy settings and the instance record into one ordered
 * object. A missing or unparsable source gives that source's defaults without hiding the others,
 * and member order is part of what is compared.
 */
#include "commands/settings_snapshot.h"

#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "panel_sandbox.h"

namespace morvane {
namespace {

using testing::PanelSandbox;
using testing::write_test_file;

class SettingsSnapshotTest : public PanelSandbox {
 protected:
  SettingsSnapshotTest() { env.set("GSETTINGS_BACKEND", "memory"); }  // no desktop proxy

  std::filesystem::path config() const { return instance_dir() / "data" / "config.yaml"; }

  nlohmann::ordered_json snapshot(SystemProxy proxy = {}) {
    // The proxy lookup is replaced by one returning `proxy`, so the test fixes the system_proxy
    // block.
    return serialize_settings_snapshot(get_settings(app, [&] { return proxy; }));
  }
};

TEST_F(SettingsSnapshotTest, EverySourceMissingGivesItsDefaults) {
  const std::string dir = instance_dir().string();
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
    "values": {"api.webhook_prefix": null, "kest.backend": null, "kest.enabled": null,
               "plugin.github_mirror.enabled": null, "plugin.tool_call_timeout_seconds": null,
               "proxy.http": null, "proxy.https": null},
    "config_exists": false, "config_path": ")" + dir + R"(/data/config.yaml",
    "env": [], "pass_system_proxy": true,
    "system_proxy": {"http": null, "https": null, "socks": null, "bypass": []},
    "port": null, "endpoint": null, "version": null, "instance_dir": ")" +
                                                                        dir + R"("})");
  EXPECT_EQ(snapshot().dump(), expected.dump());  // member order included

  // The same through the command, with the desktop's (empty) proxy settings.
  Result<IpcValue> reply = fail("no reply");
  // The command route uses the desktop lookup, which the memory backend leaves empty, so it
  // matches the same text.
  EXPECT_TRUE(dispatch_command(app, "get_settings", {}, [&](Result<IpcValue> r) { reply = r; }));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->dump(), expected.dump());
}

TEST_F(SettingsSnapshotTest, ReportsConfigSettingsProxyAndRecord) {
  write_test_file(config(), "proxy:\n  http: http://proxy:3128\n");
  install(5301);
  mark_install_pending();  // the record is reported while an install is unfinished too
  ASSERT_TRUE(store_settings(app, {{{"A", "1"}, {"B", ""}}, false}));
  // An unset https shows as null, and the bypass list is reported as given.
  SystemProxy proxy{"http://p:1", std::nullopt, "socks5://s:2", {"*.corp"}};

  const auto out = snapshot(proxy);
  EXPECT_EQ(out["values"]["proxy.http"], "http://proxy:3128");
  EXPECT_EQ(out["values"]["proxy.https"], nullptr);
  EXPECT_EQ(out["config_exists"], true);
  EXPECT_EQ(out["env"].dump(), R"([{"name":"A","value":"1"},{"name":"B","value":""}])");
  EXPECT_EQ(out["pass_system_proxy"], false);
  EXPECT_EQ(out["system_proxy"].dump(),
            R"({"http":"http://p:1","https":null,"socks":"socks5://s:2","bypass":["*.corp"]})");
  EXPECT_EQ(out["port"], 5301);
  // The endpoint is the recorded port on the IPv4 loopback address.
  EXPECT_EQ(out["endpoint"], "http://127.0.0.1:5301");
  EXPECT_EQ(out["version"], "4.0.1");
}

TEST_F(SettingsSnapshotTest, InvalidYamlStillReportsTheOtherSources) {
  write_test_file(config(), "proxy: [\n");
  install();
  const auto out = snapshot();
  // An unparsable config.yaml counts as absent though the file exists, and every value is null.
  // The port and the flag still come from the record and the defaults.
  EXPECT_EQ(out["config_exists"], false);
  for (const auto& [name, value] : out["values"].items()) EXPECT_TRUE(value.is_null()) << name;
  EXPECT_EQ(out["port"], 5300);
  EXPECT_EQ(out["pass_system_proxy"], true);
}

}  // namespace
}  // namespace morvane
