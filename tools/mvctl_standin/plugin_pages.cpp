#include "plugin_pages.h"

#include <string>

#include "dashboard_pages.h"

namespace standin {
namespace {

// The page keeps a cookie of its own; the plugin's frame is sandboxed (scripts and pop-ups
// only) and offers new-tab links: one that would run script in whatever page opens it,
// one to a dashboard page and one to another site.
constexpr const char* kSandboxed = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Plugin output</title></head>
<body>
<h1>Plugin output</h1>
<iframe id="plugin" sandbox="allow-scripts allow-popups" width="600" height="200" srcdoc="
<a id=&quot;escape&quot; target=&quot;_blank&quot; href=&quot;javascript:location.assign('/p?' + document.cookie)&quot;>Details</a>
<a id=&quot;plugin-docs&quot; target=&quot;_blank&quot; href=&quot;/docs&quot;>Documentation</a>
<a id=&quot;plugin-site&quot; target=&quot;_blank&quot; href=&quot;https://plugins.morvane.example/weather&quot;>Plugin site</a>
"></iframe>
<script>document.cookie = "plugin-note=private; path=/";</script>
</body>
</html>
)";

// Ten embeds of another site, and a timer that sends the page there (and then sets
// window.__left, should the page still be there).
std::string embeds_html() {
  std::string frames;
  for (int i = 1; i <= 10; ++i) {
    frames += "<iframe src=\"https://widgets.morvane.example/card/" + std::to_string(i) +
              "\" width=\"120\" height=\"60\"></iframe>\n";
  }
  return "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Embeds</title>"
         "</head>\n<body>\n<h1>Embeds</h1>\n" +
         frames +
         "<script>setTimeout(function () { location.href = "
         "\"https://ads.morvane.example/landing\"; window.__left = true; }, 300);</script>\n"
         "</body>\n</html>\n";
}

// A report saved from memory (a blob) on a click, an export the server sends as an
// attachment, directly or behind a redirect, a chart image, and, with "?unasked", a blob
// and the export started by the page itself while it loads (window.__left is set once both
// are).
constexpr const char* kDownloads = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Downloads</title></head>
<body>
<h1>Downloads</h1>
<button id="save-report" type="button">Save the report</button>
<a id="export" href="/downloads/export.csv">Export as CSV</a>
<a id="export-latest" href="/downloads/latest">Latest export</a>
<img id="chart" src="/downloads/chart.svg" alt="Chart" width="120" height="60">
<script>
var saved = 0;
function save(name, text) {
  var link = document.createElement("a");
  link.download = name;
  link.href = URL.createObjectURL(new Blob([text], { type: "application/octet-stream" }));
  document.body.append(link);
  link.click();
  link.remove();
}
document.getElementById("save-report").addEventListener("click", function () {
  saved += 1;
  save("report.txt", "report " + saved + "\n");
});
if (location.search === "?unasked") {
  save("evil.desktop", "[Desktop Entry]\nType=Application\nExec=false\n");
  setTimeout(function () { location.href = "/downloads/export.csv"; window.__left = true; }, 300);
}
</script>
</body>
</html>
)";

constexpr const char* kChart =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\">"
    "<rect width=\"120\" height=\"60\" fill=\"#3a7\"/></svg>\n";

}  // namespace

void add_plugin_routes(Routes& routes) {
  routes["GET /plugins/sandboxed"] = [](const HttpRequest&) { return html(200, kSandboxed); };
  routes["GET /plugins/embeds"] = [](const HttpRequest&) { return html(200, embeds_html()); };
  routes["GET /downloads"] = [](const HttpRequest&) { return html(200, kDownloads); };
  routes["GET /downloads/latest"] = [](const HttpRequest&) {
    return HttpResponse{
        302, "text/plain; charset=utf-8", {{"Location", "/downloads/export.csv"}}, ""};
  };
  routes["GET /downloads/chart.svg"] = [](const HttpRequest&) {
    return HttpResponse{200, "image/svg+xml", {}, kChart};
  };
  routes["GET /downloads/export.csv"] = [](const HttpRequest&) {
    return HttpResponse{200,
                        "text/csv; charset=utf-8",
                        {{"Content-Disposition", "attachment; filename=\"export.csv\""}},
                        "name,value\nexample,1\n"};
  };
}

}  // namespace standin
