// Draws the shell into the page's root element, in strict mode, inside the
// fatal error screen's boundary.

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { ErrorBoundary } from './ErrorBoundary';

export const ROOT_MISSING_ERROR = 'Root element was not found';

export function mountApp(document: Document): void {
  const container = document.getElementById('root');
  if (container === null) throw new Error(ROOT_MISSING_ERROR);
  createRoot(container).render(
    <StrictMode>
      <ErrorBoundary>
        <App />
      </ErrorBoundary>
    </StrictMode>,
  );
}
