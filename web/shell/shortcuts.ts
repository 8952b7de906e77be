// The shell's function keys, heard on the window after the page's own fields.

import { applyChange, type ShellContext } from './shellState';
import { healthCheck, toggleFullscreen } from './health';

/** Handles one key press; all keys but these five pass untouched. */
export function handleShortcut(context: ShellContext, event: KeyboardEvent, document: Document): void {
  switch (event.key) {
    case 'F1':
      event.preventDefault();
      document.getElementById('pos-search')?.focus();
      return;
    case 'F2':
      event.preventDefault();
      applyChange(context, { settingsOpen: !context.shell.get().settingsOpen });
      return;
    case 'F9':
      event.preventDefault();
      void healthCheck(context);
      return;
    case 'F11':
      event.preventDefault();
      void toggleFullscreen(context);
      return;
    case 'Escape':
      applyChange(context, { settingsOpen: false });
      return;
    default:
      return;
  }
}
