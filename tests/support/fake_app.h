#pragma once
// An application handle for core tests: records what the core asks of the shell.
// Tasks run on real threads; wait_for_tasks() joins them all.

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "platform/opener.h"
#include "platform/sidecar.h"

namespace morvane::testing {

class RecordingOpener : public Opener {
 public:
  struct Call {
    std::string kind;  // "url", "path", "reveal"
    std::string target;
  };
  Result<void> open_url(const std::string& url) override { return record("url", url); }
  Result<void> open_path(const std::filesystem::path& p) override { return record("path", p); }
  Result<void> reveal(const std::filesystem::path& p) override { return record("reveal", p); }
  std::vector<Call> calls();
  // Every later call fails with this text.
  void fail_with(std::optional<std::string> text);

 private:
  Result<void> record(const std::string& kind, const std::string& target);
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::optional<std::string> failure_;
};

// A sidecar service that throws from spawn, as a thread creation inside it would.
class ThrowingSidecar : public SidecarService {
 public:
  Result<std::filesystem::path> resolve(const std::string& name) override { return name; }
  Result<std::unique_ptr<SidecarChild>> spawn(const SidecarCommand&) override;
  // The text of what spawn throws.
  static std::string error_text();
};

// A tray menu as "id=text" per item and "---" per separator, in order.
std::vector<std::string> menu_entries(const TrayMenu& menu);

struct EmittedEvent {
  std::string target;  // "*" for every webview, else the window label
  std::string event;
  nlohmann::json payload;
  std::string payload_text;  // compact, in the order the emitter wrote the members
  std::thread::id thread;    // the thread that emitted it
};

struct FakeWindow {
  bool visible = true;
  bool minimized = false;
  bool focused = false;
  std::string url;
  std::optional<WebWindowDesc> desc;
};

class FakeApp : public App {
 public:
  FakeApp();
  ~FakeApp() override;

  AppState& state() override { return state_; }
  void emit(const std::string& event, const nlohmann::ordered_json& payload) override;
  Result<void> emit_to(const std::string& label, const std::string& event,
                       const nlohmann::ordered_json& payload) override;

  bool window_exists(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  Result<void> show_window(const std::string& label) override;
  Result<void> hide_window(const std::string& label) override;
  Result<void> unminimize_window(const std::string& label) override;
  Result<void> focus_window(const std::string& label) override;
  Result<void> create_window(const WebWindowDesc& desc) override;
  Result<void> navigate_window(const std::string& label, const std::string& url) override;

  bool has_default_window_icon() override { return has_icon_; }
  Result<void> create_tray(const TrayIconDesc& desc) override;
  bool tray_exists(const std::string& id) override;
  Result<void> set_tray_menu(const std::string& id, const TrayMenu& menu) override;
  bool tray_shown() override { return tray_shown_; }

  void request_exit(int code) override;
  void spawn(std::function<void()> task) override;
  void spawn_blocking(std::function<void()> task) override { spawn(std::move(task)); }

  SidecarService& sidecar() override;
  Opener& opener() override { return opener_; }

  // Test controls and observations.
  void set_sidecar(SidecarService* service) { sidecar_ = service; }
  void set_has_icon(bool has_icon) { has_icon_ = has_icon; }
  void set_tray_shown(bool shown) { tray_shown_ = shown; }
  // From now on spawn throws as a failed thread creation does, and runs nothing; only the
  // next `count` spawns when a count is given.
  void fail_spawns(int count = -1) { failing_spawns_ = count; }
  void add_window(const std::string& label, FakeWindow window = {});
  // From now on the window operation `op` ("show_window", "focus_window", ...) on that
  // window fails with the text and changes nothing.
  void fail_window_op(const std::string& op, const std::string& label, std::string text);
  std::optional<FakeWindow> window(const std::string& label);
  std::vector<EmittedEvent> events();
  std::vector<EmittedEvent> events_named(const std::string& event);
  std::vector<int> exit_requests();
  std::optional<TrayIconDesc> tray(const std::string& id);
  // Joins every task spawned so far, and those they spawn in turn.
  void wait_for_tasks();
  // How many tasks were spawned so far.
  size_t spawn_count();
  RecordingOpener& recording_opener() { return opener_; }

 private:
  AppState state_;
  std::mutex mutex_;
  std::map<std::string, FakeWindow> windows_;
  std::map<std::pair<std::string, std::string>, std::string> window_failures_;
  std::map<std::string, TrayIconDesc> trays_;
  std::vector<EmittedEvent> events_;
  std::vector<int> exits_;
  std::vector<std::thread> tasks_;
  size_t spawned_ = 0;
  SidecarService* sidecar_ = nullptr;
  RecordingOpener opener_;
  bool has_icon_ = true;
  std::atomic<bool> tray_shown_{true};
  std::atomic<int> failing_spawns_{0};  // negative: every one
};

}  // namespace morvane::testing
