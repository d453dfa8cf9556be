// What ControlPanel hands to its views: the status hook's state and the values derived from it.
import type { StatusState } from "./hooks/useStatus";
import type { LoginPayload } from "./types";

export interface PanelModel extends StatusState {
  phase: string | undefined;
  busy: boolean;
  shownError: string | null;
  fetched: string | null;
  serverLine: string;
  // An elapsed counter is shown: the page started the operation that is running.
  timed: boolean;
  login: LoginPayload | null;
  openSettings: () => void;
  openMigration: (source: "panel" | "settings") => void;
}
