// Small checks of the values in the answers that enter the page (the host's,
// the ERP's, the card services'), composed into the shape of each record the
// page keeps (hostShapes.ts, snapshotShapes.ts, api/recordShapes.ts). Each
// check is a type guard over an unknown value. A record's check looks only at
// the fields it names: records carry more than the page reads, and those pass
// as they came.

import type { Decimal } from './snapshotRecords';

export type Check<T> = (value: unknown) => value is T;

export const text: Check<string> = (value): value is string => typeof value === 'string';

export const flag: Check<boolean> = (value): value is boolean => typeof value === 'boolean';

export const numeric: Check<number> = (value): value is number => typeof value === 'number';

/** A decimal as the ERP sends it: a text, or a JSON number. */
export const decimal: Check<Decimal> = (value): value is Decimal => typeof value === 'string' || typeof value === 'number';

/** Any value: for answers the page does not keep. */
export const anything: Check<unknown> = (_value): _value is unknown => true;

/** One of the named texts, with the same case: for fields the page branches on. */
export function oneOf<const T extends readonly string[]>(...values: T): Check<T[number]> {
  return (value): value is T[number] => typeof value === 'string' && values.some((entry) => entry === value);
}

/** Absent (undefined or null), or passing the check. */
export function optional<T>(check: Check<T>): Check<T | null | undefined> {
  return (value): value is T | null | undefined => value === undefined || value === null || check(value);
}

/** The optional fields most records carry: absent, or a text, a decimal, a flag. */
export const optionalText = optional(text);
export const optionalDecimal = optional(decimal);
export const optionalFlag = optional(flag);

/** A list whose every entry passes the check. */
export function listOf<T>(check: Check<T>): Check<T[]> {
  return (value): value is T[] => Array.isArray(value) && value.every((entry) => check(entry));
}

/** A JSON object: not null, not a list. */
export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * The checks of the fields the page reads from a record, by name. A field's
 * check decides whether the field may be absent (optional) or must be there.
 */
type FieldChecks<T> = {
  [K in keyof T as string extends K ? never : K]?: Check<T[K] | null | undefined>;
};

/** An object whose named fields pass their checks; other fields are not looked at. */
export function objectWith<T>(fields: FieldChecks<T>): Check<T> {
  const checks: [string, Check<unknown> | undefined][] = Object.entries<Check<unknown> | undefined>(fields);
  return (value): value is T =>
    isObject(value) && checks.every(([name, check]) => check === undefined || check(value[name]));
}
