// The navigation bar: the three views, the calculator and the cash badge.

import type { CashSession } from '../../api/records';
import type { PosView } from './workspaceTypes';

interface NavigationBarProps {
  view: PosView;
  cashSession: CashSession | undefined;
  onView: (view: PosView) => void;
  onCalculator: () => void;
}

const VIEWS: { view: PosView; label: string }[] = [
  { view: 'SALE', label: 'F3 · Venda' },
  { view: 'CASH', label: 'F4 · Caixa' },
  { view: 'HISTORY', label: 'F6 · Histórico' },
];

export function NavigationBar({ view, cashSession, onView, onCalculator }: NavigationBarProps) {
  return (
    <nav className="pos-nav">
      {VIEWS.map((entry) => (
        <button
          key={entry.view}
          type="button"
          className={entry.view === view ? 'active' : ''}
          aria-pressed={entry.view === view}
          onClick={() => onView(entry.view)}
        >
          {entry.label}
        </button>
      ))}
      <button type="button" onClick={onCalculator}>
        Calculadora
      </button>
      {cashSession ? (
        <span className="cash-open">Caixa aberto · {cashSession.operator?.name ?? ''}</span>
      ) : (
        <span className="cash-closed">Caixa fechado</span>
      )}
    </nav>
  );
}
