#pragma once
// Dashboard pages that carry content the user did not write, as plugin pages, bot output
// and third-party embeds do: a plugin's output in a sandboxed frame and the page its
// pop-ups open, embeds of other sites and a script that leaves for another site on its
// own, buttons that open many pages at once, a page that prints (in a loop, with "?loop"),
// new-tab links to documents the page makes itself, a page that offers files to save, or
// starts saving them by itself, and a page whose frame and timer follow the user's clicks.

#include "http_server.h"

namespace standin {

// GET /plugins/sandboxed, /plugins/stage2, /plugins/embeds, /plugins/opens, /plugins/print,
// /plugins/documents, /plugins/frames, /plugins/panel, /downloads, /downloads/latest (a
// redirect to the export), /downloads/summary and /downloads/export.csv.
void add_plugin_routes(Routes& routes);

}  // namespace standin
