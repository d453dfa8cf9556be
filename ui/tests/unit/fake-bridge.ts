// A page bridge for jsdom tests: replies by command (a value or a rejection), calls recorded,
// events emitted by the test, listen resolving on demand.
import { act } from "@testing-library/react";
import { vi } from "vitest";
import { initPrefs } from "../../src/i18n/prefs";
import type { MorvaneBridge } from "../../src/ipc";
import type { SettingsSnapshot, Status } from "../../src/types";

export class Rejection {
  constructor(readonly text: string) {}
}

export interface Deferred {
  resolve: (v: unknown) => void;
  reject: (e: unknown) => void;
}

export class FakeBridge implements MorvaneBridge {
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  replies: Record<string, unknown> = {};
  // Commands answered only when the test settles them.
  held = new Map<string, Deferred[]>();
  listeners = new Map<string, Set<(p: unknown) => void>>();
  // When set, listen() waits until releaseListens().
  holdListens = false;
  private pendingListens: (() => void)[] = [];

  invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    this.calls.push({ cmd, args });
    if (this.held.has(cmd)) {
      return new Promise((resolve, reject) => this.held.get(cmd)!.push({ resolve, reject }));
    }
    const value = this.replies[cmd];
    if (value instanceof Rejection) return Promise.reject(value.text);
    return Promise.resolve(value === undefined ? null : value);
  }

  listen(event: string, handler: (payload: unknown) => void): Promise<() => void> {
    const add = () => {
      if (!this.listeners.has(event)) this.listeners.set(event, new Set());
      this.listeners.get(event)!.add(handler);
    };
    const unlisten = () => {
      this.listeners.get(event)?.delete(handler);
    };
    if (!this.holdListens) {
      add();
      return Promise.resolve(unlisten);
    }
    return new Promise((resolve) =>
      this.pendingListens.push(() => {
        add();
        resolve(unlisten);
      }),
    );
  }

  releaseListens(): void {
    const pending = this.pendingListens;
    this.pendingListens = [];
    for (const go of pending) go();
  }

  hold(cmd: string): void {
    if (!this.held.has(cmd)) this.held.set(cmd, []);
  }

  // Settles the oldest held call of `cmd`.
  async settle(cmd: string, value: unknown): Promise<void> {
    const d = this.held.get(cmd)?.shift();
    if (!d) throw new Error(`no held call of ${cmd}`);
    await act(async () => {
      if (value instanceof Rejection) d.reject(value.text);
      else d.resolve(value);
    });
  }

  emit(event: string, payload: unknown): void {
    act(() => {
      for (const h of [...(this.listeners.get(event) ?? [])]) h(payload);
    });
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  callsOf(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }
}

export function installBridge(): FakeBridge {
  const bridge = new FakeBridge();
  window.__MORVANE_IPC__ = bridge;
  return bridge;
}

// A page as it starts the first time: English, nothing stored, and a new bridge.
export function freshPage(): FakeBridge {
  localStorage.clear();
  initPrefs("en-US");
  return installBridge();
}

export function removeBridge(): void {
  delete window.__MORVANE_IPC__;
}

export const STATUS: Status = {
  phase: "stopped",
  version: "4.2.0",
  endpoint: "http://127.0.0.1:5300",
  instance_dir: "/home/u/.local/share/Morvane/instances/desktop",
  last_error: null,
  app_version: "0.1.0-beta.2",
};

export function status(phase: string, extra: Partial<Status> = {}): Status {
  return { ...STATUS, phase, ...extra };
}

// Lets pending promise callbacks run inside act().
export async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

// A settings snapshot of an installed, configured instance, with the given values.
export function snapshot(values: Record<string, unknown> = {}, extra: Partial<SettingsSnapshot> = {}): SettingsSnapshot {
  return {
    values,
    config_exists: true,
    config_path: "/x/data/config.yaml",
    env: [],
    pass_system_proxy: true,
    system_proxy: { http: null, https: null, socks: null, bypass: [] },
    port: 5300,
    endpoint: "http://127.0.0.1:5300",
    version: "4.2.0",
    instance_dir: "/x",
    ...extra,
  };
}

// Timers and the wall clock under the test's hand, from 1,000,000 ms.
export function fakeClock(): void {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout", "Date"] });
  vi.setSystemTime(1_000_000);
}

export const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
