// The dashboard window's navigation guard: the decision for each kind of target, and what
// the guard does besides answering (the system opener, the sign-in resume).

#include "dashboard/navigation_guard.h"

#include <gtest/gtest.h>

#include "fake_app.h"
#include "session/sign_in_flags.h"

namespace morvane {
namespace {

using testing::FakeApp;

constexpr const char* kEndpoint = "http://127.0.0.1:5300";
const std::string kCallback = "http://127.0.0.1:5300/auth/tarsel/callback";
const std::string kEncodedCallback = "http%3A%2F%2F127.0.0.1%3A5300%2Fauth%2Ftarsel%2Fcallback";

GuardDecision judge(const std::string& target, const std::string& endpoint = kEndpoint) {
  auto endpoint_url = parse_url(endpoint).value();
  auto url = parse_url(target);
  EXPECT_TRUE(url.has_value()) << target;
  return judge_navigation(*url, url_origin(endpoint_url));
}

TEST(NavigationGuard, DecidesByTheTargetAlone) {
  using D = GuardDecision;
  struct Case {
    std::string target;
    GuardDecision expected;
  };
  const Case cases[] = {
      // The server's own origin, whatever follows; even a matching redirect_uri.
      {"http://127.0.0.1:5300/", D::Allow},
      {"http://127.0.0.1:5300/any/path?q=1#frag", D::Allow},
      {"http://127.0.0.1:5300/login?redirect_uri=" + kEncodedCallback, D::Allow},
      {"HTTP://127.0.0.1:5300/x", D::Allow},
      // Another host or port is another origin.
      {"http://localhost:5300/", D::OpenExternally},
      {"http://127.0.0.1/", D::OpenExternally},
      {"https://127.0.0.1:5300/", D::OpenExternally},
      // In-page schemes.
      {"about:blank", D::Allow},
      {"data:text/html,hello", D::Allow},
      {"blob:http://127.0.0.1:5300/uuid", D::Allow},
      {"blob:https://elsewhere.example/uuid", D::Allow},
      // The page's own sign-in, plain, encoded, with an encoded name, with a fragment.
      {"https://accounts.example/authorize?redirect_uri=" + kCallback, D::ResumeSignIn},
      {"https://accounts.example/authorize?client=x&redirect_uri=" + kEncodedCallback,
       D::ResumeSignIn},
      {"https://accounts.example/authorize?%72edirect_uri=" + kEncodedCallback, D::ResumeSignIn},
      {"https://accounts.example/authorize?redirect_uri=" + kEncodedCallback + "%23x",
       D::ResumeSignIn},
      {"https://accounts.example/a?&&redirect_uri=https://x.example/cb&redirect_uri=" +
           kEncodedCallback + "&",
       D::ResumeSignIn},
      // Near misses go to the browser: a query on the value (even an empty one), a
      // trailing slash, a relative value, another origin in the value.
      {"https://accounts.example/a?redirect_uri=" + kEncodedCallback + "%3F", D::OpenExternally},
      {"https://accounts.example/a?redirect_uri=" + kEncodedCallback + "%3Fx%3D1",
       D::OpenExternally},
      {"https://accounts.example/a?redirect_uri=" + kEncodedCallback + "%2F", D::OpenExternally},
      {"https://accounts.example/a?redirect_uri=%2Fauth%2Ftarsel%2Fcallback", D::OpenExternally},
      {"https://accounts.example/a?redirect_uri=http://localhost:5300/auth/tarsel/callback",
       D::OpenExternally},
      {"https://accounts.example/a?redirect_url=" + kEncodedCallback, D::OpenExternally},
      // Outside links and everything else.
      {"mailto:someone@example.com", D::OpenExternally},
      {"HTTPS://Example.COM/Page", D::OpenExternally},
      {"file:///etc/passwd", D::Deny},
      {"ftp://example.com/file", D::Deny},
      {"ws://127.0.0.1:5300/socket", D::Deny},
      {"javascript:alert(1)", D::Deny},
      {"morvane://localhost/index.html", D::Deny},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge(c.target), c.expected) << c.target;
  }
}

TEST(NavigationGuard, EndpointWithAPathStillComparesByOrigin) {
  EXPECT_EQ(judge("http://127.0.0.1:5300/other", "http://127.0.0.1:5300/base/"),
            GuardDecision::Allow);
  // The callback must be exactly "/auth/tarsel/callback", not below the endpoint's path.
  EXPECT_EQ(judge("https://a.example/?redirect_uri=http://127.0.0.1:5300/base/auth/tarsel/callback",
                  "http://127.0.0.1:5300/base/"),
            GuardDecision::OpenExternally);
}

// A navigation right after a new input of the user.
NavigationRequest by_user(const std::string& url, UserGesture& gesture) {
  gesture.input();
  return {url, gesture.consent()};
}

TEST(NavigationGuard, OpensOutsideLinksWholeAndKeepsTheWindowWhereItIs) {
  FakeApp app;
  NavigationGuard guard(app, kEndpoint, parse_url(kEndpoint).value());
  UserGesture g;
  EXPECT_EQ(guard.on_navigation(by_user("https://example.com/a?b=c#frag", g)),
            NavigationVerdict::Deny);
  EXPECT_EQ(guard.on_navigation(by_user("mailto:someone@example.com", g)), NavigationVerdict::Deny);
  EXPECT_EQ(guard.on_navigation(by_user("file:///etc/passwd", g)), NavigationVerdict::Deny);
  EXPECT_EQ(guard.on_navigation(by_user("http://127.0.0.1:5300/page", g)),
            NavigationVerdict::Allow);
  EXPECT_EQ(guard.on_navigation(by_user("not a url", g)), NavigationVerdict::Deny);
  auto calls = app.recording_opener().calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].target, "https://example.com/a?b=c#frag");
  EXPECT_EQ(calls[1].target, "mailto:someone@example.com");
}

// Frames, timers and scripts of the page, also seconds after an input that bought nothing
// (a click that only focused the window): the answers stay, but nothing leaves for the
// browser or the mail program, and the page's sign-in is not replaced.
TEST(NavigationGuard, OpensNothingForANavigationTheUserDidNotStart) {
  FakeApp app;
  NavigationGuard guard(app, kEndpoint, parse_url(kEndpoint).value());
  // Each target with no gesture, and with a gesture of its own that expired unspent.
  for (const std::string& url :
       {std::string("https://example.com/embed"), std::string("mailto:someone@example.com"),
        "https://accounts.example/authorize?redirect_uri=" + kCallback}) {
    SCOPED_TRACE(url);
    UserGesture stale;
    stale.input(UserGesture::Clock::now() - std::chrono::seconds(8));
    EXPECT_EQ(guard.on_navigation({url}), NavigationVerdict::Deny);
    EXPECT_EQ(guard.on_navigation({url, stale.consent()}), NavigationVerdict::Deny);
    EXPECT_FALSE(stale.consent().credit()->spent());
  }
  EXPECT_EQ(guard.on_navigation({"http://127.0.0.1:5300/page"}), NavigationVerdict::Allow);
  EXPECT_EQ(guard.on_navigation({"data:text/html,x"}), NavigationVerdict::Allow);
  EXPECT_TRUE(app.recording_opener().calls().empty());
  EXPECT_EQ(app.spawn_count(), 0u);
}

// One click whose page asks for many outside addresses (window.open in a loop, frames of
// another site, a timer after the first) opens the first; the next click one more.
TEST(NavigationGuard, OneInputOpensOneOutsideAddress) {
  FakeApp app;
  NavigationGuard guard(app, kEndpoint, parse_url(kEndpoint).value());
  UserGesture gesture;
  gesture.input();
  for (int i = 0; i < 40; ++i) {
    const std::string url = "https://popups.example/" + std::to_string(i);
    EXPECT_EQ(guard.on_navigation({url, gesture.consent()}), NavigationVerdict::Deny);
    // What the page's own origin loads spends nothing.
    EXPECT_EQ(guard.on_navigation({"http://127.0.0.1:5300/next", gesture.consent()}),
              NavigationVerdict::Allow);
  }
  gesture.input();
  EXPECT_EQ(guard.on_navigation({"mailto:a@example.com", gesture.consent()}),
            NavigationVerdict::Deny);
  EXPECT_EQ(guard.on_navigation({"mailto:b@example.com", gesture.consent()}),
            NavigationVerdict::Deny);
  auto calls = app.recording_opener().calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].target, "https://popups.example/0");
  EXPECT_EQ(calls[1].target, "mailto:a@example.com");
}

// While a hand-off runs (another window's sign-in, or the page's earlier one), the page's
// sign-in is only refused: no second task, and the user's gesture stays for what they do
// next.
TEST(NavigationGuard, NoSignInResumeWhileAHandOffRuns) {
  FakeApp app;
  NavigationGuard guard(app, kEndpoint, parse_url(kEndpoint).value());
  UserGesture gesture;
  sign_in_in_progress = true;
  EXPECT_EQ(guard.on_navigation(
                by_user("https://accounts.example/authorize?redirect_uri=" + kCallback, gesture)),
            NavigationVerdict::Deny);
  sign_in_in_progress = false;
  EXPECT_TRUE(gesture.unspent());
  EXPECT_EQ(app.spawn_count(), 0u);
}

TEST(NavigationGuard, AFailingOpenerStillCancels) {
  FakeApp app;
  app.recording_opener().fail_with("no browser");
  NavigationGuard guard(app, kEndpoint, parse_url(kEndpoint).value());
  UserGesture gesture;
  EXPECT_EQ(guard.on_navigation(by_user("https://example.com/", gesture)), NavigationVerdict::Deny);
}

}  // namespace
}  // namespace morvane
