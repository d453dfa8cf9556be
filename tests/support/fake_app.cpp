/*
 * Test doubles: a recording opener, and FakeApp, which keeps windows, trays, emitted events, exit
 * codes and spawned task threads under one mutex, so tests on any thread can act and then read
 * copies back. Window operations fail for unknown labels or for failures set beforehand with
 * fail_window_op. Spawned tasks run on real threads that the destructor joins through
 * wait_for_tasks.
 */
#include "fake_app.h"

#include <stdexcept>
#include <system_error>

namespace morvane::testing {

std::vector<RecordingOpener::Call> RecordingOpener::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingOpener::fail_with(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

Result<void> RecordingOpener::record(const std::string& kind, const std::string& target) {
  std::lock_guard lock(mutex_);
  calls_.push_back({kind, target});
  // The call is recorded even when a failure is set, so a test sees both the attempt and the
  // error.
  if (failure_) return fail(*failure_);
  return {};
}

std::vector<std::string> menu_entries(const TrayMenu& menu) {
  std::vector<std::string> out;
  for (const auto& entry : menu)
    out.push_back(entry.separator ? "---" : entry.id + "=" + entry.text);
  return out;
}

FakeApp::FakeApp() = default;

// Joining here keeps a task thread from outliving the fake it writes into.
FakeApp::~FakeApp() { wait_for_tasks(); }

void FakeApp::emit(const std::string& event, const nlohmann::ordered_json& payload) {
  std::lock_guard lock(mutex_);
  // A broadcast is stored under the label "*"; the payload is kept both as JSON and as its dumped
  // text, with the emitting thread's id.
  events_.push_back({"*", event, payload, payload.dump(), std::this_thread::get_id()});
}

Result<void> FakeApp::emit_to(const std::string& label, const std::string& event,
                              const nlohmann::ordered_json& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({label, event, payload, payload.dump(), std::this_thread::get_id()});
  return {};
}

bool FakeApp::window_exists(const std::string& label) {
  std::lock_guard lock(mutex_);
  return windows_.count(label) > 0;
}

std::vector<std::string> FakeApp::window_labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

// Expands to one window operation: an unknown label fails first, then a failure set for the pair
// (op name as a string, label), and only otherwise is the body applied. A set failure is never
// cleared here, so it repeats on every call.
#define FAKE_WINDOW_OP(name, body)                                                                 \
  Result<void> FakeApp::name(const std::string& label) {                                           \
    std::lock_guard lock(mutex_);                                                                  \
    auto it = windows_.find(label);                                                                \
    if (it == windows_.end()) return fail("window not found");                                     \
    if (auto failure = window_failures_.find({#name, label}); failure != window_failures_.end()) { \
      return fail(failure->second);                                                                \
    }                                                                                              \
    FakeWindow& w = it->second;                                                                    \
    body;                                                                                          \
    return {};                                                                                     \
  }
FAKE_WINDOW_OP(show_window, w.visible = true)
FAKE_WINDOW_OP(hide_window, w.visible = false; w.focused = false)
FAKE_WINDOW_OP(unminimize_window, w.minimized = false)
FAKE_WINDOW_OP(focus_window, w.focused = true)
#undef FAKE_WINDOW_OP

Result<void> FakeApp::create_window(const WebWindowDesc& desc) {
  std::lock_guard lock(mutex_);
  if (windows_.count(desc.label)) return fail("a window with label `" + desc.label + "` exists");
  // The label check and the insert happen under one lock, so two concurrent creates with the same
  // label cannot both succeed.
  windows_[desc.label] = FakeWindow{true, false, true, desc.url, desc};
  return {};
}

Result<void> FakeApp::navigate_window(const std::string& label, const std::string& url) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return fail("window not found");
  it->second.url = url;
  return {};
}

Result<void> FakeApp::create_tray(const TrayIconDesc& desc) {
  std::lock_guard lock(mutex_);
  // Creating a tray with an existing id replaces it, unlike windows, which refuse a taken label.
  trays_[desc.id] = desc;
  return {};
}

bool FakeApp::tray_exists(const std::string& id) {
  std::lock_guard lock(mutex_);
  return trays_.count(id) > 0;
}

Result<void> FakeApp::set_tray_menu(const std::string& id, const TrayMenu& menu) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  if (it == trays_.end()) return fail("tray not found");
  it->second.menu = menu;
  return {};
}

void FakeApp::request_exit(int code) {
  std::lock_guard lock(mutex_);
  exits_.push_back(code);
}

namespace {

std::system_error no_thread_error() {
  return std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

}  // namespace

Result<std::unique_ptr<SidecarChild>> ThrowingSidecar::spawn(const SidecarCommand&) {
  throw no_thread_error();
}

std::string ThrowingSidecar::error_text() { return no_thread_error().what(); }

void FakeApp::spawn(std::function<void()> task) {
  // failing_spawns_ counts the spawns still to fail. A positive count is lowered by one per failed
  // spawn through compare-exchange, which reloads left when another thread changed it. A negative
  // count fails every spawn, and zero lets the task through. With 2, the first two spawns throw
  // and the third runs.
  for (int left = failing_spawns_; left != 0;) {
    if (left < 0 || failing_spawns_.compare_exchange_weak(left, left - 1)) throw no_thread_error();
  }
  std::lock_guard lock(mutex_);
  ++spawned_;
  // The task starts running on its own thread here; spawn_count counts only spawns that got this
  // far.
  tasks_.emplace_back(std::move(task));
}

size_t FakeApp::spawn_count() {
  std::lock_guard lock(mutex_);
  return spawned_;
}

SidecarService& FakeApp::sidecar() {
  if (sidecar_ == nullptr) throw std::logic_error("FakeApp: no sidecar service set");
  return *sidecar_;
}

void FakeApp::fail_window_op(const std::string& op, const std::string& label, std::string text) {
  std::lock_guard lock(mutex_);
  window_failures_[{op, label}] = std::move(text);
}

void FakeApp::add_window(const std::string& label, FakeWindow window) {
  std::lock_guard lock(mutex_);
  windows_[label] = std::move(window);
}

std::optional<FakeWindow> FakeApp::window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<EmittedEvent> FakeApp::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<EmittedEvent> FakeApp::events_named(const std::string& event) {
  std::lock_guard lock(mutex_);
  std::vector<EmittedEvent> out;
  for (const auto& e : events_) {
    if (e.event == event) out.push_back(e);
  }
  return out;
}

std::vector<int> FakeApp::exit_requests() {
  std::lock_guard lock(mutex_);
  return exits_;
}

std::optional<TrayIconDesc> FakeApp::tray(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  if (it == trays_.end()) return std::nullopt;
  return it->second;
}

void FakeApp::wait_for_tasks() {
  for (;;) {
    std::vector<std::thread> batch;
    {
      std::lock_guard lock(mutex_);
      // Threads are taken out under the lock but joined without it, so a running task can still
      // lock the fake or spawn more. Those land in a new batch, and the loop ends only when a pass
      // finds none.
      batch.swap(tasks_);
    }
    if (batch.empty()) return;
    for (auto& t : batch) t.join();
  }
}

}  // namespace morvane::testing
