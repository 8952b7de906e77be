import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { KeyboardWedgeScanner } from './keyboardWedgeScanner';

// Key rules on happy-dom with a clock the test moves; the same cases with real
// key presses in chromium are in test/browser/scanner.browser.test.ts.

interface Press {
  key: string;
  /** Milliseconds since the previous key. */
  after?: number;
  ctrlKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
}

let now = 1000;
let scanner: KeyboardWedgeScanner;
let codes: string[];
let reachedPage: string[];
let field: HTMLInputElement;
const pageHandler = (event: KeyboardEvent) => reachedPage.push(event.key);

beforeEach(() => {
  now = 1000;
  codes = [];
  reachedPage = [];
  document.body.innerHTML = '<input id="field" type="text"><input id="secret" type="password">';
  field = document.querySelector('#field')!;
  scanner = new KeyboardWedgeScanner(window, () => now);
  scanner.onBarcode((code) => codes.push(code));
  // The page's own handler on the window, added after the scanner's.
  window.addEventListener('keydown', pageHandler, true);
});

afterEach(async () => {
  window.removeEventListener('keydown', pageHandler, true);
  await scanner.disconnect();
});

function press(target: HTMLElement, keys: Press[]): boolean[] {
  return keys.map(({ key, after = 10, ...modifiers }) => {
    now += after;
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...modifiers });
    target.dispatchEvent(event);
    return event.defaultPrevented;
  });
}

const typed = (text: string, after = 10): Press[] => [...text].map((key) => ({ key, after }));

describe('KeyboardWedgeScanner', () => {
  it.each<[string, Press[], string[], boolean]>([
    ['7891 and Enter within the gap', [...typed('7891'), { key: 'Enter' }], ['7891'], true],
    ['Tab ends a code as Enter does', [...typed('7891'), { key: 'Tab' }], ['7891'], true],
    ['a 150 ms pause before the last digit', [...typed('789'), { key: '1', after: 150 }, { key: 'Enter' }], [], false],
    ['exactly 120 ms apart is still a scan', [...typed('7891', 120), { key: 'Enter', after: 120 }], ['7891'], true],
    ['abc, a space and Enter: 4 raw characters give abc', [...typed('abc '), { key: 'Enter' }], ['abc'], true],
    ['four spaces and Enter', [...typed('    '), { key: 'Enter' }], [], false],
    ['Enter after 3 characters', [...typed('789'), { key: 'Enter' }], [], false],
    [
      'letters with Ctrl, Alt or Meta are not buffered',
      [{ key: '7' }, { key: 'a', ctrlKey: true }, { key: 'b', altKey: true }, { key: 'c', metaKey: true }, { key: 'Enter' }],
      [],
      false,
    ],
    [
      'a modified key still restarts the gap',
      [...typed('78'), { key: 'Control', after: 100 }, { key: '9', after: 100 }, { key: '1', after: 100 }, { key: 'Enter', after: 100 }],
      ['7891'],
      true,
    ],
    ['Shift counts as a key but adds nothing', [{ key: 'Shift' }, ...typed('ABCD'), { key: 'Enter' }], ['ABCD'], true],
    [
      'a key stamped before the previous one starts a new sequence',
      [...typed('78'), { key: '9', after: -30 }, { key: '1' }, { key: 'Enter' }],
      [],
      false,
    ],
  ])('%s', (_case, keys, emitted, swallowed) => {
    const prevented = press(field, keys);
    expect(codes).toEqual(emitted);
    expect(prevented.at(-1)).toBe(swallowed);
    expect(reachedPage.includes(keys.at(-1)!.key)).toBe(!swallowed);
  });

  it('measures the gap between the keys\' own time stamps, not between the handler\'s runs', async () => {
    await scanner.disconnect();
    const stamped = new KeyboardWedgeScanner(window);
    const received: string[] = [];
    stamped.onBarcode((code) => received.push(code));
    const pressStamped = (keys: [string, number][]) => {
      for (const [key, timeStamp] of keys) {
        const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
        Object.defineProperty(event, 'timeStamp', { value: timeStamp });
        field.dispatchEvent(event);
      }
    };
    try {
      // Handled at once, but pressed 200 ms apart: a person typing.
      pressStamped([['7', 1000], ['8', 1200], ['9', 1400], ['1', 1600], ['Enter', 1800]]);
      expect(received).toEqual([]);
      // Pressed 5 ms apart: a scan.
      pressStamped([['7', 5000], ['8', 5005], ['9', 5010], ['1', 5015], ['Enter', 5020]]);
      expect(received).toEqual(['7891']);
    } finally {
      await stamped.disconnect();
    }
  });

  it('never withholds the characters of a scan from the page', () => {
    const prevented = press(field, [...typed('7891'), { key: 'Enter' }]);
    expect(prevented.slice(0, 4)).toEqual([false, false, false, false]);
    expect(reachedPage).toEqual(['7', '8', '9', '1']);
  });

  it('a key typed into a password field is never buffered, empties the buffer and is never swallowed', () => {
    const secret = document.querySelector<HTMLInputElement>('#secret')!;
    press(field, typed('78'));
    const prevented = press(secret, [...typed('s3cr3t-PIN'), { key: 'Enter' }]);
    expect(codes).toEqual([]);
    expect(prevented.every((value) => !value)).toBe(true);
    expect(reachedPage.at(-1)).toBe('Enter');
    // The two digits typed before the password are gone too.
    press(field, [...typed('91'), { key: 'Enter' }]);
    expect(codes).toEqual([]);
  });

  it('removing a listener keeps the scanner listening for the others', async () => {
    const other: string[] = [];
    const remove = scanner.onBarcode((code) => other.push(code));
    remove();
    press(field, [...typed('7891'), { key: 'Enter' }]);
    expect(codes).toEqual(['7891']);
    expect(other).toEqual([]);
    expect((await scanner.health()).status).toBe('READY');
  });

  it('health follows listening; disconnect removes the handler and empties the buffer', async () => {
    await expect(scanner.health()).resolves.toEqual({
      kind: 'BARCODE_SCANNER',
      name: 'Leitor USB/HID genérico',
      status: 'READY',
      message: 'Modo keyboard wedge, sem dependência de fabricante.',
    });
    await scanner.disconnect();
    expect((await scanner.health()).status).toBe('DISCONNECTED');
    const prevented = press(field, [...typed('7891'), { key: 'Enter' }]);
    expect(prevented.at(-1)).toBe(false);
    expect(codes).toEqual([]);
    // Two digits, a disconnect and a new subscription: the buffer starts empty.
    scanner.onBarcode(() => {});
    press(field, typed('78'));
    await scanner.disconnect();
    scanner.onBarcode(() => {});
    press(field, [...typed('91'), { key: 'Enter' }]);
    expect(codes).toEqual([]);
  });
});
