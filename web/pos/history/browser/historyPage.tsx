// The history on its own page, for the real-engine test: signs in at the ERP
// named by ?erp=, lists its sales and draws them over the counter's store.
// What was printed is kept on the window.

import { createRoot } from 'react-dom/client';
import { CentralApiClient } from '../../../api/centralApiClient';
import type { PrintDocument } from '../../../devices';
import { HistoryHarness } from '../testing/historyHarness';

declare global {
  interface Window {
    historyPage?: { printed: PrintDocument[]; ready: boolean };
  }
}

async function start() {
  const query = new URLSearchParams(location.search);
  const device = { deviceId: 'b'.repeat(32), installationId: 'c'.repeat(32), createdAt: '2026-01-01 00:00:00' };
  const api = new CentralApiClient(query.get('erp') ?? '', device);
  await api.login(query.get('email') ?? '', query.get('password') ?? '');
  const sales = await api.sales(query.get('unit') ?? '');
  const page = { printed: [] as PrintDocument[], ready: true };
  window.historyPage = page;
  createRoot(document.getElementById('root')!).render(<HistoryHarness api={api} online initialSales={sales} printed={page.printed} />);
}

void start();
