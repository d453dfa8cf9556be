// The settings form: built from the snapshot, compared with its initial state, sent as one save.
import type { ConfigChange, EnvVar, SettingsSnapshot } from "../types";

export type KestChoice = "host" | "docker" | "off" | "other";

export interface SettingsForm {
  proxyHttp: string;
  proxyHttps: string;
  webhookPrefix: string;
  githubMirror: boolean;
  toolTimeout: string;
  kest: KestChoice;
  kestBackend: string;
  env: EnvVar[];
  passSystemProxy: boolean;
}

export const DEFAULT_TOOL_TIMEOUT = "180";

// A configuration value as the form shows it: texts unchanged, nothing as empty, the rest in
// their text form.
export function keyText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return JSON.stringify(value);
}

export function buildForm(snapshot: SettingsSnapshot): SettingsForm {
  const v = snapshot.values ?? {};
  const timeout = v["plugin.tool_call_timeout_seconds"];
  const backend = keyText(v["kest.backend"]);
  let kest: KestChoice;
  if (v["kest.enabled"] === false) kest = "off";
  else if (backend === "host" || backend === "docker") kest = backend;
  else kest = "other";
  return {
    proxyHttp: keyText(v["proxy.http"]),
    proxyHttps: keyText(v["proxy.https"]),
    webhookPrefix: keyText(v["api.webhook_prefix"]),
    githubMirror: v["plugin.github_mirror.enabled"] !== false,
    toolTimeout: timeout === undefined || timeout === null ? DEFAULT_TOOL_TIMEOUT : keyText(timeout),
    kest,
    kestBackend: backend === "" ? "local" : backend,
    env: (snapshot.env ?? []).map((e) => ({ name: e.name, value: e.value })),
    passSystemProxy: snapshot.pass_system_proxy,
  };
}

const TEXT_KEYS = [
  ["proxyHttp", "proxy.http"],
  ["proxyHttps", "proxy.https"],
  ["webhookPrefix", "api.webhook_prefix"],
] as const;

export function changeList(initial: SettingsForm, current: SettingsForm): ConfigChange[] {
  const changes: ConfigChange[] = [];
  for (const [field, key] of TEXT_KEYS) {
    if (current[field] !== initial[field]) changes.push({ key, value: current[field].trim() });
  }
  if (current.githubMirror !== initial.githubMirror) {
    changes.push({ key: "plugin.github_mirror.enabled", value: current.githubMirror });
  }
  if (current.toolTimeout !== initial.toolTimeout) {
    // Number(), not parseFloat(): "1.2.3" and "" must not pass as numbers.
    const n = Number(current.toolTimeout);
    if (Number.isFinite(n) && n > 0) changes.push({ key: "plugin.tool_call_timeout_seconds", value: n });
  }
  if (current.kest !== initial.kest && current.kest !== "other") {
    changes.push({ key: "kest.enabled", value: current.kest !== "off" });
    if (current.kest !== "off") changes.push({ key: "kest.backend", value: current.kest });
  }
  return changes;
}

function envPairs(env: EnvVar[]): [string, string][] {
  return env.filter((e) => e.name.trim() !== "").map((e) => [e.name.trim(), e.value]);
}

export function envChanged(initial: SettingsForm, current: SettingsForm): boolean {
  return JSON.stringify(envPairs(initial.env)) !== JSON.stringify(envPairs(current.env));
}

export function isUnsaved(initial: SettingsForm, current: SettingsForm): boolean {
  return (
    changeList(initial, current).length > 0 ||
    envChanged(initial, current) ||
    current.passSystemProxy !== initial.passSystemProxy
  );
}

export interface SavePayload {
  changes: ConfigChange[];
  env: EnvVar[];
  passSystemProxy: boolean | null;
  restart: true;
}

export function savePayload(initial: SettingsForm, current: SettingsForm): SavePayload {
  return {
    changes: changeList(initial, current),
    env: current.env.map((e) => ({ name: e.name, value: e.value })),
    passSystemProxy: current.passSystemProxy !== initial.passSystemProxy ? current.passSystemProxy : null,
    restart: true,
  };
}

// Input filters.
export const filterTimeout = (typed: string): string => typed.replace(/[^\d.]/g, "");
export const filterEnvName = (typed: string): string => typed.toUpperCase().replace(/[^A-Z0-9_]/g, "");

export type SavedKey = "savedRestarted" | "saved" | "savedNextStart";

export function savedMessageKey(restarted: boolean, wasRunning: boolean): SavedKey {
  if (restarted) return "savedRestarted";
  return wasRunning ? "saved" : "savedNextStart";
}

// The detected system proxy in one line: https (else http), then socks.
export function detectedProxy(proxy: { http: string | null; https: string | null; socks: string | null } | null): string | null {
  if (!proxy) return null;
  const parts = [proxy.https ?? proxy.http, proxy.socks].filter((p): p is string => !!p);
  return parts.length ? parts.join(" · ") : null;
}
