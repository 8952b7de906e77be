export type NoticeTone = 'info' | 'success' | 'error';

/** A line of feedback in one section of the panel. */
export interface Notice {
  tone: NoticeTone;
  text: string;
}

export const info = (text: string): Notice => ({ tone: 'info', text });
export const success = (text: string): Notice => ({ tone: 'success', text });
export const failure = (text: string): Notice => ({ tone: 'error', text });
