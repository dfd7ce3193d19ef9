import type {
  AnchorHTMLAttributes,
  ButtonHTMLAttributes,
  FormHTMLAttributes,
  HTMLAttributes,
  InputHTMLAttributes,
  LabelHTMLAttributes,
  ReactNode,
  Ref,
  SelectHTMLAttributes,
  TableHTMLAttributes,
} from "react";
import { classes } from "../classes";

export type Size = "sm" | "md" | "lg";
export type ButtonVariant = "primary" | "secondary" | "text" | "icon" | "plain" | "danger";

const VARIANT_CLASS: Record<ButtonVariant, string | null> = {
  primary: "primary",
  secondary: "secondary",
  text: "text-button",
  icon: "icon-button",
  plain: null,
  danger: "danger",
};

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: Size;
}

export function Button({ variant = "secondary", size = "md", type = "button", className, ...rest }: ButtonProps) {
  return (
    <button
      type={type}
      className={classes("button", `button--${variant}`, `button--${size}`, VARIANT_CLASS[variant], className)}
      {...rest}
    />
  );
}

export interface InputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "size"> {
  size?: Size;
  ref?: Ref<HTMLInputElement>;
}

export function Input({ size = "md", className, ...rest }: InputProps) {
  return <input className={classes("input", `control--${size}`, className)} {...rest} />;
}

export interface SelectProps extends Omit<SelectHTMLAttributes<HTMLSelectElement>, "size"> {
  size?: Size;
}

export function Select({ size = "md", className, ...rest }: SelectProps) {
  return <select className={classes("select", `control--${size}`, className)} {...rest} />;
}

export function Label({ className, ...rest }: LabelHTMLAttributes<HTMLLabelElement>) {
  return <label className={classes("label", className)} {...rest} />;
}

export interface ChoiceProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "size" | "type"> {
  children?: ReactNode;
}

export function Radio({ children, ...rest }: ChoiceProps) {
  return (
    <label className="radio">
      <input type="radio" {...rest} />
      {children}
    </label>
  );
}

export interface CheckboxProps extends ChoiceProps {
  size?: Size;
}

export function Checkbox({ size = "md", children, ...rest }: CheckboxProps) {
  return (
    <label className={classes("checkbox", `control--${size}`)}>
      <input type="checkbox" {...rest} />
      {children !== undefined && <span>{children}</span>}
    </label>
  );
}

export interface PanelProps extends HTMLAttributes<HTMLElement> {
  padding?: Size;
}

export function Panel({ padding = "md", className, ...rest }: PanelProps) {
  return <section className={classes("panel", `panel--${padding}`, className)} {...rest} />;
}

export type Tone = "neutral" | "accent" | "success" | "danger";

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  tone?: Tone;
  size?: Size;
  leading?: ReactNode;
}

export function Badge({ tone = "neutral", size = "sm", leading, children, className, ...rest }: BadgeProps) {
  return (
    <span className={classes("badge", `badge--${tone}`, `badge--${size}`, className)} {...rest}>
      {leading !== undefined && <span className="badge-leading">{leading}</span>}
      <span className="badge-label">{children}</span>
    </span>
  );
}

export interface DotProps extends HTMLAttributes<HTMLSpanElement> {
  active?: boolean;
}

export function Dot({ active = false, className, ...rest }: DotProps) {
  return <span aria-hidden="true" className={classes("dot", active && "on", className)} {...rest} />;
}

export interface HeadingProps extends HTMLAttributes<HTMLHeadingElement> {
  level?: 1 | 2 | 3 | 4 | 5 | 6;
}

export function Heading({ level = 2, className, ...rest }: HeadingProps) {
  const Tag = `h${level}` as const;
  return <Tag className={classes("heading", className)} {...rest} />;
}

export function Text({ className, ...rest }: HTMLAttributes<HTMLParagraphElement>) {
  return <p className={classes("text", className)} {...rest} />;
}

export function SectionLabel({ className, ...rest }: HTMLAttributes<HTMLSpanElement>) {
  return <span className={classes("section-label", className)} {...rest} />;
}

export interface ToggleProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onClick"> {
  checked: boolean;
  onCheckedChange?: (checked: boolean) => void;
}

export function Toggle({ checked, onCheckedChange, className, ...rest }: ToggleProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      className={classes("toggle", checked && "checked", className)}
      onClick={() => onCheckedChange?.(!checked)}
      {...rest}
    >
      <span className="toggle-knob" aria-hidden="true" />
    </button>
  );
}

export interface TextLinkProps extends AnchorHTMLAttributes<HTMLAnchorElement> {
  variant?: string;
}

export function TextLink({ variant = "text", className, ...rest }: TextLinkProps) {
  const variantClass = variant === "text" ? "text-button" : variant === "plain" ? null : variant;
  return <a className={classes(variantClass, className) || undefined} {...rest} />;
}

export function Form({ className, ...rest }: FormHTMLAttributes<HTMLFormElement>) {
  return <form className={classes("panel", "form", className)} {...rest} />;
}

export interface DataTableProps extends TableHTMLAttributes<HTMLTableElement> {
  columns: readonly string[];
}

export function DataTable({ columns, children, ...rest }: DataTableProps) {
  return (
    <div className="table-wrap">
      <table {...rest}>
        <thead>
          <tr>
            {columns.map((column) => (
              <th key={column} scope="col">
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>{children}</tbody>
      </table>
    </div>
  );
}
