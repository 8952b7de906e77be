import type { TerminalConfiguration } from '../native/types';
import { SelectField, SwitchField, TextField } from './fields';

const CHANNELS = [
  { value: 'stable', label: 'Estável' },
  { value: 'beta', label: 'Beta' },
] as const;

interface Props {
  configuration: TerminalConfiguration;
  onEdit: (patch: Partial<TerminalConfiguration>) => void;
}

export function ConnectivitySection({ configuration, onEdit }: Props) {
  return (
    <div className="settings-group">
      <h3>Conectividade e experiência</h3>
      <TextField label="URL da API" name="apiBaseUrl" value={configuration.apiBaseUrl ?? ''} onChange={(apiBaseUrl) => onEdit({ apiBaseUrl })} />
      <SelectField
        label="Canal de atualização" name="updateChannel"
        value={configuration.updateChannel ?? 'stable'}
        options={CHANNELS}
        onChange={(updateChannel) => onEdit({ updateChannel })}
      />
      <SwitchField label="Interface touch" name="touchMode" checked={configuration.touchMode ?? false} onChange={(touchMode) => onEdit({ touchMode })} />
      <SwitchField
        label="Abrir em tela cheia" name="autoFullscreen"
        checked={configuration.autoFullscreen ?? false}
        onChange={(autoFullscreen) => onEdit({ autoFullscreen })}
      />
      <SwitchField
        label="Simuladores de hardware" name="simulatorMode"
        checked={configuration.simulatorMode ?? false}
        onChange={(simulatorMode) => onEdit({ simulatorMode })}
      />
    </div>
  );
}
