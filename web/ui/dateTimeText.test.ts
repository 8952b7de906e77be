import { describe, expect, it } from 'vitest';
import { formatDateTime, parseTimeText } from './dateTimeText';

describe('time texts', () => {
  it('reads the host\'s zone-less text as UTC', () => {
    expect(parseTimeText('2026-12-16 11:37:08')?.toISOString()).toBe('2026-12-16T11:37:08.000Z');
  });

  it('reads an ISO text with its zone', () => {
    expect(parseTimeText('2026-12-16T11:37:08.250Z')?.toISOString()).toBe('2026-12-16T11:37:08.250Z');
  });

  it('shows pt-BR date and time with seconds, a text that is no time as it stands and an absent one as nothing', () => {
    const time = new Date('2026-12-16T11:37:08Z');
    expect(formatDateTime('2026-12-16 11:37:08')).toBe(time.toLocaleString('pt-BR'));
    expect(formatDateTime('2026-12-16T11:37:08.000Z')).toBe(time.toLocaleString('pt-BR'));
    expect(formatDateTime('2026-12-16T11:37:08.000Z')).toMatch(/^16\/12\/2026, \d\d:37:08$/);
    expect(formatDateTime('ontem')).toBe('ontem');
    expect(formatDateTime('')).toBe('');
    expect(formatDateTime(null)).toBe('');
    expect(formatDateTime(undefined)).toBe('');
  });
});
