// Above the workspace root: an exception while rendering shows the recovery panel instead of a
// blank window, and its retry mounts the workspace afresh (new state, start-up again).
import { Component, Fragment, type ReactNode } from "react";
import { WorkspaceRecoveryPanel } from "../flows/RecoveryPanels";
import { errorText } from "../messages/error-text";

interface State {
  failure: string | null;
  mount: number;
}

export class WorkspaceBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failure: null, mount: 0 };

  static getDerivedStateFromError(reason: unknown): Partial<State> {
    return { failure: errorText(reason) };
  }

  private readonly retry = () => this.setState(({ mount }) => ({ failure: null, mount: mount + 1 }));

  render() {
    const { failure, mount } = this.state;
    if (failure !== null) return <WorkspaceRecoveryPanel error={failure} busy={false} retry={this.retry} />;
    return <Fragment key={mount}>{this.props.children}</Fragment>;
  }
}
