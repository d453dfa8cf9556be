// The launcher's replies and event payloads, read member by member. Several of them are mvctl's
// own data passed through unchanged, so any shape can arrive: a member of the wrong type counts
// as absent, and nothing the page renders is taken on trust.
import type {
  EnvVar,
  InstanceEntry,
  LoginPayload,
  MigratePlan,
  MvctlLogPayload,
  SaveSettingsReply,
  SettingsSnapshot,
  Status,
  UpdateCheck,
} from "./types";

type Fields = Record<string, unknown>;

export function record(v: unknown): Fields | null {
  return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Fields) : null;
}

export function text(v: unknown): string | null {
  return typeof v === "string" ? v : null;
}

export function count(v: unknown): number | null {
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

function textList(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];
}

// A status without a phase says nothing: it is not applied.
export function readStatus(v: unknown): Status | null {
  const r = record(v);
  const phase = text(r?.phase);
  if (!r || !phase) return null;
  return {
    phase,
    version: text(r.version),
    endpoint: text(r.endpoint),
    instance_dir: text(r.instance_dir) ?? "",
    last_error: text(r.last_error),
    app_version: text(r.app_version) ?? "",
  };
}

export function readLogLine(v: unknown): MvctlLogPayload | null {
  const r = record(v);
  const line = text(r?.line);
  return line === null ? null : { line, op: text(r?.op) ?? "" };
}

export function readLogin(v: unknown): LoginPayload | null {
  const r = record(v);
  const phase = text(r?.phase);
  return phase === null ? null : { phase, error: text(r?.error) };
}

// Entries are identified by their folder: one without a folder is left out.
export function readInstances(v: unknown): InstanceEntry[] {
  if (!Array.isArray(v)) return [];
  return v.flatMap((e): InstanceEntry[] => {
    const r = record(e);
    const dir = text(r?.dir);
    if (!r || !dir) return [];
    return [
      {
        dir,
        name: text(r.name) ?? "",
        status: text(r.status),
        port: count(r.port),
        migrated_to: text(r.migrated_to) || null,
      },
    ];
  });
}

export function readPlan(v: unknown): MigratePlan {
  const r = record(v);
  const source = record(r?.source);
  const copied = record(r?.copied);
  return {
    driver: text(source?.driver),
    sourceVersion: text(source?.core_version),
    targetVersion: text(record(r?.target)?.core_version),
    files: count(copied?.files),
    bytes: count(copied?.bytes),
    warnings: textList(r?.warnings),
  };
}

export function readUpdateCheck(v: unknown): UpdateCheck | null {
  const r = record(v);
  if (!r) return null;
  return { current: text(r.current), latest: text(r.latest), available: r.available === true };
}

function readEnv(v: unknown): EnvVar[] {
  if (!Array.isArray(v)) return [];
  return v.flatMap((e): EnvVar[] => {
    const r = record(e);
    const name = text(r?.name);
    return name === null ? [] : [{ name, value: text(r?.value) ?? "" }];
  });
}

// A snapshot that is not an object is no snapshot: the view keeps waiting for one.
export function readSnapshot(v: unknown): SettingsSnapshot | null {
  const r = record(v);
  if (!r) return null;
  const proxy = record(r.system_proxy);
  return {
    values: record(r.values) ?? {},
    config_exists: r.config_exists === true,
    config_path: text(r.config_path) ?? "",
    env: readEnv(r.env),
    pass_system_proxy: r.pass_system_proxy !== false,
    system_proxy: {
      http: text(proxy?.http),
      https: text(proxy?.https),
      socks: text(proxy?.socks),
      bypass: textList(proxy?.bypass),
    },
    port: count(r.port),
    endpoint: text(r.endpoint),
    version: text(r.version),
    instance_dir: text(r.instance_dir) ?? "",
  };
}

export function readSaveReply(v: unknown): SaveSettingsReply {
  const r = record(v);
  return { warnings: textList(r?.warnings), restarted: r?.restarted === true };
}
