import {
  AlertTriangle,
  ArrowLeft,
  ArrowLeftRight,
  Check,
  FileText,
  Folder,
  Plus,
  RefreshCw,
  Trash2,
} from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type InputHTMLAttributes, type ReactNode } from "react";
import { Button, Card, COLUMN, cx, Ellipsis, IconButton, Segmented, Spinner, Switch, ViewBody } from "../components/ui";
import { LANGUAGES } from "../i18n/languages";
import { setLanguage, setTheme, usePrefs, type Theme } from "../i18n/prefs";
import { useEvent } from "../hooks/useEvent";
import { useSingleFlight } from "../hooks/useSingleFlight";
import { errorText, invoke } from "../ipc";
import { readSaveReply, readSnapshot, readUpdateCheck } from "../replies";
import { isBusy, type SettingsSnapshot, type Status, type UpdateCheck } from "../types";
import {
  buildForm,
  detectedProxy,
  filterEnvName,
  filterTimeout,
  isUnsaved,
  savedMessageKey,
  savePayload,
  type KestChoice,
  type SavedKey,
  type SettingsForm,
} from "./form";

// An "ok" message keeps its text key: it is read in the language of the moment it is shown.
type Result = { kind: "ok"; key: SavedKey; warnings: string[] } | { kind: "error"; text: string } | null;

const DEFAULT_WEBHOOK_PLACEHOLDER = "http://127.0.0.1:5300";
const PROXY_PLACEHOLDER = "http://127.0.0.1:7890";

export function SettingsView({
  status,
  onBack,
  onMigrate,
}: {
  status: Status;
  onBack: () => void;
  onMigrate: () => void;
}) {
  const { t } = usePrefs();
  const s = t.settings;
  const running = status.phase === "running";
  const installed = status.phase !== "not_installed";
  const locked = status.phase !== "running" && status.phase !== "stopped";

  const [snapshot, setSnapshot] = useState<SettingsSnapshot | null>(null);
  const [initial, setInitial] = useState<SettingsForm | null>(null);
  const [form, setForm] = useState<SettingsForm | null>(null);
  const [saving, setSaving] = useState(false);
  const [result, setResult] = useState<Result>(null);
  const once = useSingleFlight();

  const unsaved = useMemo(() => (initial && form ? isUnsaved(initial, form) : false), [initial, form]);
  const unsavedNow = useRef(unsaved);
  unsavedNow.current = unsaved;

  // A new snapshot; the form follows it unless `keepEdits` and the user has edits of their own.
  const load = useCallback(async (keepEdits = false) => {
    const snap = readSnapshot(await invoke<unknown>("get_settings"));
    if (!snap) return;
    setSnapshot(snap);
    if (keepEdits && unsavedNow.current) return;
    const built = buildForm(snap);
    setInitial(built);
    setForm(built);
  }, []);

  useEffect(() => {
    load().catch((e) => setResult({ kind: "error", text: errorText(e) }));
  }, [load]);

  // An operation may have changed what the snapshot shows (an upgrade the version, a first
  // start the config file): read it again.
  useEvent("op-finished", () => {
    load(true).catch(() => {});
  });
  const edit = (patch: Partial<SettingsForm>) => setForm((f) => (f ? { ...f, ...patch } : f));

  // "Morvane is restarting" holds while the restart and the start after it run; the first status
  // that shows them over turns it into the message of a save that needs no restart.
  const phase = status.phase;
  useEffect(() => {
    if (result?.kind !== "ok" || result.key !== "savedRestarted" || isBusy(phase)) return;
    setResult({ ...result, key: savedMessageKey(false, phase === "running") });
  }, [result, phase]);

  const save = async () => {
    if (!initial || !form) return;
    const wasRunning = running;
    setSaving(true);
    setResult(null);
    try {
      const reply = readSaveReply(await invoke<unknown>("save_settings", { ...savePayload(initial, form) }));
      await load();
      setResult({ kind: "ok", key: savedMessageKey(reply.restarted, wasRunning), warnings: reply.warnings });
    } catch (e) {
      setResult({ kind: "error", text: errorText(e) });
    } finally {
      setSaving(false);
    }
  };

  const ready = installed && snapshot && form;
  const configOff = !snapshot?.config_exists || saving;

  return (
    <div className="flex h-full flex-col">
      <header className={cx(COLUMN, "flex items-center gap-2 px-3 pt-3 pb-2")}>
        <IconButton label={s.back} className="border-0 bg-transparent" onClick={onBack}>
          <ArrowLeft className="size-4" />
        </IconButton>
        <h1 className="text-[16px] font-semibold">{s.title}</h1>
      </header>
      <ViewBody>
        <div className={cx(COLUMN, "flex flex-col gap-3 px-4 pb-4 [&>*]:shrink-0")}>
          <Appearance />
          {!installed ? (
            <Card>
              <p className="text-[13px] text-muted-foreground">{s.notInstalled}</p>
            </Card>
          ) : !ready ? (
            <Card className="flex h-24 items-center justify-center">
              <Spinner className="size-5 text-muted-foreground" />
            </Card>
          ) : (
            <>
              {/* A new version makes the last update check stale. */}
              <VersionSection key={snapshot.version} version={snapshot.version} phase={status.phase} locked={locked} />
              <Section title={s.systemProxyTitle}>
                <Row label={s.systemProxy}>
                  <Switch
                    label={s.systemProxy}
                    checked={form.passSystemProxy}
                    disabled={saving}
                    onChange={(v) => edit({ passSystemProxy: v })}
                  />
                </Row>
                <Hint>{s.systemProxyHint}</Hint>
                <p className="mt-2 font-mono text-[11px] text-muted-foreground">
                  {(() => {
                    const found = detectedProxy(snapshot.system_proxy);
                    return found ? `${s.systemProxyDetected} ${found}` : s.systemProxyNone;
                  })()}
                </p>
              </Section>
              {!snapshot.config_exists && (
                <div
                  data-testid="no-config"
                  className="flex gap-2 rounded-xl border border-amber-500/40 bg-amber-500/10 p-3 text-[12px] text-warn">
                  <AlertTriangle className="size-4 shrink-0" />
                  {s.noConfig}
                </div>
              )}
              <Section title={s.networkTitle}>
                <Field label={s.proxyHttp}>
                  <TextInput
                    value={form.proxyHttp}
                    placeholder={PROXY_PLACEHOLDER}
                    disabled={configOff}
                    onChange={(e) => edit({ proxyHttp: e.target.value })}
                  />
                </Field>
                <Field label={s.proxyHttps} hint={s.proxyHint}>
                  <TextInput
                    value={form.proxyHttps}
                    placeholder={PROXY_PLACEHOLDER}
                    disabled={configOff}
                    onChange={(e) => edit({ proxyHttps: e.target.value })}
                  />
                </Field>
                <Field label={s.webhookPrefix} hint={s.webhookHint}>
                  <TextInput
                    value={form.webhookPrefix}
                    placeholder={snapshot.endpoint ?? DEFAULT_WEBHOOK_PLACEHOLDER}
                    disabled={configOff}
                    onChange={(e) => edit({ webhookPrefix: e.target.value })}
                  />
                </Field>
                <Row label={s.githubMirror}>
                  <Switch
                    label={s.githubMirror}
                    checked={form.githubMirror}
                    disabled={configOff}
                    onChange={(v) => edit({ githubMirror: v })}
                  />
                </Row>
                <Hint>{s.githubMirrorHint}</Hint>
              </Section>
              <Section title={s.kestTitle} hint={s.kestHint}>
                <Segmented<KestChoice>
                  label={s.kestTitle}
                  value={form.kest === "other" ? null : form.kest}
                  disabled={configOff}
                  onChange={(v) => edit({ kest: v })}
                  options={[
                    { value: "host", label: s.kestHost },
                    { value: "docker", label: s.kestDocker },
                    { value: "off", label: s.kestOff },
                  ]}
                />
                {form.kest === "other" && (
                  <p className="mt-2 font-mono text-[11px] text-muted-foreground">kest.backend: {form.kestBackend}</p>
                )}
                {form.kest === "host" && <p className="mt-2 text-[12px] text-warn">{s.kestHostWarn}</p>}
                {form.kest === "docker" && <Hint>{s.kestDockerWarn}</Hint>}
                {form.kest === "off" && <Hint>{s.kestOffWarn}</Hint>}
              </Section>
              <Section title={s.pluginTitle}>
                <Field label={s.toolTimeout}>
                  <TextInput
                    width="w-24"
                    inputMode="decimal"
                    value={form.toolTimeout}
                    disabled={configOff}
                    onChange={(e) => edit({ toolTimeout: filterTimeout(e.target.value) })}
                  />
                </Field>
              </Section>
              <Section title={s.envTitle} hint={s.envHint}>
                <div className="space-y-2">
                  {form.env.map((row, i) => (
                    <div key={i} className="flex gap-2" data-testid="env-row">
                      <TextInput
                        width="min-w-0 flex-1"
                        className="font-mono"
                        placeholder={s.envName}
                        aria-label={s.envName}
                        value={row.name}
                        disabled={saving}
                        onChange={(e) =>
                          edit({
                            env: form.env.map((r, j) => (j === i ? { ...r, name: filterEnvName(e.target.value) } : r)),
                          })
                        }
                      />
                      <TextInput
                        width="min-w-0 flex-1"
                        className="font-mono"
                        placeholder={s.envValue}
                        aria-label={s.envValue}
                        value={row.value}
                        disabled={saving}
                        onChange={(e) =>
                          edit({ env: form.env.map((r, j) => (j === i ? { ...r, value: e.target.value } : r)) })
                        }
                      />
                      <button
                        type="button"
                        data-testid="env-delete"
                        aria-label={t.cancel}
                        disabled={saving}
                        onClick={() => edit({ env: form.env.filter((_, j) => j !== i) })}
                        className="inline-flex size-8 shrink-0 items-center justify-center rounded-md text-muted-foreground hover:bg-muted hover:text-foreground disabled:opacity-50"
                      >
                        <Trash2 className="size-4" />
                      </button>
                    </div>
                  ))}
                </div>
                <Button
                  className="mt-2"
                  disabled={saving}
                  onClick={() => edit({ env: [...form.env, { name: "", value: "" }] })}
                >
                  <Plus className="size-3.5" />
                  {s.envAdd}
                </Button>
              </Section>
              <Section title={t.migrate.sectionTitle} hint={t.migrate.sectionHint}>
                <Button disabled={locked} onClick={onMigrate}>
                  <ArrowLeftRight className="size-3.5" />
                  {t.migrate.open}
                </Button>
              </Section>
              <UsageData />
              <Section title={s.fileTitle} hint={s.fileHint}>
                <div className="flex flex-wrap gap-2">
                  <Button
                    onClick={() =>
                      once("open_config_file", () =>
                        invoke("open_config_file").catch((e) => setResult({ kind: "error", text: errorText(e) })),
                      )
                    }
                  >
                    <FileText className="size-3.5" />
                    {s.openConfig}
                  </Button>
                  <Button onClick={() => once("open_folder", () => invoke("open_folder", { kind: "data" }).catch(() => {}))}>
                    <Folder className="size-3.5" />
                    {s.openData}
                  </Button>
                </div>
              </Section>
              <Section title={s.readonlyTitle}>
                <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-[12px]">
                  <dt className="text-muted-foreground">{s.port}</dt>
                  <dd className="font-mono">{snapshot.port ?? "—"}</dd>
                  <dt className="text-muted-foreground">{s.instanceDir}</dt>
                  <dd className="min-w-0">
                    <Ellipsis text={snapshot.instance_dir} className="font-mono" />
                  </dd>
                </dl>
              </Section>
            </>
          )}
        </div>
      </ViewBody>
      {ready && (
        <footer className="border-t">
          <div className={cx(COLUMN, "px-4 py-3")}>
            {result?.kind === "error" && (
              <p data-testid="save-result" className="mb-2 whitespace-pre-wrap wrap-anywhere text-[12px] text-destructive">
                {result.text}
              </p>
            )}
            {result?.kind === "ok" && (
              <div data-testid="save-result" className="mb-2 text-[12px]">
                <p className="flex items-center gap-1 text-ok">
                  <Check className="size-3.5" />
                  {s[result.key]}
                </p>
                {result.warnings.map((w, i) => (
                  <p key={i} className="mt-1 text-warn">
                    {w}
                  </p>
                ))}
              </div>
            )}
            <div className="flex items-center gap-2">
              {unsaved && <span className="text-[12px] text-muted-foreground">{s.unsaved}</span>}
              <Button variant="primary" className="ml-auto" disabled={!unsaved || saving || locked} onClick={save}>
                {saving && <Spinner />}
                {saving ? s.saving : running ? s.saveRestart : s.save}
              </Button>
            </div>
          </div>
        </footer>
      )}
    </div>
  );
}

function Appearance() {
  const { t, language, theme } = usePrefs();
  const a = t.appearance;
  return (
    <Section title={a.title}>
      <Row label={a.language}>
        <select
          aria-label={a.language}
          value={language}
          onChange={(e) => setLanguage(e.target.value)}
          className="h-8 rounded-md border bg-card px-2 text-[13px]"
        >
          {LANGUAGES.map((l) => (
            <option key={l.code} value={l.code}>
              {l.label}
            </option>
          ))}
        </select>
      </Row>
      <Row label={a.theme}>
        <Segmented<Theme>
          label={a.theme}
          value={theme}
          onChange={setTheme}
          options={[
            { value: "system", label: a.themeSystem },
            { value: "light", label: a.themeLight },
            { value: "dark", label: a.themeDark },
          ]}
        />
      </Row>
    </Section>
  );
}

function VersionSection({ version, phase, locked }: { version: string | null; phase: string; locked: boolean }) {
  const { t } = usePrefs();
  const s = t.settings;
  const once = useSingleFlight();
  const [check, setCheck] = useState<UpdateCheck | null>(null);
  // An accepted upgrade shows in the phase only with the next status: until the phase moves, the
  // button stays off.
  const [upgradeSent, setUpgradeSent] = useState(false);
  useEffect(() => setUpgradeSent(false), [phase]);
  const [checking, setChecking] = useState(false);
  const [checkError, setCheckError] = useState<string | null>(null);
  const runCheck = async () => {
    setCheckError(null);
    setChecking(true);
    try {
      const reply = readUpdateCheck(await invoke<unknown>("check_update"));
      if (reply) setCheck(reply);
    } catch (e) {
      setCheckError(errorText(e));
    } finally {
      setChecking(false);
    }
  };
  return (
    <Section title={s.versionTitle}>
      <div className="flex items-center gap-2">
        <span className="text-[12px] text-muted-foreground">{s.current}</span>
        <span className="font-mono text-[13px]">{version ?? "—"}</span>
        <span className="ml-auto">
          {check?.available ? (
            <Button
              variant="primary"
              disabled={locked || upgradeSent}
              onClick={() => once("upgrade", () => invoke("upgrade").then(() => setUpgradeSent(true), () => {}))}
            >
              {s.upgrade} {check.latest}
            </Button>
          ) : (
            <Button disabled={checking || locked} onClick={runCheck}>
              {checking ? <Spinner className="size-3.5" /> : <RefreshCw className="size-3.5" />}
              {checking ? s.checking : s.checkUpdate}
            </Button>
          )}
        </span>
      </div>
      {checkError && <p className="mt-2 text-[12px] text-destructive">{checkError}</p>}
      {check && (
        <p data-testid="update-line" className="mt-2 text-[12px] text-muted-foreground">
          {check.available && check.latest ? `${s.updateAvailable(check.latest)} · ${s.upgradeHint}` : s.upToDate}
        </p>
      )}
    </Section>
  );
}

function UsageData() {
  const { t } = usePrefs();
  const s = t.settings;
  const [enabled, setEnabled] = useState<boolean | null>(null);
  useEffect(() => {
    let on = true;
    invoke<boolean>("get_telemetry").then(
      (v) => on && setEnabled(v === true),
      () => {},
    );
    return () => {
      on = false;
    };
  }, []);
  if (enabled === null) return null;
  return (
    <Section title={s.privacyTitle}>
      <Row label={s.telemetry}>
        <Switch
          label={s.telemetry}
          checked={enabled}
          onChange={(next) => {
            setEnabled(next);
            invoke("set_telemetry", { enabled: next }).catch(() => setEnabled(!next));
          }}
        />
      </Row>
      <Hint>{s.telemetryHint}</Hint>
    </Section>
  );
}

function Section({ title, hint, children }: { title: string; hint?: string; children: ReactNode }) {
  return (
    <Card>
      <h2 className="text-[13px] font-semibold">{title}</h2>
      {hint && <p className="mt-0.5 text-[12px] text-muted-foreground">{hint}</p>}
      <div className="mt-3">{children}</div>
    </Card>
  );
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex min-h-8 items-center justify-between gap-3 py-0.5">
      <span className="text-[13px]">{label}</span>
      {children}
    </div>
  );
}

function Field({ label, hint, children }: { label: string; hint?: string; children: ReactNode }) {
  return (
    <label className="mb-3 block last:mb-0">
      <span className="text-[12px] font-medium">{label}</span>
      <div className="mt-1">{children}</div>
      {hint && <span className="mt-1 block text-[11px] text-muted-foreground">{hint}</span>}
    </label>
  );
}

function Hint({ children }: { children: ReactNode }) {
  return <p className="mt-1 text-[12px] text-muted-foreground">{children}</p>;
}

// A text field the whole width of its row unless `width` says otherwise: two width utilities on
// one element would leave the choice to the style sheet's order.
function TextInput({
  className,
  width = "w-full",
  ...props
}: InputHTMLAttributes<HTMLInputElement> & { width?: string }) {
  return (
    <input
      type="text"
      spellCheck={false}
      autoCapitalize="off"
      autoCorrect="off"
      autoComplete="off"
      {...props}
      className={cx(
        "h-8 rounded-md border bg-background px-2 text-[13px] outline-offset-0 placeholder:text-muted-foreground focus:border-primary disabled:opacity-50",
        width,
        className,
      )}
    />
  );
}
