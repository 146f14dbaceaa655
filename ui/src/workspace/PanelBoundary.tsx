// Keeps a failing panel from taking the whole screen down: the panel's place
// shows what went wrong and everything around it keeps working. A new
// `resetKey` (another page, another editor) tries the panel again.
import { Component, type ReactNode } from "react";
import { translateText } from "../editor/translateText";

interface PanelBoundaryProps {
  resetKey?: unknown;
  onError?: (error: Error) => void;
  /** What stands in the panel's place; a one-line notice when not given. */
  fallback?: (error: Error) => ReactNode;
  children: ReactNode;
}

interface PanelBoundaryState {
  error: Error | null;
  resetKey: unknown;
}

export class PanelBoundary extends Component<PanelBoundaryProps, PanelBoundaryState> {
  state: PanelBoundaryState = { error: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<PanelBoundaryState> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  static getDerivedStateFromProps(props: PanelBoundaryProps, state: PanelBoundaryState): Partial<PanelBoundaryState> | null {
    return props.resetKey !== state.resetKey ? { error: null, resetKey: props.resetKey } : null;
  }

  componentDidCatch(error: Error) {
    this.props.onError?.(error);
  }

  render() {
    const { error } = this.state;
    if (error === null) return this.props.children;
    if (this.props.fallback) return this.props.fallback(error);
    return (
      <div className="wiki-panel-error" role="alert" data-testid="wiki-panel-error">
        {translateText("wiki.errors.panel", "This panel stopped working: {{error}}", { error: error.message })}
      </div>
    );
  }
}
