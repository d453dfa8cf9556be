/*
 * Builds the dashboard window and opens it. open_dashboard_window first asks sign_in for the
 * address to load. It then either brings an existing "dashboard" window forward, or parses the
 * endpoint and that address and hands the description from dashboard_window_spec to the app. The
 * description carries the init script, with desktop_info_json's object spliced into it, and a
 * navigation handler that holds a copy of a NavigationGuard built for the endpoint. Failures are
 * never returned: each becomes one line from report_failure.
 */
#include "dashboard/dashboard_window.h"

#include <cstdio>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "dashboard/navigation_guard.h"
#include "telemetry/json_text.h"

namespace morvane {
namespace {

// The marker in kInitScript that dashboard_init_script replaces. It appears in the script exactly
// once, as the argument of Object.freeze.
constexpr const char* kInfoPlaceholder = "__DESKTOP_INFO__";

// The click listener is registered for the capture phase (third argument true), so it sees a link
// before the page's own handlers do. A link whose default is already prevented, or that saves, is
// left to the webview. A same-origin link with target _blank sets location.href, so it loads in
// this window and passes the guard. In the window.open wrapper, a missing url, or one that new URL
// cannot resolve, is neither external nor local, so it goes to the original open kept in `open`.
constexpr const char* kInitScript = R"JS((function () {
  window.__MORVANE_DESKTOP__ = Object.freeze(__DESKTOP_INFO__);
  function resolved(href) {
    try {
      return new URL(href, location.href);
    } catch (e) {
      return null;
    }
  }
  function external(href) {
    var url = resolved(href);
    return url !== null && url.origin !== location.origin;
  }
  function local(href) {
    var url = resolved(href);
    return url !== null && url.origin === location.origin;
  }
  // A document made in the page (blob:, data:) has no address to hand elsewhere, and
  // loaded in this window it would replace the dashboard with no way back.
  function made_in_page(href) {
    var url = resolved(href);
    return url !== null && (url.protocol === "blob:" || url.protocol === "data:");
  }
  // A link that saves what it names (a download attribute) of this origin, or a document
  // made in the page, saves it whatever its target, as a browser does; elsewhere the
  // attribute counts for nothing.
  function saves(link) {
    var url = resolved(link.href);
    return link.hasAttribute("download") && url !== null &&
        (url.origin === location.origin || url.protocol === "data:");
  }
  // A webview has no tabs: new-tab links and pop-ups load in this window when they are
  // local, and reach the navigation guard when they are external, which opens them in the
  // system browser. A new-tab link or pop-up of a document made in the page opens nothing.
  // A new-window request that still reaches the launcher (a frame's, or one that is
  // neither) opens nothing either.
  document.addEventListener("click", function (event) {
    var link = event.target && event.target.closest ? event.target.closest("a[href]") : null;
    if (!link || event.defaultPrevented || saves(link)) return;
    if (link.target === "_blank" && made_in_page(link.href)) {
      event.preventDefault();
    } else if (link.target === "_blank" || external(link.href)) {
      event.preventDefault();
      location.href = link.href;
    }
  }, true);
  var open = window.open;
  window.open = function (url) {
    if (url && made_in_page(String(url))) return null;
    if (url && (external(String(url)) || local(String(url)))) {
      location.href = String(url);
      return null;
    }
    return open.apply(window, arguments);
  };
})();
)JS";

void report_failure(const std::string& error) {
  fmt::print(stderr, "failed to open the Morvane window: {}\n", error);
}

}  // namespace

// dump() with no indent gives the compact text. A JSON object's text is also a JavaScript object
// expression, so it can stand in the script as it is.
std::string desktop_info_json(const DesktopInfo& info) {
  nlohmann::json object = nlohmann::json::object();
  object["version"] = text_to_json(info.version);
  return object.dump();
}

std::string dashboard_init_script(const DesktopInfo& info) {
  std::string script = kInitScript;
  // find returns the marker's only position, so exactly that occurrence is replaced by the JSON
  // text.
  script.replace(script.find(kInfoPlaceholder), std::string_view(kInfoPlaceholder).size(),
                 desktop_info_json(info));
  return script;
}

WebWindowDesc dashboard_window_spec(App& app, const std::string& endpoint_text,
                                    const Url& endpoint_url, const Url& url) {
  WebWindowDesc desc;
  desc.label = kDashboardLabel;
  desc.title = kDashboardTitle;
  desc.url = url.serialize();
  // The window opens at 1280 by 820 and cannot be resized below 900 by 600.
  desc.width = 1280;
  desc.height = 820;
  desc.min_width = 900;
  desc.min_height = 600;
  desc.center = true;
  // The version comes from kAppVersion, not from the app object, and the script is rebuilt for
  // each description.
  desc.init_script = dashboard_init_script(DesktopInfo{std::string(kAppVersion)});
  NavigationGuard guard(app, endpoint_text, endpoint_url);
  // The lambda holds its own copy of the guard. That copy shares resuming_ with the original
  // through the shared_ptr, so a hand-off started through one copy is seen by every copy.
  desc.on_navigation = [guard](const NavigationRequest& request) {
    return guard.on_navigation(request);
  };
  return desc;
}

void open_dashboard_window(App& app, const std::string& endpoint, const PollPacing& pacing) {
  std::string url_text;
  try {
    // sign_in may block for the whole sign-in. fresh=false lets it use the stored session first.
    url_text = sign_in(app, endpoint, /*fresh=*/false, pacing);
  } catch (...) {
    // A sign-in that ended abnormally opens the dashboard at the endpoint as recorded.
    url_text = endpoint;
  }

  // This check comes after sign-in, which can take long, so a dashboard window created meanwhile
  // is reused rather than joined by a second window with the same label. Only a focus failure is
  // reported; the unminimize and show results are dropped.
  if (app.window_exists(kDashboardLabel)) {
    (void)app.unminimize_window(kDashboardLabel);
    (void)app.show_window(kDashboardLabel);
    if (auto focused = app.focus_window(kDashboardLabel); !focused) report_failure(focused.error());
    return;
  }
  // The endpoint is parsed for the guard's origin and url_text for the page, and both must parse.
  // When sign-in threw, url_text is the endpoint itself, so the two parse or fail together.
  auto endpoint_url = parse_url(endpoint);
  if (!endpoint_url) return report_failure(endpoint_url.error());
  auto url = parse_url(url_text);
  if (!url) return report_failure(url.error());
  if (auto built = app.create_window(dashboard_window_spec(app, endpoint, *endpoint_url, *url));
      !built) {
    report_failure(built.error());
  }
}

}  // namespace morvane
