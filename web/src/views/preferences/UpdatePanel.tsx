// "App updates": the running version, checking for an update and installing it with its progress.
import { useEffect, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import * as commands from "../../client/commands";
import type { UpdateInfo, UpdateProgress } from "../../client/types";
import { Badge, Button, Notice, Panel, PanelTitle, Text } from "../../design";
import "./preferences.css";
import { downloadText, readUpdateOffer, type UpdateOffer } from "./software-update";

export function UpdatePanel({ workspace }: { workspace: Workspace }) {
  const { busy, loading, initializing, googleWaiting, budget, external, work, setInfo } = workspace;
  const [version, setVersion] = useState<UpdateInfo | null>(null);
  const [versionFailed, setVersionFailed] = useState(false);
  const [checking, setChecking] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  const [progress, setProgress] = useState<UpdateProgress | null>(null);
  const [message, setMessage] = useState("");
  const [failure, setFailure] = useState("");

  useEffect(() => {
    let mounted = true;
    commands.softwareUpdateInfo().then(
      (info) => mounted && setVersion(info),
      () => mounted && setVersionFailed(true),
    );
    return () => {
      mounted = false;
    };
  }, []);

  const check = async () => {
    setMessage("");
    setFailure("");
    setOffer(null);
    setChecking(true);
    try {
      const found = readUpdateOffer(await commands.softwareUpdateCheck());
      setOffer(found);
      if (found === null) setMessage("You are using the latest available version.");
    } catch {
      setFailure("Could not check for updates. Try again when you are online.");
    } finally {
      setChecking(false);
    }
  };

  const install = (chosen: UpdateOffer) =>
    work(async () => {
      setMessage("");
      setFailure("");
      setProgress(null);
      setInstalling(true);
      try {
        await commands.softwareUpdateInstall(chosen.version, setProgress);
      } catch {
        setFailure("The update could not be completed. Check again to retry.");
        setOffer(null);
      } finally {
        setInstalling(false);
        await commands.appInfo().then(setInfo, () => undefined);
      }
    });

  const blocked = busy || loading || initializing || googleWaiting || budget !== null || external !== null;
  const installLabel = !installing
    ? `Install ${offer?.version ?? ""} and restart`
    : progress?.stage === "installing"
      ? "Installing and restarting…"
      : "Downloading update…";
  const downloading = installing ? downloadText(progress) : "";

  return (
    <Panel aria-label="App updates">
      <PanelTitle title="App updates" action={version && <Badge>{`Version ${version.version}`}</Badge>} />
      {versionFailed && <Notice tone="error">Could not load app version. Reopen the app to try again.</Notice>}
      <Text>Get the latest fixes. Installing an update pauses ads and restarts orvane.</Text>
      {version && !version.enabled && <Text>Developer builds are updated from the local source.</Text>}
      {version?.enabled && (
        <>
          <div className="modal-actions">
            <Button disabled={blocked || checking || installing} onClick={() => void check()}>
              {checking ? "Checking for updates…" : "Check for updates"}
            </Button>
            {offer && (
              <Button variant="primary" disabled={busy || checking || installing} onClick={() => void install(offer)}>
                {installLabel}
              </Button>
            )}
          </div>
          {offer && <Text className="update-notes">{offer.notes}</Text>}
        </>
      )}
      {downloading !== "" && <Text role="status">{downloading}</Text>}
      {message !== "" && <Text role="status">{message}</Text>}
      {failure !== "" && <Notice tone="error">{failure}</Notice>}
    </Panel>
  );
}
