// How the page lays out its texts in a real browser: blanks that must stay, labels that must
// not break, words that must not be split, and widths that must hold.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, openPanel } from "./browser";
import { INSTANCE_DIR, mvctlLog, SNAPSHOT, status } from "./panel-helpers";
import { LANGUAGES } from "../../src/i18n/languages";

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

// The line boxes each element's text takes.
async function lineCounts(page: Page, selector: string): Promise<{ text: string; lines: number }[]> {
  return page.$$eval(selector, (els) =>
    els.map((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      return { text: el.textContent ?? "", lines: tops.size };
    }),
  );
}

describe("layout", () => {
  it("keeps the blank after the install location's label", async () => {
    const { context, page } = await openPanel(browser, {
      replies: { status: status("not_installed"), list_instances: [] },
    });
    const hint = page.getByTestId("install-location");
    await hint.waitFor();
    const gap = await hint.evaluate((el) => {
      const [label, path] = [...el.children] as HTMLElement[];
      const range = document.createRange();
      range.setStart(label.firstChild!, 0);
      range.setEnd(label.firstChild!, label.textContent!.trimEnd().length);
      return path.getBoundingClientRect().left - range.getBoundingClientRect().right;
    });
    expect(gap).toBeGreaterThan(2);
    expect(await hint.textContent()).toBe(`Install location: ${INSTANCE_DIR}`);
    await context.close();
  });

  it.each(LANGUAGES.map((l) => l.code))("the footer's labels stay on one line each at 420 pixels (%s)", async (code) => {
    const { context, page } = await openPanel(
      browser,
      { replies: { status: status("running") } },
      { storage: { "morvane-desktop.language": code }, viewport: { width: 420, height: 640 } },
    );
    await page.locator("footer button").first().waitFor();
    const labels = await lineCounts(page, "footer button");
    expect(labels.filter((l) => l.lines !== 1)).toEqual([]);
    // Nothing is pushed out of the window either.
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    expect(overflow).toBeLessThanOrEqual(0);
    await context.close();
  });

  it("wraps log lines at blanks and splits only words too long for a line", async () => {
    const { context, page } = await openPanel(browser, { replies: { status: status("installing"), log_tail: "" } });
    const log = page.getByTestId("log-content");
    await log.waitFor();
    const lines = Array.from(
      { length: 12 },
      (_, i) => `Downloading numpy-${"x".repeat(i)} (12.3MiB)  ${i * 7 + 4}%  3.1 MB of 12.3 MB at 1.2 MB/s, ${i} left`,
    );
    await mvctlLog(page, [...lines, `Fetching https://files.example/${"a".repeat(120)}.whl`]);
    await log.getByText("left").last().waitFor();
    const split = await log.evaluate((el) => {
      const node = el.firstChild!;
      const style = getComputedStyle(el);
      const width = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const broken: string[] = [];
      for (const m of node.textContent!.matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(node, m.index!);
        range.setEnd(node, m.index! + m[0].length);
        const rects = [...range.getClientRects()];
        const length = rects.reduce((sum, r) => sum + r.width, 0);
        // A word split over lines although it would fit on one.
        if (new Set(rects.map((r) => Math.round(r.top))).size > 1 && length <= width) broken.push(m[0]);
      }
      return broken;
    });
    expect(split).toEqual([]);
    await context.close();
  });

  it("gives the tool time-out a narrow field", async () => {
    const { context, page } = await openPanel(browser, {
      replies: { status: status("stopped"), get_settings: SNAPSHOT },
    });
    await page.getByRole("button", { name: "Settings" }).click();
    const field = page.getByLabel("Tool call timeout (seconds)");
    await field.waitFor();
    expect((await field.boundingBox())!.width).toBeLessThan(120);
    await context.close();
  });

  it("keeps the content to a readable width in a maximised window", async () => {
    const { context, page } = await openPanel(
      browser,
      { replies: { status: status("stopped") } },
      { viewport: { width: 1600, height: 900 } },
    );
    const start = page.getByRole("button", { name: "Start" });
    await start.waitFor();
    const box = (await start.boundingBox())!;
    expect(box.width).toBeLessThan(700);
    // Centred: as much room on the left as on the right.
    expect(Math.abs(box.x - (1600 - box.x - box.width))).toBeLessThan(24);
    await context.close();
  });
});
