// Records the launcher sends to the page.

export type Phase =
  | "not_installed"
  | "installing"
  | "starting"
  | "running"
  | "stopping"
  | "stopped"
  | "upgrading"
  | "restarting"
  | "configuring"
  | "migrating";

export interface Status {
  phase: Phase | string;
  version: string | null;
  endpoint: string | null;
  instance_dir: string;
  last_error: string | null;
  app_version: string;
}

export interface MvctlLogPayload {
  line: string;
  op: string;
}

export interface LoginPayload {
  phase: "waiting" | "done" | "failed" | "cancelled" | string;
  error: string | null;
}

export interface EnvVar {
  name: string;
  value: string;
}

export interface SystemProxy {
  http: string | null;
  https: string | null;
  socks: string | null;
  bypass: string[];
}

export interface SettingsSnapshot {
  values: Record<string, unknown>;
  config_exists: boolean;
  config_path: string;
  env: EnvVar[];
  pass_system_proxy: boolean;
  system_proxy: SystemProxy;
  port: number | null;
  endpoint: string | null;
  version: string | null;
  instance_dir: string;
}

export interface ConfigChange {
  key: string;
  value: unknown;
}

export interface SaveSettingsReply {
  warnings: string[];
  restarted: boolean;
}

export interface UpdateCheck {
  current: string | null;
  latest: string | null;
  available: boolean;
}

// An entry of list_instances: mvctl's own objects, of which the page reads these.
export interface InstanceEntry {
  dir: string;
  name: string;
  status: string | null;
  port: number | null;
  migrated_to: string | null;
}

// The dry-run plan of migrate_plan (mvctl's data), as far as the page reads it: the source's
// driver and core version, the target's core version, what is copied, and the warnings.
export interface MigratePlan {
  driver: string | null;
  sourceVersion: string | null;
  targetVersion: string | null;
  files: number | null;
  bytes: number | null;
  warnings: string[];
}

export const BUSY_PHASES: readonly string[] = [
  "installing",
  "starting",
  "stopping",
  "upgrading",
  "restarting",
  "configuring",
  "migrating",
];

export function isBusy(phase: string | undefined): boolean {
  return phase !== undefined && BUSY_PHASES.includes(phase);
}
