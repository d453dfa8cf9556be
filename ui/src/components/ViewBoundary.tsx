// Keeps a fault in one view from emptying the whole page: React unmounts everything when a
// render throws and nothing catches it. The view is tried again when `resetKey` changes (new
// data may render) or when the user asks to.
import { Component, type ReactNode } from "react";
import { usePrefs } from "../i18n/prefs";
import { errorText } from "../ipc";
import { FailureCard } from "./Banners";
import { Button } from "./ui";

interface Props {
  children: ReactNode;
  resetKey?: unknown;
  fallback: (error: unknown, retry: () => void) => ReactNode;
}

export class ViewBoundary extends Component<Props, { failed: { error: unknown } | null }> {
  state = { failed: null as { error: unknown } | null };

  static getDerivedStateFromError(error: unknown) {
    return { failed: { error } };
  }

  componentDidUpdate(prev: Props) {
    if (this.state.failed && prev.resetKey !== this.props.resetKey) this.setState({ failed: null });
  }

  render() {
    const { failed } = this.state;
    return failed ? this.props.fallback(failed.error, () => this.setState({ failed: null })) : this.props.children;
  }
}

// What a failed view shows: the error's own text, a way to try again and, where the view has
// one, its way out.
export function ViewFailure({
  error,
  retry,
  leave,
}: {
  error: unknown;
  retry: () => void;
  leave?: { label: string; onClick: () => void };
}) {
  const { t } = usePrefs();
  return (
    <div className="p-4" role="alert">
      <FailureCard error={errorText(error)} testId="view-failure">
        <Button variant="primary" onClick={retry}>
          {t.retry}
        </Button>
        {leave && <Button onClick={leave.onClick}>{leave.label}</Button>}
      </FailureCard>
    </div>
  );
}
