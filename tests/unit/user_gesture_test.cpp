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

// An input buys something only for a few seconds: a click that only focused the window or
// selected text is no gesture for what the page asks later (a key handler run by Escape,
// say). Everything that spends a gesture follows its lifetime.
TEST(UserGesture, AGestureExpiresSpentOrNot) {
  const auto t0 = UserGesture::Clock::time_point{} + 100s;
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
  }

  // An expired gesture's consent spends nothing, so that what it started earlier keeps
  // the input's credit.
  UserGesture expired;
  expired.input(t0);
  const Consent started = expired.consent();
  EXPECT_FALSE(expired.spend(t0 + 8s));
  EXPECT_FALSE(started.credit()->spent());

  // An expired gesture is over: the next input gives a new one.
  UserGesture gesture;
  gesture.input(t0);
  EXPECT_FALSE(gesture.spend(t0 + 8s));
  gesture.input(t0 + 8s);
  EXPECT_TRUE(gesture.spend(t0 + 9s));
}

}  // namespace
}  // namespace morvane
