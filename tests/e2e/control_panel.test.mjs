// A user's first run of the control panel in the real launcher: "Install and start", the
// install checklist ticking off each step as mvctl reports it, then Running; stop, start.
// mvctl is the acted-out stand-in; its step lines are let go one at a time through its step
// gate, so the test sees every step land without depending on timing. A screenshot of each
// stage is kept under test-artifacts/e2e/.

import { mkdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { Desktop, holdFixedPorts, launcherBinary, releaseFixedPorts, Session } from "./harness.mjs";

const artifacts = path.resolve(import.meta.dirname, "../../test-artifacts/e2e");

let desktop;
let session;
let portsLock;
let gate;

before(async () => {
  portsLock = await holdFixedPorts();
  desktop = await Desktop.start();
  gate = path.join(desktop.root, "step-gate");
  await mkdir(gate);
  const env = { MVCTL_STANDIN_STEP_MS: "0", MVCTL_STANDIN_STEP_GATE: gate, GSETTINGS_BACKEND: "memory" };
  session = await Session.start(desktop, { binary: launcherBinary, env });
});

after(async () => {
  if (gate) await rm(gate, { recursive: true, force: true });
  await session?.stop();
  if (desktop) {
    desktop.stopInstalledServer();
    await desktop.stop();
  }
  releaseFixedPorts(portsLock);
});

const button = (text) => `//button[normalize-space(.)='${text}']`;
const iconButton = (label) => `//button[@aria-label='${label}']`;

// The phase the card's status line shows.
const shownPhase = (label) =>
  session.waitFor(`document.querySelector("[data-testid='status-dot'] + span")?.textContent === ${JSON.stringify(label)}`, 60000);

// The states of the checklist's rows, e.g. "done done active todo todo todo".
const checklistIs = (states) =>
  session.waitFor(`[...document.querySelectorAll("[data-testid='install-checklist'] > li")]
    .map((li) => li.dataset.state).join(" ") === ${JSON.stringify(states)}`);

function checklist(done) {
  return Array.from({ length: 6 }, (_, i) => (i < done ? "done" : i === done ? "active" : "todo")).join(" ");
}

const shot = (name) => session.screenshot(path.join(artifacts, `${name}.png`));

test("install and start from the page, then stop and start again", async () => {
  await session.waitFor("document.documentElement.lang === 'en'");
  await session.element(button("Install and start"));
  await shot("1-not-installed");

  await session.click(button("Install and start"));
  // mvctl install reports five steps and the start after it two more; the page counts six.
  for (let reported = 0; reported < 6; ++reported) {
    await checklistIs(checklist(reported));
    if (reported === 3) await shot("2-installing");
    await writeFile(path.join(gate, "next"), "");
  }
  await checklistIs(checklist(6));
  // Lets the last step line and everything after it go.
  await rm(gate, { recursive: true, force: true });

  await shownPhase("Running");
  await session.element(button("Open Morvane"));
  await shot("3-running");

  await session.click(iconButton("Stop"));
  await shownPhase("Stopped");
  await shot("4-stopped");

  await session.click(button("Start"));
  await shownPhase("Running");
  await shot("5-running-again");
});
