// The maker's sites the footer opens through open_link; both lie within the launcher's link
// allow-list (documentation and marketplace entries).
export const DOCS_URL = "https://docs.morvane.app";
export const MARKET_URL = "https://market.morvane.app";
