import { useEffect, useState } from "react";
import { errorText, invoke } from "./ipc";

export default function ControlPanel() {
  const [status, setStatus] = useState<unknown>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let mounted = true;
    invoke("status").then(
      (s) => mounted && setStatus(s),
      (e) => mounted && setError(errorText(e)),
    );
    return () => {
      mounted = false;
    };
  }, []);

  return (
    <main className="p-4">
      <h1 className="text-lg font-semibold">Morvane</h1>
      {error !== null && <p data-testid="status-error">{error}</p>}
      <pre data-testid="status">{status === null ? "…" : JSON.stringify(status, null, 2)}</pre>
    </main>
  );
}
