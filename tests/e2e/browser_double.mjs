// The default web browser and mail program of the end-to-end tests' desktop: GIO starts
// it with the address the launcher asked the system to open. It records the address and
// never goes out to the network. On the stand-in server's account page (a loopback
// address) it does what a user who signs in does: loads the page and presses "Continue".
// Usage: browser_double.mjs RECORD_FILE ADDRESS

import { appendFileSync } from "node:fs";

const [record, address] = process.argv.slice(2);
appendFileSync(record, JSON.stringify(address) + "\n");

let target;
try {
  target = new URL(address);
} catch {
  process.exit(0);
}
if (target.protocol === "http:" && target.hostname === "127.0.0.1" && target.pathname === "/account/authorize") {
  const page = await (await fetch(target)).text();
  const action = /<form method="post" action="([^"]+)">/.exec(page)?.[1];
  if (action) {
    const fields = [...page.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g)];
    await fetch(new URL(action, target), {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: new URLSearchParams(fields.map((field) => [field[1], field[2]])).toString(),
    });
  }
}
