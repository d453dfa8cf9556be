// What one input of the user lets a window's page do: each thing that only a user may
// start spends the gesture, and nothing carries over to the next input or the next page.

#include "app/user_gesture.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using namespace std::chrono_literals;

TEST(UserGesture, OneInputIsSpentOnce) {
  UserGesture gesture;
  EXPECT_FALSE(gesture.spend());  // no input yet
  gesture.input();
  EXPECT_TRUE(gesture.unspent());
  EXPECT_TRUE(gesture.spend());
  EXPECT_FALSE(gesture.unspent());
  EXPECT_FALSE(gesture.spend());
  gesture.input();
  EXPECT_TRUE(gesture.spend());
  gesture.input();
  gesture.page_committed();
  EXPECT_FALSE(gesture.spend());
}

// A download asks only for an address that a navigation of the same, unspent gesture went
// to, and one input asks once.
TEST(UserGesture, ADownloadIsTheUsersAskOnlyWhileTheGestureThatMadeItLasts) {
  struct Case {
    const char* name;
    void (*after_remembering)(UserGesture&);
    bool asks;
  };
  const Case cases[] = {
      {"right away", [](UserGesture&) {}, true},
      {"after a new page committed", [](UserGesture& g) { g.page_committed(); }, false},
      {"after a new input", [](UserGesture& g) { g.input(); }, false},
      {"after the gesture opened something", [](UserGesture& g) { (void)g.spend(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserGesture gesture;
    gesture.input();
    gesture.remember("http://127.0.0.1:5300/export.csv");
    c.after_remembering(gesture);
    EXPECT_EQ(gesture.take_remembered("http://127.0.0.1:5300/export.csv"), c.asks);
  }

  UserGesture gesture;
  gesture.remember("http://127.0.0.1:5300/a");  // no input: nothing to remember
  gesture.input();
  EXPECT_FALSE(gesture.take_remembered("http://127.0.0.1:5300/a"));
  for (int part = 1; part <= 8; ++part) {
    gesture.remember("http://127.0.0.1:5300/export.csv?part=" + std::to_string(part));
  }
  EXPECT_FALSE(gesture.take_remembered("http://127.0.0.1:5300/other"));
  EXPECT_TRUE(gesture.take_remembered("http://127.0.0.1:5300/export.csv?part=3"));
  EXPECT_FALSE(gesture.take_remembered("http://127.0.0.1:5300/export.csv?part=1"));
}

TEST(UserGesture, APrintNeedsAnInputOfJustNow) {
  const auto t0 = UserGesture::Clock::time_point{} + 100s;
  UserGesture gesture;
  gesture.input(t0);
  EXPECT_FALSE(gesture.spend_if_recent(5s, t0 + 6s));
  gesture.input(t0 + 10s);
  EXPECT_TRUE(gesture.spend_if_recent(5s, t0 + 11s));
  EXPECT_FALSE(gesture.spend_if_recent(5s, t0 + 11s));
}

}  // namespace
}  // namespace morvane
