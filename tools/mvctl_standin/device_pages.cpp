/*
 * Serves one fixed page at GET /devices. Its script asks for pointer lock on a Play click and on
 * every keydown, and pushes each outcome ("locked", "unlocked" or "refused") onto window.__asks,
 * so a test can read how the host answered each request, in order.
 */
#include "device_pages.h"

#include "dashboard_pages.h"

namespace standin {
namespace {

// What the page got is noted in window.__asks, in order.
constexpr const char* kDevices = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Devices</title></head>
<body>
<h1>Devices</h1>
<button id="play" type="button">Play</button>
<a id="mail-logs" href="mailto:support@morvane.example?subject=Logs&amp;attach=/home/user/.ssh/id_ed25519&amp;body=See%20attached">Send the logs</a>
<script>
window.__asks = [];
document.addEventListener("pointerlockchange", function () {
  window.__asks.push(document.pointerLockElement ? "locked" : "unlocked");
});
document.addEventListener("pointerlockerror", function () { window.__asks.push("refused"); });
function lock() { document.body.requestPointerLock(); }
document.getElementById("play").addEventListener("click", lock);
document.addEventListener("keydown", lock);
</script>
</body>
</html>
)";

}  // namespace

void add_device_routes(Routes& routes) {
  // The answer ignores the query and headers; kDevices becomes the std::string body html() takes.
  routes["GET /devices"] = [](const HttpRequest&) { return html(200, kDevices); };
}

}  // namespace standin
