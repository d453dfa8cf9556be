#pragma once
// A test's own home, per-user application directory and product home, with every
// variable that steers telemetry cleared: nothing of the real user's is read or written.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_app.h"

namespace morvane::testing {

class TelemetrySandbox : public ::testing::Test {
 protected:
  // Variables set or unset for one test, restored newest first afterwards.
  class Environment {
   public:
    ~Environment() {
      for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
    }
    void set(const std::string& name, std::optional<std::string> value) {
      const char* old = getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      apply(name, value);
    }
    void unset(const std::string& name) { set(name, std::nullopt); }

   private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  };

  class ScratchDir {
   public:
    ScratchDir() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "morvane-telemetry-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      path_ = pattern;
    }
    ~ScratchDir() {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

   private:
    std::filesystem::path path_;
  };

  TelemetrySandbox() {
    env.set("HOME", (root.path() / "home").string());
    env.set("XDG_CONFIG_HOME", (root.path() / "config").string());
    env.set("MORVANE_HOME", (root.path() / "morvane").string());
    for (const char* name :
         {"MORVANE_TELEMETRY", "MORVANE_DESKTOP_TELEMETRY_URL", "LC_ALL", "LC_MESSAGES", "LANG",
          "LANGUAGE", "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
          "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      env.unset(name);
    }
  }

  std::filesystem::path state_file() const {
    return root.path() / "config" / "app.morvane.desktop" / "telemetry.json";
  }

  ScratchDir root;
  Environment env;
  FakeApp app;
};

}  // namespace morvane::testing
