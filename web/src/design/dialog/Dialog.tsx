import { useEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { classes } from "../classes";
import { focusableIn } from "./focusable";

export interface DialogProps {
  children?: ReactNode;
  className?: string;
  labelledBy?: string;
  close: () => void;
  returnFocus?: HTMLElement | null;
}

/** A modal dialog that keeps Tab inside, turns Escape into `close` and gives focus back. */
export function Dialog({ children, className, labelledBy, close, returnFocus }: DialogProps) {
  const ref = useRef<HTMLDialogElement>(null);
  const closeRef = useRef(close);
  closeRef.current = close;

  useEffect(() => {
    const dialog = ref.current!;
    const previous = returnFocus ?? (document.activeElement as HTMLElement | null);
    if (!dialog.open) dialog.showModal();
    const cancel = (event: Event) => {
      event.preventDefault();
      closeRef.current();
    };
    dialog.addEventListener("cancel", cancel);
    return () => {
      dialog.removeEventListener("cancel", cancel);
      if (dialog.open) dialog.close();
      if (previous && previous.isConnected) previous.focus();
    };
    // Runs once: the element to return to is the one focused when the dialog opened.
  }, []);

  const keepTabInside = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== "Tab") return;
    const dialog = ref.current!;
    const focusable = focusableIn(dialog);
    event.preventDefault();
    if (focusable.length === 0) return;
    const current = document.activeElement as HTMLElement | null;
    const inside = current !== null && dialog.contains(current);
    const index = inside ? focusable.indexOf(current) : -1;
    if (event.shiftKey) {
      focusable[!inside || index <= 0 ? focusable.length - 1 : index - 1].focus();
    } else {
      focusable[!inside || index === -1 || index === focusable.length - 1 ? 0 : index + 1].focus();
    }
  };

  return (
    <dialog ref={ref} className={classes(className)} aria-labelledby={labelledBy} onKeyDown={keepTabInside}>
      {children}
    </dialog>
  );
}
