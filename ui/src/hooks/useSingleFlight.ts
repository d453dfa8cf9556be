import { useCallback, useRef } from "react";

export type SingleFlight = (key: string, task: () => Promise<unknown>) => Promise<void>;

// Runs a task unless the one of the same key is still under way: a control whose command awaits
// its reply does nothing when pressed again, so a double click sends the command once.
export function useSingleFlight(): SingleFlight {
  const underWay = useRef(new Set<string>());
  return useCallback(async (key, task) => {
    if (underWay.current.has(key)) return;
    underWay.current.add(key);
    try {
      await task();
    } finally {
      underWay.current.delete(key);
    }
  }, []);
}
