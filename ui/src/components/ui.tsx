// Small building blocks shared by the views.
import { Loader2 } from "lucide-react";
import { useRef, type ButtonHTMLAttributes, type KeyboardEvent, type ReactNode } from "react";
import { useTick } from "../hooks/useTick";
import { spinnerAngle } from "../lib/ticker";

export function cx(...parts: (string | false | null | undefined)[]): string {
  return parts.filter(Boolean).join(" ");
}

// Turns on the page's shared slow clock (no CSS animation: see lib/ticker).
export function Spinner({ className }: { className?: string }) {
  const ref = useTick<SVGSVGElement>((el, tick) => {
    el.style.transform = `rotate(${spinnerAngle(tick)}deg)`;
  });
  return <Loader2 ref={ref} aria-hidden className={className ?? "size-4"} />;
}

type Variant = "primary" | "secondary" | "ghost" | "pending";

const VARIANTS: Record<Variant, string> = {
  primary: "bg-primary text-primary-foreground hover:opacity-90 disabled:opacity-50",
  secondary: "border bg-card hover:bg-muted disabled:opacity-50",
  ghost: "text-muted-foreground hover:bg-muted hover:text-foreground disabled:opacity-50",
  // The primary action's place while an operation runs, for minutes at times: a tint, not a
  // faded button, so that its label stays readable.
  pending: "bg-primary/10 text-primary-text",
};

export function Button({
  variant = "secondary",
  className,
  ...props
}: ButtonHTMLAttributes<HTMLButtonElement> & { variant?: Variant }) {
  return (
    <button
      type="button"
      {...props}
      className={cx(
        "inline-flex items-center justify-center gap-1.5 rounded-md px-3 h-8 text-[13px] font-medium transition-colors disabled:pointer-events-none",
        VARIANTS[variant],
        className,
      )}
    />
  );
}

export function IconButton({
  label,
  className,
  ...props
}: ButtonHTMLAttributes<HTMLButtonElement> & { label: string }) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      {...props}
      className={cx(
        "inline-flex size-9 shrink-0 items-center justify-center rounded-md border bg-card hover:bg-muted disabled:opacity-50",
        className,
      )}
    />
  );
}

export function Card({ className, children }: { className?: string; children: ReactNode }) {
  return <section className={cx("rounded-xl border bg-card p-4", className)}>{children}</section>;
}

export function Switch({
  checked,
  onChange,
  disabled,
  label,
}: {
  checked: boolean;
  onChange: (next: boolean) => void;
  disabled?: boolean;
  label: string;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!checked)}
      className={cx(
        "relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors disabled:opacity-50",
        checked ? "bg-primary" : "bg-muted-foreground/40",
      )}
    >
      <span
        className={cx(
          "inline-block size-4 rounded-full bg-white shadow transition-transform",
          checked ? "translate-x-[18px]" : "translate-x-0.5",
        )}
      />
    </button>
  );
}

const ARROW_STEPS: Record<string, number | "first" | "last"> = {
  ArrowLeft: -1,
  ArrowUp: -1,
  ArrowRight: 1,
  ArrowDown: 1,
  Home: "first",
  End: "last",
};

// A choice of one among a few, as a radio group: one Tab stop, arrows to move.
export function Segmented<T extends string>({
  value,
  options,
  onChange,
  disabled,
  label,
}: {
  value: T | null;
  options: { value: T; label: string }[];
  onChange: (v: T) => void;
  disabled?: boolean;
  label: string;
}) {
  // One Tab stop for the group: the checked option, or the first while none is.
  const stop = Math.max(0, options.findIndex((o) => o.value === value));
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  // Arrows move to the previous or next option, round the ends, and choose it.
  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>, at: number) => {
    const step = ARROW_STEPS[e.key];
    if (step === undefined) return;
    e.preventDefault();
    const next =
      step === "first" ? 0 : step === "last" ? options.length - 1 : (at + step + options.length) % options.length;
    buttons.current[next]?.focus();
    onChange(options[next].value);
  };
  return (
    <div role="radiogroup" aria-label={label} className="inline-flex rounded-md border bg-muted p-0.5">
      {options.map((o, i) => (
        <button
          key={o.value}
          ref={(el) => {
            buttons.current[i] = el;
          }}
          type="button"
          role="radio"
          aria-checked={value === o.value}
          tabIndex={i === stop ? 0 : -1}
          disabled={disabled}
          onClick={() => onChange(o.value)}
          onKeyDown={(e) => onKeyDown(e, i)}
          className={cx(
            "rounded px-2.5 h-7 text-[12px] font-medium disabled:opacity-50",
            value === o.value ? "bg-card text-foreground shadow-sm" : "text-muted-foreground hover:text-foreground",
          )}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

// The scrolling middle of a view, between its header and its footer. A control that takes focus
// comes fully into view there, its ring included: WebKit by itself reveals only a text field's
// caret, which leaves the field's lower edge under the footer.
export function ViewBody({ children }: { children: ReactNode }) {
  return (
    <main
      className="min-h-0 flex-1 overflow-y-auto"
      onFocus={(e) => e.target.scrollIntoView?.({ block: "nearest", inline: "nearest" })}
    >
      {children}
    </main>
  );
}

// A view's content column: the whole width of a window of the usual size, centred and capped in
// a maximised one so that buttons and lines keep a length that reads well.
export const COLUMN = "mx-auto w-full max-w-2xl";

// A one-line text cut with an ellipsis that shows the whole text as its tooltip.
export function Ellipsis({ text, className }: { text: string; className?: string }) {
  return (
    <span title={text} className={cx("block truncate", className)}>
      {text}
    </span>
  );
}
