import { act, render, renderHook, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import ControlPanel from "../../src/ControlPanel";
import { useStatus } from "../../src/hooks/useStatus";
import { advance, FakeBridge, fakeClock, flush, freshPage, Rejection, removeBridge, status } from "./fake-bridge";

let bridge: FakeBridge;

beforeEach(() => {
  fakeClock();
  bridge = freshPage();
  bridge.replies.status = status("stopped");
});

afterEach(() => {
  removeBridge();
  vi.useRealTimers();
});

const log = (line: string, op = "install") => bridge.emit("mvctl-log", { line, op });

describe("the status hook", () => {
  it("asks at mount and every two seconds, and stops when unmounted", async () => {
    const { result, unmount } = renderHook(() => useStatus());
    await flush();
    expect(result.current.status?.phase).toBe("stopped");
    expect(bridge.callsOf("status")).toHaveLength(1);
    await advance(4000);
    expect(bridge.callsOf("status")).toHaveLength(3);
    unmount();
    await advance(4000);
    expect(bridge.callsOf("status")).toHaveLength(3);
    expect(bridge.listenerCount("status") + bridge.listenerCount("mvctl-log")).toBe(0);
  });

  it("applies status events and replies in arrival order; late replies after unmount are ignored", async () => {
    const errors = vi.spyOn(console, "error");
    bridge.hold("status");
    let renders = 0;
    const { result, unmount } = renderHook(() => {
      renders += 1;
      return useStatus();
    });
    await flush();
    bridge.emit("status", status("running"));
    expect(result.current.status?.phase).toBe("running");
    await bridge.settle("status", status("starting"));
    expect(result.current.status?.phase).toBe("starting");
    await advance(4000);
    unmount();
    const rendered = renders;
    const asked = bridge.callsOf("status").length;
    // One late answer and one late failure: neither renders, warns, or asks again.
    await bridge.settle("status", status("stopped"));
    await bridge.settle("status", new Rejection("probe failed"));
    await advance(4000);
    expect(renders).toBe(rendered);
    expect(result.current).toMatchObject({ status: { phase: "starting" }, actionError: null });
    expect(bridge.callsOf("status")).toHaveLength(asked);
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });

  it("keeps a failed poll's error until the next action clears it", async () => {
    bridge.replies.status = new Rejection("probe failed");
    const { result } = renderHook(() => useStatus());
    await flush();
    expect(result.current.actionError).toBe("probe failed");
    bridge.replies.status = status("running");
    await advance(2000);
    expect(result.current.status?.phase).toBe("running");
    expect(result.current.actionError).toBe("probe failed");
    await act(() => result.current.call("open_cloud"));
    expect(result.current.actionError).toBeNull();
  });

  it("counts several step lines of one batch, caps at six and marks the failed step", async () => {
    const { result } = renderHook(() => useStatus());
    await flush();
    act(() => {
      for (const h of bridge.listeners.get("mvctl-log")!) {
        h({ line: "  ✓ Check prerequisites    0.1s", op: "install" });
        h({ line: "  ✓ Download uv    4.2s", op: "install" });
        h({ line: "  ✓ Install Python 3.12    9s", op: "install" });
      }
    });
    expect(result.current.doneSteps).toBe(3);
    log("  ✓ Download uv    4.2s", "upgrade");
    expect(result.current.doneSteps).toBe(3);
    log("✓ Install Morvane  12s");
    expect(result.current.doneSteps).toBe(4);
    log("✗ Start service  3s");
    expect(result.current.failedStep).toBe(4);
    for (let i = 0; i < 4; i++) log("✓ x  1s");
    expect(result.current.doneSteps).toBe(6);
    log("✗ y  1s");
    expect(result.current.failedStep).toBe(4);
    expect(result.current.live).toBe("");
    expect(result.current.opLog).toHaveLength(11);
  });

  it("a cross as the first step line fails step 0", async () => {
    const { result } = renderHook(() => useStatus());
    await flush();
    log("✗ Check prerequisites  0.1s");
    expect(result.current.failedStep).toBe(0);
  });

  it("classifies progress lines and keeps the last 300", async () => {
    const { result } = renderHook(() => useStatus());
    await flush();
    log("  Downloading numpy (12.3MiB)  ");
    log("Downloading numpy");
    log("Downloaded numpy");
    log("Downloaded cpython-3.12.8-windows");
    expect(result.current.downloads).toEqual({ started: 1, done: 1 });
    expect(result.current.live).toBe("Downloaded cpython-3.12.8-windows");
    for (let i = 0; i < 301; i++) log(`line ${i}`);
    expect(result.current.opLog).toHaveLength(300);
    expect(result.current.opLog[0]).toBe("line 1");
  });

  it("run resets the operation state, reports a refusal and asks for the status again", async () => {
    const { result } = renderHook(() => useStatus());
    await flush();
    log("✓ Check prerequisites  0.1s");
    log("Downloading numpy (1MiB)");
    bridge.replies.start = new Rejection("busy: install");
    const before = bridge.callsOf("status").length;
    await act(() => result.current.run("start"));
    await flush();
    expect(result.current).toMatchObject({
      opLog: [],
      doneSteps: 0,
      failedStep: null,
      live: "",
      downloads: { started: 0, done: 0 },
      opTimed: false,
      actionError: "busy: install",
    });
    expect(bridge.callsOf("start")).toEqual([{}]);
    expect(bridge.callsOf("status").length).toBe(before + 1);
    // The counter restarted: the next step line is step one.
    log("✓ Check prerequisites  0.1s");
    expect(result.current.doneSteps).toBe(1);
  });

  it("takes no second run, and no second call of one command, while the first awaits its reply", async () => {
    const { result } = renderHook(() => useStatus());
    await flush();
    bridge.hold("start");
    bridge.hold("status");
    bridge.hold("open_dashboard");
    const first = result.current.run("start");
    void result.current.run("start");
    void result.current.run("stop");
    void result.current.call("open_dashboard");
    void result.current.call("open_dashboard");
    void result.current.call("open_cloud");
    expect(bridge.callsOf("start")).toHaveLength(1);
    expect(bridge.callsOf("stop")).toHaveLength(0);
    expect(bridge.callsOf("open_dashboard")).toHaveLength(1);
    expect(bridge.callsOf("open_cloud")).toHaveLength(1);
    // The reply is in, the status that shows its effect is not: still one run.
    await bridge.settle("start", null);
    void result.current.run("start");
    expect(bridge.callsOf("start")).toHaveLength(1);
    await bridge.settle("status", status("starting"));
    await act(() => first);
    bridge.held.delete("start");
    bridge.held.delete("status");
    await act(() => result.current.run("start"));
    expect(bridge.callsOf("start")).toHaveLength(2);
    await bridge.settle("open_dashboard", null);
    bridge.held.delete("open_dashboard");
    await act(() => result.current.call("open_dashboard"));
    expect(bridge.callsOf("open_dashboard")).toHaveLength(2);
  });

  it("a refused run leaves the running operation its timing", async () => {
    const { result } = renderHook(() => useStatus());
    await flush();
    bridge.replies.status = status("starting");
    await act(() => result.current.run("start"));
    expect(result.current).toMatchObject({ opStartedAt: 1_000_000, opTimed: true });
    await advance(5000);
    bridge.replies.migrate = new Rejection("busy: start");
    await act(() => result.current.run("migrate", { from: "/a", driver: null, source: "panel" }));
    await flush();
    expect(result.current).toMatchObject({ opStartedAt: 1_000_000, opTimed: true, actionError: "busy: start" });
  });

  it("unlistens even when unmounted before listen resolved, so double mounting does not double the log", async () => {
    bridge.holdListens = true;
    const { unmount } = render(
      <StrictMode>
        <ControlPanel />
      </StrictMode>,
    );
    await flush();
    bridge.releaseListens();
    await flush();
    expect(bridge.listenerCount("mvctl-log")).toBe(1);
    expect(bridge.listenerCount("status")).toBe(1);
    unmount();
    expect(bridge.listenerCount("mvctl-log")).toBe(0);
  });
});

describe("pollers", () => {
  async function mountInstalling() {
    bridge.replies.status = status("installing");
    bridge.replies.download_bytes = 0;
    render(<ControlPanel />);
    await flush();
  }

  it("polls downloads only while step four runs, from a fresh baseline each time", async () => {
    await mountInstalling();
    await act(() => Promise.resolve());
    expect(bridge.callsOf("download_bytes")).toHaveLength(0);
    for (let i = 0; i < 3; i++) log(`✓ step ${i}  1s`);
    await flush();
    expect(bridge.callsOf("download_bytes")).toHaveLength(1);
    bridge.replies.download_bytes = 1_000_000;
    await advance(2000);
    bridge.replies.download_bytes = 3_500_000;
    await advance(2000);
    // 3.5 MB since the first reply (0); over 4 s: 875,000 bytes a second.
    expect(screen.getByTestId("install-checklist").textContent).toContain("3.3 MB fetched · 854 KB/s");
    log("✓ step 3  1s");
    await flush();
    const calls = bridge.callsOf("download_bytes").length;
    await advance(6000);
    expect(bridge.callsOf("download_bytes")).toHaveLength(calls);
    expect(screen.getByTestId("install-checklist").textContent).not.toContain("fetched");
  });

  it("ignores a download reply that arrives after the poller stopped", async () => {
    await mountInstalling();
    bridge.hold("download_bytes");
    for (let i = 0; i < 3; i++) log(`✓ step ${i}  1s`);
    await flush();
    log("✓ step 3  1s");
    await flush();
    await bridge.settle("download_bytes", 9_000_000);
    expect(screen.queryByText(/fetched/)).toBeNull();
  });

  it("follows the server's last log line while starting, cleaned, and clears it after", async () => {
    bridge.replies.status = status("starting");
    bridge.replies.log_tail = "old line\n[10:00:00] INFO main (app.py:12) Booting plugins";
    render(<ControlPanel />);
    await flush();
    expect(bridge.callsOf("log_tail")[0]).toEqual({ lines: 1 });
    expect(screen.getByText("Booting plugins")).toBeInTheDocument();
    await advance(1500);
    expect(bridge.callsOf("log_tail").filter((a) => a.lines === 1)).toHaveLength(2);
    bridge.replies.status = status("running");
    bridge.emit("status", status("running"));
    await flush();
    const n = bridge.callsOf("log_tail").length;
    await advance(4500);
    expect(bridge.callsOf("log_tail")).toHaveLength(n);
    expect(screen.queryByText("Booting plugins")).toBeNull();
  });

  it("times only what the page started; the counter stands still outside busy phases", async () => {
    render(<ControlPanel />);
    await flush();
    // Started from the tray: no counter, the version stands in its place.
    bridge.emit("status", status("starting"));
    await advance(3000);
    expect(screen.queryByText(/^\d+s$/)).toBeNull();
    expect(screen.getByText("4.2.0")).toBeInTheDocument();
    bridge.emit("status", status("stopped"));
    await flush();
    bridge.replies.status = status("starting");
    await act(() => screen.getByRole("button", { name: "Start" }).click());
    await flush();
    await advance(5000);
    expect(screen.getByText("5s")).toBeInTheDocument();
    bridge.emit("status", status("running"));
    bridge.replies.status = status("running");
    await advance(3000);
    expect(screen.queryByText(/^\d+s$/)).toBeNull();
    // A later operation from the tray is not timed from the old click.
    bridge.emit("status", status("stopping"));
    await advance(2000);
    expect(screen.queryByText(/^\d+s$/)).toBeNull();
  });

  it("sends the tray texts at mount and on a language change only", async () => {
    const { initPrefs: _ignored, ...rest } = await import("../../src/i18n/prefs");
    render(<ControlPanel />);
    await flush();
    expect(bridge.callsOf("set_ui_prefs")).toEqual([
      {
        trayLabels: {
          panel: "Open control panel",
          dashboard: "Open Morvane",
          start: "Start",
          stop: "Stop",
          settings: "Settings",
          cloud: "Need 24/7 uptime? Try Morvane Cloud",
          quit: "Quit (stops Morvane)",
        },
        mvctlLanguage: "en",
      },
    ]);
    act(() => rest.setLanguage("en"));
    act(() => rest.setLanguage("zh-Hans"));
    await flush();
    const calls = bridge.callsOf("set_ui_prefs");
    expect(calls).toHaveLength(2);
    expect(calls[1]).toMatchObject({ mvctlLanguage: "zh", trayLabels: { quit: "退出（停止 Morvane）" } });
  });
});
