// A modal dialog over the whole window: a dimmed backdrop that closes it when clicked, a header
// with the title and a close button, a scrolling body and an optional footer. It holds the
// keyboard while open: focus moves in, Tab cycles inside, Escape closes, and focus goes back to
// the control that opened it.
import { X } from "lucide-react";
import { useEffect, useRef, type ReactNode, type RefObject } from "react";

const TABBABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function useModalKeyboard(box: RefObject<HTMLDivElement | null>, onClose: () => void): void {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    box.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      const el = box.current;
      if (!el) return;
      if (e.key === "Escape") {
        e.preventDefault();
        close.current();
        return;
      }
      if (e.key !== "Tab") return;
      const stops = [...el.querySelectorAll<HTMLElement>(TABBABLE)];
      if (!stops.length) {
        e.preventDefault();
        return;
      }
      const first = stops[0];
      const last = stops[stops.length - 1];
      const at = document.activeElement;
      const inside = at instanceof Node && el.contains(at);
      if (e.shiftKey && (!inside || at === first || at === el)) {
        e.preventDefault();
        last.focus();
      } else if (!e.shiftKey && (!inside || at === last)) {
        e.preventDefault();
        first.focus();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      if (opener?.isConnected) opener.focus();
    };
  }, [box]);
}

export function Dialog({
  title,
  icon,
  closeLabel,
  onClose,
  footer,
  children,
}: {
  title: string;
  icon?: ReactNode;
  closeLabel: string;
  onClose: () => void;
  footer?: ReactNode;
  children: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  useModalKeyboard(box, onClose);
  return (
    <div
      className="fixed inset-0 z-50 flex items-end justify-center bg-black/40 min-[40rem]:items-center"
      onClick={onClose}
    >
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        onClick={(e) => e.stopPropagation()}
        className="flex max-h-full outline-none w-full max-w-[28rem] flex-col rounded-t-xl bg-card shadow-xl min-[40rem]:rounded-xl"
      >
        <div className="flex items-center gap-2 border-b px-4 py-3">
          {icon}
          <h2 className="text-[14px] font-semibold">{title}</h2>
          <button
            type="button"
            title={closeLabel}
            aria-label={closeLabel}
            onClick={onClose}
            className="ml-auto rounded p-1 text-muted-foreground hover:bg-muted hover:text-foreground"
          >
            <X className="size-4" />
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto px-4 py-3 text-[13px]">{children}</div>
        {footer && <div className="flex justify-end gap-2 border-t px-4 py-3">{footer}</div>}
      </div>
    </div>
  );
}
