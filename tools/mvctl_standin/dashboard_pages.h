#pragma once
// The stand-in server's web pages: a small dashboard (with the links and pop-ups a real
// dashboard has: same-origin assets, a new-tab link, links to other sites, window.open
// calls and the page's own account sign-in, directly or through the server), and the
// account pages that the launcher's sign-in hand-off opens in the user's browser.

#include <cstdint>
#include <string>

#include "http_server.h"

namespace standin {

// Where the page's own account sign-in goes: the account service, with this server's
// callback as redirect_uri. The stand-in has no account service of that kind: inside
// Morvane Desktop the launcher replaces this navigation with its own sign-in hand-off.
std::string page_sign_in_url(uint16_t port);

// The dashboard at "/" (and at "/auth/launcher" after a launcher sign-in).
std::string dashboard_html(uint16_t port, bool signed_in);
std::string docs_html();
// The authorize page of a waiting hand-off; `handoff` is an id this server issued.
std::string authorize_html(const std::string& handoff);
std::string signed_in_html();
std::string expired_html();

// GET /assets/dashboard.css and GET /assets/dashboard.js.
void add_asset_routes(Routes& routes);

HttpResponse html(int status, std::string body);

}  // namespace standin
