import type { Texts } from "../i18n/texts";
import { invoke } from "../ipc";
import { planBytes } from "../lib/format";
import type { InstanceEntry, MigratePlan } from "../types";

// mvctl's instances; a reply that is not a list, or a failed call, counts as none.
export function listInstances(): Promise<InstanceEntry[]> {
  return invoke<unknown>("list_instances").then(
    (l) => (Array.isArray(l) ? (l as InstanceEntry[]) : []),
    () => [],
  );
}

// The first instance not migrated yet, else the first one; nothing for an empty list.
export function preselect(list: InstanceEntry[]): string | null {
  const fresh = list.find((i) => !i.migrated_to);
  return (fresh ?? list[0])?.dir ?? null;
}

export function planLines(t: Texts["migrate"], plan: MigratePlan): string[] {
  const lines: string[] = [];
  const driver = plan.source?.driver;
  if (driver) lines.push(t.planDriver(driver));
  const from = plan.source?.core_version;
  const to = plan.target?.core_version;
  if (from && to) lines.push(t.planVersion(from, to));
  const files = plan.copied?.files;
  if (files !== undefined && files !== null) lines.push(t.planFiles(files, planBytes(plan.copied?.bytes ?? 0)));
  return lines;
}

export function instanceStatusText(t: Texts["migrate"], status: string | undefined): string {
  if (status === undefined) return "";
  return (t.status as Record<string, string>)[status] ?? status;
}
