// The panel's remaining paths: the log file tail, when the pollers run, the slow-progress hints,
// the footer's commands, the sign-in banners and the "open-settings" event.
import { act, render, screen } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import ControlPanel from "../../src/ControlPanel";
import { LogPanel } from "../../src/components/LogPanel";
import { DOCS_URL, MARKET_URL } from "../../src/lib/links";
import { advance, FakeBridge, fakeClock, flush, freshPage, Rejection, removeBridge, status } from "./fake-bridge";

let bridge: FakeBridge;
beforeEach(() => {
  fakeClock();
  bridge = freshPage();
  bridge.replies.status = status("stopped");
  bridge.replies.list_instances = [];
  bridge.replies.download_bytes = 0;
  bridge.replies.log_tail = "";
});
afterEach(() => {
  removeBridge();
  vi.useRealTimers();
});

const steps = (n: number) => {
  for (let i = 0; i < n; i++) bridge.emit("mvctl-log", { line: `  ✓ step ${i}    1.0s`, op: "install" });
};
const tailCalls = (lines: number) => bridge.callsOf("log_tail").filter((a) => a.lines === lines).length;
const click = (name: string) => act(async () => screen.getByRole("button", { name }).click());

async function mount(phase: string): Promise<void> {
  bridge.replies.status = status(phase);
  render(<ControlPanel />);
  await flush();
}

describe("the log panel's file tail", () => {
  it("asks for 120 lines every two seconds only while open and following the file", async () => {
    bridge.replies.log_tail = "one\ntwo";
    const { rerender } = render(<LogPanel lines={["  ✓ Download uv    4.2s"]} fileTail />);
    await advance(4000);
    expect(tailCalls(120)).toBe(0);
    await click("Show logs");
    expect(tailCalls(120)).toBe(1);
    expect(screen.getByTestId("log-content").textContent).toBe("  ✓ Download uv  4.2s\none\ntwo");
    await advance(2000);
    expect(tailCalls(120)).toBe(2);
    // A failed read keeps the last text.
    bridge.replies.log_tail = new Rejection("cannot read");
    await advance(2000);
    expect(screen.getByTestId("log-content").textContent).toContain("one\ntwo");
    await click("Hide logs");
    await advance(6000);
    expect(tailCalls(120)).toBe(3);
    // Not following the file: open, but no reads; the text read before stays.
    rerender(<LogPanel lines={[]} fileTail={false} />);
    await click("Show logs");
    await advance(4000);
    expect(tailCalls(120)).toBe(3);
    expect(screen.getByTestId("log-content").textContent).toBe("one\ntwo");
  });
});

describe("the server-line poller", () => {
  it.each([
    ["restarting", 0, true],
    ["upgrading", 0, true],
    ["migrating", 0, true],
    ["installing", 5, true],
    ["installing", 6, true],
    ["installing", 4, false],
    ["running", 0, false],
    ["stopping", 0, false],
    ["configuring", 0, false],
  ] as const)("in %s after %i steps polls: %s", async (phase, done, active) => {
    bridge.replies.log_tail = "[10:00:00] INFO main (app.py:12) Loading plugins";
    await mount(phase);
    steps(done);
    await flush();
    await advance(3000);
    expect(tailCalls(1)).toBe(active ? 3 : 0);
    // Shown on the card, or on the checklist's health-check step while that one runs.
    if (active && done < 6) expect(screen.getByText("Loading plugins")).toBeInTheDocument();
  });
});

describe("the download poller while migrating", () => {
  it("counts from the first reply and shows the bytes beside the live line", async () => {
    bridge.replies.download_bytes = 5_000_000;
    await mount("migrating");
    expect(bridge.callsOf("download_bytes")).toHaveLength(1);
    bridge.replies.download_bytes = 7_097_152;
    await advance(2000);
    expect(screen.getByTestId("live-row")).toHaveTextContent("2.0 MB fetched · 1.0 MB/s");
    bridge.replies.status = status("running");
    bridge.emit("status", status("running"));
    await advance(4000);
    expect(bridge.callsOf("download_bytes")).toHaveLength(2);
    expect(screen.queryByText(/fetched/)).toBeNull();
  });
});

describe("slow-progress hints", () => {
  it("tells of the slow download after 45 seconds at step four", async () => {
    await mount("not_installed");
    bridge.replies.status = status("installing");
    await click("Install and start");
    steps(3);
    await advance(45_000);
    expect(screen.queryByText(/can take 10\+ minutes/)).toBeNull();
    await advance(1000);
    expect(screen.getByText(/can take 10\+ minutes on a slow network/)).toBeInTheDocument();
    steps(1);
    await flush();
    expect(screen.queryByText(/can take 10\+ minutes/)).toBeNull();
    expect(screen.getByText(/initializes the database/)).toBeInTheDocument();
  });

  it("tells of the first start after 30 seconds of starting", async () => {
    await mount("stopped");
    bridge.replies.status = status("starting");
    await click("Start");
    await advance(30_000);
    expect(screen.queryByText(/initializes the database/)).toBeNull();
    await advance(1000);
    expect(screen.getByText(/initializes the database/)).toBeInTheDocument();
  });
});

// The launcher's allow-list, read from its built-in configuration: the footer's addresses must
// pass its rule (the entry itself, or the entry followed by "/" or "?").
function linkAllowList(): string[] {
  const source = readFileSync(resolve(process.cwd(), "../src/config/app_config.h"), "utf8");
  const m = /kLinkAllowList\{([^}]*)\}/.exec(source);
  if (!m) throw new Error("no kLinkAllowList in app_config.h");
  return [...m[1].matchAll(/"([^"]*)"/g)].map((x) => x[1]);
}

describe("the footer", () => {
  it("opens the two folders and the two sites, both on the launcher's allow-list", async () => {
    await mount("running");
    for (const name of ["Logs folder", "Data folder", "Docs", "Marketplace"]) await click(name);
    expect(bridge.callsOf("open_folder")).toEqual([{ kind: "logs" }, { kind: "data" }]);
    expect(bridge.callsOf("open_link")).toEqual([{ url: DOCS_URL }, { url: MARKET_URL }]);
    const [, docs, market] = linkAllowList();
    const allowedBy = (url: string, entry: string) =>
      url === entry || url.startsWith(`${entry}/`) || url.startsWith(`${entry}?`);
    expect(allowedBy(DOCS_URL, docs)).toBe(true);
    expect(allowedBy(MARKET_URL, market)).toBe(true);
  });

  it("shows a refused link's error", async () => {
    bridge.replies.open_link = new Rejection("link not allowed");
    await mount("running");
    await click("Docs");
    expect(screen.getByTestId("error-card")).toHaveTextContent("link not allowed");
  });
});

describe("the sign-in banners", () => {
  it("waits with a Cancel, fails with the error's text, and goes with the next event", async () => {
    await mount("running");
    bridge.emit("desktop-login", { phase: "waiting", error: null });
    expect(screen.getByText("Finish signing in to your Morvane Account in the browser")).toBeInTheDocument();
    await click("Cancel");
    expect(bridge.callsOf("cancel_login")).toEqual([{}]);
    // The banner stays until the launcher says how the sign-in ended.
    expect(screen.getByTestId("login-waiting")).toBeInTheDocument();
    bridge.emit("desktop-login", { phase: "failed", error: "the browser hand-off timed out" });
    expect(screen.queryByTestId("login-waiting")).toBeNull();
    expect(screen.getByTestId("login-failed")).toHaveTextContent(
      "Morvane Account sign-in failedthe browser hand-off timed out",
    );
    bridge.emit("desktop-login", { phase: "failed", error: "" });
    expect(screen.queryByTestId("login-failed")).toBeNull();
    for (const phase of ["done", "cancelled"]) {
      bridge.emit("desktop-login", { phase, error: null });
      expect(screen.queryByTestId("login-waiting")).toBeNull();
      expect(screen.queryByTestId("login-failed")).toBeNull();
    }
  });
});

describe("the open-settings event", () => {
  it("shows the settings view once a status has arrived", async () => {
    bridge.hold("status");
    render(<ControlPanel />);
    await flush();
    bridge.emit("open-settings", null);
    expect(screen.queryByRole("heading", { name: "Settings" })).toBeNull();
    await bridge.settle("status", status("running"));
    expect(screen.getByRole("heading", { name: "Settings" })).toBeInTheDocument();
  });
});
