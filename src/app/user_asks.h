#pragma once
// What the user asked for in one window and still waits for its answer. An ask starts
// where the user's input leads to a navigation while the input's gesture lasts (see
// app/user_gesture.h), or where the user picks a download item of the context menu. From
// then on what the navigation's answer brings follows from the ask, however long the
// server takes, as in a browser: the download it turns into gets its one save dialog, and
// a redirect of it goes where the window's judge sends it, as the user's. The ask spends
// the credit of the input that started it, so one input still buys one thing.
//
// An ask ends when its navigation has committed as a page, failed or turned into its
// download, and in any case after kBound, which a working server never needs. A page
// cannot take an ask over: a navigation to the same address that nothing of the user's
// started ends it.
//
// WebKitGTK does not say which navigation a redirect belongs to. A redirect that WebKit
// marks as the continuation of a navigation the user started follows the newest such
// navigation still waiting: the user's ask, or one that bought nothing (the gesture of its
// input had expired or was spent), whose redirects buy nothing either.

#include <chrono>
#include <string>
#include <vector>

#include "app/user_gesture.h"

namespace morvane {

class UserAsks {
 public:
  using Clock = Consent::Clock;
  static constexpr std::chrono::minutes kBound{5};

  // A navigation to `url` goes on, with the consent of the gesture that WebKit says started
  // it (none when nothing of the user's did). With a live consent it is the user's ask from
  // now on; with a spent or expired one it waits as a navigation that bought nothing;
  // without one, no ask is left for that address.
  void navigation(const std::string& url, const Consent& consent,
                  Clock::time_point now = Clock::now());
  // A download item of the context menu, picked: an ask for that address with a credit of
  // its own, however long the menu was open. The page's gesture gets nothing from it.
  void picked(const std::string& url, Clock::time_point now = Clock::now());
  // The consent that a redirect of a navigation the user started carries: that of the
  // newest such navigation still waiting; empty when none waits.
  Consent redirect(Clock::time_point now = Clock::now()) const;
  // Whether a download of `url` is the user's ask: an ask for that very address waits and
  // its input has bought nothing yet. The ask ends, and its input is spent.
  bool take_download(const std::string& url, Clock::time_point now = Clock::now());
  // The navigation to `url` failed.
  void failed(const std::string& url);
  // A new page committed in the window: the last page's navigations are over.
  void page_committed();

 private:
  struct Ask {
    std::string url;
    // Null for a navigation that bought nothing.
    std::shared_ptr<InputCredit> credit;
    Clock::time_point until;
    // A navigation, which a redirect may carry on; a menu pick is none.
    bool navigation;
  };

  void add(const std::string& url, std::shared_ptr<InputCredit> credit, bool navigation,
           Clock::time_point now);
  void end(const std::string& url);

  std::vector<Ask> asks_;
};

}  // namespace morvane
