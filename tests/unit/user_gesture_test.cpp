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

// An input buys something only for a few seconds: a click that only focused the window or
// selected text is no gesture for what the page asks later (a key handler run by Escape,
// say). Everything that spends a gesture follows its lifetime.
TEST(UserGesture, AGestureExpiresSpentOrNot) {
  const auto t0 = UserGesture::Clock::time_point{} + 100s;
  const std::string url = "http://127.0.0.1:5300/export.csv";
  struct Case {
    const char* name;
    std::chrono::milliseconds after;
    bool live;
  };
  const Case cases[] = {
      {"at once", 0ms, true},
      {"just before it expires", 5000ms, true},
      {"just after", 5001ms, false},
      {"eight seconds later", 8000ms, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserGesture spent;
    spent.input(t0);
    EXPECT_EQ(spent.unspent(t0 + c.after), c.live);
    EXPECT_EQ(spent.spend(t0 + c.after), c.live);

    // A download: the navigation must come while the gesture lasts, and so must the
    // download it turns into.
    UserGesture remembered;
    remembered.input(t0);
    remembered.remember(url, t0 + c.after);
    EXPECT_EQ(remembered.take_remembered(url, t0 + c.after), c.live);
    remembered.input(t0);
    remembered.remember(url, t0);
    EXPECT_EQ(remembered.take_remembered(url, t0 + c.after), c.live);
  }

  // An expired gesture is over: the next input gives a new one.
  UserGesture gesture;
  gesture.input(t0);
  EXPECT_FALSE(gesture.spend(t0 + 8s));
  gesture.input(t0 + 8s);
  EXPECT_TRUE(gesture.spend(t0 + 9s));
}

}  // namespace
}  // namespace morvane
