import { useSyncExternalStore } from "react";

// Whether the page can be seen: false while the launcher's window is hidden in the tray.
export function pageVisible(): boolean {
  return document.visibilityState !== "hidden";
}

export function onVisibilityChange(fn: () => void): () => void {
  document.addEventListener("visibilitychange", fn);
  return () => document.removeEventListener("visibilitychange", fn);
}

export function usePageVisible(): boolean {
  return useSyncExternalStore(onVisibilityChange, pageVisible);
}
