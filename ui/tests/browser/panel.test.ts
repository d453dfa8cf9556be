import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, openPanel } from "./browser";
import { callsOf, emit, INSTANCES, mvctlLog, reply, setStatus, shot, SNAPSHOT, status } from "./panel-helpers";

const PLAN = {
  source: { driver: "docker-compose", core_version: "4.1.0" },
  target: { core_version: "4.2.0" },
  copied: { files: 1234, bytes: 5_000_000 },
  warnings: ["plugin foo has no desktop build"],
};

const INSTALL_STEPS = [
  "  ✓ Check prerequisites    0.3s",
  "  ✓ Download uv    4.2s",
  "  ✓ Install Python 3.12    20.1s",
  "  ✓ Install Morvane    95.0s",
  "  ✓ Start service    2.0s",
  "  ✓ Initialize and check health    31.5s",
];

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

async function stepStates(page: Page): Promise<string[]> {
  return page.$$eval("[data-testid=install-checklist] li", (lis) => lis.map((li) => li.getAttribute("data-state")!));
}

describe("the control panel in a browser, under the launcher's policy", () => {
  it("walks through an install to a running server", async () => {
    const { context, page, policyErrors } = await openPanel(browser, {
      replies: { status: status("not_installed"), list_instances: [], download_bytes: 0, log_tail: "" },
    });
    await page.getByText("Run Morvane on this computer").waitFor();
    await page.getByRole("button", { name: "Install and start" }).click();
    expect(await callsOf(page, "install")).toEqual([{}]);
    await setStatus(page, status("installing", { version: null, endpoint: null }));
    await page.getByTestId("install-checklist").waitFor();
    expect(await stepStates(page)).toEqual(["active", "todo", "todo", "todo", "todo", "todo"]);
    // Spinners and the pulsing dot move on the page's slow clock: no animation for the
    // browser to repaint on every frame.
    expect(await page.evaluate(() => document.getAnimations().length)).toBe(0);

    await mvctlLog(page, INSTALL_STEPS.slice(0, 3));
    await mvctlLog(page, ["Downloading numpy (12.3MiB)", "Downloading torch (180MiB)", "Downloaded numpy"]);
    await reply(page, "download_bytes", 2_500_000);
    await page.getByText("1 / 2 packages downloaded").waitFor();
    expect(await stepStates(page)).toEqual(["done", "done", "done", "active", "todo", "todo"]);
    await page.getByText(/2\.4 MB fetched/).waitFor();

    await mvctlLog(page, INSTALL_STEPS.slice(3, 5));
    await reply(page, "log_tail", "[10:00:01] INFO app (main.py:3) Migrating database (db.py:9)");
    await page.getByText("Migrating database").first().waitFor();
    expect(await stepStates(page)).toEqual(["done", "done", "done", "done", "done", "active"]);
    await page.getByText(/initializes the database/).waitFor();

    await mvctlLog(page, INSTALL_STEPS.slice(5));
    expect(await stepStates(page)).toEqual(["done", "done", "done", "done", "done", "done"]);
    await setStatus(page, status("running"));
    await page.getByText("Your bots are running on this computer.").waitFor();
    await page.getByRole("button", { name: "Copy" }).click();
    await page.getByRole("button", { name: "Copied" }).waitFor();
    await page.getByRole("button", { name: "Open Morvane" }).click();
    expect(await callsOf(page, "open_dashboard")).toEqual([{}]);
    await page.getByRole("button", { name: "Stop" }).click();
    expect(await callsOf(page, "stop")).toEqual([{}]);
    expect(policyErrors).toEqual([]);
    await context.close();
  });

  it("saves settings and reports the restart", async () => {
    const { context, page } = await openPanel(browser, {
      replies: {
        status: status("running"),
        get_settings: SNAPSHOT,
        get_telemetry: true,
        save_settings: { warnings: ["proxy.https: not reachable"], restarted: true },
      },
      // The launcher sends the status after the restart before its reply.
      delays: { save_settings: 500 },
    });
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("heading", { name: "Network" }).waitFor();
    const save = page.getByRole("button", { name: "Save and restart Morvane" });
    expect(await save.isDisabled()).toBe(true);
    await page.getByLabel("HTTPS proxy").fill("  http://127.0.0.1:7890 ");
    await page.getByRole("radio", { name: "This computer" }).click();
    await page.getByLabel("Tool call timeout (seconds)").fill("1.2.3");
    await page.getByText("Unsaved changes").waitFor();
    await save.click();
    await setStatus(page, status("starting"));
    await page.getByText("Saved. Morvane is restarting").waitFor();
    await page.getByText("proxy.https: not reachable").waitFor();
    await setStatus(page, status("running"));
    await page.getByText("Saved", { exact: true }).waitFor();
    expect(await callsOf(page, "save_settings")).toEqual([
      {
        changes: [
          { key: "proxy.https", value: "http://127.0.0.1:7890" },
          { key: "kest.enabled", value: true },
          { key: "kest.backend", value: "host" },
        ],
        env: [{ name: "LOG_LEVEL", value: "debug" }],
        passSystemProxy: null,
        restart: true,
      },
    ]);
    // The reload made the saved values the new starting point.
    expect(await callsOf(page, "get_settings")).toHaveLength(2);
    await context.close();
  });

  it("migrates an instance picked in the dialog", async () => {
    const { context, page } = await openPanel(browser, {
      replies: { status: status("stopped"), list_instances: INSTANCES, migrate_plan: PLAN, get_settings: SNAPSHOT },
    });
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "Migrate to Desktop" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Docker deployment").waitFor();
    await dialog.getByText("Version 4.1.0 → Desktop 4.2.0").waitFor();
    await dialog.getByText("Copies 1234 files, about 4.8 MB").waitFor();
    expect(await callsOf(page, "migrate_plan")).toEqual([{ from: "/srv/morvane/prod" }]);
    await dialog.getByRole("button", { name: "Start migration" }).click();
    expect(await callsOf(page, "migrate")).toEqual([
      { from: "/srv/morvane/prod", driver: "docker-compose", source: "settings" },
    ]);
    await setStatus(page, status("migrating"));
    await page.getByText("Copy the old data into the desktop app, start it and check it is healthy").waitFor();
    expect(await page.getByRole("dialog").count()).toBe(0);
    await context.close();
  });

  it("keeps the page when a plan arrives in a shape of its own", async () => {
    const { context, page } = await openPanel(browser, {
      replies: {
        status: status("stopped"),
        list_instances: INSTANCES,
        migrate_plan: { ...PLAN, warnings: "plugin foo has no desktop build", source: { driver: 5 } },
        get_settings: SNAPSHOT,
      },
    });
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "Migrate to Desktop" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Copies 1234 files, about 4.8 MB").waitFor();
    expect(await dialog.getByRole("button", { name: "Start migration" }).isEnabled()).toBe(true);
    expect(await page.getByRole("heading", { name: "Settings" }).isVisible()).toBe(true);
    await context.close();
  });

  it("keeps the log view where the user scrolled it, and follows it at the end", async () => {
    const { context, page } = await openPanel(browser, { replies: { status: status("installing"), log_tail: "" } });
    await page.getByTestId("log-content").waitFor();
    await mvctlLog(page, Array.from({ length: 80 }, (_, i) => `line ${i}`));
    const log = page.getByTestId("log-content");
    const atEnd = () => log.evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight < 2);
    await expect.poll(atEnd).toBe(true);
    await log.evaluate((el) => {
      el.scrollTop = el.scrollTop - 100;
      el.dispatchEvent(new Event("scroll"));
    });
    const held = await log.evaluate((el) => el.scrollTop);
    await mvctlLog(page, ["one more", "and another"]);
    await log.getByText("and another").waitFor();
    expect(await log.evaluate((el) => el.scrollTop)).toBe(held);
    await log.evaluate((el) => {
      el.scrollTop = el.scrollHeight;
      el.dispatchEvent(new Event("scroll"));
    });
    await mvctlLog(page, ["the last line"]);
    await log.getByText("the last line").waitFor();
    await expect.poll(atEnd).toBe(true);
    await context.close();
  });
});

// One picture of each screen, light and dark, kept under test-artifacts/page/.
describe.each(["light", "dark"] as const)("screens in the %s theme", (scheme) => {
  it("renders every phase", async () => {
    const { context, page, policyErrors } = await openPanel(
      browser,
      {
        replies: {
          status: status("not_installed"),
          list_instances: INSTANCES.slice(0, 1),
          download_bytes: 0,
          log_tail: "[10:00:01] INFO app (main.py:3) Loading plugins",
          get_settings: SNAPSHOT,
          get_telemetry: false,
          migrate_plan: PLAN,
        },
      },
      { colorScheme: scheme },
    );
    await page.getByText("Found 1 other Morvane instance deployed with mvctl on this computer").waitFor();
    await shot(page, `${scheme}-not_installed`);

    await setStatus(page, status("installing", { version: null }));
    await mvctlLog(page, INSTALL_STEPS.slice(0, 3));
    await mvctlLog(page, ["Downloading numpy (12.3MiB)"]);
    await reply(page, "download_bytes", 12_000_000);
    await page.getByText("0 / 1 packages downloaded").waitFor();
    await shot(page, `${scheme}-installing`);

    await emit(page, "desktop-login", { phase: "waiting", error: null });
    await setStatus(page, status("running"));
    await page.getByText("Finish signing in to your Morvane Account in the browser").waitFor();
    await shot(page, `${scheme}-running`);

    await emit(page, "desktop-login", { phase: "failed", error: "the browser hand-off timed out" });
    await setStatus(page, status("stopped", { last_error: "mvctl start failed: port 5300 is in use" }));
    await page.getByText("Something went wrong").waitFor();
    await shot(page, `${scheme}-stopped-error`);

    for (const phase of ["starting", "stopping", "restarting", "configuring", "upgrading", "migrating"]) {
      await setStatus(page, status(phase));
      await page.getByTestId("status-dot").waitFor();
      await shot(page, `${scheme}-${phase}`);
    }
    await setStatus(page, status("stopped"));
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("heading", { name: "Network" }).waitFor();
    await shot(page, `${scheme}-settings`);
    await page.getByLabel("HTTP proxy").focus();
    await shot(page, `${scheme}-settings-focused-input`);
    await page.getByRole("button", { name: "Migrate to Desktop" }).click();
    await page.getByText("Docker deployment").waitFor();
    await shot(page, `${scheme}-migration`);
    // By keyboard: the ring moves through the dialog's controls.
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await shot(page, `${scheme}-migration-keyboard`);
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Back" }).click();
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.getByText("Morvane is stopped, so your bots are offline.").waitFor();
    await shot(page, `${scheme}-stopped-wide`);
    expect(policyErrors).toEqual([]);
    await context.close();
  });
});
