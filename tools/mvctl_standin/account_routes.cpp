/*
 * Serves the account routes over one AccountStore that every handler shares. The launcher calls
 * authorize-url to open a hand-off, then polls with the id and secret until the user presses
 * Continue on the browser page; the poll hands over a bearer token. The launcher trades that token
 * for one-time codes at launcher-session, and /auth/launcher turns a code into the session cookie
 * that signed_in checks later. The three API routes answer a JSON envelope of code, msg and data,
 * and each refuses a request that lacks the launcher key.
 */
#include "account_routes.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "dashboard_pages.h"
#include "platform/files.h"
#include "util/form_urlencoded.h"
#include "util/text.h"

namespace standin {
namespace {

using nlohmann::json;

// /auth/launcher sets this cookie and signed_in reads it, so both must use the same name.
constexpr const char* kSessionCookie = "morvane_session";

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Everything after the first '?' is decoded as form pairs; a target with no '?' gives no pairs.
Pairs query_pairs(const HttpRequest& request) {
  const size_t question = request.target.find('?');
  if (question == std::string::npos) return {};
  return morvane::parse_form_urlencoded(std::string_view(request.target).substr(question + 1));
}

// The first pair with the name wins and later duplicates are ignored. Because nullopt compares
// unequal to any string, a missing parameter fails the equality checks its callers make.
std::optional<std::string> first_value(const Pairs& pairs, const std::string& name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return value;
  }
  return std::nullopt;
}

HttpResponse api(int status, const json& body) {
  return HttpResponse{status, "application/json", {}, body.dump()};
}

// Every caller passes a body code equal to the status times 100, for example 403 with 40300.
HttpResponse api_error(int status, int code, const std::string& message) {
  return api(status, {{"code", code}, {"msg", message}});
}

// A body code of 0 with msg "ok" marks success, and the payload goes under data.
HttpResponse api_ok(const json& data) {
  return api(200, {{"code", 0}, {"msg", "ok"}, {"data", data}});
}

// The launcher proves itself with the key it keeps in the instance's data folder.
bool from_launcher(const HttpRequest& request, const ServerContext& context) {
  // The key file is read again on every request, so a rewritten key takes effect at once. With no
  // file, every launcher request is refused.
  auto text = morvane::read_file(context.instance_dir / "data" / "desktop-launcher.key");
  if (!text) return false;
  // Trimming drops surrounding whitespace, such as the newline at the end of the file.
  const std::string key(morvane::trim_white(*text));
  // A key shorter than 32 characters is refused even when the header matches it.
  return key.size() >= 32 && same_secret(request.header("X-Morvane-Launcher"), key);
}

std::string base_url(const ServerContext& context) {
  return fmt::format("http://127.0.0.1:{}", context.port);
}

HttpResponse authorize_url(const HttpRequest& request, const ServerContext& context,
                           AccountStore& store) {
  if (!from_launcher(request, context)) return api_error(403, 40300, "unknown launcher");
  const Pairs pairs = query_pairs(request);
  // The redirect_uri must be exactly this server's callback, and handoff must be "1". A missing or
  // different value for either one gives 400.
  if (first_value(pairs, "redirect_uri") != base_url(context) + "/auth/tarsel/callback" ||
      first_value(pairs, "handoff") != "1") {
    return api_error(400, 40000, "redirect_uri must be this server's sign-in callback");
  }
  // Only the id appears in the browser URL. The secret goes back to the launcher alone, and poll
  // demands it.
  const HandoffGrant grant = store.begin_handoff();
  return api_ok({{"authorize_url", base_url(context) + "/account/authorize?handoff=" + grant.id},
                 {"handoff",
                  {{"id", grant.id}, {"secret", grant.secret}, {"expires_in", grant.expires_in}}}});
}

HttpResponse poll_handoff(const HttpRequest& request, const ServerContext& context,
                          AccountStore& store) {
  if (!from_launcher(request, context)) return api_error(403, 40300, "unknown launcher");
  // Parsing runs with exceptions off. Malformed JSON yields a discarded value, which is not an
  // object, so it falls into the 400 below.
  const json body = json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("id") || !body["id"].is_string() ||
      !body.contains("secret") || !body["secret"].is_string()) {
    return api_error(400, 40000, "id and secret are required");
  }
  // A Completed answer erases the hand-off inside the store, so any later poll for the same id
  // gets 404.
  const PollAnswer answer =
      store.poll(body["id"].get<std::string>(), body["secret"].get<std::string>());
  switch (answer.state) {
    case PollAnswer::State::Unknown:
      return api_error(404, 40400, "sign-in hand-off not found or expired");
    case PollAnswer::State::WrongSecret:
      return api_error(403, 40300, "wrong hand-off secret");
    case PollAnswer::State::Pending:
      return api_ok({{"status", "pending"}});
    case PollAnswer::State::Completed:
      return api_ok({{"status", "completed"}, {"result", {{"token", answer.token}}}});
  }
  // Reached only if the state holds a value outside the four enumerators.
  return api_error(500, 50000, "unreachable");
}

HttpResponse launcher_session(const HttpRequest& request, const ServerContext& context,
                              AccountStore& store) {
  if (!from_launcher(request, context)) return api_error(403, 40300, "unknown launcher");
  const std::string authorization = request.header("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  std::optional<std::string> code;
  // The header must start with exactly "Bearer ", and everything after it is taken as the token.
  if (authorization.starts_with(kBearer)) {
    code = store.launcher_code(authorization.substr(kBearer.size()));
  }
  // An unknown token gets 401, and so does a missing bearer. Tokens live only in memory, so after
  // a server restart this answer tells the launcher to sign in again.
  if (!code) return api_error(401, 40100, "session expired; sign in again");
  return api_ok({{"code", *code}});
}

// Splits the header at ';', trims each piece and returns the value of the first piece that starts
// with "name=". For "a=1; morvane_session=abc" it returns "abc". Because the match includes the
// '=', a cookie called "morvane_session2" does not match.
std::optional<std::string> cookie_value(const HttpRequest& request, const std::string& name) {
  const std::string cookies = request.header("Cookie");
  size_t at = 0;
  while (at < cookies.size()) {
    size_t end = cookies.find(';', at);
    if (end == std::string::npos) end = cookies.size();
    std::string_view piece = morvane::trim_white(std::string_view(cookies).substr(at, end - at));
    if (piece.starts_with(name + "=")) return std::string(piece.substr(name.size() + 1));
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

bool signed_in(const HttpRequest& request, AccountStore& store) {
  auto session = cookie_value(request, kSessionCookie);
  return session && store.session_known(*session);
}

void add_account_routes(Routes& routes, const ServerContext& context,
                        std::shared_ptr<AccountStore> store) {
  // The handlers capture context by value and the store by shared_ptr, so the store lives as long
  // as any route that uses it.
  routes["GET /api/v1/user/tarsel/authorize-url"] = [context, store](const HttpRequest& r) {
    return authorize_url(r, context, *store);
  };
  routes["POST /api/v1/user/tarsel/handoff/poll"] = [context, store](const HttpRequest& r) {
    return poll_handoff(r, context, *store);
  };
  routes["POST /api/v1/user/launcher-session"] = [context, store](const HttpRequest& r) {
    return launcher_session(r, context, *store);
  };

  // The pages the hand-off opens in the user's browser: "Continue" signs the local user in.
  routes["GET /account/authorize"] = [store](const HttpRequest& r) {
    auto handoff = first_value(query_pairs(r), "handoff");
    // The page is shown only while the hand-off waits. An unknown, expired or already completed
    // hand-off gets the expired page with 404.
    if (!handoff || !store->handoff_waiting(*handoff)) return html(404, expired_html());
    return html(200, authorize_html(*handoff));
  };
  routes["POST /account/authorize"] = [store](const HttpRequest& r) {
    auto handoff = first_value(morvane::parse_form_urlencoded(r.body), "handoff");
    // complete_handoff refuses a hand-off that has already finished, so pressing Continue a second
    // time also gets 404.
    if (!handoff || !store->complete_handoff(*handoff)) return html(404, expired_html());
    return html(200, signed_in_html());
  };

  // The launcher URL: a one-time code opens a browser session on the dashboard.
  routes["GET /auth/launcher"] = [context, store](const HttpRequest& r) {
    auto code = first_value(query_pairs(r), "code");
    // redeem_code spends the code, so reloading the same launcher URL gets no session.
    auto session = code ? store->redeem_code(*code) : std::nullopt;
    // With no session, the browser is redirected to the dashboard root without a cookie.
    if (!session) return HttpResponse{302, "text/plain; charset=utf-8", {{"Location", "/"}}, ""};
    HttpResponse response = html(200, dashboard_html(context.port, true));
    // The cookie is HttpOnly, scoped to the whole site, and sent with top-level navigations under
    // SameSite=Lax.
    response.headers.emplace_back("Set-Cookie", fmt::format("{}={}; Path=/; HttpOnly; SameSite=Lax",
                                                            kSessionCookie, *session));
    return response;
  };
}

}  // namespace standin
