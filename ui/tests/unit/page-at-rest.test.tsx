// What the page does while nothing changes: no render for a status that says nothing new, no
// poll while the window is hidden (unless a phase is busy), no per-second render without a
// counter, and spinners and the pulsing dot on one slow clock instead of CSS animations.
import { act, render, screen } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import ControlPanel from "../../src/ControlPanel";
import { TICK_MS } from "../../src/lib/ticker";
import { advance, FakeBridge, fakeClock, flush, freshPage, removeBridge, status } from "./fake-bridge";

let bridge: FakeBridge;
let visibility: DocumentVisibilityState = "visible";

beforeEach(() => {
  fakeClock();
  bridge = freshPage();
  bridge.replies.status = status("running");
  visibility = "visible";
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });
});

afterEach(() => {
  removeBridge();
  vi.useRealTimers();
  delete (document as { visibilityState?: unknown }).visibilityState;
});


function setVisibility(next: DocumentVisibilityState): void {
  visibility = next;
  act(() => void document.dispatchEvent(new Event("visibilitychange")));
}

// Mounts the panel and counts the commits of its tree once the first poll after the first
// status is answered (React renders a component once more before it skips same-state updates).
async function mountCounting(): Promise<{ commits: () => number }> {
  let commits = 0;
  render(
    <Profiler id="panel" onRender={() => (commits += 1)}>
      <ControlPanel />
    </Profiler>,
  );
  await flush();
  await advance(2000);
  const start = commits;
  return { commits: () => commits - start };
}

describe("the page at rest", () => {
  it("renders nothing for status replies and events that say nothing new", async () => {
    const { commits } = await mountCounting();
    await advance(10_000);
    bridge.emit("status", status("running"));
    await flush();
    expect(bridge.callsOf("status").length).toBeGreaterThanOrEqual(6);
    expect(commits()).toBe(0);
    bridge.replies.status = status("running", { last_error: "Morvane did not become healthy in time." });
    await advance(2000);
    expect(commits()).toBeGreaterThan(0);
    expect(screen.getByText("Morvane did not become healthy in time.")).toBeInTheDocument();
  });

  it("stops polling while hidden and asks at once when shown again", async () => {
    await mountCounting();
    setVisibility("hidden");
    const before = bridge.callsOf("status").length;
    await advance(10_000);
    expect(bridge.callsOf("status")).toHaveLength(before);
    bridge.replies.status = status("stopped");
    setVisibility("visible");
    await flush();
    expect(bridge.callsOf("status")).toHaveLength(before + 1);
    expect(screen.getByRole("button", { name: "Start" })).toBeInTheDocument();
    await advance(2000);
    expect(bridge.callsOf("status")).toHaveLength(before + 2);
  });

  it("keeps polling the status while hidden as long as the last phase was busy", async () => {
    bridge.replies.status = status("starting");
    bridge.replies.log_tail = "[10:00:00] INFO main (app.py:12) Booting plugins";
    await mountCounting();
    expect(screen.getByText("Booting plugins")).toBeInTheDocument();
    setVisibility("hidden");
    const before = bridge.callsOf("status").length;
    const lines = bridge.callsOf("log_tail").length;
    await advance(4000);
    expect(bridge.callsOf("status")).toHaveLength(before + 2);
    // Nobody reads the server's last line meanwhile; shown again, it is asked for at once.
    expect(bridge.callsOf("log_tail")).toHaveLength(lines);
    setVisibility("visible");
    await flush();
    expect(bridge.callsOf("log_tail")).toHaveLength(lines + 1);
    expect(screen.getByText("Booting plugins")).toBeInTheDocument();
    setVisibility("hidden");
    // The start timed out: the phase is no longer busy, and the poll rests.
    bridge.replies.status = status("stopped", { last_error: "timed out" });
    await advance(2000);
    await advance(10_000);
    expect(bridge.callsOf("status")).toHaveLength(before + 3);
    // A busy status event while hidden (an operation from the tray) wakes the poll.
    bridge.replies.status = status("stopping");
    bridge.emit("status", status("stopping"));
    await flush();
    await advance(2000);
    expect(bridge.callsOf("status").length).toBeGreaterThanOrEqual(before + 5);
  });

  it("renders nothing every second in a busy phase the page did not start", async () => {
    bridge.replies.status = status("starting");
    bridge.replies.log_tail = "booting";
    const { commits } = await mountCounting();
    await advance(10_000);
    expect(commits()).toBe(0);
  });

  it("moves spinners and the pulsing dot on the slow clock, without CSS animations", async () => {
    bridge.replies.status = status("starting");
    const { container } = render(<ControlPanel />);
    await flush();
    expect(container.querySelector("[class*='animate-']")).toBeNull();
    const dot = screen.getByTestId("status-dot");
    const spinner = container.querySelector("button[disabled] svg") as SVGElement;
    const frames = () => [spinner.style.transform, dot.style.opacity];
    const seen = [frames()];
    for (let i = 0; i < 4; i++) {
      await advance(TICK_MS);
      seen.push(frames());
    }
    expect(new Set(seen.map((f) => f[0])).size).toBe(5);
    expect(new Set(seen.map((f) => f[1])).size).toBeGreaterThan(1);
    // Hidden, nothing moves.
    setVisibility("hidden");
    const still = frames();
    await advance(TICK_MS * 4);
    expect(frames()).toEqual(still);
  });
});
