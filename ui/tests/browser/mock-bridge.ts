// A stand-in for the launcher's page bridge, injected before the page's own script runs.
// Tests drive it from page.evaluate through window.__mock: set replies, emit events, read calls.
import type { Page } from "playwright-core";

export interface MockState {
  // Replies by command name: a value, or { error: text } to reject with that text.
  replies: Record<string, unknown>;
}

function bridgeScript(initial: MockState) {
  type Handler = (payload: unknown) => void;
  const listeners = new Map<string, Set<Handler>>();
  const mock = {
    calls: [] as { cmd: string; args: unknown }[],
    replies: initial.replies as Record<string, unknown>,
    // Commands whose replies are held back until release(cmd) is called.
    held: new Map<string, (() => void)[]>(),
    hold(cmd: string) {
      if (!this.held.has(cmd)) this.held.set(cmd, []);
    },
    release(cmd: string) {
      const waiting = this.held.get(cmd) ?? [];
      this.held.delete(cmd);
      for (const go of waiting) go();
    },
    emit(event: string, payload: unknown) {
      for (const h of [...(listeners.get(event) ?? [])]) h(payload);
    },
    listenerCount(event: string) {
      return listeners.get(event)?.size ?? 0;
    },
    callsOf(cmd: string) {
      return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
    },
  };
  (window as unknown as { __mock: typeof mock }).__mock = mock;

  const answer = (cmd: string, args: unknown) =>
    new Promise((resolve, reject) => {
      const reply = mock.replies[cmd];
      const value = typeof reply === "function" ? (reply as (a: unknown) => unknown)(args) : reply;
      if (value && typeof value === "object" && "error" in value) reject((value as { error: string }).error);
      else resolve(value === undefined ? null : value);
    });

  const ipc = Object.freeze({
    invoke(cmd: string, args?: unknown) {
      mock.calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? null)) });
      const waiting = mock.held.get(cmd);
      if (waiting) return new Promise((r) => waiting.push(() => r(answer(cmd, args))));
      return answer(cmd, args);
    },
    listen(event: string, handler: Handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return Promise.resolve(() => {
        listeners.get(event)?.delete(handler);
      });
    },
  });
  Object.defineProperty(window, "__MORVANE_IPC__", { value: ipc, writable: false, configurable: false });
}

export async function installMockBridge(page: Page, initial: MockState): Promise<void> {
  await page.addInitScript(bridgeScript, initial);
}
