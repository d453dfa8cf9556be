import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { inject } from "vitest";
import { launchBrowser, openPanel } from "./browser";
import { callsOf, status } from "./panel-helpers";

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

describe("the built page", () => {
  it("is one document with a module script and a style sheet, nothing inline", () => {
    const dir = inject("pageDir");
    const html = readFileSync(join(dir, "index.html"), "utf8");
    expect(html).toMatch(/<html lang="zh-CN">/);
    expect(html).toMatch(/<title>Morvane Desktop<\/title>/);
    expect(html).toMatch(/<div id="root"><\/div>/);
    expect(html).toMatch(/<script type="module" crossorigin src="\/assets\/index-[\w-]+\.js"><\/script>/);
    expect(html).toMatch(/<link rel="stylesheet" crossorigin href="\/assets\/index-[\w-]+\.css">/);
    expect(html).not.toMatch(/<script(?![^>]*\bsrc=)[^>]*>/);
    expect(html).not.toMatch(/<style|style=/);
    const assets = readdirSync(join(dir, "assets"));
    expect(assets.filter((f) => f.endsWith(".js"))).toHaveLength(1);
  });

  it("runs under the launcher's policy and shows the status it gets from the bridge", async () => {
    const { context, page, policyErrors, response } = await openPanel(browser, {
      replies: { status: status("stopped") },
    });
    expect(response?.headers()["content-security-policy"]).toBe(inject("pagePolicy"));
    expect(inject("pagePolicy")).toMatch(/; script-src 'self' 'sha256-[A-Za-z0-9+\/]{43}='$/);
    await page.getByText("4.2.0").first().waitFor();
    expect((await callsOf(page, "status")).length).toBeGreaterThan(0);
    expect(policyErrors).toEqual([]);
    // The policy really applies: an inline script added to the document does not run.
    const inlineRan = await page.evaluate(async () => {
      const s = document.createElement("script");
      s.textContent = "window.__inlineRan = true";
      document.head.appendChild(s);
      await new Promise((r) => setTimeout(r, 50));
      return (window as any).__inlineRan === true;
    });
    expect(inlineRan).toBe(false);
    await context.close();
  });
});
