#include "dashboard_pages.h"

#include <fmt/format.h>

#include "util/url_encoding.h"

namespace standin {
namespace {

// These templates go through fmt::runtime, so a literal brace added to them must be doubled, or
// formatting throws at run time.
constexpr const char* kHead = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{title}</title>
<link rel="stylesheet" href="/assets/dashboard.css">
<script src="/assets/dashboard.js"></script>
</head>
)";

constexpr const char* kDashboardBody = R"(<body>
<header>
<h1>Morvane</h1>
<span id="account">{account}</span>
<a id="sign-in" href="{sign_in}">Sign in</a>
<a id="server-sign-in" href="/auth/tarsel/login">Sign in through the server</a>
<a id="slow-server-sign-in" href="/auth/tarsel/slow-login">Sign in (slow server)</a>
</header>
<main>
<p class="note">This is the dashboard of the mvctl stand-in, not of a real Morvane server.</p>
<p id="desktop">Opened in a web browser.</p>
<ul>
<li><a id="docs" href="/docs" target="_blank">Documentation (new tab)</a></li>
<li><a id="community" href="https://community.morvane.example/forum?topic=desktop">Community forum</a></li>
<li><a id="support-mail" href="mailto:support@morvane.example?subject=Desktop">Write to support</a></li>
<li><button id="open-help" type="button">Help centre (pop-up)</button></li>
<li><button id="open-docs" type="button">Documentation (pop-up)</button></li>
</ul>
</main>
</body>
</html>
)";

constexpr const char* kCss = R"(body { font-family: sans-serif; margin: 0; color: #1f2933; }
header { display: flex; gap: 1rem; align-items: center; padding: 0.5rem 1rem; background: #e4e7eb; }
main { padding: 1rem; }
.note { color: #616e7c; }
)";

// Reads the launcher's description while the page is being parsed, as a dashboard script
// would, and opens two pop-ups on request.
constexpr const char* kScript = R"(var desktop = window.__MORVANE_DESKTOP__;
document.addEventListener("DOMContentLoaded", function () {
  if (desktop) {
    document.getElementById("desktop").textContent = "Opened in Morvane Desktop " + desktop.version + ".";
  }
  var help = document.getElementById("open-help");
  if (help) help.addEventListener("click", function () {
    window.__opened = window.open("https://help.morvane.example/getting-started", "_blank");
  });
  var docs = document.getElementById("open-docs");
  if (docs) docs.addEventListener("click", function () {
    window.__opened = window.open("/docs", "_blank");
  });
});
)";

// Only the head is formatted. The body is appended as given, so braces in an already-formatted
// body are kept as they are.
std::string page(const std::string& title, const std::string& body) {
  return fmt::format(fmt::runtime(kHead), fmt::arg("title", title)) + body;
}

}  // namespace

std::string page_sign_in_url(uint16_t port) {
  // The port goes into the loopback callback, e.g. 8080 gives ":8080/auth/tarsel/callback" after
  // the host. The whole callback is then percent-encoded as the one redirect_uri value.
  const std::string callback = fmt::format("http://127.0.0.1:{}/auth/tarsel/callback", port);
  return "https://account.morvane.example/authorize?client_id=morvane-server&redirect_uri=" +
         morvane::percent_encode_except_unreserved(callback);
}

std::string dashboard_html(uint16_t port, bool signed_in) {
  // The address holds only unreserved characters, "%" and "&": "&" is escaped for HTML.
  std::string sign_in = page_sign_in_url(port);
  // The search resumes one past the found "&", inside the inserted "amp;", so the replacement is
  // never matched again. With the single "&" before redirect_uri, the loop runs once.
  for (size_t at = sign_in.find('&'); at != std::string::npos; at = sign_in.find('&', at + 1)) {
    sign_in.replace(at, 1, "&amp;");
  }
  // signed_in changes only the account text; the sign-in link is the same either way.
  return page("Morvane", fmt::format(fmt::runtime(kDashboardBody),
                                     fmt::arg("account", signed_in ? "Signed in" : "Not signed in"),
                                     fmt::arg("sign_in", sign_in)));
}

// These pages have no placeholders in their bodies; only the title passes through the head
// template.
std::string docs_html() {
  return page("Morvane documentation",
              "<body>\n<main>\n<h1>Documentation</h1>\n<p id=\"docs-page\">How to use the "
              "stand-in dashboard.</p>\n<a href=\"/\">Back to the dashboard</a>\n</main>\n"
              "</body>\n</html>\n");
}

// The handoff id goes into a hidden form field, which the Continue button posts back to
// /account/authorize.
std::string authorize_html(const std::string& handoff) {
  return page("Sign in to Morvane",
              fmt::format("<body>\n<main>\n<h1>Sign in to Morvane</h1>\n<p>Morvane Desktop asks "
                          "to sign in to your local Morvane server as the local user.</p>\n"
                          "<form method=\"post\" action=\"/account/authorize\">\n"
                          "<input type=\"hidden\" name=\"handoff\" value=\"{}\">\n"
                          "<button type=\"submit\">Continue</button>\n</form>\n</main>\n"
                          "</body>\n</html>\n",
                          handoff));
}

std::string signed_in_html() {
  return page("Signed in",
              "<body>\n<main>\n<h1>You are signed in</h1>\n<p>You can close this page and return "
              "to Morvane Desktop.</p>\n</main>\n</body>\n</html>\n");
}

std::string expired_html() {
  return page("Sign-in expired",
              "<body>\n<main>\n<h1>This sign-in request has expired</h1>\n<p>Start the sign-in "
              "again from Morvane Desktop.</p>\n</main>\n</body>\n</html>\n");
}

// Both assets are answered with status 200 and no extra headers. These are the paths kHead refers
// to, so without these routes every page gets 404 for its stylesheet and script.
void add_asset_routes(Routes& routes) {
  routes["GET /assets/dashboard.css"] = [](const HttpRequest&) {
    return HttpResponse{200, "text/css; charset=utf-8", {}, kCss};
  };
  routes["GET /assets/dashboard.js"] = [](const HttpRequest&) {
    return HttpResponse{200, "text/javascript; charset=utf-8", {}, kScript};
  };
}

// Shared by the other page files, so every HTML answer carries the same UTF-8 content type.
HttpResponse html(int status, std::string body) {
  return HttpResponse{status, "text/html; charset=utf-8", {}, std::move(body)};
}

}  // namespace standin
