import { useEffect, useRef } from "react";

// Calls `fn` at once and then every `ms` while `active`; the latest `fn` is always the one called.
export function usePolling(active: boolean, ms: number, fn: () => void): void {
  const latest = useRef(fn);
  latest.current = fn;
  useEffect(() => {
    if (!active) return;
    latest.current();
    const id = setInterval(() => latest.current(), ms);
    return () => clearInterval(id);
  }, [active, ms]);
}
