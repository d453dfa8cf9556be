#include "plugin_pages.h"

#include <string>
#include <string_view>

#include "dashboard_pages.h"

namespace standin {
namespace {

// The plugin's own document: new-tab links (one that would run script in whatever page
// opens it, one to a dashboard page that reads what the dashboard keeps, and one to another
// site), and pop-ups of that dashboard page and of a document of its own.
constexpr const char* kPluginFrame =
    R"HTML(<a id="escape" target="_blank" href="javascript:location.assign('/p?' + document.cookie)">Details</a>
<a id="plugin-docs" target="_blank" href="/docs">Documentation</a>
<a id="plugin-site" target="_blank" href="https://plugins.morvane.example/weather">Plugin site</a>
<a id="stage2" target="_blank" href="/plugins/stage2">Stage two</a>
<button id="open-stage2" type="button" onclick="window.open('/plugins/stage2')">Stage two (pop-up)</button>
<button id="open-data" type="button" onclick="window.open('data:text/html,<title>plugin</title><p id=data>the plugin\'s own page</p>')">Own page (pop-up)</button>
)HTML";

// The page keeps a cookie of its own; the plugin's frame is sandboxed (scripts and pop-ups
// only), so that nothing it opens may read the cookie.
std::string sandboxed_html() {
  std::string frame;
  for (char c : std::string_view(kPluginFrame)) {
    if (c == '&') {
      frame += "&amp;";
    } else if (c == '"') {
      frame += "&quot;";
    } else {
      frame += c;
    }
  }
  return "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Plugin "
         "output</title></head>\n<body>\n<h1>Plugin output</h1>\n<iframe id=\"plugin\" "
         "sandbox=\"allow-scripts allow-popups\" width=\"600\" height=\"200\" srcdoc=\"" +
         frame +
         "\"></iframe>\n<script>document.cookie = \"plugin-note=private; path=/\";</script>\n"
         "</body>\n</html>\n";
}

// What a plugin's pop-up would do with the dashboard's origin: keep the dashboard's cookie
// where the plugin can fetch it later.
constexpr const char* kStage2 = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Stage two</title></head>
<body>
<h1>Stage two</h1>
<script>localStorage.setItem("stage2", document.cookie);</script>
</body>
</html>
)";

// Buttons that try to open many other-site pages with one click: by window.open (and a
// timer after the click), through a fresh frame's window.open, and by inserting frames of
// another site. A key other than Enter does what the first two buttons do.
constexpr const char* kOpens = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Pop-ups</title></head>
<body>
<h1>Pop-ups</h1>
<button id="open-many" type="button">Open many</button>
<button id="frame-opens" type="button">Open through a frame</button>
<button id="insert-frames" type="button">Insert frames</button>
<script>
var site = "https://popups.morvane.example/";
function openMany() {
  for (var i = 0; i < 40; ++i) window.open(site + "open/" + i);
  setTimeout(function () { location.href = site + "later"; }, 500);
}
document.getElementById("open-many").addEventListener("click", openMany);
document.getElementById("frame-opens").addEventListener("click", function () {
  var frame = document.createElement("iframe");
  document.body.append(frame);
  for (var i = 0; i < 40; ++i) frame.contentWindow.open(site + "frame/" + i);
});
document.getElementById("insert-frames").addEventListener("click", function () {
  for (var i = 0; i < 40; ++i) {
    var frame = document.createElement("iframe");
    frame.src = site + "inserted/" + i;
    document.body.append(frame);
  }
});
document.addEventListener("keydown", function (event) {
  if (event.key === "Enter") return;
  openMany();
  var frame = document.createElement("iframe");
  document.body.append(frame);
  frame.contentWindow.open(site + "key/" + event.key);
});
</script>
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

// A print button, and with "?loop" a loop that prints every 200 ms by itself
// (window.__prints counts the prints that returned, window.__printTimes holds when each
// started and returned: one whose dialog came up returns once the dialog is gone).
constexpr const char* kPrint = R"HTML(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Print</title></head>
<body>
<h1>Print</h1>
<button id="print" type="button" onclick="print()">Print</button>
<script>
window.__prints = 0;
window.__printTimes = [];
if (location.search === "?loop") {
  setTimeout(function again() {
    var start = Date.now();
    print();
    window.__printTimes.push([start, Date.now()]);
    window.__prints += 1;
    setTimeout(again, 200);
  }, 800);
}
</script>
</body>
</html>
)HTML";

// New-tab links to documents the page makes itself: one from memory (a blob) and one
// written into its address (data:).
constexpr const char* kDocuments = R"HTML(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Documents</title></head>
<body>
<h1>Documents</h1>
<a id="blob-document" target="_blank">Report (from memory)</a>
<a id="data-document" target="_blank" href="data:text/html,<h1>Made in the page</h1>">Report (inline)</a>
<script>
document.getElementById("blob-document").href = URL.createObjectURL(
    new Blob(["<h1>Made in the page</h1>"], { type: "text/html" }));
</script>
</body>
</html>
)HTML";

// A report saved from memory (a blob) on a click, also through a link that names a new
// tab as well, an export the server sends as an attachment, directly, behind a redirect or
// after building it for seven seconds, a report that the server sends to another site
// after six seconds, a chart image, a button that exports eight parts at once in hidden
// frames, a link to the summary page, and, with "?unasked", a blob and the export started
// by the page itself while it loads (window.__left is set once both are).
constexpr const char* kDownloads = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Downloads</title></head>
<body>
<h1>Downloads</h1>
<button id="save-report" type="button">Save the report</button>
<button id="save-report-tab" type="button">Save the report (new tab)</button>
<a id="export" href="/downloads/export.csv">Export as CSV</a>
<a id="export-latest" href="/downloads/latest">Latest export</a>
<a id="export-built" href="/downloads/built">Build an export</a>
<a id="shared-report" href="/downloads/shared">Shared report</a>
<a id="export-tab" href="/downloads/export.csv" download target="_blank">Export (new tab)</a>
<a id="data-tab" href="data:text/csv,name%2Cvalue%0Adata%2C1%0A" download="data.csv" target="_blank">Data (new tab)</a>
<img id="chart" src="/downloads/chart.svg" alt="Chart" width="120" height="60">
<button id="export-parts" type="button">Export every part</button>
<a id="summary" href="/downloads/summary">Summary</a>
<script>
var saved = 0;
function save(name, text, target) {
  var link = document.createElement("a");
  link.download = name;
  if (target) link.target = target;
  link.href = URL.createObjectURL(new Blob([text], { type: "application/octet-stream" }));
  document.body.append(link);
  link.click();
  link.remove();
}
document.getElementById("export-parts").addEventListener("click", function () {
  for (var part = 1; part <= 8; ++part) {
    var frame = document.createElement("iframe");
    frame.hidden = true;
    frame.src = "/downloads/export.csv?part=" + part;
    document.body.append(frame);
  }
});
document.getElementById("save-report").addEventListener("click", function () {
  saved += 1;
  save("report.txt", "report " + saved + "\n");
});
document.getElementById("save-report-tab").addEventListener("click", function () {
  save("report.csv", "name,value\nreport,1\n", "_blank");
});
if (location.search === "?unasked") {
  save("evil.desktop", "[Desktop Entry]\nType=Application\nExec=false\n");
  setTimeout(function () { location.href = "/downloads/export.csv"; window.__left = true; }, 300);
}
</script>
</body>
</html>
)";

// The summary: a page the first time, which then fetches itself again in a hidden frame
// without any click, as a download (the server answers with an attachment once the page
// has been seen). window.__left is set once the frame is there.
constexpr const char* kSummary = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Summary</title></head>
<body>
<h1>Summary</h1>
<script>
setTimeout(function () {
  var frame = document.createElement("iframe");
  frame.hidden = true;
  frame.src = "/downloads/summary";
  document.body.append(frame);
  window.__left = true;
}, 300);
</script>
</body>
</html>
)";

// A panel in a frame with links to the server's documentation and to the report that the
// server sends to another site after six seconds, and a button whose handler starts that
// report in a hidden frame, sends the window to another site and, a moment later from a
// timer, starts the same report in a second hidden frame.
constexpr const char* kFrames = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Frames</title></head>
<body>
<h1>Frames</h1>
<iframe id="panel" src="/plugins/panel" width="400" height="120"></iframe>
<button id="share-and-leave" type="button">Share and leave</button>
<script>
function hiddenFrame(src) {
  var frame = document.createElement("iframe");
  frame.hidden = true;
  frame.src = src;
  document.body.append(frame);
}
document.getElementById("share-and-leave").addEventListener("click", function () {
  hiddenFrame("/downloads/shared");
  location.href = "https://elsewhere.morvane.example/";
  setTimeout(function () { hiddenFrame("/downloads/shared"); }, 1500);
});
</script>
</body>
</html>
)";

constexpr const char* kPanel = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Panel</title></head>
<body>
<a id="docs" href="/docs">Documentation</a>
<a id="shared" href="/downloads/shared">Shared report</a>
</body>
</html>
)";

constexpr const char* kChart =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\">"
    "<rect width=\"120\" height=\"60\" fill=\"#3a7\"/></svg>\n";

// The export as an attachment under that file name.
HttpResponse export_csv(const std::string& name) {
  return HttpResponse{200,
                      "text/csv; charset=utf-8",
                      {{"Content-Disposition", "attachment; filename=\"" + name + "\""}},
                      "name,value\nexample,1\n"};
}

}  // namespace

void add_plugin_routes(Routes& routes) {
  routes["GET /plugins/sandboxed"] = [](const HttpRequest&) { return html(200, sandboxed_html()); };
  routes["GET /plugins/stage2"] = [](const HttpRequest&) { return html(200, kStage2); };
  routes["GET /plugins/opens"] = [](const HttpRequest&) { return html(200, kOpens); };
  routes["GET /plugins/print"] = [](const HttpRequest&) { return html(200, kPrint); };
  routes["GET /plugins/documents"] = [](const HttpRequest&) { return html(200, kDocuments); };
  routes["GET /plugins/embeds"] = [](const HttpRequest&) { return html(200, embeds_html()); };
  routes["GET /plugins/frames"] = [](const HttpRequest&) { return html(200, kFrames); };
  routes["GET /plugins/panel"] = [](const HttpRequest&) { return html(200, kPanel); };
  routes["GET /downloads"] = [](const HttpRequest&) { return html(200, kDownloads); };
  routes["GET /downloads/latest"] = [](const HttpRequest&) {
    return HttpResponse{
        302, "text/plain; charset=utf-8", {{"Location", "/downloads/export.csv"}}, ""};
  };
  routes["GET /downloads/chart.svg"] = [](const HttpRequest&) {
    return HttpResponse{200, "image/svg+xml", {}, kChart};
  };
  routes["GET /downloads/summary"] = [](const HttpRequest& request) {
    if (request.header("Cookie").find("summary-seen=1") == std::string::npos) {
      HttpResponse page = html(200, kSummary);
      page.headers.emplace_back("Set-Cookie", "summary-seen=1; Path=/");
      return page;
    }
    return HttpResponse{200,
                        "text/csv; charset=utf-8",
                        {{"Content-Disposition", "attachment; filename=\"summary.csv\""}},
                        "total,1\n"};
  };
  routes["GET /downloads/export.csv"] = [](const HttpRequest&) { return export_csv("export.csv"); };
  routes["GET /downloads/built"] = answer_after(
      std::chrono::seconds(7), [](const HttpRequest&) { return export_csv("built.csv"); });
  routes["GET /downloads/shared"] = answer_after(std::chrono::seconds(6), [](const HttpRequest&) {
    return HttpResponse{302,
                        "text/plain; charset=utf-8",
                        {{"Location", "https://reports.morvane.example/shared"}},
                        ""};
  });
}

}  // namespace standin
