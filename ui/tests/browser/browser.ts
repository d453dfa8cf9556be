// One Chromium per test file, Debian's own build; each test gets a fresh context.
import { chromium, type Browser, type BrowserContext, type Page, type Response } from "playwright-core";
import { inject } from "vitest";
import { installMockBridge, type MockState } from "./mock-bridge";

export const CHROMIUM = process.env.MORVANE_CHROMIUM || "/usr/bin/chromium";

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM, headless: true });
}

export interface OpenedPage {
  context: BrowserContext;
  page: Page;
  policyErrors: string[];
  response: Response | null;
}

export async function openPanel(
  browser: Browser,
  mock: MockState,
  options: {
    colorScheme?: "light" | "dark";
    locale?: string;
    storage?: Record<string, string>;
    viewport?: { width: number; height: number };
  } = {},
): Promise<OpenedPage> {
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 460, height: 640 },
    colorScheme: options.colorScheme ?? "light",
    locale: options.locale ?? "en-US",
  });
  const page = await context.newPage();
  const policyErrors: string[] = [];
  page.on("console", (m) => {
    if (m.type() === "error" && /Content Security Policy/i.test(m.text())) policyErrors.push(m.text());
  });
  if (options.storage) {
    await page.addInitScript((entries: Record<string, string>) => {
      if (sessionStorage.getItem("__seeded")) return;
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
      sessionStorage.setItem("__seeded", "1");
    }, options.storage);
  }
  await installMockBridge(page, mock);
  const response = await page.goto(`${inject("pageOrigin")}/`);
  return { context, page, policyErrors, response };
}
