#pragma once
// What the user asked for in one window and still waits for its answer. An ask starts
// where the user's input leads to a navigation while the input's gesture lasts (see
// app/user_gesture.h), or where the user picks a download item of the context menu. From
// then on what the navigation's answer brings follows from the ask, however long the
// server takes, as in a browser: the download it turns into gets its one save dialog, and
// a redirect of it goes where the window's judge sends it, as the user's. The ask spends
// the credit of the input that started it, so one input still buys one thing.
//
// An ask lives exactly as long as its own load, in the page or in a frame: it ends when
// that load is over (finished, failed, dropped or stopped) or has turned into its
// download, and when a new page commits in the window. A navigation that starts no load
// (a move within the page, a link that saves at once) ends its ask kStartWithin after it.
// The input's credit is good for kBound from the input at most, which no redirect
// restarts and a working server never needs.
//
// A page cannot take an ask over: a navigation to the same address that carries no live
// consent of the user's (the page's own, or one whose input had bought something already)
// voids the ask. A voided ask keeps its place until its load ends, so that it still
// counts as waiting.
//
// WebKitGTK does not say which navigation a redirect belongs to (it reports which load was
// redirected only after the redirect is decided). A redirect that WebKit marks as the
// continuation of a navigation the user started carries that navigation's consent only
// when one navigation of the user's waits; with more, or none, it carries nothing. A
// navigation of the user's that bought nothing (its gesture had expired or was spent)
// waits too, so that its redirects never borrow another ask's credit.
//
// At most kMost asks are kept. At the limit an ask without a live credit gives way first.
// One with a live credit gives way only to an input's first ask: first one whose input
// another kept ask still serves (the frames one click starts), else the oldest. Any other
// new ask is then not kept. Once a waiting navigation was left out so, no redirect carries a
// consent until a new page commits in the window.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/user_gesture.h"

namespace morvane {

class UserAsks {
 public:
  using Clock = Consent::Clock;
  // A load that an ask follows, numbered by the asks.
  using Load = uint64_t;

  static constexpr std::chrono::minutes kBound{5};
  // Time enough for a navigation's load to start; as long as a gesture lasts.
  static constexpr std::chrono::seconds kStartWithin = UserGesture::kLifetime;
  // Enough for the navigations a few inputs start at once (a link, a few frames).
  static constexpr size_t kMost = 32;

  // A navigation to `url` goes on. Its consent is that of the gesture that WebKit says
  // started it, or for a redirect what redirect() gave; empty when nothing of the user's
  // started it. Without a live consent, it voids the asks for that address. A fresh one
  // (not a redirect) with a consent waits for its load: the user's ask when the consent is
  // live, else a navigation of the user's that bought nothing. A redirect makes no new
  // ask: its ask follows its load (load_redirected).
  void navigation(const std::string& url, const Consent& consent, bool redirect,
                  Clock::time_point now = Clock::now());
  // A load of `url` started in the window. When it is the load of a waiting navigation to
  // that address, its number: the shell reports on that load from then on.
  std::optional<Load> load_started(const std::string& url, Clock::time_point now = Clock::now());
  // The load was redirected to `url` and goes on there.
  void load_redirected(Load load, const std::string& url);
  // The load's answer came, with its Content-Disposition header ("" without one). WebKit
  // downloads an attachment: from now on the ask waits only for that download.
  void load_answered(Load load, std::string_view content_disposition);
  // The load is over: finished, failed, dropped or stopped.
  void load_ended(Load load);
  // A download item of the context menu, picked: an ask for that address with a credit of
  // its own, however long the menu was open. The page's gesture gets nothing from it.
  void picked(const std::string& url, Clock::time_point now = Clock::now());
  // The consent that a redirect of a navigation the user started carries: that of the one
  // navigation of the user's still waiting; empty when none or more than one waits.
  Consent redirect(Clock::time_point now = Clock::now());
  // Whether a download of `url` is the user's ask: an ask for that very address waits and
  // its input has bought nothing yet. The ask ends, and its input is spent.
  bool take_download(const std::string& url, Clock::time_point now = Clock::now());
  // A new page committed in the window: the last page's loads are over.
  void page_committed();

 private:
  enum class Stage {
    // Decided; its load has not started.
    Starting,
    Loading,
    // Its answer turns into its download.
    Downloading,
  };
  struct Ask {
    std::string url;
    // Empty once voided, and for a navigation that bought nothing.
    Consent consent;
    // A navigation, which a redirect may carry on; a menu pick is none.
    bool navigation;
    Stage stage = Stage::Starting;
    Load load = 0;
    // When it ends if its load has not started by then.
    Clock::time_point start_by;
    // The input's kBound: when its download, if it turned into one, stops being waited for.
    Clock::time_point bound;
  };

  // A navigation still waiting for its answer: what a redirect may continue.
  static bool waiting(const Ask& ask) { return ask.navigation && ask.stage != Stage::Downloading; }
  void add(Ask ask, Clock::time_point now);
  void drop_ended(Clock::time_point now);
  Ask* following(Load load);

  std::vector<Ask> asks_;
  Load last_load_ = 0;
  // A waiting navigation was left out at the limit.
  bool lost_track_ = false;
};

}  // namespace morvane
