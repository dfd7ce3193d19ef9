import { useState, type ReactNode } from "react";
import {
  ActionRow,
  Badge,
  Button,
  DataTable,
  Dot,
  Field,
  Heading,
  Icon,
  ICON_NAMES,
  IconTile,
  Input,
  Notice,
  Panel,
  PanelTitle,
  SectionLabel,
  Select,
  Stat,
  Text,
  TextLink,
  ToggleSetting,
  type Size,
} from "../../design";

interface SectionProps {
  name: string;
  number: string;
  /** The label after the number, when it says more than the name. */
  label?: string;
  heading: string;
  children: ReactNode;
}

export function CatalogueSection({ name, number, label = name, heading, children }: SectionProps) {
  return (
    <section id={`catalog-${name.toLowerCase()}`} className="catalog-section" aria-labelledby={`catalog-${name.toLowerCase()}-title`}>
      <SectionLabel>{`${number} / ${label}`}</SectionLabel>
      <Heading level={2} id={`catalog-${name.toLowerCase()}-title`} className="catalog-heading">
        {heading}
      </Heading>
      {children}
    </section>
  );
}

const SWATCHES = ["--canvas", "--sidebar", "--surface", "--accent", "--text", "--muted", "--green", "--red"];
const SPACINGS = [4, 8, 12, 16, 24, 32, 48, 64];

export function Foundations() {
  return (
    <CatalogueSection name="Foundations" number="01" heading="Start with the essentials.">
      <Panel>
        <PanelTitle title="A shared palette" icon="palette" />
        <div className="swatches">
          {SWATCHES.map((token) => (
            <div key={token} className="swatch">
              <span className="swatch-colour" style={{ background: `var(${token})` }} />
              <strong>{token.slice(2)}</strong>
              <code>{token}</code>
            </div>
          ))}
        </div>
      </Panel>
      <div className="catalog-grid">
        <Panel>
          <PanelTitle title="Type that feels at home" />
          <p className="type-display">A little space.</p>
          <p className="type-heading">A clear section heading</p>
          <p className="type-body">Comfortable, readable body text.</p>
          <p className="type-caption">Quiet labels and helpful details.</p>
        </Panel>
        <Panel>
          <PanelTitle title="A consistent rhythm" />
          <div className="spacing-bars">
            {SPACINGS.map((space) => (
              <div key={space} className="spacing-bar">
                <span style={{ width: `${space * 3}px` }} />
                <code>{space}</code>
              </div>
            ))}
          </div>
          <Text>Small gaps for related details. More room between sections.</Text>
        </Panel>
      </div>
    </CatalogueSection>
  );
}

const SIZES: Size[] = ["sm", "md", "lg"];

export function Atoms({ show, confirm }: { show: (title: string) => void; confirm: () => void }) {
  return (
    <CatalogueSection name="Atoms" number="02" heading="Small pieces, familiar behavior.">
      <Panel>
        <PanelTitle title="Buttons · small, medium, large" action={<Badge>32 / 40 / 48 px</Badge>} />
        <div className="button-columns">
          {SIZES.map((size) => (
            <div key={size} className="button-column">
              <Button variant="primary" size={size} onClick={() => show(`${size.toUpperCase()} primary action`)}>
                <Icon name="plus" />
                Create campaign
              </Button>
              <Button size={size} onClick={() => show(`${size.toUpperCase()} secondary action`)}>
                Manage campaign
              </Button>
              <Button variant="danger" size={size} onClick={() => show("Destructive action")}>
                Archive campaign
              </Button>
              <Button variant="icon" size={size} aria-label={`${size.toUpperCase()} settings`} onClick={() => show("Settings")}>
                <Icon name="settings" />
              </Button>
            </div>
          ))}
        </div>
        <div className="button-row">
          <Button disabled>Unavailable</Button>
          <Button variant="primary" disabled aria-busy="true">
            <Icon name="clock" />
            Saving…
          </Button>
          <Button variant="text" onClick={confirm}>
            Show confirmation
          </Button>
          <Button variant="icon" aria-label="Example settings" onClick={() => show("Settings")}>
            <Icon name="settings" />
          </Button>
        </div>
      </Panel>
      <div className="catalog-grid">
        <Panel>
          <PanelTitle title="Inputs and selection" />
          <div className="stack">
            {SIZES.map((size) => (
              <Field key={size} label={`${size.toUpperCase()} input`}>
                <Input size={size} placeholder="Your campaign name" />
              </Field>
            ))}
            <Field label="Display style">
              <Select defaultValue="menu">
                <option value="menu">Menu bar</option>
                <option value="card">Notification card</option>
              </Select>
            </Field>
          </div>
        </Panel>
        <Panel>
          <PanelTitle title="Status and emphasis" />
          <div className="badge-row">
            <Badge>Draft</Badge>
            <Badge tone="accent" leading={<Dot active />}>
              Active
            </Badge>
            <Badge tone="success" leading={<Icon name="check" size="caption" />}>
              Connected
            </Badge>
            <Badge tone="danger">Inactive</Badge>
          </div>
          <Text>Use color alongside a clear text label.</Text>
          <Heading level={3} className="catalog-subheading">
            Badges · small, medium, large
          </Heading>
          {SIZES.map((size) => (
            <div key={size} className="badge-row">
              <Badge size={size}>Ads paused</Badge>
              <Badge size={size}>Notification cards</Badge>
              <Badge size={size}>Private browser windows</Badge>
            </div>
          ))}
        </Panel>
      </div>
      <Panel>
        <PanelTitle title="A single icon family" />
        <div className="icon-grid">
          {ICON_NAMES.map((name) => (
            <div key={name} className="icon-sample">
              <Icon name={name} size="md" />
              <code>{name}</code>
            </div>
          ))}
        </div>
        <div className="tile-row">
          {SIZES.map((size) => (
            <IconTile key={size} icon="wallet" size={size} />
          ))}
        </div>
      </Panel>
    </CatalogueSection>
  );
}

export function Molecules({ saved, dismissSaved }: { saved: boolean; dismissSaved: () => void }) {
  const [sound, setSound] = useState(true);
  return (
    <CatalogueSection name="Molecules" number="03" heading="Compose once. Reuse everywhere.">
      <div className="stats">
        <Stat label="Available balance" value="€487.20" note="Ready to withdraw" icon="wallet" />
        <Stat label="Pending earnings" value="€0.0035" note="In the holding period" icon="clock" />
        <Stat label="Active campaigns" value="4" note="Open for discoveries" icon="campaign" />
        <Stat label="Display style" value="Menu bar" note="Always your choice" icon="monitor" />
      </div>
      <div className="catalog-grid">
        <Panel>
          <PanelTitle title="Fields with useful feedback" />
          <div className="stack">
            <Field label="Headline" help="Keep it short and clear." note="0/40">
              <Input maxLength={40} placeholder="Something worth discovering" />
            </Field>
            <Field label="Destination URL" error="Use a secure link starting with https://.">
              <Input defaultValue="example.com" />
            </Field>
            <Field label="Account email" help="Sign in to edit this field.">
              <Input type="email" value="you@example.com" disabled readOnly />
            </Field>
          </div>
        </Panel>
        <Panel>
          <PanelTitle title="Settings and action rows" />
          <ToggleSetting title="Notification sound" text="A soft sound when a card arrives." checked={sound} change={setSound} />
          <ToggleSetting title="Private browser windows" text="Ad links open outside the app." checked disabled />
          <ActionRow icon="plus" title="Create your next campaign" description="One clear idea, ready to share." />
          <ActionRow icon="wallet" tone="success" title="Check your earnings" description="Every display, accounted for." />
        </Panel>
      </div>
      <Notice>
        <strong>Your preview is ready.</strong> Shared messages keep feedback clear and consistent.
      </Notice>
      {saved && (
        <Notice tone="success" onDismiss={dismissSaved}>
          Your changes have been saved.
        </Notice>
      )}
      <Notice tone="error">We could not save your changes. Please try again.</Notice>
    </CatalogueSection>
  );
}

const ROWS = [
  { name: "A fresh perspective", status: <Badge tone="success">Active</Badge>, displays: "2,480", budget: "€125.00" },
  { name: "Something to discover", status: <Badge>Paused</Badge>, displays: "1,204", budget: "€80.00" },
  { name: "Made for your day", status: <Badge>Draft</Badge>, displays: "—", budget: "€0.00" },
];

export function Organisms({ show }: { show: (title: string) => void }) {
  return (
    <CatalogueSection name="Organisms" number="04" heading="Complete sections, built from the same pieces.">
      <Panel>
        <PanelTitle title="Campaign activity" action={<Badge>Example data</Badge>} />
        <DataTable aria-label="Example campaign activity" columns={["Campaign", "Status", "Displays", "Budget", "Actions"]}>
          {ROWS.map((row) => (
            <tr key={row.name}>
              <td>{row.name}</td>
              <td>{row.status}</td>
              <td>{row.displays}</td>
              <td>{row.budget}</td>
              <td>
                <Button size="sm">
                  View details<span className="sr-only">{` for ${row.name}`}</span>
                </Button>
              </td>
            </tr>
          ))}
        </DataTable>
      </Panel>
      <Panel>
        <PanelTitle title="Dialogs that respect your focus" />
        <Text>Try the dialog with your keyboard. Tab stays inside; Escape closes it and returns focus to the button.</Text>
        <div className="button-row">
          <Button variant="primary" onClick={() => show("A consistent dialog")}>
            Open example dialog
          </Button>
        </div>
      </Panel>
    </CatalogueSection>
  );
}

const LAYERS = ["Tokens", "Atoms", "Molecules", "Organisms", "Templates", "Pages"];

export function Templates() {
  return (
    <CatalogueSection name="Templates" number="05" label="Templates → Pages" heading="The same workspace, every time.">
      <Panel>
        <PanelTitle title="A shared shell for every page" icon="sidebar" />
        <Text>
          This gallery uses the same sidebar, workspace search, header, and responsive layout as the app. Pages supply content
          and actions; components supply the design.
        </Text>
        <ol className="layer-rows">
          {LAYERS.map((layer, index) => (
            <li key={layer} style={{ marginLeft: `${index * 14}px` }}>
              <code>{String(index + 1).padStart(2, "0")}</code>
              <span>{layer}</span>
            </li>
          ))}
        </ol>
        <TextLink href="/">Explore the app</TextLink>
      </Panel>
    </CatalogueSection>
  );
}
