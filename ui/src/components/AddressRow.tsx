import { Check, Copy } from "lucide-react";
import { useEffect, useState } from "react";
import { usePrefs } from "../i18n/prefs";

export const COPIED_MS = 1500;

// The asynchronous clipboard first; where the webview refuses it, the editing command on a
// hidden text field. Resolves true only when a write really succeeded.
export async function writeClipboard(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // fall through to the older path
  }
  try {
    const field = document.createElement("textarea");
    field.value = text;
    field.setAttribute("readonly", "");
    field.style.position = "fixed";
    field.style.opacity = "0";
    document.body.appendChild(field);
    field.select();
    const ok = document.execCommand("copy");
    field.remove();
    return ok;
  } catch {
    return false;
  }
}

export function AddressRow({ endpoint }: { endpoint: string }) {
  const { t } = usePrefs();
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const id = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(id);
  }, [copied]);
  return (
    <div className="mt-3 flex items-center gap-2 rounded-md bg-muted px-3 py-2">
      <span className="shrink-0 text-[12px] text-muted-foreground">{t.address}</span>
      <span title={endpoint} className="min-w-0 flex-1 truncate font-mono text-[13px]">
        {endpoint}
      </span>
      <button
        type="button"
        onClick={async () => {
          if (await writeClipboard(endpoint)) setCopied(true);
        }}
        className="inline-flex shrink-0 items-center gap-1 rounded px-1.5 py-0.5 text-[12px] text-muted-foreground hover:bg-card hover:text-foreground"
      >
        {copied ? <Check className="size-3.5 text-green-500" /> : <Copy className="size-3.5" />}
        {copied ? t.copied : t.copy}
      </button>
    </div>
  );
}
