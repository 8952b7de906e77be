// A page holding the counter's two small dialogs for the real-engine test: the
// calculator (opened again on demand) and the prompt, with a window key
// listener standing in for the workspace's shortcuts.

import { useLayoutEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { PromptDialog } from '../../workspace/PromptDialog';
import type { PromptRequest } from '../../workspace/workspaceTypes';
import { CalculatorDialog } from '../CalculatorDialog';

interface DialogProbe {
  windowKeys: string[];
  closes: number;
  prompted: (string | null)[];
  openCalculator(): void;
  openPrompt(required: boolean): void;
}

declare global {
  interface Window {
    dialogProbe: DialogProbe;
  }
}

const probe: DialogProbe = {
  windowKeys: [],
  closes: 0,
  prompted: [],
  openCalculator: () => undefined,
  openPrompt: () => undefined,
};
window.dialogProbe = probe;
window.addEventListener('keydown', (event) => probe.windowKeys.push(event.key));

function Page() {
  const [calculator, setCalculator] = useState(false);
  const [prompt, setPrompt] = useState<PromptRequest | undefined>(undefined);
  const [value, setValue] = useState('');
  // Before the first paint, so the probe works as soon as the page shows.
  useLayoutEffect(() => {
    probe.openCalculator = () => setCalculator(true);
    probe.openPrompt = (required) => {
      setValue('');
      setPrompt({ title: 'Cancelar venda', label: 'Motivo do cancelamento', required, resolve: (given) => probe.prompted.push(given) });
    };
  }, []);
  return (
    <>
      <button type="button">Fundo</button>
      {calculator && (
        <CalculatorDialog
          onClose={() => {
            probe.closes += 1;
            setCalculator(false);
          }}
        />
      )}
      {prompt && (
        <PromptDialog
          request={prompt}
          value={value}
          onChange={setValue}
          onClose={(given) => {
            prompt.resolve(given);
            setPrompt(undefined);
          }}
        />
      )}
    </>
  );
}

createRoot(document.getElementById('root')!).render(<Page />);
