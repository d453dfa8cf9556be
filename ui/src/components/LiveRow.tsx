// One line of what is happening now, with an optional counter badge.
export function LiveRow({ text, counter }: { text?: string; counter?: string | null }) {
  if (!text && !counter) return null;
  return (
    <div data-testid="live-row" className="mt-2 flex min-w-0 items-center gap-2">
      {counter && (
        <span className="shrink-0 rounded bg-primary/10 px-1.5 py-0.5 text-[11px] font-medium tabular-nums text-primary-text">
          {counter}
        </span>
      )}
      {text && (
        <span title={text} className="min-w-0 truncate font-mono text-[11px] text-muted-foreground">
          {text}
        </span>
      )}
    </div>
  );
}
