import type { TerminalConfiguration } from '../native/types';
import { LOCAL_TEF_DEFAULT_TIMEOUT_SECONDS, PAYER_DEFAULT_ENDPOINT, shownTefMode } from './editedConfiguration';
import { NumberField, SectionHeading, SelectField, TextField } from './fields';
import { HardwareNotice } from './HardwareNotice';
import type { Notice } from './notice';

const TEF_MODES = [
  { value: 'DISABLED', label: 'Desativado' },
  { value: 'SIMULATED', label: 'Simulado (homologação)' },
  { value: 'LOCAL_REST', label: 'Integrador local' },
  { value: 'PAYER', label: 'Checkout Payer · Cielo / outras adquirentes' },
] as const;

interface Props {
  configuration: TerminalConfiguration;
  notice: Notice | null;
  testingTef: boolean;
  onEdit: (patch: Partial<TerminalConfiguration>) => void;
  onChooseMode: (tefMode: string) => void;
  onTest: () => void;
}

function PayerFields({ configuration, onEdit }: Pick<Props, 'configuration' | 'onEdit'>) {
  return (
    <>
      <div className="tef-requirement">
        <strong>Checkout Payer instalado neste computador Windows</strong>
        <p>Abra o Payer, faça login e confirme a ativação da Cielo e do pinpad. O teste abaixo consulta a API sem fazer cobrança.</p>
        <small>
          Crédito à vista ou débito, um pagamento Payer por venda (pode combinar com dinheiro). Parcelamento, estorno e comprovantes TEF
          ficam no Checkout Payer nesta versão. A validação física/homologação com o fornecedor continua necessária.
        </small>
      </div>
      <TextField
        label="Endereço local da Payer" name="tefEndpoint"
        value={configuration.tefEndpoint ?? PAYER_DEFAULT_ENDPOINT}
        onChange={(tefEndpoint) => onEdit({ tefEndpoint })}
      />
    </>
  );
}

function LocalIntegratorFields({ configuration, onEdit }: Pick<Props, 'configuration' | 'onEdit'>) {
  return (
    <>
      <div className="tef-requirement">
        <strong>O instalador do TEF e o conector são componentes diferentes.</strong>
        <p>
          O TORVIN precisa do endereço local fornecido pelo integrador homologado. O diagnóstico usa comunicação nativa para não depender
          de permissões do navegador.
        </p>
        <small>Contrato esperado: diagnóstico, autorização e cancelamento. Dados do cartão continuam somente no pinpad e no integrador.</small>
      </div>
      <TextField
        label="Endereço do integrador" name="tefEndpoint"
        value={configuration.tefEndpoint ?? ''}
        placeholder="http://127.0.0.1:9090"
        onChange={(tefEndpoint) => onEdit({ tefEndpoint })}
      />
      <TextField
        label="Código do estabelecimento" name="tefMerchantId"
        value={configuration.tefMerchantId ?? ''}
        onChange={(tefMerchantId) => onEdit({ tefMerchantId })}
      />
      <TextField
        label="Token local" name="tefToken"
        type="password"
        autoComplete="new-password"
        value={configuration.tefToken ?? ''}
        onChange={(tefToken) => onEdit({ tefToken })}
      />
      <NumberField
        label="Timeout (segundos)" name="tefTimeoutSeconds"
        min={5}
        max={180}
        value={configuration.tefTimeoutSeconds ?? LOCAL_TEF_DEFAULT_TIMEOUT_SECONDS}
        onChange={(tefTimeoutSeconds) => onEdit({ tefTimeoutSeconds })}
      />
    </>
  );
}

export function TefSection({ configuration, notice, testingTef, onEdit, onChooseMode, onTest }: Props) {
  const mode = shownTefMode(configuration);
  return (
    <div className="settings-group">
      <SectionHeading eyebrow="Pagamento integrado" title="TEF" />
      <SelectField label="Modo do TEF" name="tefMode" value={mode} options={TEF_MODES} onChange={onChooseMode} />
      {mode === 'PAYER' && <PayerFields configuration={configuration} onEdit={onEdit} />}
      {mode === 'LOCAL_REST' && <LocalIntegratorFields configuration={configuration} onEdit={onEdit} />}
      {mode !== 'DISABLED' && (
        <>
          <button type="button" className="secondary" disabled={testingTef} onClick={onTest}>
            {testingTef ? 'Testando comunicação…' : 'Testar comunicação TEF'}
          </button>
          <HardwareNotice notice={notice} />
        </>
      )}
    </div>
  );
}
