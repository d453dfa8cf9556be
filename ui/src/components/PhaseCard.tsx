import { ArrowLeftRight, ExternalLink, Play, RotateCw, Square } from "lucide-react";
import { useEffect, useState } from "react";
import { DOWNLOAD_STEP, HEALTH_STEP } from "../hooks/useStatus";
import { usePrefs } from "../i18n/prefs";
import { listInstances } from "../migration/plan";
import type { PanelModel } from "../model";
import type { InstanceEntry } from "../types";
import { AddressRow } from "./AddressRow";
import { AfterSeconds, ElapsedCounter } from "./Elapsed";
import { InstallChecklist } from "./InstallChecklist";
import { LiveRow } from "./LiveRow";
import { LogPanel } from "./LogPanel";
import { phaseLabel, StatusLine } from "./StatusLine";
import { Button, Card, Ellipsis, IconButton, Spinner } from "./ui";

export const SLOW_DOWNLOAD_AFTER_S = 45;
export const SLOW_START_AFTER_S = 30;

// Instances mvctl deployed elsewhere, asked for each time the phase becomes "not_installed".
function useUnmigrated(phase: string | undefined): InstanceEntry[] {
  const [list, setList] = useState<InstanceEntry[]>([]);
  useEffect(() => {
    if (phase !== "not_installed") return;
    let on = true;
    void listInstances().then((l) => on && setList(l));
    return () => {
      on = false;
    };
  }, [phase]);
  return list.filter((i) => !i.migrated_to);
}

export function PhaseCard({ m }: { m: PanelModel }) {
  const { t } = usePrefs();
  const unmigrated = useUnmigrated(m.phase);
  const status = m.status;
  const since = m.timed ? m.opStartedAt : null;
  const elapsedText = since !== null ? <ElapsedCounter since={since} /> : null;

  if (!status) {
    return (
      <Card className="flex h-32 items-center justify-center">
        <Spinner className="size-5 text-muted-foreground" />
      </Card>
    );
  }

  const phase = status.phase;

  if (phase === "not_installed") {
    return (
      <Card>
        <h2 className="text-[16px] font-semibold">{t.welcomeTitle}</h2>
        <p className="mt-1 text-[13px] leading-relaxed text-muted-foreground">{t.welcomeBody}</p>
        <Button variant="primary" className="mt-4 h-10 w-full" onClick={() => m.run("install")}>
          <Play className="size-4" />
          {t.install}
        </Button>
        <div data-testid="install-location" className="mt-2 flex min-w-0 text-[11px] text-muted-foreground">
          {/* The label ends in a blank, which must not collapse at the end of its box. */}
          <span className="shrink-0 whitespace-pre">{t.installHint}</span>
          <Ellipsis text={status.instance_dir} className="min-w-0 font-mono" />
        </div>
        {unmigrated.length > 0 && (
          <div data-testid="migration-panel" className="mt-4 rounded-lg bg-primary/10 p-3">
            <div className="text-[13px] font-medium">{t.migrate.found(unmigrated.length)}</div>
            <div className="mt-1 text-[12px] text-muted-foreground">{t.migrate.foundHint}</div>
            <Button className="mt-2" onClick={() => m.openMigration("panel")}>
              <ArrowLeftRight className="size-3.5" />
              {t.migrate.open}
            </Button>
          </div>
        )}
      </Card>
    );
  }

  if (phase === "migrating") {
    return (
      <Card>
        <StatusLine phase={phase} extra={elapsedText} />
        <p className="mt-2 text-[13px] text-muted-foreground">{t.migrate.steps[2]}</p>
        <LiveRow text={m.serverLine || m.live} counter={m.fetched} />
        <LogPanel key="migrating" lines={m.opLog} defaultOpen />
      </Card>
    );
  }

  if (phase === "installing") {
    return (
      <Card>
        <StatusLine phase={phase} extra={elapsedText} />
        <InstallChecklist
          doneSteps={m.doneSteps}
          failedStep={m.failedStep}
          live={m.live}
          serverLine={m.serverLine}
          fetched={m.fetched}
          downloads={m.downloads}
        />
        {m.doneSteps === DOWNLOAD_STEP && (
          <AfterSeconds since={since} seconds={SLOW_DOWNLOAD_AFTER_S}>
            <p className="mt-3 text-[12px] text-warn">{t.slowDownloadHint}</p>
          </AfterSeconds>
        )}
        {m.doneSteps > DOWNLOAD_STEP && <p className="mt-3 text-[12px] text-muted-foreground">{t.slowHint}</p>}
        <LogPanel key="installing" lines={m.opLog} fileTail={m.doneSteps >= HEALTH_STEP} defaultOpen />
      </Card>
    );
  }

  const body =
    phase === "running"
      ? t.runningBody
      : phase === "stopped"
        ? t.stoppedBody
        : phase === "starting"
          ? t.startingBody
          : "";
  const extra = m.busy && since !== null ? elapsedText : status.version;
  return (
    <Card>
      <StatusLine phase={phase} extra={extra} />
      {body && <p className="mt-2 text-[13px] text-muted-foreground">{body}</p>}
      {phase === "starting" && (
        <AfterSeconds since={since} seconds={SLOW_START_AFTER_S}>
          <p className="mt-2 text-[12px] text-muted-foreground">{t.slowHint}</p>
        </AfterSeconds>
      )}
      {m.busy && m.serverLine && <LiveRow text={m.serverLine} />}
      {phase === "running" && status.endpoint && <AddressRow endpoint={status.endpoint} />}
      <div className="mt-4 flex gap-2">
        {phase === "running" ? (
          <>
            <Button variant="primary" className="h-9 flex-1" onClick={() => m.call("open_dashboard")}>
              {t.open}
            </Button>
            <IconButton label={t.openBrowser} onClick={() => m.call("open_in_browser")}>
              <ExternalLink className="size-4" />
            </IconButton>
            <IconButton label={t.restart} onClick={() => m.run("restart")}>
              <RotateCw className="size-4" />
            </IconButton>
            <IconButton label={t.stop} onClick={() => m.run("stop")}>
              <Square className="size-4" />
            </IconButton>
          </>
        ) : phase === "stopped" ? (
          <Button variant="primary" className="h-9 flex-1" onClick={() => m.run("start")}>
            <Play className="size-4" />
            {t.start}
          </Button>
        ) : (
          <Button variant="pending" className="h-9 flex-1" disabled>
            <Spinner />
            {phaseLabel(t, phase)}
          </Button>
        )}
      </div>
      <LogPanel key="other" lines={m.opLog} fileTail />
    </Card>
  );
}
