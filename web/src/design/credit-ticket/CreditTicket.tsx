import { useId, useRef, type ReactNode } from "react";
import { Button } from "../atoms/atoms";
import { classes } from "../classes";
import { Icon } from "../icons/Icon";
import { useTicketFoil } from "./use-ticket-foil";

export interface CreditTicketProps {
  amount: string;
  eyebrow?: string;
  title?: string;
  status?: ReactNode;
  description?: ReactNode;
  metadata?: ReactNode;
  action?: ReactNode;
  terms?: ReactNode;
  onDismiss?: () => void;
  dismissLabel?: string;
  className?: string;
  compact?: boolean;
  titleId?: string;
  children?: ReactNode;
}

// A sixteen-point star: 32 vertices alternating between two radii.
const STAR_POINTS = Array.from({ length: 32 }, (_, i) => {
  const radius = i % 2 === 0 ? 11.5 : 7.5;
  const angle = (Math.PI * i) / 16 - Math.PI / 2;
  return `${(12 + radius * Math.cos(angle)).toFixed(2)},${(12 + radius * Math.sin(angle)).toFixed(2)}`;
}).join(" ");

const BARCODE = [2, 1, 1, 3, 1, 2, 2, 1, 3, 1, 1, 2, 1, 1, 3, 2, 1, 2, 1, 3, 1, 1, 2, 2, 1];

export function CreditTicket({
  amount,
  eyebrow = "LAUNCH CREDIT",
  title = "FREE AD CREDIT",
  status,
  description,
  metadata,
  action,
  terms,
  onDismiss,
  dismissLabel = "Dismiss this promotion",
  className,
  compact = false,
  titleId,
  children,
}: CreditTicketProps) {
  const madeId = useId();
  const headingId = titleId ?? `${madeId}-title`;
  const paperRef = useRef<HTMLDivElement>(null);
  const foilRef = useRef<HTMLDivElement>(null);
  useTicketFoil(paperRef, foilRef);

  return (
    <div className={classes("credit-ticket", compact && "credit-ticket--compact", className)}>
      <div className="credit-ticket-paper" ref={paperRef}>
        <div className="credit-ticket-foil" ref={foilRef} aria-hidden="true" />
        <div className="credit-ticket-reflection" aria-hidden="true" />
        <div className="credit-ticket-stub" aria-hidden="true">
          <Icon name="globe" size="caption" />
          <span className="credit-ticket-stub-label">ONE CAMPAIGN</span>
          <span className="credit-ticket-stub-code">OV / ADS</span>
        </div>
        <div className="credit-ticket-main">
          <div className="credit-ticket-masthead">
            <span className="credit-ticket-brand">ORVANE</span>
            <span className="credit-ticket-edition">{eyebrow}</span>
          </div>
          <div className="credit-ticket-headline">
            <h2 id={headingId} className="credit-ticket-heading">
              <span className={classes("credit-ticket-amount", amount.length > 7 && "credit-ticket-amount--long")}>{amount}</span>
              <span className="credit-ticket-title">{title}</span>
            </h2>
            <svg className="credit-ticket-star" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
              <polygon points={STAR_POINTS} fill="currentColor" />
            </svg>
          </div>
          {status !== undefined && <div className="credit-ticket-status">{status}</div>}
          {description !== undefined && <p className="credit-ticket-description">{description}</p>}
          {metadata !== undefined && <div className="credit-ticket-metadata">{metadata}</div>}
          {action !== undefined && <div className="credit-ticket-action">{action}</div>}
          {children}
          <div className="credit-ticket-bottom">
            <span>{`${__ORVANE_WEB_DOMAIN__.toUpperCase()} / ADVERTISER PASS`}</span>
            <span className="credit-ticket-barcode" aria-hidden="true">
              {BARCODE.map((width, i) => (
                <span key={i} style={{ width: `${width}px` }} />
              ))}
            </span>
          </div>
          {terms !== undefined && <div className="credit-ticket-terms">{terms}</div>}
        </div>
        {onDismiss && (
          <Button variant="plain" className="credit-ticket-dismiss" aria-label={dismissLabel} onClick={onDismiss}>
            <svg viewBox="0 0 24 24" aria-hidden="true" focusable="false">
              <path d="M6 6l12 12M18 6L6 18" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
            </svg>
          </Button>
        )}
      </div>
    </div>
  );
}
