// Every text on the page against WCAG AA (4.5:1, 3:1 for large text), light and dark, measured
// in the browser in each state that brings texts of its own.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { en } from "../../src/i18n/en";
import { launchBrowser, openPanel } from "./browser";
import { measureContrast, showTheme } from "./contrast";
import { emit, INSTANCES, mvctlLog, reply, setStatus, SNAPSHOT, status } from "./panel-helpers";

// Disabled controls are exempt, except the one a busy phase shows in place of its actions: it
// is all the user sees of a start that can last minutes.
const BUSY_LABELS = new Set(Object.values(en.phase));

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

// The texts below their line in the state shown now, in both themes.
async function belowLine(page: Page, state: string, scope?: string): Promise<string[]> {
  const found: string[] = [];
  // The controls at rest, none under the pointer.
  await page.mouse.move(0, 0);
  for (const theme of ["light", "dark"] as const) {
    await showTheme(page, theme);
    const measured = await measureContrast(page, scope);
    expect(measured.length, `${state}, ${theme}`).toBeGreaterThan(10);
    for (const m of measured) {
      if (m.ratio >= m.line || (m.disabled && !BUSY_LABELS.has(m.text))) continue;
      found.push(`${state}, ${theme}: "${m.text}" ${m.fg} on ${m.bg} = ${m.ratio}`);
    }
  }
  return found;
}

describe("contrast", () => {
  it("every text of the main view meets its line", async () => {
    const { context, page } = await openPanel(browser, {
      replies: {
        status: status("stopped", { last_error: "port 5300 is in use" }),
        list_instances: INSTANCES,
        log_tail: "[10:00:01] INFO app (main.py:3) Migrating database (db.py:9)",
        download_bytes: 0,
      },
    });
    const found: string[] = [];
    await page.getByText("port 5300 is in use").waitFor();
    found.push(...(await belowLine(page, "stopped with an error")));

    await emit(page, "desktop-login", { phase: "waiting", error: null });
    await setStatus(page, status("running"));
    await page.getByText(en.loginWaitingTitle).waitFor();
    found.push(...(await belowLine(page, "running, signing in")));

    await emit(page, "desktop-login", { phase: "failed", error: "the hand-off timed out" });
    await setStatus(page, status("starting"));
    await page.getByText("the hand-off timed out").waitFor();
    await page.getByText("Migrating database").waitFor();
    found.push(...(await belowLine(page, "starting, sign-in failed")));

    await setStatus(page, status("installing"));
    await mvctlLog(page, ["  ✓ Check prerequisites    0.3s", "  ✗ Download uv    4.2s", "Downloading numpy (12.3MiB)"]);
    await page.getByTestId("log-content").waitFor();
    found.push(...(await belowLine(page, "installing")));

    await setStatus(page, status("not_installed"));
    await page.getByTestId("migration-panel").waitFor();
    found.push(...(await belowLine(page, "not installed")));

    await page.getByRole("button", { name: en.migrate.open }).click();
    await page.getByRole("dialog").getByText(en.migrate.installFirst).waitFor();
    found.push(...(await belowLine(page, "migration dialog", "[role=dialog]")));

    expect(found).toEqual([]);
    await context.close();
  });

  it("every text of the settings view meets its line", async () => {
    const { context, page } = await openPanel(browser, {
      replies: {
        status: status("running"),
        get_settings: { ...SNAPSHOT, config_exists: false },
        get_telemetry: true,
        check_update: { available: true, latest: "4.3.0" },
        save_settings: { error: "proxy.https cannot be changed here" },
        list_instances: INSTANCES,
        migrate_plan: {
          source: { driver: "docker-compose", core_version: "4.1.0" },
          target: { core_version: "4.2.0" },
          copied: { files: 1234, bytes: 5_000_000 },
          warnings: ["plugin foo has no desktop build"],
        },
      },
    });
    const found: string[] = [];
    await page.getByRole("button", { name: en.openSettings }).click();
    await page.getByTestId("no-config").waitFor();
    await page.getByRole("button", { name: en.settings.checkUpdate }).click();
    await page.getByTestId("update-line").waitFor();
    await page.getByRole("switch", { name: en.settings.systemProxy }).click();
    await page.getByRole("button", { name: en.settings.saveRestart }).click();
    await page.getByText("proxy.https cannot be changed here").waitFor();
    found.push(...(await belowLine(page, "settings, no config file, save refused")));

    await page.getByRole("button", { name: en.settings.back }).click();
    await reply(page, "get_settings", { ...SNAPSHOT, values: { ...SNAPSHOT.values, "kest.backend": "host" } });
    await reply(page, "save_settings", { warnings: ["proxy.https: not reachable"], restarted: false });
    await page.getByRole("button", { name: en.openSettings }).click();
    await page.getByText(en.settings.kestHostWarn).waitFor();
    await page.getByRole("switch", { name: en.settings.systemProxy }).click();
    await page.getByRole("button", { name: en.settings.saveRestart }).click();
    await page.getByText("proxy.https: not reachable").waitFor();
    found.push(...(await belowLine(page, "settings, saved with a warning")));

    await page.getByRole("button", { name: en.migrate.open }).click();
    await page.getByRole("dialog").getByText("plugin foo has no desktop build").waitFor();
    found.push(...(await belowLine(page, "migration plan", "[role=dialog]")));

    expect(found).toEqual([]);
    await context.close();
  });
});
