// The status hook: the launcher's status, the progress of the operation the page started, and
// the two calling styles of the views.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorText, invoke } from "../ipc";
import { downloadKind, stepMark } from "../lib/progress-lines";
import { readLogLine, readStatus } from "../replies";
import { isBusy, type Status } from "../types";
import { useEvent } from "./useEvent";
import { usePageVisible } from "./usePageVisible";
import { useSingleFlight } from "./useSingleFlight";

export const STATUS_POLL_MS = 2000;
export const OP_LOG_MAX = 300;
export const INSTALL_STEPS = 6;
// The install steps the panel follows closely: the package download and the health check.
export const DOWNLOAD_STEP = 3;
export const HEALTH_STEP = 5;

export type Command = (cmd: string, args?: Record<string, unknown>) => Promise<void>;

export interface CalledCommand {
  cmd: string;
  args: Record<string, unknown>;
}

export interface Downloads {
  started: number;
  done: number;
}

export interface StatusState {
  status: Status | null;
  opLog: string[];
  doneSteps: number;
  failedStep: number | null;
  opStartedAt: number | null;
  actionError: string | null;
  // The quick command whose failure `actionError` holds (null for a run's or a poll's), so that
  // the error card does not offer that same command as the remedy.
  actionErrorOf: CalledCommand | null;
  live: string;
  downloads: Downloads;
  run: Command;
  call: Command;
  // Whether the elapsed counter belongs to the current busy stretch: set by `run`, cleared once a
  // status after the run's reply shows the operation over (or the run failed), so a later
  // operation started from the tray is not timed from an old click.
  opTimed: boolean;
}

// Replies that say nothing new keep the record the page already shows, so that an unchanged
// status re-renders nothing.
export function sameStatus(a: Status | null, b: Status): boolean {
  return (
    a !== null &&
    a.phase === b.phase &&
    a.version === b.version &&
    a.endpoint === b.endpoint &&
    a.instance_dir === b.instance_dir &&
    a.last_error === b.last_error &&
    a.app_version === b.app_version
  );
}

export function useStatus(): StatusState {
  const [status, setStatus] = useState<Status | null>(null);
  const [opLog, setOpLog] = useState<string[]>([]);
  const [doneSteps, setDoneSteps] = useState(0);
  const [failedStep, setFailedStep] = useState<number | null>(null);
  const [opStartedAt, setOpStartedAt] = useState<number | null>(null);
  const [failure, setFailure] = useState<{ text: string; of: CalledCommand | null } | null>(null);
  const [live, setLive] = useState("");
  const [downloads, setDownloads] = useState<Downloads>({ started: 0, done: 0 });
  const [opTimed, setOpTimed] = useState(false);

  const mounted = useRef(false);
  // Several step lines can arrive before React renders: count them here, at once.
  const stepCounter = useRef(0);
  // Runs whose reply has not come yet, and a number that moves on with each run's reply, so a
  // status requested before that reply cannot end the timing of the new operation.
  const runsInFlight = useRef(0);
  const runEpoch = useRef(0);
  // The timing as last set, so that a refused run can hand it back.
  const timing = useRef<{ startedAt: number | null; timed: boolean }>({ startedAt: null, timed: false });
  const setTiming = useCallback((startedAt: number | null, timed: boolean) => {
    timing.current = { startedAt, timed };
    setOpStartedAt(startedAt);
    setOpTimed(timed);
  }, []);
  const once = useSingleFlight();

  const applyStatus = useCallback((reply: unknown, epoch: number | null) => {
    const s = readStatus(reply);
    if (!s) return;
    setStatus((shown) => (sameStatus(shown, s) ? shown : s));
    const current = epoch === null || epoch === runEpoch.current;
    if (!isBusy(s.phase) && runsInFlight.current === 0 && current) setTiming(timing.current.startedAt, false);
  }, [setTiming]);

  const refreshStatus = useCallback(() => {
    const epoch = runEpoch.current;
    return invoke<unknown>("status").then(
      (s) => {
        if (mounted.current) applyStatus(s, epoch);
      },
      (e) => {
        if (mounted.current) setFailure({ text: errorText(e), of: null });
      },
    );
  }, [applyStatus]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // The poll rests while the window is hidden in the tray, unless the last phase was busy: a
  // pending start times out only when a status is computed. Shown again, the page asks at once.
  const visible = usePageVisible();
  const polling = visible || status === null || isBusy(status.phase);
  useEffect(() => {
    if (!polling) return;
    refreshStatus();
    const id = setInterval(refreshStatus, STATUS_POLL_MS);
    return () => clearInterval(id);
  }, [polling, refreshStatus]);

  useEvent<unknown>("status", (s) => applyStatus(s, null));

  useEvent<unknown>("mvctl-log", (payload) => {
    const event = readLogLine(payload);
    if (!event) return;
    const { line, op } = event;
    setOpLog((log) => (log.length >= OP_LOG_MAX ? [...log.slice(log.length - OP_LOG_MAX + 1), line] : [...log, line]));
    const mark = stepMark(line);
    if (mark === null) {
      setLive(line.trim());
      const kind = downloadKind(line);
      if (kind) setDownloads((d) => ({ ...d, [kind]: d[kind] + 1 }));
      return;
    }
    if (op !== "install") return;
    if (mark === "done") {
      stepCounter.current = Math.min(INSTALL_STEPS, stepCounter.current + 1);
      setDoneSteps(stepCounter.current);
    } else if (stepCounter.current < INSTALL_STEPS) {
      setFailedStep(stepCounter.current);
    }
  });

  // One run at a time, under way until the status asked for after its reply has come: before
  // that the page cannot show whether the operation began, and a second press would only be
  // refused as busy.
  const run = useCallback<Command>(
    (cmd, args = {}) =>
      once("run", async () => {
        const before = timing.current;
        setFailure(null);
        setOpLog([]);
        stepCounter.current = 0;
        setDoneSteps(0);
        setFailedStep(null);
        setLive("");
        setDownloads({ started: 0, done: 0 });
        setTiming(Date.now(), true);
        runsInFlight.current += 1;
        try {
          await invoke(cmd, args);
        } catch (e) {
          setFailure({ text: errorText(e), of: null });
          // Refused ("busy: start"): whatever runs was not started by this press, and keeps
          // the timing it had.
          setTiming(before.startedAt, before.timed);
        } finally {
          runsInFlight.current -= 1;
          runEpoch.current += 1;
        }
        await refreshStatus();
      }),
    [once, refreshStatus, setTiming],
  );

  const call = useCallback<Command>(
    (cmd, args = {}) =>
      once(`call ${cmd}`, async () => {
        setFailure(null);
        try {
          await invoke(cmd, args);
        } catch (e) {
          setFailure({ text: errorText(e), of: { cmd, args } });
        }
      }),
    [once],
  );

  return useMemo(
    () => ({
      status,
      opLog,
      doneSteps,
      failedStep,
      opStartedAt,
      actionError: failure?.text ?? null,
      actionErrorOf: failure?.of ?? null,
      live,
      downloads,
      run,
      call,
      opTimed,
    }),
    [status, opLog, doneSteps, failedStep, opStartedAt, failure, live, downloads, run, call, opTimed],
  );
}
