// What the eye and the keyboard meet in a real browser: focus rings, the colours utilities give,
// the migration dialog's hold on the keyboard, and clicks that come twice.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, openPanel } from "./browser";
import { callsOf, INSTANCES, paint, sameColour, SNAPSHOT, status, token } from "./panel-helpers";

// Installed, never started: no config file yet.
const UNSTARTED = { ...SNAPSHOT, config_exists: false };

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

interface Focused {
  what: string;
  outline: string;
  outlineWidth: number;
  border: string;
  inDialog: boolean;
}

async function focused(page: Page): Promise<Focused | null> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body) return null;
    const style = getComputedStyle(el);
    return {
      what: `${el.tagName.toLowerCase()} "${el.getAttribute("aria-label") ?? el.textContent?.trim() ?? ""}"`,
      outline: style.outlineStyle,
      outlineWidth: parseFloat(style.outlineWidth),
      border: style.borderTopColor,
      inDialog: !!el.closest("[role=dialog]"),
    };
  });
}

// Tabs through the page once, from the top, and returns every control that took focus.
async function tabThrough(page: Page): Promise<Focused[]> {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  const seen: Focused[] = [];
  for (let i = 0; i < 80; i++) {
    await page.keyboard.press("Tab");
    const f = await focused(page);
    if (!f) continue;
    if (seen.length && f.what === seen[0].what) break;
    seen.push(f);
  }
  return seen;
}

describe("keyboard focus", () => {
  it.each(["light", "dark"] as const)("every focusable control shows a focus ring (%s)", async (scheme) => {
    const { context, page } = await openPanel(
      browser,
      {
        replies: {
          status: status("stopped", { last_error: "port 5300 is in use" }),
          get_settings: UNSTARTED,
          get_telemetry: true,
        },
      },
      { colorScheme: scheme },
    );
    await page.getByText("port 5300 is in use").waitFor();
    const main = await tabThrough(page);
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("heading", { name: "Environment variables (advanced)" }).waitFor();
    const settings = await tabThrough(page);
    const all = [...main, ...settings];
    expect(all.length).toBeGreaterThan(20);
    const unseen = all.filter((f) => f.outline === "none" || f.outline === "auto" || f.outlineWidth < 2);
    expect(unseen.map((f) => f.what)).toEqual([]);
    await context.close();
  });

  it("a focused text input takes the primary colour on its border", async () => {
    const { context, page } = await openPanel(browser, {
      replies: { status: status("stopped"), get_settings: SNAPSHOT },
    });
    await page.getByRole("button", { name: "Settings" }).click();
    const input = page.getByLabel("HTTP proxy");
    await input.waitFor();
    const border = () => input.evaluate((el) => getComputedStyle(el).borderTopColor);
    expect(sameColour(await paint(page, await border()), await token(page, "border"))).toBe(true);
    await input.focus();
    expect(sameColour(await paint(page, await border()), await token(page, "primary"))).toBe(true);
    await context.close();
  });
});

describe("colours that utilities give", () => {
  it("the error card, the sign-in failure and the no-config notice keep their own borders", async () => {
    const { context, page } = await openPanel(browser, {
      replies: { status: status("stopped", { last_error: "mvctl start failed" }), get_settings: UNSTARTED },
    });
    await page.getByText("mvctl start failed").waitFor();
    await page.evaluate(() =>
      (window as any).__mock.emit("desktop-login", { phase: "failed", error: "the hand-off timed out" }),
    );
    const destructive = await token(page, "destructive");
    for (const id of ["error-card", "login-failed"]) {
      const card = page.getByTestId(id);
      const colour = await paint(page, await card.evaluate((el) => getComputedStyle(el).borderTopColor));
      // The destructive colour at 40 %.
      expect(sameColour(colour.slice(0, 3), destructive.slice(0, 3), 6), id).toBe(true);
      expect(colour[3], id).toBeGreaterThan(80);
      expect(colour[3], id).toBeLessThan(125);
    }
    // The error text is set in the page's font, not a font list of its own.
    const fonts = await page.evaluate(() => [
      getComputedStyle(document.body).fontFamily,
      getComputedStyle(document.querySelector("[data-testid=error-card] pre")!).fontFamily,
    ]);
    expect(fonts[1]).toBe(fonts[0]);
    await page.getByRole("button", { name: "Settings" }).click();
    const notice = page.getByTestId("no-config");
    await notice.waitFor();
    const amber = await paint(page, await notice.evaluate((el) => getComputedStyle(el).borderTopColor));
    expect(sameColour(amber, await token(page, "border"), 10)).toBe(false);
    await context.close();
  });

  it("the selected migration row has a primary border, the others the neutral one", async () => {
    const { context, page } = await openPanel(browser, {
      replies: { status: status("not_installed"), list_instances: INSTANCES },
    });
    await page.getByRole("button", { name: "Migrate to Desktop" }).click();
    const rows = page.getByTestId("instance-row");
    await rows.first().waitFor();
    const border = async (i: number) =>
      paint(page, await rows.nth(i).evaluate((el) => getComputedStyle(el).borderTopColor));
    expect(sameColour(await border(0), await token(page, "primary"))).toBe(true);
    expect(sameColour(await border(1), await token(page, "border"))).toBe(true);
    await context.close();
  });
});

describe("the migration dialog and the keyboard", () => {
  it("takes focus, keeps it inside, closes on Escape and gives focus back to its opener", async () => {
    const { context, page } = await openPanel(browser, {
      replies: { status: status("running"), list_instances: INSTANCES, migrate_plan: {}, get_settings: SNAPSHOT },
    });
    await page.getByRole("button", { name: "Settings" }).click();
    const opener = page.getByRole("button", { name: "Migrate to Desktop" });
    await opener.focus();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog");
    await dialog.getByTestId("instance-row").first().waitFor();
    expect((await focused(page))?.inDialog).toBe(true);
    for (const key of ["Tab", "Shift+Tab"]) {
      for (let i = 0; i < 12; i++) {
        await page.keyboard.press(key);
        const f = await focused(page);
        expect(f?.inDialog, `${key} ${i}: ${f?.what}`).toBe(true);
      }
    }
    await page.keyboard.press("Escape");
    await expect.poll(() => dialog.count()).toBe(0);
    expect(await opener.evaluate((el) => el === document.activeElement)).toBe(true);
    await context.close();
  });
});

describe("a double click", () => {
  it.each([
    ["not_installed", "Install and start", "install"],
    ["stopped", "Start", "start"],
    ["running", "Restart", "restart"],
    ["running", "Stop", "stop"],
    ["running", "Open Morvane", "open_dashboard"],
  ])("in %s on %s sends %s once", async (phase, name, cmd) => {
    const { context, page } = await openPanel(browser, {
      replies: { status: status(phase), list_instances: [] },
    });
    const button = page.getByRole("button", { name, exact: true });
    await button.waitFor();
    // The launcher answers the command at once, but the status that follows it is slow (a hung
    // server keeps the health probe waiting), and the window-opening command takes a while.
    await page.evaluate(() => Object.assign((window as any).__mock.delays, { status: 1000, open_dashboard: 500 }));
    await button.dblclick();
    await page.waitForTimeout(1500);
    expect(await callsOf(page, cmd)).toEqual([{}]);
    await context.close();
  });
});
