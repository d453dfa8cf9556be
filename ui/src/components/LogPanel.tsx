import { ChevronDown, ChevronRight } from "lucide-react";
import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { usePolling } from "../hooks/useInterval";
import { usePageVisible } from "../hooks/usePageVisible";
import { usePrefs } from "../i18n/prefs";
import { invoke } from "../ipc";
import { squeezeColumns } from "../lib/progress-lines";
import { text } from "../replies";

export const FILE_TAIL_LINES = 120;
export const FILE_TAIL_POLL_MS = 2000;
// Closer than this to the end counts as "at the end": the panel then follows new lines.
export const FOLLOW_SLACK_PX = 24;

export function logContent(lines: string[], fileTail: string): string {
  const parts = [lines.map(squeezeColumns).join("\n"), fileTail].filter((p) => p !== "");
  return parts.length ? parts.join("\n") : "…";
}

export function LogPanel({
  lines,
  fileTail = false,
  defaultOpen = false,
}: {
  lines: string[];
  fileTail?: boolean;
  defaultOpen?: boolean;
}) {
  const { t } = usePrefs();
  const [open, setOpen] = useState(defaultOpen);
  const [tail, setTail] = useState("");
  const follow = useRef(true);
  const pre = useRef<HTMLPreElement>(null);

  // The log file is followed only while someone can see it.
  const visible = usePageVisible();
  usePolling(open && fileTail && visible, FILE_TAIL_POLL_MS, () => {
    invoke<unknown>("log_tail", { lines: FILE_TAIL_LINES }).then(
      (reply) => {
        const tail = text(reply);
        if (tail !== null) setTail(tail);
      },
      () => {},
    );
  });

  // Built only while it is shown: a closed panel re-renders with every log line too.
  const content = useMemo(() => (open ? logContent(lines, tail) : ""), [open, lines, tail]);

  useLayoutEffect(() => {
    const el = pre.current;
    if (open && el && follow.current) el.scrollTop = el.scrollHeight;
  }, [content, open]);

  return (
    <div className="mt-3">
      <button
        type="button"
        onClick={() => setOpen((o) => !o)}
        className="inline-flex items-center gap-1 text-[12px] text-muted-foreground hover:text-foreground"
      >
        {open ? <ChevronDown className="size-3.5" /> : <ChevronRight className="size-3.5" />}
        {open ? t.hideLogs : t.showLogs}
      </button>
      {open && (
        <pre
          ref={pre}
          data-testid="log-content"
          onScroll={(e) => {
            const el = e.currentTarget;
            follow.current = el.scrollHeight - el.scrollTop - el.clientHeight < FOLLOW_SLACK_PX;
          }}
          className="mt-2 max-h-48 overflow-y-auto whitespace-pre-wrap wrap-break-word rounded-md bg-zinc-900 p-2 font-mono text-[11px] leading-relaxed text-zinc-100 select-text"
        >
          {content}
        </pre>
      )}
    </div>
  );
}
