// The counter's prompt, drawn from the store while a flow waits for the
// cashier's text: a key typed in it draws the prompt alone.

import { useMemo } from 'react';
import { useScreenSlice } from '../../ui/screenStore';
import { answerPrompt, applyChange, type CounterContext } from './counterContext';
import { typePromptValue } from './counterChanges';
import type { CounterState } from './counterState';
import { PromptDialog } from './PromptDialog';

const promptSlice = (state: CounterState) => ({ request: state.prompt, value: state.promptValue });

export function CounterPrompt({ context }: { context: CounterContext }) {
  const { request, value } = useScreenSlice(context.counter, promptSlice);
  const handlers = useMemo(
    () => ({
      onChange: (promptValue: string) => applyChange(context, typePromptValue(promptValue)),
      onClose: (answer: string | null) => answerPrompt(context, answer),
    }),
    [context],
  );
  if (request === undefined) return null;
  return <PromptDialog request={request} value={value} onChange={handlers.onChange} onClose={handlers.onClose} />;
}
