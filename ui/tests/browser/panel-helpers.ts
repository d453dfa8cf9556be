// Driving the mock bridge of a page under test.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";

export const ARTIFACTS = fileURLToPath(new URL("../../../test-artifacts/page", import.meta.url));

export const INSTANCE_DIR = "/home/ada/.local/share/Morvane/instances/desktop";

export function status(phase: string, extra: Record<string, unknown> = {}) {
  return {
    phase,
    version: phase === "not_installed" ? null : "4.2.0",
    endpoint: phase === "not_installed" ? null : "http://127.0.0.1:5300",
    instance_dir: INSTANCE_DIR,
    last_error: null,
    app_version: "0.1.0-beta.2",
    ...extra,
  };
}

// The settings snapshot of an installed, configured instance.
export const SNAPSHOT = {
  values: {
    "api.webhook_prefix": null,
    "kest.backend": "docker",
    "kest.enabled": true,
    "plugin.github_mirror.enabled": true,
    "plugin.tool_call_timeout_seconds": 180,
    "proxy.http": "",
    "proxy.https": "",
  },
  config_exists: true,
  config_path: `${INSTANCE_DIR}/data/config.yaml`,
  env: [{ name: "LOG_LEVEL", value: "debug" }],
  pass_system_proxy: true,
  system_proxy: { http: "http://127.0.0.1:7890", https: "http://127.0.0.1:7890", socks: null, bypass: [] },
  port: 5300,
  endpoint: "http://127.0.0.1:5300",
  version: "4.2.0",
  instance_dir: INSTANCE_DIR,
};

// Instances mvctl deployed elsewhere: one to migrate, one migrated before.
export const INSTANCES = [
  { name: "prod", dir: "/srv/morvane/prod", status: "running", port: 5400 },
  { name: "old", dir: "/srv/morvane/old", status: "stopped", port: 0, migrated_to: INSTANCE_DIR },
];

// Sets the status the poll answers and sends it as an event too.
export async function setStatus(page: Page, s: unknown): Promise<void> {
  await page.evaluate((st) => {
    const mock = (window as any).__mock;
    mock.replies.status = st;
    mock.emit("status", st);
  }, s);
}

export async function reply(page: Page, cmd: string, value: unknown): Promise<void> {
  await page.evaluate(([c, v]) => ((window as any).__mock.replies[c as string] = v), [cmd, value] as const);
}

export async function emit(page: Page, event: string, payload: unknown): Promise<void> {
  await page.evaluate(([e, p]) => (window as any).__mock.emit(e, p), [event, payload] as const);
}

export async function mvctlLog(page: Page, lines: string[], op = "install"): Promise<void> {
  await page.evaluate(
    ([ls, o]) => {
      for (const line of ls as string[]) (window as any).__mock.emit("mvctl-log", { line, op: o });
    },
    [lines, op] as const,
  );
}

export async function callsOf(page: Page, cmd: string): Promise<unknown[]> {
  return page.evaluate((c) => (window as any).__mock.callsOf(c), cmd);
}

export async function shot(page: Page, name: string): Promise<void> {
  mkdirSync(ARTIFACTS, { recursive: true });
  // Let spinners and transitions settle into a stable frame.
  await page.waitForTimeout(150);
  await page.screenshot({ path: join(ARTIFACTS, `${name}.png`) });
}

// A CSS colour (any syntax the page may compute: oklch, oklab, color-mix, rgb) as the bytes it
// paints: [r, g, b, a], each 0–255.
export async function paint(page: Page, colour: string): Promise<number[]> {
  return page.evaluate((c) => {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const ctx = canvas.getContext("2d")!;
    ctx.fillStyle = c;
    ctx.fillRect(0, 0, 1, 1);
    return [...ctx.getImageData(0, 0, 1, 1).data];
  }, colour);
}

// A theme token's colour, painted.
export async function token(page: Page, name: string): Promise<number[]> {
  const value = await page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n), `--${name}`);
  return paint(page, value.trim());
}

export function sameColour(a: number[], b: number[], tolerance = 4): boolean {
  return a.length === b.length && a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
}
