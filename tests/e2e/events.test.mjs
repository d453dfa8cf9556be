// Events from the launcher to the page's listeners, and requests that must run nothing.
// Uses the launcher built with the end-to-end commands (e2e_emit emits an event).

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Desktop, e2eLauncherBinary, Session } from "./harness.mjs";

let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
  session = await Session.start(desktop, { binary: e2eLauncherBinary });
});

after(async () => {
  await session?.stop();
  await desktop?.stop();
});

// Starts listening in the page; received payloads collect in window.__received[name].
async function listen(name) {
  const result = await session.executeAsync(`
    window.__received = window.__received || {};
    window.__unlisten = window.__unlisten || {};
    window.__received[arguments[0]] = [];
    window.__MORVANE_IPC__.listen(arguments[0], (payload) => window.__received[arguments[0]].push(payload))
      .then((unlisten) => { window.__unlisten[arguments[0]] = unlisten; done("listening"); },
            (error) => done({ error }));`, name);
  assert.equal(result, "listening");
}

const received = (name) => session.execute("return window.__received[arguments[0]];", name);

test("an event emitted by the launcher reaches the listen handler with its payload", async () => {
  await listen("e2e-ping");
  const payload = { phase: "running", count: 2, nested: { ok: true }, text: "ünï \"q\"" };
  assert.deepEqual(await session.invoke("e2e_emit", { event: "e2e-ping", payload }), { ok: null });
  await session.waitFor("window.__received['e2e-ping'].length === 1");
  assert.deepEqual(await received("e2e-ping"), [payload]);

  await session.invoke("e2e_emit", { event: "e2e-other", payload: 1 });
  await session.invoke("e2e_emit", { event: "e2e-ping", payload: null });
  await session.waitFor("window.__received['e2e-ping'].length === 2");
  assert.deepEqual(await received("e2e-ping"), [payload, null]);
});

test("after unlisten the handler hears nothing more", async () => {
  await listen("e2e-gone");
  await session.executeAsync("window.__unlisten['e2e-gone']().then(() => done(true));");
  await session.invoke("e2e_emit", { event: "e2e-gone", payload: 1 });
  // A later event on another name proves the first one has had its chance to arrive.
  await listen("e2e-marker");
  await session.invoke("e2e_emit", { event: "e2e-marker", payload: 1 });
  await session.waitFor("window.__received['e2e-marker'].length === 1");
  assert.deepEqual(await received("e2e-gone"), []);
});

test("a request without this run's invoke key is refused and runs nothing", async () => {
  await listen("e2e-forged");
  const replies = await session.executeAsync(`
    const channel = window.webkit.messageHandlers.morvaneIpc;
    const forged = (message) => channel.postMessage(message).then((text) => JSON.parse(text));
    Promise.all([
      forged(JSON.stringify({ key: "wrong-key-0123456789", cmd: "e2e_emit",
                              args: { event: "e2e-forged", payload: 1 } })),
      forged(JSON.stringify({ cmd: "e2e_emit", args: { event: "e2e-forged", payload: 2 } })),
      forged("not json"),
      forged(42),
    ]).then(done);`);
  assert.deepEqual(replies, [
    { error: "IPC request refused: invalid invoke key" },
    { error: "malformed IPC message" },
    { error: "malformed IPC message" },
    { error: "malformed IPC message" },
  ]);
  await listen("e2e-marker2");
  await session.invoke("e2e_emit", { event: "e2e-marker2", payload: 1 });
  await session.waitFor("window.__received['e2e-marker2'].length === 1");
  assert.deepEqual(await received("e2e-forged"), []);
});

test("a reload drops the old page's listeners", async () => {
  await listen("e2e-before-reload");
  await session.execute("location.reload();");
  await session.waitFor("document.readyState === 'complete' && !window.__received");
  await listen("e2e-after-reload");
  await session.invoke("e2e_emit", { event: "e2e-before-reload", payload: 1 });
  await session.invoke("e2e_emit", { event: "e2e-after-reload", payload: 2 });
  await session.waitFor("window.__received['e2e-after-reload'].length === 1");
  assert.equal(await session.execute("return window.__received['e2e-before-reload'];"), null);
});
