// "Developer endpoints": switching between the development and the production backend, which
// signs out and restarts the application.
import type { Workspace } from "../../workspace/workspace";
import type { AppInfo } from "../../client/types";
import { desktop } from "../../bridge/bridge";
import { CommandError } from "../../bridge/reason-text";
import * as commands from "../../client/commands";
import { Select, Setting } from "../../design";

type Environment = "development" | "production";

export function EndpointSetting({ workspace, info }: { workspace: Workspace; info: AppInfo }) {
  const { busy, googleWaiting, work } = workspace;
  const production = info.endpoint_environment === "production";
  const choose = (environment: Environment) =>
    void work(async () => {
      if (!desktop) throw new CommandError("Endpoint switching is available in developer builds only.");
      await commands.setDeveloperEnvironment(environment);
    });

  return (
    <Setting
      title="Developer endpoints"
      description={
        production
          ? "Production endpoints. Payments use real money when enabled. Switching restarts the app and requires sign-in."
          : "Development endpoints. Switching signs you out and restarts the app. Production uses a separate account and balance."
      }
    >
      <Select
        aria-label="Developer endpoints"
        value={production ? "production" : "development"}
        disabled={busy || googleWaiting}
        onChange={(event) => choose(event.target.value as Environment)}
      >
        <option value="development">Development</option>
        <option value="production" disabled={!info.production_configured}>
          {info.production_configured ? "Production" : "Production — not configured"}
        </option>
      </Select>
    </Setting>
  );
}
