// One slow clock for everything that moves while the launcher works (spinners, the pulsing
// status dot). The elements are changed in place, a few times a second, with no render of
// React: CSS animations would make WebKit repaint on every frame of its 60 Hz clock for as
// long as a phase is busy. The clock stops while nothing moves and while the page is hidden.
import { onVisibilityChange, pageVisible } from "../hooks/usePageVisible";

export const TICK_MS = 125;

export type Frame = (tick: number) => void;

const frames = new Set<Frame>();
let timer: ReturnType<typeof setInterval> | null = null;
let tick = 0;
let stopWatching: (() => void) | null = null;

function sync(): void {
  const run = frames.size > 0 && pageVisible();
  if (run && timer === null) {
    timer = setInterval(() => {
      tick += 1;
      for (const frame of frames) frame(tick);
    }, TICK_MS);
  } else if (!run && timer !== null) {
    clearInterval(timer);
    timer = null;
  }
}

// Calls `frame` now and on every tick until the returned function is called.
export function onTick(frame: Frame): () => void {
  frames.add(frame);
  stopWatching ??= onVisibilityChange(sync);
  frame(tick);
  sync();
  return () => {
    frames.delete(frame);
    sync();
    if (frames.size === 0) {
      stopWatching?.();
      stopWatching = null;
    }
  };
}

// A spinner's turn at a tick: one turn a second, in eight steps.
export function spinnerAngle(tick: number): number {
  return (tick % 8) * 45;
}

// The pulsing dot's opacity at a tick: from 1 down to 0.5 and back every two seconds.
export function pulseOpacity(tick: number): number {
  return 0.75 + 0.25 * Math.cos((2 * Math.PI * (tick % 16)) / 16);
}
