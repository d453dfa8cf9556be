// The pollers that follow an operation: downloaded bytes, the server's last log line, and the
// elapsed-seconds clock.
import { useEffect, useState } from "react";
import { invoke } from "../ipc";
import { DownloadMeter, type DownloadProgress } from "../lib/download-meter";
import { cleanServerLine, lastLine } from "../lib/progress-lines";
import { count, text } from "../replies";
import { usePageVisible } from "./usePageVisible";

export const DOWNLOAD_POLL_MS = 2000;
export const SERVER_LINE_POLL_MS = 1500;
export const ELAPSED_TICK_MS = 1000;

// Starts afresh (new baseline) on every activation; replies after deactivation are ignored.
export function useDownloadProgress(active: boolean): DownloadProgress | null {
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  useEffect(() => {
    if (!active) return;
    let on = true;
    const meter = new DownloadMeter();
    const poll = () => {
      invoke<unknown>("download_bytes").then(
        (reply) => {
          const bytes = count(reply);
          if (on && bytes !== null) setProgress(meter.add(Date.now(), bytes));
        },
        () => {},
      );
    };
    poll();
    const id = setInterval(poll, DOWNLOAD_POLL_MS);
    return () => {
      on = false;
      clearInterval(id);
      setProgress(null);
    };
  }, [active]);
  return progress;
}

// Rests while the window is hidden (nobody reads the line) and asks at once when shown.
export function useServerLine(active: boolean): string {
  const [line, setLine] = useState("");
  const visible = usePageVisible();
  useEffect(() => {
    if (!active) return;
    return () => setLine("");
  }, [active]);
  useEffect(() => {
    if (!active || !visible) return;
    let on = true;
    const poll = () => {
      invoke<unknown>("log_tail", { lines: 1 }).then(
        (reply) => {
          const tail = text(reply);
          if (on && tail !== null) setLine(cleanServerLine(lastLine(tail)));
        },
        () => {},
      );
    };
    poll();
    const id = setInterval(poll, SERVER_LINE_POLL_MS);
    return () => {
      on = false;
      clearInterval(id);
    };
  }, [active, visible]);
  return line;
}

export function elapsedSeconds(startedAt: number | null, now: number): number {
  if (startedAt === null) return 0;
  return Math.max(0, Math.round((now - startedAt) / 1000));
}

// One clock for every elapsed counter on the page, so that they move in one render.
const secondListeners = new Set<(now: number) => void>();
let secondTimer: ReturnType<typeof setInterval> | null = null;

function onSecond(fn: (now: number) => void): () => void {
  secondListeners.add(fn);
  secondTimer ??= setInterval(() => {
    const now = Date.now();
    for (const listener of secondListeners) listener(now);
  }, ELAPSED_TICK_MS);
  return () => {
    secondListeners.delete(fn);
    if (secondListeners.size === 0 && secondTimer !== null) {
      clearInterval(secondTimer);
      secondTimer = null;
    }
  };
}

// The seconds since `startedAt`, moving while the caller is mounted: only what shows a
// counter (or waits for a number of seconds) re-renders every second, and nothing ticks
// while no counter is shown.
export function useSecondsSince(startedAt: number | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (startedAt === null) return;
    setNow(Date.now());
    return onSecond(setNow);
  }, [startedAt]);
  return elapsedSeconds(startedAt, now);
}
