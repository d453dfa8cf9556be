import { useEffect, useRef, type RefObject } from "react";
import { onTick } from "../lib/ticker";

// An element changed in place on every tick of the shared slow clock while it is mounted.
// `paint` is read once, at mount.
export function useTick<E extends Element>(paint: (el: E, tick: number) => void): RefObject<E | null> {
  const ref = useRef<E>(null);
  const first = useRef(paint);
  useEffect(
    () =>
      onTick((tick) => {
        if (ref.current) first.current(ref.current, tick);
      }),
    [],
  );
  return ref;
}
