import { AlertTriangle, ArrowLeftRight, Check } from "lucide-react";
import { useEffect, useState } from "react";
import { Dialog } from "../components/Dialog";
import { Button, cx, Spinner } from "../components/ui";
import { usePrefs } from "../i18n/prefs";
import { errorText, invoke } from "../ipc";
import { readPlan } from "../replies";
import type { InstanceEntry, MigratePlan } from "../types";
import { instanceStatusText, listInstances, planLines, preselect } from "./plan";

export interface MigrationChoice {
  from: string;
  driver: string | null;
  source: "panel" | "settings";
}

export function MigrationDialog({
  installed,
  source,
  onStart,
  onClose,
}: {
  installed: boolean;
  source: "panel" | "settings";
  onStart: (choice: MigrationChoice) => void;
  onClose: () => void;
}) {
  const { t } = usePrefs();
  const mt = t.migrate;
  const [list, setList] = useState<InstanceEntry[] | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [plan, setPlan] = useState<MigratePlan | null>(null);
  const [planError, setPlanError] = useState<string | null>(null);
  const [planLoading, setPlanLoading] = useState(false);

  useEffect(() => {
    let on = true;
    void listInstances().then((l) => on && setList(l));
    return () => {
      on = false;
    };
  }, []);

  useEffect(() => {
    if (list && selected === null) setSelected(preselect(list));
  }, [list, selected]);

  useEffect(() => {
    setPlan(null);
    setPlanError(null);
    setPlanLoading(false);
    if (!selected || !installed) return;
    // A reply for an instance that is no longer selected is dropped.
    let current = true;
    setPlanLoading(true);
    invoke<unknown>("migrate_plan", { from: selected }).then(
      (p) => {
        if (!current) return;
        setPlan(readPlan(p));
        setPlanLoading(false);
      },
      (e) => {
        if (!current) return;
        setPlanError(errorText(e));
        setPlanLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [selected, installed]);

  const canStart = selected !== null && !(installed && (planLoading || planError !== null));
  const start = () => {
    if (!selected) return;
    onStart({ from: selected, driver: plan?.driver ?? null, source });
    onClose();
  };

  return (
    <Dialog
      title={mt.title}
      icon={<ArrowLeftRight className="size-4 text-primary" />}
      closeLabel={mt.cancel}
      onClose={onClose}
      footer={
        <>
          <Button onClick={onClose}>{mt.cancel}</Button>
          <Button variant="primary" disabled={!canStart} onClick={start}>
            {mt.confirm}
          </Button>
        </>
      }
    >
      <p className="text-muted-foreground">{mt.intro}</p>
      <ol className="mt-3 space-y-1.5">
        {mt.steps.map((step, i) => (
          <li key={i} className="flex gap-2 text-[12px]">
            <span className="flex size-4 shrink-0 items-center justify-center rounded-full bg-muted text-[10px] font-semibold">
              {i + 1}
            </span>
            {step}
          </li>
        ))}
      </ol>
      <div className="mt-4 text-[12px] font-medium">{mt.pick}</div>
      <div className="mt-2">
        {list === null ? (
          <div className="flex items-center gap-2 text-muted-foreground">
            <Spinner />
            {mt.loading}
          </div>
        ) : list.length === 0 ? (
          <p className="text-muted-foreground">{mt.none}</p>
        ) : (
          <ul className="space-y-2">
            {list.map((inst) => {
              const isSelected = inst.dir === selected;
              return (
                <li key={inst.dir}>
                  <button
                    type="button"
                    data-testid="instance-row"
                    aria-pressed={isSelected}
                    onClick={() => setSelected(inst.dir)}
                    className={cx(
                      "flex w-full gap-2 rounded-lg border p-2.5 text-left",
                      isSelected ? "border-primary bg-primary/5" : "hover:bg-muted",
                    )}
                  >
                    <span
                      className={cx(
                        "mt-0.5 flex size-4 shrink-0 items-center justify-center rounded-full border",
                        isSelected && "border-primary bg-primary text-primary-foreground",
                      )}
                    >
                      {isSelected && <Check className="size-3" strokeWidth={3} />}
                    </span>
                    <span className="min-w-0 flex-1">
                      <span className="flex flex-wrap items-center gap-x-1 text-[12px]">
                        <span className="font-medium">{inst.name}</span>
                        <span className="text-muted-foreground">
                          {instanceStatusText(mt, inst.status)}
                          {inst.port ? ` · ${mt.port} ${inst.port}` : ""}
                        </span>
                        {inst.migrated_to && (
                          <span className="rounded bg-muted px-1 text-[10px] text-muted-foreground">
                            {mt.migrated}
                          </span>
                        )}
                      </span>
                      <span title={inst.dir} className="block truncate font-mono text-[11px] text-muted-foreground">
                        {inst.dir}
                      </span>
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </div>
      {selected && !installed && <p className="mt-3 text-[12px] text-muted-foreground">{mt.installFirst}</p>}
      {selected && installed && (
        <>
          <div data-testid="plan-panel" className="mt-3 rounded-lg bg-muted p-2.5 text-[12px]">
            {planLoading ? (
              <span className="flex items-center gap-2 text-muted-foreground">
                <Spinner />
                {mt.planLoading}
              </span>
            ) : planError !== null ? (
              <p className="wrap-anywhere text-destructive">{planError}</p>
            ) : plan ? (
              <>
                {planLines(mt, plan).map((line) => (
                  <p key={line}>{line}</p>
                ))}
                {plan.warnings.map((w, i) => (
                  <p key={`w${i}`} className="text-warn">
                    {w}
                  </p>
                ))}
              </>
            ) : null}
          </div>
          <div className="mt-3 flex gap-2 text-[12px] text-warn">
            <AlertTriangle className="size-4 shrink-0" />
            {mt.replaceWarn}
          </div>
        </>
      )}
    </Dialog>
  );
}
