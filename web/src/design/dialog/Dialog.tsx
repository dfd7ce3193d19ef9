import { useEffect, useRef, type ReactNode } from "react";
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
    // On the document, so that Tab is kept inside even while focus sits outside the dialog.
    const keepTabInside = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || !dialog.open) return;
      event.preventDefault();
      const focusable = focusableIn(dialog);
      if (focusable.length === 0) return;
      const current = document.activeElement as HTMLElement | null;
      const index = current && dialog.contains(current) ? focusable.indexOf(current) : -1;
      const last = focusable.length - 1;
      if (event.shiftKey) focusable[index <= 0 ? last : index - 1].focus();
      else focusable[index === -1 || index === last ? 0 : index + 1].focus();
    };
    // A cancel that the browser does not let the page intercept still ends in `close`. A caller
    // that keeps the dialog gets it back as a modal: a closed dialog would stay mounted, unseen,
    // with the page no longer inert. The check waits for the caller's update to have rendered.
    let mounted = true;
    let reopen: ReturnType<typeof setTimeout> | undefined;
    const closedByBrowser = () => {
      closeRef.current();
      clearTimeout(reopen);
      reopen = setTimeout(() => {
        if (mounted && dialog.isConnected && !dialog.open) dialog.showModal();
      });
    };
    dialog.addEventListener("cancel", cancel);
    dialog.addEventListener("close", closedByBrowser);
    document.addEventListener("keydown", keepTabInside);
    return () => {
      mounted = false;
      clearTimeout(reopen);
      dialog.removeEventListener("cancel", cancel);
      dialog.removeEventListener("close", closedByBrowser);
      document.removeEventListener("keydown", keepTabInside);
      if (dialog.open) dialog.close();
      if (previous && previous.isConnected) previous.focus();
    };
    // Runs once: the element to return to is the one focused when the dialog opened.
  }, []);

  return (
    <dialog ref={ref} className={classes(className)} aria-labelledby={labelledBy} tabIndex={-1}>
      {children}
    </dialog>
  );
}
