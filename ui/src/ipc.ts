// The launcher's page bridge: window.__MORVANE_IPC__, defined by the shell before the page runs.

export type Unlisten = () => void;

export interface MorvaneBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __MORVANE_IPC__?: MorvaneBridge;
  }
}

function bridge(): MorvaneBridge {
  const b = window.__MORVANE_IPC__;
  if (!b) throw new Error("the launcher bridge is not available");
  return b;
}

// Commands without arguments still go out with an empty object.
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return bridge().invoke(cmd, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  try {
    return bridge().listen(event, handler as (payload: unknown) => void);
  } catch (e) {
    return Promise.reject(e);
  }
}

// The bridge rejects with the launcher's error text; anything else is turned into text as it is.
export function errorText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  return String(e);
}
