// The settings view in the real window at its smallest size, walked with the keyboard: every
// text field that Tab reaches comes fully into view, its focus ring included, between the
// header and the footer.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Desktop, Session } from "./harness.mjs";

let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
  const port = await desktop.installServer();
  await desktop.startInstalledServer(port);
  session = await Session.start(desktop);
});

after(async () => {
  await session?.stop();
  if (desktop) {
    desktop.stopInstalledServer();
    await desktop.stop();
  }
});

const TAB = "\uE004";

async function pressTab() {
  await session.request("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: TAB }, { type: "keyUp", value: TAB }] }],
  });
  // Whatever scrolling the focus brings has happened by the next frame.
  await session.executeAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()));");
}

test("at the smallest window size, Tab brings each settings control fully above the footer", async () => {
  // A slow build may answer with the size it had before: the page's own size tells.
  await session.request("POST", "/window/rect", { width: 420, height: 600 });
  await session.waitFor("window.innerWidth === 420 && window.innerHeight === 600");
  await session.click("//button[@aria-label='Settings']");
  // One environment row: its value is the last field of the form.
  await session.click("//button[normalize-space(.)='Add variable']");
  await session.element("//input[@aria-label='Value']");
  await session.execute(`document.activeElement?.blur(); document.querySelector("main").scrollTop = 0;`);

  const reached = [];
  for (let i = 0; i < 40 && reached.at(-1)?.name !== "Value"; i++) {
    await pressTab();
    // Room left between the control's ring and the edges of the scrolling column: the header
    // above it, the footer below it. The header's own controls do not scroll.
    const control = await session.execute(`
      const el = document.activeElement;
      if (!el.closest("main")) return null;
      const style = getComputedStyle(el);
      const ring = parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
      const box = el.getBoundingClientRect();
      return {
        name: el.getAttribute("aria-label") ?? el.closest("label")?.firstChild?.textContent ?? el.textContent,
        above: box.top - ring - document.querySelector("main").getBoundingClientRect().top,
        below: document.querySelector("footer").getBoundingClientRect().top - (box.bottom + ring),
      };`);
    if (control) reached.push(control);
  }
  assert.equal(reached.at(-1)?.name, "Value");
  assert.deepEqual(reached.filter((c) => c.above < 0 || c.below < 0), []);
});
