// The page's root: the status hook, the derived values, the views and the migration dialog.
import { useCallback, useEffect, useMemo, useState } from "react";
import { Dialog } from "./components/Dialog";
import { MainView } from "./components/MainView";
import { ViewBoundary, ViewFailure } from "./components/ViewBoundary";
import { MigrationDialog, type MigrationChoice } from "./migration/MigrationDialog";
import { SettingsView } from "./settings/SettingsView";
import { useEvent } from "./hooks/useEvent";
import { useDownloadProgress, useServerLine } from "./hooks/usePollers";
import { DOWNLOAD_STEP, HEALTH_STEP, useStatus } from "./hooks/useStatus";
import { getLanguage, texts, usePrefs } from "./i18n/prefs";
import { mvctlLanguage } from "./i18n/languages";
import { invoke } from "./ipc";
import { progressBytes } from "./lib/format";
import { readLogin } from "./replies";
import type { PanelModel } from "./model";
import { isBusy, type LoginPayload } from "./types";

export function downloadPollerActive(phase: string | undefined, doneSteps: number): boolean {
  return (phase === "installing" && doneSteps === DOWNLOAD_STEP) || phase === "migrating";
}

export function serverLinePollerActive(phase: string | undefined, doneSteps: number): boolean {
  return (
    (phase === "installing" && doneSteps >= HEALTH_STEP) ||
    phase === "starting" ||
    phase === "restarting" ||
    phase === "upgrading" ||
    phase === "migrating"
  );
}

// Tray labels and mvctl's language go to the launcher at start and on every language change.
function useUiPrefsSync(language: string): void {
  useEffect(() => {
    invoke("set_ui_prefs", { trayLabels: { ...texts().tray }, mvctlLanguage: mvctlLanguage(getLanguage()) }).catch(
      () => {},
    );
  }, [language]);
}

export default function ControlPanel() {
  const { language } = usePrefs();
  const s = useStatus();
  const [view, setView] = useState<"main" | "settings">("main");
  const [migrationSource, setMigrationSource] = useState<"panel" | "settings" | null>(null);
  const [login, setLogin] = useState<LoginPayload | null>(null);

  const openSettings = useCallback(() => setView("settings"), []);
  const showMain = useCallback(() => setView("main"), []);
  const migrateFromSettings = useCallback(() => setMigrationSource("settings"), []);
  const closeMigration = useCallback(() => setMigrationSource(null), []);
  const run = s.run;
  const startMigration = useCallback(
    ({ from, driver, source }: MigrationChoice) => {
      setView("main");
      void run("migrate", { from, driver, source });
    },
    [run],
  );
  useUiPrefsSync(language);
  useEvent("open-settings", openSettings);
  useEvent<unknown>("desktop-login", (payload) => setLogin(readLogin(payload)));

  const phase = s.status?.phase;
  const busy = isBusy(phase);
  const progress = useDownloadProgress(downloadPollerActive(phase, s.doneSteps));
  const serverLine = useServerLine(serverLinePollerActive(phase, s.doneSteps));
  const timed = s.opTimed && s.opStartedAt !== null;
  const t = texts();
  const fetched =
    progress && progress.bytes > 0 ? t.fetched(progressBytes(progress.bytes), progressBytes(progress.rate)) : null;

  // The same model while nothing it holds changed, so that the views skip their render.
  const m = useMemo<PanelModel>(
    () => ({
      ...s,
      phase,
      busy,
      shownError: s.actionError ?? s.status?.last_error ?? null,
      fetched,
      serverLine,
      timed,
      login,
      openSettings,
      openMigration: setMigrationSource,
    }),
    [s, phase, busy, fetched, serverLine, timed, login, openSettings],
  );

  const settingsShown = view === "settings" && s.status !== null;
  const migrationOpen = migrationSource !== null && s.status !== null;
  return (
    <>
      {/* Behind an open dialog the view takes neither focus nor clicks. */}
      <div className="h-full" inert={migrationOpen}>
        <ViewBoundary
          key={settingsShown ? "settings" : "main"}
          resetKey={s.status}
          fallback={(error, retry) => (
            <ViewFailure
              error={error}
              retry={retry}
              leave={settingsShown ? { label: t.settings.back, onClick: showMain } : undefined}
            />
          )}
        >
          {settingsShown && s.status ? (
            <SettingsView status={s.status} onBack={showMain} onMigrate={migrateFromSettings} />
          ) : (
            <MainView m={m} />
          )}
        </ViewBoundary>
      </div>
      {migrationSource && s.status && (
        <ViewBoundary
          fallback={(error, retry) => (
            <Dialog title={t.migrate.title} closeLabel={t.migrate.cancel} onClose={closeMigration}>
              <ViewFailure error={error} retry={retry} />
            </Dialog>
          )}
        >
          <MigrationDialog
            installed={s.status.phase !== "not_installed"}
            source={migrationSource}
            onClose={closeMigration}
            onStart={startMigration}
          />
        </ViewBoundary>
      )}
    </>
  );
}
