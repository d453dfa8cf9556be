#pragma once
// A dashboard page that reaches beyond its window, as a game, a media plugin or a
// careless bot's output does: it takes the pointer on a click and again on every key,
// and offers a mail link that would attach a file of the user's.

#include "http_server.h"

namespace standin {

// GET /devices.
void add_device_routes(Routes& routes);

}  // namespace standin
