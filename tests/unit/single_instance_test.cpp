#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/unique_fd.h"

#include "scoped_env.h"
#include "temp_dir.h"

namespace morvane {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  SingleInstanceGuard::Handler recorder() {
    return [this](InstanceMessage message) {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(message));
      changed_.notify_all();
    };
  }
  std::optional<InstanceMessage> wait_for_message() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(5), [&] { return !received_.empty(); })) {
      return std::nullopt;
    }
    return received_.front();
  }
  // The address of the guard's socket in the test's directory.
  sockaddr_un socket_address() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    auto path = (dir_ / "app.morvane.desktop.sock").string();
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
  }

  testing::TempDir temp_;
  std::filesystem::path dir_ = temp_.path();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<InstanceMessage> received_;
};

TEST_F(SingleInstanceTest, ALaterLaunchFindsTheLockTakenAndReachesTheFirst) {
  auto first = SingleInstanceGuard::acquire(dir_, recorder());
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_NE(*first, nullptr);

  auto second = SingleInstanceGuard::acquire(dir_, [](InstanceMessage) {});
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*second, nullptr);

  InstanceMessage message{{"morvane-desktop", "--flag", "ünï"}, "/some/dir"};
  ASSERT_TRUE(notify_running_instance(dir_, message).has_value());
  auto got = wait_for_message();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->args, message.args);
  EXPECT_EQ(got->cwd, "/some/dir");
}

TEST_F(SingleInstanceTest, TheLockIsFreeAgainOnceTheFirstHasGone) {
  {
    auto first = SingleInstanceGuard::acquire(dir_, recorder());
    ASSERT_TRUE(first.has_value() && *first);
  }
  EXPECT_FALSE(notify_running_instance(dir_, {}).has_value());
  auto again = SingleInstanceGuard::acquire(dir_, recorder());
  ASSERT_TRUE(again.has_value() && *again);
  EXPECT_TRUE(notify_running_instance(dir_, {}).has_value());
  EXPECT_TRUE(wait_for_message().has_value());
}

TEST_F(SingleInstanceTest, AStaleSocketOfACrashedLauncherIsReplaced) {
  // A socket file that nobody listens on any more.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = socket_address();
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);

  auto guard = SingleInstanceGuard::acquire(dir_, recorder());
  ASSERT_TRUE(guard.has_value() && *guard) << (guard ? "" : guard.error());
  ASSERT_TRUE(notify_running_instance(dir_, {{"x"}, "/"}).has_value());
  EXPECT_TRUE(wait_for_message().has_value());
}

TEST_F(SingleInstanceTest, GarbageOnTheSocketIsIgnored) {
  auto guard = SingleInstanceGuard::acquire(dir_, recorder());
  ASSERT_TRUE(guard.has_value() && *guard);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = socket_address();
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(write(fd, "not json", 8), 8);
  close(fd);
  ASSERT_TRUE(notify_running_instance(dir_, {{"after"}, "/"}).has_value());
  auto got = wait_for_message();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->args, std::vector<std::string>{"after"});
}

// A peer that connects and sends nothing; connecting gives up after a second, as a
// backlog that is never drained would otherwise hold the test.
int idle_peer(const sockaddr_un& address) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval limit{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the guard has let go of the peer (it sees the end of the connection).
bool dropped(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) > 0;
}

TEST_F(SingleInstanceTest, PeersThatSendNothingHoldUpNoLaterLaunch) {
  struct Row {
    int idle;
    bool all_still_read;  // fewer than the guard reads at once: none has been given up
  };
  for (const Row row : {Row{12, true}, Row{80, false}}) {
    SCOPED_TRACE(row.idle);
    testing::TempDir temp;
    dir_ = temp.path();
    received_.clear();
    auto guard = SingleInstanceGuard::acquire(dir_, recorder());
    ASSERT_TRUE(guard.has_value() && *guard);
    std::vector<int> idle;
    for (int i = 0; i < row.idle; ++i) {
      idle.push_back(idle_peer(socket_address()));
      ASSERT_GE(idle.back(), 0) << i;
    }
    ASSERT_TRUE(notify_running_instance(dir_, {{"later"}, "/"}).has_value());
    auto got = wait_for_message();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->args, std::vector<std::string>{"later"});
    if (row.all_still_read) {
      for (int fd : idle) EXPECT_FALSE(dropped(fd));
    }
    for (int fd : idle) close(fd);
  }
}

// CPU time of the whole process, user and system.
std::chrono::microseconds process_cpu_time() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto micros = [](timeval t) { return t.tv_sec * 1000000L + t.tv_usec; };
  return std::chrono::microseconds(micros(usage.ru_utime) + micros(usage.ru_stime));
}

// With every descriptor taken, a later launch cannot be accepted and stays queued: the
// guard waits for a descriptor instead of polling the queued launch again and again, says
// so once, and reads the launch once descriptors are free again.
TEST_F(SingleInstanceTest, AtTheDescriptorLimitALaunchWaitsWithoutSpinningTheGuard) {
  auto guard = SingleInstanceGuard::acquire(dir_, recorder());
  ASSERT_TRUE(guard.has_value() && *guard);
  const sockaddr_un address = socket_address();
  // A launch first, until the guard has let go of it: its thread runs, and it holds no
  // descriptor that it could give back while they are all taken.
  UniqueFd earlier(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(connect(earlier.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  shutdown(earlier.get(), SHUT_WR);
  pollfd end_seen{earlier.get(), POLLIN, 0};
  ASSERT_EQ(poll(&end_seen, 1, 5000), 1);
  UniqueFd launch(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(launch);
  const std::string message = render_instance_message({{"later"}, "/"});
  ::testing::internal::CaptureStderr();

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<UniqueFd> taken;
  for (UniqueFd fd; (fd = UniqueFd(dup(launch.get())));) taken.push_back(std::move(fd));
  // Nothing below needs a descriptor until they are given back (the sanitizers' checks of
  // dynamic types would: they test memory through a pipe).
  ASSERT_EQ(connect(launch.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(send(launch.get(), message.data(), message.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(message.size()));
  shutdown(launch.get(), SHUT_WR);

  const auto cpu_before = process_cpu_time();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto cpu_used = process_cpu_time() - cpu_before;
  taken.clear();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

  // A few per cent of a core at most; a guard that spins takes all of one.
  EXPECT_LT(cpu_used, std::chrono::milliseconds(50));
  auto got = wait_for_message();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->args, std::vector<std::string>{"later"});
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::string line = "failed to accept a later launch: Too many open files; trying again";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << said;
}

TEST_F(SingleInstanceTest, TheRuntimeDirectoryIsUsedWhenItIsAbsolute) {
  testing::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", dir_.string());
  auto dir = single_instance_dir();
  ASSERT_TRUE(dir.has_value()) << dir.error();
  EXPECT_EQ(*dir, dir_);
}

TEST(CurrentInstanceMessage, CarriesTheCommandLineAndTheWorkingDirectory) {
  auto message = current_instance_message();
  ASSERT_FALSE(message.args.empty());
  EXPECT_NE(message.args.front().find("unit_tests"), std::string::npos);
  EXPECT_EQ(message.cwd, std::filesystem::current_path().string());
}

}  // namespace
}  // namespace morvane
