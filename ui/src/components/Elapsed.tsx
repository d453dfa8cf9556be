// The parts of a phase card that follow the seconds since the page started the operation.
// They are the only ones that re-render every second.
import type { ReactNode } from "react";
import { useSecondsSince } from "../hooks/usePollers";
import { usePrefs } from "../i18n/prefs";

export function ElapsedCounter({ since }: { since: number }) {
  const { t } = usePrefs();
  return <>{t.elapsed(useSecondsSince(since))}</>;
}

// Shows `children` once more than `seconds` have passed since `since`; never without a start.
export function AfterSeconds({ since, seconds, children }: { since: number | null; seconds: number; children: ReactNode }) {
  const elapsed = useSecondsSince(since);
  return since !== null && elapsed > seconds ? <>{children}</> : null;
}
