import type { ReactNode } from "react";
import { useTick } from "../hooks/useTick";
import { usePrefs } from "../i18n/prefs";
import type { Texts } from "../i18n/texts";
import { pulseOpacity } from "../lib/ticker";

export function phaseLabel(t: Texts, phase: string): string {
  return (t.phase as Record<string, string>)[phase] ?? phase;
}

const DOT = "size-2 shrink-0 rounded-full";

// Amber and pulsing, on the page's shared slow clock.
function PulsingDot() {
  const ref = useTick<HTMLSpanElement>((el, tick) => {
    el.style.opacity = String(pulseOpacity(tick));
  });
  return <span ref={ref} data-testid="status-dot" className={`${DOT} bg-amber-500`} />;
}

export function StatusLine({ phase, extra }: { phase: string; extra?: ReactNode }) {
  const { t } = usePrefs();
  return (
    <div className="flex items-center gap-2 text-[13px]">
      {phase === "running" || phase === "stopped" ? (
        <span data-testid="status-dot" className={`${DOT} ${phase === "running" ? "bg-green-500" : "bg-zinc-400"}`} />
      ) : (
        <PulsingDot />
      )}
      <span className="font-semibold">{phaseLabel(t, phase)}</span>
      {extra && <span className="ml-auto tabular-nums text-muted-foreground">{extra}</span>}
    </div>
  );
}
