import { AlertCircle, ArrowUpRight, Cloud } from "lucide-react";
import { Children, type ReactNode } from "react";
import { usePrefs } from "../i18n/prefs";
import type { CalledCommand, Command } from "../hooks/useStatus";
import type { LoginPayload } from "../types";
import { Button, Spinner } from "./ui";

export function LoginBanners({ login, call }: { login: LoginPayload | null; call: Command }) {
  const { t } = usePrefs();
  if (login?.phase === "waiting") {
    return (
      <div data-testid="login-waiting" className="flex gap-3 rounded-xl border bg-card p-3">
        <Spinner className="mt-0.5 size-4 shrink-0 text-primary" />
        <div className="min-w-0 flex-1">
          <div className="text-[13px] font-medium">{t.loginWaitingTitle}</div>
          <div className="mt-0.5 text-[12px] text-muted-foreground">{t.loginWaitingBody}</div>
        </div>
        <Button className="shrink-0" onClick={() => call("cancel_login")}>
          {t.cancel}
        </Button>
      </div>
    );
  }
  if (login?.phase === "failed" && login.error) {
    return (
      <div
        data-testid="login-failed"
        className="flex gap-3 rounded-xl border border-destructive/40 bg-destructive/10 p-3 text-destructive"
      >
        <AlertCircle className="mt-0.5 size-4 shrink-0" />
        <div className="min-w-0 flex-1">
          <div className="text-[13px] font-medium">{t.loginFailedTitle}</div>
          <div className="mt-0.5 wrap-anywhere text-[12px]">{login.error}</div>
        </div>
      </div>
    );
  }
  return null;
}

export function ErrorCard({
  error,
  errorOf,
  phase,
  run,
  call,
}: {
  error: string;
  errorOf: CalledCommand | null;
  phase: string | undefined;
  run: Command;
  call: Command;
}) {
  const { t } = usePrefs();
  const retry = phase === "not_installed" ? "install" : phase === "stopped" ? "start" : null;
  // When the error is that the Logs folder would not open, the card shows that failure and no
  // longer offers the folder as the way out.
  const logsFailed = errorOf?.cmd === "open_folder" && errorOf.args.kind === "logs";
  return (
    <FailureCard error={error} testId="error-card">
      {retry && (
        <Button variant="primary" onClick={() => run(retry)}>
          {t.retry}
        </Button>
      )}
      {!logsFailed && <Button onClick={() => call("open_folder", { kind: "logs" })}>{t.logsFolder}</Button>}
    </FailureCard>
  );
}

// A failure in destructive colours: the title, the error text as it is (line breaks kept, long
// words broken where they must be), and the actions it offers.
export function FailureCard({ error, testId, children }: { error: string; testId: string; children: ReactNode }) {
  const { t } = usePrefs();
  return (
    <section
      data-testid={testId}
      className="rounded-xl border border-destructive/40 bg-destructive/10 p-4 text-destructive"
    >
      <div className="flex items-center gap-2 text-[13px] font-semibold">
        <AlertCircle className="size-4" />
        {t.errorTitle}
      </div>
      <pre className="mt-2 max-h-24 overflow-y-auto whitespace-pre-wrap wrap-anywhere font-sans text-[12px]">{error}</pre>
      {Children.toArray(children).length > 0 && <div className="mt-3 flex gap-2">{children}</div>}
    </section>
  );
}

export function CloudCard({ call }: { call: Command }) {
  const { t } = usePrefs();
  return (
    <section className="relative overflow-hidden rounded-xl bg-gradient-to-br from-[#1e56c8] to-[#2f6fdb] p-4 text-white">
      <Cloud aria-hidden className="absolute -right-4 -top-4 size-28 opacity-15" />
      <div className="relative">
        <div className="text-[14px] font-semibold">{t.cloudTitle}</div>
        <p className="mt-1 text-[12px] leading-relaxed">{t.cloudBody}</p>
        <button
          type="button"
          onClick={() => call("open_cloud")}
          className="mt-3 inline-flex items-center gap-1 rounded-md bg-white px-3 h-8 text-[13px] font-medium text-[#1e56c8] hover:bg-white/90 focus-visible:outline-white"
        >
          {t.cloudCta}
          <ArrowUpRight className="size-3.5" />
        </button>
      </div>
    </section>
  );
}
