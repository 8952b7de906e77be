// Opens a dialog element as a modal one (the page behind it inert, Escape
// given to the dialog); an engine that cannot, opens it as a plain dialog.
export function openAsModal(element: HTMLDialogElement | null): void {
  if (!element || element.open) return;
  try {
    element.showModal();
  } catch {
    element.setAttribute('open', '');
  }
}
