import { useId, useState } from "react";
import { Badge, Button, Dialog, Dot, Heading, Icon, PageHeading, SectionLabel, Text, TextLink, WorkspaceShell } from "../../design";
import { CATALOGUE_NAVIGATION } from "./navigation";
import { Atoms, Foundations, Molecules, Organisms, Templates } from "./sections";

export function Catalogue() {
  const [active, setActive] = useState("Foundations");
  const [dialogTitle, setDialogTitle] = useState<string | null>(null);
  const [saved, setSaved] = useState(true);
  const titleId = useId();

  const navigate = (name: string) => {
    setActive(name);
    document.getElementById(`catalog-${name.toLowerCase()}`)?.scrollIntoView({ block: "start" });
  };
  const closeDialog = () => setDialogTitle(null);

  return (
    <WorkspaceShell navigation={CATALOGUE_NAVIGATION} activePage={active} navigate={navigate} accountLabel="Component library">
      <PageHeading
        label="Design system"
        icon="palette"
        title="One style. Every screen."
        description="Warm charcoal, a little orange, and reusable components from the smallest detail to the whole workspace."
        action={
          <TextLink variant="button secondary button--md" href="/">
            Open workspace
          </TextLink>
        }
      />
      <div className="page-statuses">
        <Badge tone="accent" size="md" leading={<Dot active />}>
          Atomic design
        </Badge>
        <Badge size="md" leading={<Icon name="palette" size="caption" />}>
          Dark theme
        </Badge>
        <Badge size="md" leading={<Icon name="overview" size="caption" />}>
          Duoicons
        </Badge>
      </div>
      <Foundations />
      <Atoms show={setDialogTitle} confirm={() => setSaved(true)} />
      <Molecules saved={saved} dismissSaved={() => setSaved(false)} />
      <Organisms show={setDialogTitle} />
      <Templates />
      {dialogTitle !== null && (
        <Dialog className="modal form-dialog" labelledBy={titleId} close={closeDialog}>
          <SectionLabel>Shared dialog</SectionLabel>
          <Heading level={2} id={titleId}>
            {dialogTitle}
          </Heading>
          <Text>
            This is a local component example. The same dialog handles focus and keyboard behavior throughout the app.
          </Text>
          <div className="modal-actions">
            <Button autoFocus onClick={closeDialog}>
              Close example
            </Button>
            <Button variant="primary" onClick={closeDialog}>
              Done
            </Button>
          </div>
        </Dialog>
      )}
    </WorkspaceShell>
  );
}
