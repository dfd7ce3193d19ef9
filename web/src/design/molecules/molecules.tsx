import {
  cloneElement,
  isValidElement,
  useId,
  type ButtonHTMLAttributes,
  type ReactElement,
  type ReactNode,
  type Ref,
} from "react";
import { Button, Heading, Panel, Text, Toggle, type Size, type Tone } from "../atoms/atoms";
import { classes } from "../classes";
import { Icon } from "../icons/Icon";
import type { IconName } from "../icons/glyphs";

interface ControlProps {
  id?: string;
  "aria-invalid"?: boolean;
  "aria-describedby"?: string;
}

export interface FieldProps {
  label: ReactNode;
  note?: ReactNode;
  help?: ReactNode;
  error?: ReactNode;
  children: ReactElement<ControlProps>;
  className?: string;
}

export function Field({ label, note, help, error, children, className }: FieldProps) {
  const madeId = useId();
  const control = isValidElement(children) ? children : null;
  const id = control?.props.id ?? madeId;
  const descriptionId = `${id}-description`;
  const hasError = error !== undefined && error !== null && error !== "";
  const description = hasError ? error : help;
  const described = description !== undefined && description !== null && description !== "";
  const describedBy = described
    ? [control?.props["aria-describedby"], descriptionId].filter(Boolean).join(" ")
    : control?.props["aria-describedby"];
  return (
    <div className={classes("form-field", className)}>
      <label htmlFor={id}>
        {label}
        {note !== undefined && <span className="field-note">{note}</span>}
      </label>
      {control &&
        cloneElement(control, {
          id,
          "aria-invalid": hasError || undefined,
          "aria-describedby": describedBy,
        })}
      {described && (
        <p id={descriptionId} className={classes("field-help", hasError && "field-error")} role={hasError ? "alert" : undefined}>
          {description}
        </p>
      )}
    </div>
  );
}

export interface SettingProps {
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
}

export function Setting({ title, description, children }: SettingProps) {
  return (
    <div className="setting">
      <div className="setting-copy">
        <Heading level={3}>{title}</Heading>
        {description !== undefined && <Text>{description}</Text>}
      </div>
      {children}
    </div>
  );
}

export interface ToggleSettingProps {
  title: string;
  text?: ReactNode;
  checked: boolean;
  change?: (checked: boolean) => void;
  disabled?: boolean;
}

export function ToggleSetting({ title, text, checked, change, disabled }: ToggleSettingProps) {
  return (
    <Setting title={title} description={text}>
      <Toggle checked={checked} onCheckedChange={change} disabled={disabled} aria-label={title} />
    </Setting>
  );
}

export interface StatProps {
  label: ReactNode;
  value: ReactNode;
  note?: ReactNode;
  icon?: IconName;
}

export function Stat({ label, value, note, icon }: StatProps) {
  return (
    <Panel className="stat">
      <div className="stat-label">
        {icon && <Icon name={icon} size="sm" />}
        <span>{label}</span>
      </div>
      <strong className="stat-value">{value}</strong>
      {note !== undefined && (
        <span className="stat-note">
          <span className="stat-note-dot" aria-hidden="true" />
          {note}
        </span>
      )}
    </Panel>
  );
}

export interface PageHeadingProps {
  label: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  icon?: IconName;
  action?: ReactNode;
}

export function PageHeading({ label, title, description, icon, action }: PageHeadingProps) {
  return (
    <div className="page-heading">
      <div className="page-heading-copy">
        <span className="eyebrow">
          {icon && <Icon name={icon} size="inline" />}
          {label}
        </span>
        <Heading level={1}>{title}</Heading>
        {description !== undefined && <Text className="intro">{description}</Text>}
      </div>
      {action}
    </div>
  );
}

export interface PanelTitleProps {
  title: ReactNode;
  icon?: IconName;
  action?: ReactNode;
}

export function PanelTitle({ title, icon, action }: PanelTitleProps) {
  return (
    <div className="panel-title">
      {icon && <IconTile icon={icon} size="sm" />}
      <Heading level={2}>{title}</Heading>
      {action}
    </div>
  );
}

export type NoticeTone = "info" | "warning" | "success" | "error";

const NOTICE_CLASS: Record<NoticeTone, string> = {
  info: "notice",
  warning: "test-note",
  success: "success-note",
  error: "error",
};

export interface NoticeProps {
  tone?: NoticeTone;
  onDismiss?: () => void;
  dismissLabel?: string;
  action?: ReactNode;
  children?: ReactNode;
  ref?: Ref<HTMLDivElement>;
}

export function Notice({ tone = "info", onDismiss, dismissLabel, action, children, ref }: NoticeProps) {
  const label = dismissLabel ?? (tone === "error" ? "Dismiss error" : "Dismiss message");
  return (
    <div ref={ref} className={NOTICE_CLASS[tone]} role={tone === "error" ? "alert" : "status"}>
      <div className="notice-body">{children}</div>
      {action}
      {onDismiss && (
        <Button variant="plain" className="notice-dismiss" aria-label={label} onClick={onDismiss}>
          ×
        </Button>
      )}
    </div>
  );
}

export interface IconTileProps {
  icon: IconName;
  tone?: Tone;
  size?: Size;
}

export function IconTile({ icon, tone = "accent", size = "md" }: IconTileProps) {
  return (
    <span className={classes("icon-tile", `icon-tile--${tone}`, `icon-tile--${size}`)} aria-hidden="true">
      <Icon name={icon} size={size} />
    </span>
  );
}

export interface ActionRowProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "title"> {
  icon: IconName;
  title: ReactNode;
  description?: ReactNode;
  tone?: Tone;
}

export function ActionRow({ icon, title, description, tone, className, ...rest }: ActionRowProps) {
  return (
    <Button variant="plain" className={classes("action-row", className)} {...rest}>
      <IconTile icon={icon} tone={tone} size="sm" />
      <span className="action-row-copy">
        <strong>{title}</strong>
        {description !== undefined && <span>{description}</span>}
      </span>
    </Button>
  );
}
