import { usePrefs } from "../i18n/prefs";
import type { Texts } from "../i18n/texts";
import { cx } from "./ui";

export function phaseLabel(t: Texts, phase: string): string {
  return (t.phase as Record<string, string>)[phase] ?? phase;
}

export function StatusLine({ phase, extra }: { phase: string; extra?: string | null }) {
  const { t } = usePrefs();
  const dot =
    phase === "running" ? "bg-green-500" : phase === "stopped" ? "bg-zinc-400" : "bg-amber-500 animate-pulse";
  return (
    <div className="flex items-center gap-2 text-[13px]">
      <span data-testid="status-dot" className={cx("size-2 shrink-0 rounded-full", dot)} />
      <span className="font-semibold">{phaseLabel(t, phase)}</span>
      {extra && <span className="ml-auto tabular-nums text-muted-foreground">{extra}</span>}
    </div>
  );
}
