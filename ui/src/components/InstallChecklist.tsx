import { Check, Circle, X } from "lucide-react";
import { DOWNLOAD_STEP, HEALTH_STEP } from "../hooks/useStatus";
import { usePrefs } from "../i18n/prefs";
import { LiveRow } from "./LiveRow";
import { cx, Spinner } from "./ui";

export type StepState = "failed" | "done" | "active" | "todo";

export function stepState(i: number, doneSteps: number, failedStep: number | null): StepState {
  if (i === failedStep) return "failed";
  if (i < doneSteps) return "done";
  if (i === doneSteps) return "active";
  return "todo";
}

export function InstallChecklist({
  doneSteps,
  failedStep,
  live,
  serverLine,
  fetched,
  downloads,
}: {
  doneSteps: number;
  failedStep: number | null;
  live: string;
  serverLine: string;
  fetched: string | null;
  downloads: { started: number; done: number };
}) {
  const { t } = usePrefs();
  const counterParts = [
    fetched,
    downloads.started > 0 ? t.downloadCounter(downloads.done, downloads.started) : null,
  ].filter((p): p is string => !!p);
  return (
    <ol className="mt-3 space-y-2" data-testid="install-checklist">
      {t.steps.map((label, i) => {
        const state = stepState(i, doneSteps, failedStep);
        return (
          <li key={i} data-state={state} className="text-[13px]">
            <div className="flex items-center gap-2">
              <StepIcon state={state} />
              <span
                className={cx(
                  state === "todo" && "text-muted-foreground",
                  state === "active" && "font-medium",
                )}
              >
                {label}
              </span>
            </div>
            {state === "active" && (
              <div className="pl-6">
                <LiveRow
                  text={i === HEALTH_STEP ? serverLine : live}
                  counter={i === DOWNLOAD_STEP && counterParts.length ? counterParts.join(" · ") : null}
                />
              </div>
            )}
          </li>
        );
      })}
    </ol>
  );
}

function StepIcon({ state }: { state: StepState }) {
  switch (state) {
    case "done":
      return (
        <span className="flex size-4 items-center justify-center rounded-full bg-green-500 text-white">
          <Check className="size-3" strokeWidth={3} />
        </span>
      );
    case "failed":
      return (
        <span className="flex size-4 items-center justify-center rounded-full bg-red-500 text-white">
          <X className="size-3" strokeWidth={3} />
        </span>
      );
    case "active":
      return <Spinner className="size-4 text-primary" />;
    default:
      return <Circle className="size-4 text-border" />;
  }
}
