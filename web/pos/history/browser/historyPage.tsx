// The history on its own page, for the real-engine test: signs in at the ERP
// named by ?erp=, lists its sales and draws them through the test workspace.
// What was printed and which workspace calls ran are kept on the window.

import { createRoot } from 'react-dom/client';
import { CentralApiClient } from '../../../api/centralApiClient';
import type { PrintDocument } from '../../../devices';
import { HistoryHarness } from '../historyHarness';

declare global {
  interface Window {
    historyPage?: { printed: PrintDocument[]; calls: string[]; ready: boolean };
  }
}

async function start() {
  const query = new URLSearchParams(location.search);
  const device = { deviceId: 'b'.repeat(32), installationId: 'c'.repeat(32), createdAt: '2026-01-01 00:00:00' };
  const api = new CentralApiClient(query.get('erp') ?? '', device);
  await api.login(query.get('email') ?? '', query.get('password') ?? '');
  const businessUnitId = query.get('unit') ?? '';
  const sales = await api.sales(businessUnitId);
  const page = { printed: [] as PrintDocument[], calls: [] as string[], ready: true };
  window.historyPage = page;
  createRoot(document.getElementById('root')!).render(
    <HistoryHarness
      api={api}
      online
      businessUnitId={businessUnitId}
      initialSales={sales}
      printed={page.printed}
      calls={page.calls}
    />,
  );
}

void start();
