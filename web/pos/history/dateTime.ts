// Times as the history shows them: the platform's pt-BR date and time.

import { toMicros } from '../../api/decimal';
import { microsToNumber } from '../../api/decimalText';

const PT_BR_DATE_TIME = new Intl.DateTimeFormat('pt-BR', { dateStyle: 'short', timeStyle: 'medium' });
const PT_BR_NUMBER = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 6 });

/** A time text as pt-BR date and time; a text that is not a time is shown as it came. */
export function formatDateTime(text: string | null | undefined): string {
  if (text == null || text === '') return '';
  const time = new Date(text);
  return Number.isNaN(time.getTime()) ? text : PT_BR_DATE_TIME.format(time);
}

/** A quantity as a pt-BR number (up to the six decimals a quantity may carry). */
export function formatQuantity(value: unknown): string {
  const micros = toMicros(value);
  if (micros !== null) return PT_BR_NUMBER.format(microsToNumber(micros));
  return typeof value === 'string' ? value : '';
}
