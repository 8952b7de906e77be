import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './main.css';

// Minimal mounting point until the application shell takes over.
function Root() {
  return (
    <main className="boot-root" aria-live="polite">
      <p>Iniciando TORVIN PDV…</p>
    </main>
  );
}

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}
