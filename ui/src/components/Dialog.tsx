// A modal dialog over the whole window: a dimmed backdrop that closes it when clicked, a header
// with the title and a close button, a scrolling body and an optional footer.
import { X } from "lucide-react";
import type { ReactNode } from "react";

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
  return (
    <div
      className="fixed inset-0 z-50 flex items-end justify-center bg-black/40 min-[40rem]:items-center"
      onClick={onClose}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onClick={(e) => e.stopPropagation()}
        className="flex max-h-full w-full max-w-[28rem] flex-col rounded-t-xl bg-card shadow-xl min-[40rem]:rounded-xl"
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
