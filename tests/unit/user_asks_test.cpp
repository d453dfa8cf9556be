// What the user asked for in a window follows through to what the server's answer brings,
// however long it takes, and no page can take an ask over or use it twice.

#include "app/user_asks.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using namespace std::chrono_literals;

const auto t0 = UserAsks::Clock::time_point{} + 100s;
const std::string kExport = "http://127.0.0.1:5300/downloads/built";
const std::string kLatest = "http://127.0.0.1:5300/downloads/latest";

TEST(UserAsks, WhatTheUsersNavigationBringsFollowsThroughHoweverLongTheServerTakes) {
  // An export built for seven seconds, with a click elsewhere meanwhile.
  UserGesture gesture;
  UserAsks asks;
  gesture.input(t0);
  asks.navigation(kExport, gesture.consent(), t0 + 1s);
  gesture.input(t0 + 3s);
  EXPECT_TRUE(asks.take_download(kExport, t0 + 8s));
  EXPECT_TRUE(gesture.unspent(t0 + 4s));  // the later click keeps its own gesture

  // A redirect six seconds on carries the ask, and its target turns into the download.
  gesture.input(t0);
  asks.navigation(kLatest, gesture.consent(), t0);
  const Consent redirected = asks.redirect(t0 + 6s);
  EXPECT_TRUE(redirected.live(t0 + 6s));
  asks.navigation(kExport, redirected, t0 + 6s);
  EXPECT_TRUE(asks.take_download(kExport, t0 + 7s));

  // A redirect to another site spends the input once: what reaches the browser is one.
  gesture.input(t0);
  asks.navigation(kLatest, gesture.consent(), t0);
  EXPECT_TRUE(asks.redirect(t0 + 6s).spend(t0 + 6s));
  EXPECT_FALSE(asks.redirect(t0 + 6s).spend(t0 + 6s));
  EXPECT_FALSE(gesture.unspent(t0 + 1s));
}

TEST(UserAsks, AnAskEndsWithItsNavigationAndNoPageTakesItOver) {
  struct Case {
    const char* name;
    void (*after)(UserAsks&, UserGesture&);
    std::chrono::seconds answered_after;
    bool asks;
  };
  const Case cases[] = {
      {"answered after a minute", [](UserAsks&, UserGesture&) {}, 60s, true},
      // The ask started a second after the input.
      {"answered after the bound", [](UserAsks&, UserGesture&) {}, UserAsks::kBound + 2s, false},
      {"a later input", [](UserAsks&, UserGesture& g) { g.input(t0 + 2s); }, 7s, true},
      {"its page committed", [](UserAsks& a, UserGesture&) { a.page_committed(); }, 7s, false},
      {"it failed", [](UserAsks& a, UserGesture&) { a.failed(kExport); }, 7s, false},
      {"the page loaded the same address by itself",
       [](UserAsks& a, UserGesture&) { a.navigation(kExport, {}, t0 + 2s); }, 7s, false},
      {"its input bought something else", [](UserAsks&, UserGesture& g) { (void)g.spend(t0 + 2s); },
       7s, false},
      {"its download came already",
       [](UserAsks& a, UserGesture&) { (void)a.take_download(kExport, t0 + 2s); }, 7s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserGesture gesture;
    UserAsks asks;
    gesture.input(t0);
    asks.navigation(kExport, gesture.consent(), t0 + 1s);
    c.after(asks, gesture);
    EXPECT_EQ(asks.take_download(kExport, t0 + c.answered_after), c.asks);
  }
}

// A navigation becomes an ask only while the gesture of its input lasts, and only what the
// user started is carried on by a redirect.
TEST(UserAsks, OnlyALiveGestureStartsAnAsk) {
  UserGesture gesture;
  UserAsks asks;
  asks.navigation(kExport, {}, t0);
  EXPECT_FALSE(asks.take_download(kExport, t0));
  EXPECT_FALSE(asks.redirect(t0).live(t0));

  gesture.input(t0);
  asks.navigation(kExport, gesture.consent(), t0 + 6s);  // the gesture had expired
  EXPECT_FALSE(asks.take_download(kExport, t0 + 7s));
  EXPECT_FALSE(asks.redirect(t0 + 7s).live(t0 + 7s));

  gesture.input(t0);
  asks.navigation(kLatest, gesture.consent(), t0);
  asks.page_committed();
  EXPECT_FALSE(asks.redirect(t0 + 6s).live(t0 + 6s));

  // A redirect belongs to the newest navigation the user started: here one whose input
  // had already opened a page outside. It buys nothing, and takes nothing of the ask
  // before it.
  UserGesture first;
  first.input(t0);
  asks.navigation(kExport, first.consent(), t0);
  gesture.input(t0 + 1s);
  EXPECT_TRUE(gesture.spend(t0 + 1s));
  asks.navigation(kLatest, gesture.consent(), t0 + 1s);
  EXPECT_FALSE(asks.redirect(t0 + 6s).spend(t0 + 6s));
  EXPECT_TRUE(asks.take_download(kExport, t0 + 7s));
}

// One click that exports eight parts in hidden frames: one save dialog.
TEST(UserAsks, OneInputAsksOnce) {
  UserGesture gesture;
  UserAsks asks;
  gesture.input(t0);
  for (int part = 1; part <= 8; ++part) {
    asks.navigation(kExport + "?part=" + std::to_string(part), gesture.consent(), t0);
  }
  EXPECT_TRUE(asks.take_download(kExport + "?part=3", t0 + 7s));
  EXPECT_FALSE(asks.take_download(kExport + "?part=1", t0 + 7s));
}

// A download item picked in the context menu, however long after the right click: the
// user's ask by itself, once, and nothing a redirect or the page could carry on.
TEST(UserAsks, AMenuPickIsAnAskByItself) {
  UserAsks asks;
  asks.picked(kExport, t0 + 1h);
  EXPECT_FALSE(asks.redirect(t0 + 1h).live(t0 + 1h));
  EXPECT_TRUE(asks.take_download(kExport, t0 + 1h));
  EXPECT_FALSE(asks.take_download(kExport, t0 + 1h));
}

}  // namespace
}  // namespace morvane
