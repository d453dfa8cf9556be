// A stand-in for the launcher's page bridge, injected before the page's own script runs.
// Tests drive it from page.evaluate through window.__mock: set replies, emit events, read calls.
import type { Page } from "playwright-core";

export interface MockState {
  // Replies by command name: a value, or { error: text } to reject with that text.
  replies: Record<string, unknown>;
  // Milliseconds a command's reply takes, by command name (a slow launcher).
  delays?: Record<string, number>;
}

function bridgeScript(initial: MockState) {
  type Handler = (payload: unknown) => void;
  const listeners = new Map<string, Set<Handler>>();
  const mock = {
    calls: [] as { cmd: string; args: unknown }[],
    replies: initial.replies as Record<string, unknown>,
    delays: (initial.delays ?? {}) as Record<string, number>,
    emit(event: string, payload: unknown) {
      for (const h of [...(listeners.get(event) ?? [])]) h(payload);
    },
    callsOf(cmd: string) {
      return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
    },
  };
  (window as unknown as { __mock: typeof mock }).__mock = mock;

  const ipc = Object.freeze({
    invoke(cmd: string, args?: unknown) {
      mock.calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? null)) });
      const value = mock.replies[cmd];
      const refusal = value && typeof value === "object" && "error" in value;
      const answer = () =>
        refusal ? Promise.reject((value as { error: string }).error) : Promise.resolve(value ?? null);
      const delay = mock.delays[cmd];
      return delay ? new Promise((r) => setTimeout(r, delay)).then(answer) : answer();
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
