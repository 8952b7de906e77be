// askPrompt: opens the prompt and waits for the operator's text (null on "Cancelar").

import { useCallback, useRef, useState } from 'react';
import type { PromptRequest, PromptRequestInput } from './workspaceTypes';

export function usePrompt() {
  const [promptRequest, setPromptRequest] = useState<PromptRequest | undefined>(undefined);
  const [promptValue, setPromptValue] = useState('');
  // Read by guards before any wait, so a prompt opened a moment ago already counts.
  const openRef = useRef<PromptRequest | undefined>(undefined);

  const askPrompt = useCallback(
    (input: PromptRequestInput) =>
      new Promise<string | null>((resolve) => {
        const request: PromptRequest = { ...input, resolve };
        openRef.current?.resolve(null); // a caller left waiting would never finish
        openRef.current = request;
        setPromptValue('');
        setPromptRequest(request);
      }),
    [],
  );

  const closePrompt = useCallback((value: string | null) => {
    const request = openRef.current;
    openRef.current = undefined;
    setPromptRequest(undefined);
    request?.resolve(value);
  }, []);

  const promptOpen = useCallback(() => openRef.current !== undefined, []);

  return { promptRequest, promptValue, setPromptValue, askPrompt, closePrompt, promptOpen };
}
