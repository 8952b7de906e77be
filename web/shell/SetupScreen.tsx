// Activation: which company, unit and terminal this computer works for.

import { useState } from 'react';
import type { BusinessUnit, Company } from '../api/records';
import type { CatalogueProgress } from '../pos/offline/snapshotCatalogue';
import { CatalogueLoading } from './CatalogueLoading';
import { TerminalBrand } from './widgets';

export interface SetupScreenProps {
  companies: Company[];
  units: BusinessUnit[];
  deviceId: string;
  error: string;
  notice: string;
  /** The activation is loading the terminal's catalogue: a status line says how far it has come. */
  catalogueLoading?: CatalogueProgress | false;
  onActivate: (companyId: string, businessUnitId: string, terminalId: string) => Promise<unknown>;
  onLogout: () => unknown;
}

export function SetupScreen({ companies, units, deviceId, error, notice, catalogueLoading = false, onActivate, onLogout }: SetupScreenProps) {
  const [companyId, setCompanyId] = useState('');
  const [unitId, setUnitId] = useState('');
  const [terminalId, setTerminalId] = useState('');
  // One activation at a time: a second press while one runs would register
  // twice, or store one terminal's snapshot with another's configuration.
  const [activating, setActivating] = useState(false);

  const companyUnits = units.filter((unit) => unit.legalEntity?.company?.id === companyId);
  const terminals = units.find((unit) => unit.id === unitId)?.terminals ?? [];

  const activate = () => {
    if (activating) return;
    setActivating(true);
    void onActivate(companyId, unitId, terminalId).finally(() => setActivating(false));
  };

  return (
    <main className="setup-shell">
      <header>
        <TerminalBrand subtitle="Ativação" />
        <button type="button" onClick={() => void onLogout()}>
          Trocar usuário
        </button>
      </header>
      <section>
        <span className="eyebrow">Contexto operacional</span>
        <h1>Onde este terminal opera?</h1>
        <p>O dispositivo será vinculado ao terminal selecionado e passará a usar esse contexto em todas as operações.</p>
        <div className="setup-steps">
          <label>
            <span>01</span>
            <strong>Empresa</strong>
            <select
              value={companyId}
              onChange={(event) => {
                setCompanyId(event.target.value);
                setUnitId('');
                setTerminalId('');
              }}
            >
              <option value="">Selecione</option>
              {companies.map((company) => (
                <option key={company.id} value={company.id}>
                  {company.name}
                </option>
              ))}
            </select>
          </label>
          <label>
            <span>02</span>
            <strong>Unidade</strong>
            <select
              value={unitId}
              disabled={companyId === ''}
              onChange={(event) => {
                setUnitId(event.target.value);
                setTerminalId('');
              }}
            >
              <option value="">Selecione</option>
              {companyUnits.map((unit) => (
                <option key={unit.id} value={unit.id}>
                  {unit.name}
                </option>
              ))}
            </select>
          </label>
          <label>
            <span>03</span>
            <strong>Terminal</strong>
            <select value={terminalId} disabled={unitId === ''} onChange={(event) => setTerminalId(event.target.value)}>
              <option value="">Selecione</option>
              {terminals.map((terminal) => {
                const boundElsewhere = terminal.deviceId != null && terminal.deviceId !== '' && terminal.deviceId !== deviceId;
                return (
                  <option key={terminal.id} value={terminal.id} disabled={boundElsewhere}>
                    {boundElsewhere ? `${terminal.name} · vinculado` : terminal.name}
                  </option>
                );
              })}
            </select>
          </label>
        </div>
        {notice !== '' && <p className="form-notice">{notice}</p>}
        {error !== '' && <p className="form-error">{error}</p>}
        <button
          type="button"
          className="activate-button"
          disabled={activating || companyId === '' || unitId === '' || terminalId === ''}
          onClick={activate}
        >
          Ativar este terminal
        </button>
        {catalogueLoading !== false && <CatalogueLoading progress={catalogueLoading} />}
        <small>Identificador local: {deviceId}</small>
      </section>
    </main>
  );
}
