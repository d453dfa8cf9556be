#include "mvctl/system_proxy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "mvctl/mvctl_env.h"
#include "mvctl/streaming_runner.h"
#include "platform/gnome_proxy_settings.h"
#include "standin_fixture.h"
#include "temp_dir.h"
#include "test_files.h"

namespace morvane {
namespace {

std::string reg_text(const std::string& enable, const std::string& server,
                     const std::string& bypass = "") {
  std::string text =
      "\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\r\n"
      "    DisableCachingOfSSLPages    REG_DWORD    0x0\r\n";
  if (!enable.empty()) text += "    ProxyEnable    REG_DWORD    " + enable + "\r\n";
  if (!server.empty()) text += "    ProxyServer    REG_SZ    " + server + "\r\n";
  if (!bypass.empty()) text += "    ProxyOverride    REG_SZ    " + bypass + "\r\n";
  return text;
}

SystemProxy proxy(std::optional<std::string> http, std::optional<std::string> https,
                  std::optional<std::string> socks, std::vector<std::string> bypass = {}) {
  return {std::move(http), std::move(https), std::move(socks), std::move(bypass)};
}

TEST(RegQueryProxy, TurnsTheRegistryTextIntoTheRecord) {
  const std::string u = "http://p:8080";
  const struct {
    const char* name;
    std::string text;
    SystemProxy expected;
  } cases[] = {
      {"off", reg_text("0x0", "p:8080", "a"), {}},
      {"no enable line", reg_text("", "p:8080"), {}},
      {"on, no server", reg_text("0x1", ""), {}},
      {"one address", reg_text("0x1", "p:8080"), proxy(u, u, std::nullopt)},
      {"enable as 1", reg_text("1", "p:8080"), proxy(u, u, std::nullopt)},
      {"per protocol", reg_text("0x1", "HTTP=h:1;https=s:2;Socks=k:3"),
       proxy("http://h:1", "http://s:2", "socks5h://k:3")},
      {"only socks", reg_text("0x1", "socks=k:3"),
       proxy(std::nullopt, std::nullopt, "socks5h://k:3")},
      {"other protocol keeps bypass", reg_text("0x1", "ftp=f:21", "a"),
       proxy(std::nullopt, std::nullopt, std::nullopt, {"a"})},
      {"later key wins", reg_text("0x1", "http=a:1;http=b:2"),
       proxy("http://b:2", std::nullopt, std::nullopt)},
      {"scheme kept", reg_text("0x1", "https://p:443"),
       proxy("https://p:443", "https://p:443", std::nullopt)},
      {"scheme kept in a list", reg_text("0x1", "socks=socks4://k:1"),
       proxy(std::nullopt, std::nullopt, "socks4://k:1")},
      {"bypass entries", reg_text("0x1", "p:8080", " a ; ;<local>;b;"),
       proxy(u, u, std::nullopt, {"a", "b"})},
      {"tokens joined by one blank", reg_text("0x1", "p:8080", "a\t b"),
       proxy(u, u, std::nullopt, {"a b"})},
      {"last line counts", reg_text("0x1", "p:8080") + "    ProxyEnable  REG_DWORD  0x0\r\n", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(system_proxy_from_values(parse_reg_query_output(c.text)), c.expected) << c.name;
  }
}

TEST(RegQueryProxy, NamesAreCaseSensitiveAndShortLinesSkipped) {
  auto values = parse_reg_query_output("proxyenable REG_DWORD 0x1\nProxyServer REG_SZ\n");
  EXPECT_FALSE(values.enable);
  EXPECT_FALSE(values.server);
}

TEST(ProxyOverrideEntries, TrimsAndDropsEmptyAndLocal) {
  EXPECT_EQ(proxy_override_entries(" a ;\u3000b\u3000;;<local>;<LOCAL>;a"),
            (std::vector<std::string>{"a", "b", "<LOCAL>", "a"}));
}

using Pairs = EnvPairs;

TEST(MvctlEnv, BuildsThePairsInOrder) {
  const SystemProxy https_only =
      proxy(std::nullopt, "http://s:1", std::nullopt, {"localhost", "x", "x", ""});
  const struct {
    const char* name;
    std::optional<bool> pass;
    SystemProxy system;
    std::vector<EnvVar> user;
    std::string lang;
    Pairs expected;
  } cases[] = {
      {"proxy off",
       false,
       https_only,
       {{"A", "1"}},
       "en",
       {{"MVCTL_SYSTEM_PROXY", "off"}, {"A", "1"}, {"MVCTL_LANG", "en"}}},
      {"no system proxy", std::nullopt, {}, {}, "", {}},
      {"https only fills both",
       true,
       https_only,
       {},
       "",
       {{"HTTP_PROXY", "http://s:1"},
        {"http_proxy", "http://s:1"},
        {"HTTPS_PROXY", "http://s:1"},
        {"https_proxy", "http://s:1"},
        {"NO_PROXY", "localhost,127.0.0.1,::1,x"},
        {"no_proxy", "localhost,127.0.0.1,::1,x"}}},
      {"socks only",
       std::nullopt,
       proxy(std::nullopt, std::nullopt, "socks5h://k:3"),
       {{"HTTP_PROXY", "mine"}},
       "zh",
       {{"ALL_PROXY", "socks5h://k:3"},
        {"all_proxy", "socks5h://k:3"},
        {"NO_PROXY", "localhost,127.0.0.1,::1"},
        {"no_proxy", "localhost,127.0.0.1,::1"},
        {"HTTP_PROXY", "mine"},
        {"MVCTL_LANG", "zh"}}},
  };
  for (const auto& c : cases) {
    bool read = false;
    auto pairs = build_mvctl_env(
        c.pass,
        [&] {
          read = true;
          return c.system;
        },
        c.user, c.lang);
    EXPECT_EQ(pairs, c.expected) << c.name;
    EXPECT_EQ(read, c.pass != false) << c.name;
  }
}

// GSettings picks its backend once per process: each case reads in a process of its own.
void expect_in_own_process(const std::function<SystemProxy()>& read, const SystemProxy& expected) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(read() == expected ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(GnomeProxy, ManualSettingsBecomeTheRecord) {
  testing::TempDir config;
  testing::write_test_file(config.path() / "glib-2.0/settings/keyfile",
                           "[system/proxy]\nmode='manual'\n"
                           "ignore-hosts=['localhost', '*.corp', 'a;b']\n"
                           "[system/proxy/http]\nhost='proxy.corp'\nport=3128\n"
                           "[system/proxy/https]\nhost='::1'\nport=3129\n"
                           "[system/proxy/socks]\nhost='nohost;x'\nport=1080\n");
  expect_in_own_process(
      [&] {
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        SystemProxy read = read_system_proxy();
        std::filesystem::remove_all(config.path());  // the child exits without destructors
        return read;
      },
      proxy("http://proxy.corp:3128", "http://[::1]:3129", std::nullopt, {"localhost", "*.corp"}));
}

TEST(GnomeProxy, EachHostBecomesOneServerAddress) {
  const struct {
    const char* host;
    int port;
    const char* address;
  } cases[] = {
      {"proxy.corp", 3128, "proxy.corp:3128"},
      {"10.0.0.1", 3128, "10.0.0.1:3128"},
      {"::1", 3129, "[::1]:3129"},
      {"fe80::1:2", 3129, "[fe80::1:2]:3129"},
      {"[::1]", 3129, "[::1]:3129"},
      {"[::1]:8080", 3129, "[::1]:8080"},
      {"proxy.corp:8080", 3128, "proxy.corp:8080"},
      {"http://proxy.corp", 3128, "http://proxy.corp:3128"},
      {"http://proxy.corp:8080", 3128, "http://proxy.corp:8080"},
      {"socks5://s.corp/", 1080, "socks5://s.corp:1080/"},
      {"http://[::1]", 3128, "http://[::1]:3128"},
      // Credentials: the port is judged on the host after them.
      {"http://user:secret@proxy.corp", 3128, "http://user:secret@proxy.corp:3128"},
      {"http://user:secret@proxy.corp:8080/", 3128, "http://user:secret@proxy.corp:8080/"},
      {"user:secret@proxy.corp", 3128, "user:secret@proxy.corp:3128"},
      {"http://user:secret@[::1]", 3128, "http://user:secret@[::1]:3128"},
      {"user:secret@fe80::1", 3129, "user:secret@[fe80::1]:3129"},
      {"http://us@er:se:cret@proxy.corp", 3128, "http://us@er:se:cret@proxy.corp:3128"},
  };
  for (const auto& c : cases) EXPECT_EQ(gnome_proxy_address(c.host, c.port), c.address) << c.host;
}

// The desktop's proxy as the runner hands it to mvctl: a host given with a scheme keeps
// it, a host with its own port keeps that port.
TEST(GnomeProxy, ReachesTheEnvironmentOfEveryMvctlRun) {
  testing::StandinSandbox sandbox;
  const auto config = sandbox.root.path() / "gnome";
  testing::write_test_file(config / "glib-2.0/settings/keyfile",
                           "[system/proxy]\nmode='manual'\nignore-hosts=['*.corp']\n"
                           "[system/proxy/http]\nhost='http://proxy.corp'\nport=3128\n"
                           "[system/proxy/https]\nhost='proxy.corp:8080'\nport=3128\n");
  sandbox.script(
      nlohmann::json::array({{{"match", {"version"}}, {"steps", nlohmann::json::array()}}}));
  const nlohmann::json expected = {{"HTTP_PROXY", "http://proxy.corp:3128"},
                                   {"http_proxy", "http://proxy.corp:3128"},
                                   {"HTTPS_PROXY", "http://proxy.corp:8080"},
                                   {"https_proxy", "http://proxy.corp:8080"},
                                   {"NO_PROXY", "localhost,127.0.0.1,::1,*.corp"},
                                   {"no_proxy", "localhost,127.0.0.1,::1,*.corp"}};
  const auto passed_environment = [&] {
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    (void)run_mvctl_streaming(sandbox.app, "", {"version"});
    const auto calls = sandbox.calls();
    const nlohmann::json seen = calls.empty() ? nlohmann::json() : calls[0]["env"];
    std::fprintf(stderr, "passed: %s\n", seen.dump().c_str());
    return seen;
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(passed_environment() == expected ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
}

TEST(GnomeProxy, NoManualModeGivesTheEmptyRecord) {
  expect_in_own_process(
      [] {
        setenv("GSETTINGS_BACKEND", "memory", 1);
        return read_system_proxy();
      },
      SystemProxy{});
}

}  // namespace
}  // namespace morvane
