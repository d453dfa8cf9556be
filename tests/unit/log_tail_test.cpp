#include "commands/log_tail.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "panel_sandbox.h"

namespace morvane {
namespace {

using testing::PanelSandbox;
using testing::write_test_file;

class LogTail : public PanelSandbox {
 protected:
  std::filesystem::path log() const { return instance_dir() / "logs" / "morvane.log"; }

  // The reply of the log_tail command for this payload.
  Result<IpcValue> call(nlohmann::json payload) {
    Result<IpcValue> out = fail("no reply");
    EXPECT_TRUE(dispatch_command(app, "log_tail", {std::move(payload)},
                                 [&](Result<IpcValue> reply) { out = std::move(reply); }));
    return out;
  }
};

TEST(LastLines, SplitsAtLineFeedsDroppingTheCarriageReturnBeforeThem) {
  const struct {
    const char* text;
    std::uint64_t lines;
    const char* expected;
  } cases[] = {
      {"a\r\nb\nc\n", 2, "b\nc"},
      {"a\r\nb\nc\n", 200, "a\nb\nc"},
      {"a\r\nb\nc\n", 0, ""},
      {"a\nb\nc", 1, "c"},            // a last line without a line feed counts
      {"a\n\nb\n", 2, "\nb"},         // empty lines count
      {"a\rb\nc\r", 5, "a\rb\nc\r"},  // a carriage return elsewhere stays
      {"", 3, ""},
      {"\n", 3, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(last_lines(c.text, c.lines), c.expected) << c.text;
}

TEST_F(LogTail, ReadsTheServerLogWithTwoHundredLinesByDefault) {
  std::string text;
  for (int i = 1; i <= 250; ++i) text += "line " + std::to_string(i) + "\r\n";
  write_test_file(log(), text);
  for (const nlohmann::json& payload :
       {nlohmann::json::object(), nlohmann::json{{"lines", nullptr}}, nlohmann::json()}) {
    auto reply = call(payload);
    ASSERT_TRUE(reply) << reply.error();
    const std::string tail = reply->get<std::string>();
    EXPECT_TRUE(tail.starts_with("line 51\nline 52\n")) << tail.substr(0, 20);
    EXPECT_TRUE(tail.ends_with("\nline 250")) << payload;
  }
  EXPECT_EQ(*call({{"lines", 2}}), "line 249\nline 250");
}

TEST_F(LogTail, MissingOrUnreadableLogGivesTheEmptyText) {
  EXPECT_EQ(*call({{"lines", 5}}), "");
  std::filesystem::create_directories(log());  // a folder in the log's place
  EXPECT_EQ(*call({{"lines", 5}}), "");
}

TEST_F(LogTail, ALongerLogIsReadFromItsLastWindowWhichMayCutACharacter) {
  // The window's first byte is the second byte of "é": the reply starts with U+FFFD.
  const std::string after = "\n" + std::string(65523, 'z') + "\nlast line\n";
  ASSERT_EQ(after.size() + 1, kLogTailWindowBytes);
  write_test_file(log(), "head\n" + std::string(1000, 'h') + "é" + after);
  EXPECT_EQ(tail_of_file(log(), 1000), "\xEF\xBF\xBD\n" + std::string(65523, 'z') + "\nlast line");
}

TEST_F(LogTail, AGigabyteSparseLogIsReadFromItsLastBytesOnly) {
  std::filesystem::create_directories(log().parent_path());
  {
    int fd = ::open(log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1ll << 30), 0);
    const std::string end = "\nsecond to last\nlast\n";
    ASSERT_EQ(::pwrite(fd, end.data(), end.size(), (1ll << 30) - end.size()),
              static_cast<ssize_t>(end.size()));
    ::close(fd);
  }
  const std::string tail = tail_of_file(log(), 3);
  // The hole reads as zero bytes: the first of the three lines is the window's fragment.
  const std::string fragment(65536 - std::string("\nsecond to last\nlast\n").size(), '\0');
  EXPECT_EQ(tail, fragment + "\nsecond to last\nlast");
}

}  // namespace
}  // namespace morvane
