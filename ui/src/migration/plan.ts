import type { Texts } from "../i18n/texts";
import { invoke } from "../ipc";
import { planBytes } from "../lib/format";
import { readInstances } from "../replies";
import type { InstanceEntry, MigratePlan } from "../types";

// mvctl's instances; a reply that is not a list, or a failed call, counts as none.
export function listInstances(): Promise<InstanceEntry[]> {
  return invoke<unknown>("list_instances").then(readInstances, () => []);
}

// The first instance not migrated yet, else the first one; nothing for an empty list.
export function preselect(list: InstanceEntry[]): string | null {
  const fresh = list.find((i) => !i.migrated_to);
  return (fresh ?? list[0])?.dir ?? null;
}

export function planLines(t: Texts["migrate"], plan: MigratePlan): string[] {
  const lines: string[] = [];
  if (plan.driver) lines.push(t.planDriver(plan.driver));
  if (plan.sourceVersion && plan.targetVersion) lines.push(t.planVersion(plan.sourceVersion, plan.targetVersion));
  if (plan.files !== null) lines.push(t.planFiles(plan.files, planBytes(plan.bytes ?? 0)));
  return lines;
}

export function instanceStatusText(t: Texts["migrate"], status: string | null): string {
  if (status === null) return "";
  return (t.status as Record<string, string>)[status] ?? status;
}
