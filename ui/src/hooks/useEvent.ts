import { useEffect, useRef } from "react";
import { listen, type Unlisten } from "../ipc";

// Listens to a launcher event while mounted. The unlisten action arrives asynchronously, so an
// unmount that comes first unlistens as soon as it arrives, and events in between are dropped.
export function useEvent<T>(event: string, handler: (payload: T) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    let disposed = false;
    let unlisten: Unlisten | null = null;
    listen<T>(event, (payload) => {
      if (!disposed) latest.current(payload);
    }).then(
      (u) => {
        if (disposed) u();
        else unlisten = u;
      },
      () => {},
    );
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, [event]);
}
