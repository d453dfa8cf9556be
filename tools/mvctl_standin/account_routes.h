#pragma once
// The server's account sign-in API as the launcher uses it (authorize URL, hand-off poll,
// launcher session; every request carries the launcher key of the instance's data folder
// in "X-Morvane-Launcher"), the account pages the hand-off opens in the user's browser,
// and the launcher sign-in landing "/auth/launcher".

#include <memory>
#include <string>

#include "account_store.h"
#include "server_routes.h"

namespace standin {

void add_account_routes(Routes& routes, const ServerContext& context,
                        std::shared_ptr<AccountStore> store);

// The browser session named by the request's cookie, if this server knows it.
bool signed_in(const HttpRequest& request, AccountStore& store);

}  // namespace standin
