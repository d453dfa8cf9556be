// What the user asked for in a window follows through to what the server's answer brings,
// however long it takes, for as long as its own load lasts; no page can take an ask over,
// use it twice, or have a redirect spend a credit that is not its navigation's.

#include "app/user_asks.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using namespace std::chrono_literals;

const auto t0 = UserAsks::Clock::time_point{} + 100s;
const std::string kExport = "http://127.0.0.1:5300/downloads/built";
const std::string kLatest = "http://127.0.0.1:5300/downloads/latest";
const std::string kShared = "http://127.0.0.1:5300/downloads/shared";
const std::string kDocs = "http://127.0.0.1:5300/docs";

// A window as the shell reports on it: the user's gesture and the asks.
struct Window {
  UserGesture gesture;
  UserAsks asks;

  // A navigation with the gesture's consent (or with `consent`), whose load starts at once.
  UserAsks::Load navigate(const std::string& url, UserAsks::Clock::time_point at) {
    return navigate(url, gesture.consent(), at);
  }
  UserAsks::Load navigate(const std::string& url, const Consent& consent,
                          UserAsks::Clock::time_point at) {
    asks.navigation(url, consent, /*redirect=*/false, at);
    return asks.load_started(url, at).value_or(0);
  }
};

TEST(UserAsks, WhatTheUsersNavigationBringsFollowsThroughHoweverLongTheServerTakes) {
  // An export built for seven seconds, with a click elsewhere meanwhile. The load ends as
  // its answer turns into the download, at times before the download is reported.
  Window window;
  window.gesture.input(t0);
  const auto load = window.navigate(kExport, t0 + 1s);
  ASSERT_NE(load, 0u);
  window.gesture.input(t0 + 3s);
  window.asks.load_answered(load, "attachment; filename=\"built.csv\"");
  window.asks.load_ended(load);
  EXPECT_TRUE(window.asks.take_download(kExport, t0 + 8s));
  EXPECT_TRUE(window.gesture.unspent(t0 + 4s));  // the later click keeps its own gesture

  // A redirect six seconds on carries the ask, and its target turns into the download.
  window.gesture.input(t0);
  const auto latest = window.navigate(kLatest, t0);
  const Consent redirected = window.asks.redirect(t0 + 6s);
  EXPECT_TRUE(redirected.live(t0 + 6s));
  window.asks.navigation(kExport, redirected, /*redirect=*/true, t0 + 6s);
  window.asks.load_redirected(latest, kExport);
  EXPECT_TRUE(window.asks.take_download(kExport, t0 + 7s));

  // A redirect to another site spends the input once: what reaches the browser is one.
  window.gesture.input(t0);
  window.navigate(kShared, t0);
  EXPECT_TRUE(window.asks.redirect(t0 + 6s).spend(t0 + 6s));
  EXPECT_FALSE(window.asks.redirect(t0 + 6s).spend(t0 + 6s));
  EXPECT_FALSE(window.gesture.unspent(t0 + 1s));
}

TEST(UserAsks, AnAskLivesAsLongAsItsOwnLoad) {
  using Step = void (*)(Window&, UserAsks::Load);
  struct Case {
    const char* name;
    Step after;
    std::chrono::seconds answered_after;
    bool asks;
  };
  const Case cases[] = {
      {"answered after a minute", [](Window&, UserAsks::Load) {}, 60s, true},
      // Counted from the input, not from the ask a second later.
      {"answered after the bound", [](Window&, UserAsks::Load) {}, UserAsks::kBound + 1s, false},
      {"a later input", [](Window& w, UserAsks::Load) { w.gesture.input(t0 + 2s); }, 7s, true},
      {"its load loaded a page, in a frame",
       [](Window& w, UserAsks::Load load) { w.asks.load_ended(load); }, 7s, false},
      {"its answer was dropped (a 204)",
       [](Window& w, UserAsks::Load load) {
         w.asks.load_answered(load, "");
         w.asks.load_ended(load);
       },
       7s, false},
      {"its answer was an inline file",
       [](Window& w, UserAsks::Load load) {
         w.asks.load_answered(load, "inline; filename=\"built.csv\"");
         w.asks.load_ended(load);
       },
       7s, false},
      {"its answer turned into its download",
       [](Window& w, UserAsks::Load load) {
         w.asks.load_answered(load, " Attachment ;filename=built.csv");
         w.asks.load_ended(load);
       },
       7s, true},
      {"its page committed", [](Window& w, UserAsks::Load) { w.asks.page_committed(); }, 7s, false},
      {"the page loaded the same address by itself",
       [](Window& w, UserAsks::Load) { w.navigate(kExport, {}, t0 + 2s); }, 7s, false},
      {"its input bought something else",
       [](Window& w, UserAsks::Load) { (void)w.gesture.spend(t0 + 2s); }, 7s, false},
      {"its download came already",
       [](Window& w, UserAsks::Load) { (void)w.asks.take_download(kExport, t0 + 2s); }, 7s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.gesture.input(t0);
    const auto load = window.navigate(kExport, t0 + 1s);
    c.after(window, load);
    EXPECT_EQ(window.asks.take_download(kExport, t0 + c.answered_after), c.asks);
  }
}

// A move within the page, or a link that saves at once, starts no load: its ask ends
// within seconds, and a later redirect of another ask is no tie with it.
TEST(UserAsks, ANavigationThatStartsNoLoadEndsWithinSeconds) {
  Window window;
  window.gesture.input(t0);
  window.asks.navigation(kDocs + "#install", window.gesture.consent(), false, t0);
  UserGesture later;
  later.input(t0 + 1s);
  window.navigate(kShared, later.consent(), t0 + 1s);
  EXPECT_FALSE(window.asks.redirect(t0 + 2s).live(t0 + 2s));
  EXPECT_TRUE(window.asks.redirect(t0 + 7s).live(t0 + 7s));

  const std::string blob = "blob:http://127.0.0.1:5300/6c0e";
  window.gesture.input(t0);
  window.asks.navigation(blob, window.gesture.consent(), false, t0);
  EXPECT_TRUE(window.asks.take_download(blob, t0 + 1s));
}

// WebKitGTK does not say which navigation a redirect continues: only a redirect that can
// be nothing else than the one navigation of the user's still waiting carries its consent.
TEST(UserAsks, ARedirectCarriesOnlyTheCreditOfTheNavigationItContinues) {
  struct Case {
    const char* name;
    // What waits besides the user's ask for the report, started by a click at t0.
    void (*besides)(Window&);
    bool carries;
  };
  const Case cases[] = {
      {"the ask alone", [](Window&) {}, true},
      {"another ask of the user's",
       [](Window& w) {
         UserGesture other;
         other.input(t0 + 1s);
         w.navigate(kExport, other.consent(), t0 + 1s);
       },
       false},
      {"another ask of the user's, over",
       [](Window& w) {
         UserGesture other;
         other.input(t0 + 1s);
         w.asks.load_ended(w.navigate(kExport, other.consent(), t0 + 1s));
       },
       true},
      {"a navigation of the user's that bought nothing",
       [](Window& w) {
         UserGesture spent;
         spent.input(t0 + 1s);
         (void)spent.spend(t0 + 1s);
         w.navigate(kExport, spent.consent(), t0 + 1s);
       },
       false},
      {"the page's own navigation elsewhere", [](Window& w) { w.navigate(kExport, {}, t0 + 1s); },
       true},
      {"a download item picked", [](Window& w) { w.asks.picked(kExport, t0 + 1s); }, true},
      {"another ask of the user's that turns into its download",
       [](Window& w) {
         UserGesture other;
         other.input(t0 + 1s);
         w.asks.load_answered(w.navigate(kExport, other.consent(), t0 + 1s), "attachment");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.gesture.input(t0);
    window.navigate(kShared, t0);
    c.besides(window);
    EXPECT_EQ(window.asks.redirect(t0 + 6s).spend(t0 + 6s), c.carries);
  }

  // The page asks for the same address by itself: that voids the ask, which waits on as
  // long as its load does. Neither its redirect nor that of another ask carries anything
  // until it is over.
  Window window;
  window.gesture.input(t0);
  const auto voided = window.navigate(kShared, t0);
  window.navigate(kShared, {}, t0 + 1s);
  EXPECT_FALSE(window.asks.redirect(t0 + 6s).live(t0 + 6s));
  UserGesture other;
  other.input(t0 + 6s);
  window.navigate(kExport, other.consent(), t0 + 6s);
  EXPECT_FALSE(window.asks.redirect(t0 + 7s).live(t0 + 7s));
  window.asks.load_ended(voided);
  EXPECT_TRUE(window.asks.redirect(t0 + 8s).live(t0 + 8s));
  EXPECT_FALSE(window.gesture.consent().credit()->spent());
}

// A click loads a page in a frame. Ten seconds later another click starts a report that
// the server sends to another site after six seconds in a hidden frame, sends the window
// to another site (its one thing), and a timer asks for the report again. Neither click's
// credit reaches the report's redirect.
TEST(UserAsks, AnEarlierClickLeavesNothingForALaterRedirect) {
  Window window;
  window.gesture.input(t0);
  window.asks.load_ended(window.navigate(kDocs, t0));
  const Consent first = window.gesture.consent();

  window.gesture.input(t0 + 10s);
  window.navigate(kShared, t0 + 10s);
  EXPECT_TRUE(window.gesture.spend(t0 + 10s));
  window.navigate(kShared, {}, t0 + 11500ms);
  EXPECT_FALSE(window.asks.redirect(t0 + 16s).spend(t0 + 16s));
  EXPECT_FALSE(window.asks.redirect(t0 + 17500ms).spend(t0 + 17500ms));
  EXPECT_FALSE(first.credit()->spent());
}

// The bound counts from the input: a redirect hop does not start it again, and past it the
// ask buys nothing but still waits while its load goes on.
TEST(UserAsks, TheBoundCountsFromTheInput) {
  Window window;
  window.gesture.input(t0);
  const auto load = window.navigate(kLatest, t0);
  const Consent hop = window.asks.redirect(t0 + 4min);
  EXPECT_TRUE(hop.live(t0 + 4min));
  window.asks.navigation(kExport, hop, /*redirect=*/true, t0 + 4min);
  window.asks.load_redirected(load, kExport);
  EXPECT_FALSE(window.asks.redirect(t0 + 5min + 1s).live(t0 + 5min + 1s));

  UserGesture later;
  later.input(t0 + 5min);
  window.navigate(kShared, later.consent(), t0 + 5min);
  EXPECT_FALSE(window.asks.redirect(t0 + 5min + 1s).live(t0 + 5min + 1s));
  EXPECT_FALSE(window.asks.take_download(kExport, t0 + 5min + 1s));
}

// A page that starts many navigations at once, in frames, on one click, does not push out
// the user's export that waits, whether the click bought something already or not.
TEST(UserAsks, TheLimitKeepsALiveAsk) {
  for (const bool spent_click : {true, false}) {
    SCOPED_TRACE(spent_click ? "a spent click" : "a fresh click");
    Window window;
    window.gesture.input(t0);
    window.navigate(kExport, t0);

    UserGesture click;
    click.input(t0 + 1s);
    if (spent_click) (void)click.spend(t0 + 1s);
    std::vector<UserAsks::Load> frames;
    for (size_t frame = 0; frame <= UserAsks::kMost; ++frame) {
      frames.push_back(
          window.navigate(kLatest + "?frame=" + std::to_string(frame), click.consent(), t0 + 1s));
    }
    // A navigation that was left out may still be waiting: no redirect can be told apart,
    // until a new page commits.
    for (const auto load : frames) window.asks.load_ended(load);
    EXPECT_FALSE(window.asks.redirect(t0 + 2s).live(t0 + 2s));
    EXPECT_TRUE(window.asks.take_download(kExport, t0 + 7s));

    window.asks.page_committed();
    window.gesture.input(t0 + 8s);
    window.navigate(kShared, t0 + 8s);
    EXPECT_TRUE(window.asks.redirect(t0 + 9s).live(t0 + 9s));
  }

  // Asks that all hold live credits: one whose input holds another gives way before the
  // oldest; with every input holding one, the oldest gives way.
  Window full;
  const auto navigate_alone = [&](const std::string& url) {
    UserGesture click;
    click.input(t0);
    full.navigate(url, click.consent(), t0);
  };
  UserGesture twice;
  twice.input(t0);
  navigate_alone(kExport + "?part=0");
  full.navigate(kLatest + "?first", twice.consent(), t0);
  for (size_t part = 1; part + 2 < UserAsks::kMost; ++part) {
    navigate_alone(kExport + "?part=" + std::to_string(part));
  }
  full.navigate(kLatest + "?second", twice.consent(), t0);
  navigate_alone(kExport + "?new");
  EXPECT_FALSE(full.asks.take_download(kLatest + "?first", t0 + 1s));
  EXPECT_TRUE(full.asks.take_download(kExport + "?part=0", t0 + 1s));
  navigate_alone(kExport + "?newer");
  navigate_alone(kExport + "?newest");
  EXPECT_FALSE(full.asks.take_download(kExport + "?part=1", t0 + 1s));
  EXPECT_TRUE(full.asks.take_download(kLatest + "?second", t0 + 1s));
  EXPECT_TRUE(full.asks.take_download(kExport + "?newest", t0 + 1s));
}

// One click that exports eight parts in hidden frames: one save dialog.
TEST(UserAsks, OneInputAsksOnce) {
  Window window;
  window.gesture.input(t0);
  for (int part = 1; part <= 8; ++part) {
    window.navigate(kExport + "?part=" + std::to_string(part), t0);
  }
  EXPECT_TRUE(window.asks.take_download(kExport + "?part=3", t0 + 7s));
  EXPECT_FALSE(window.asks.take_download(kExport + "?part=1", t0 + 7s));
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
