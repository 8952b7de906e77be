// The outline of a snapshot's JSON text, walked byte by byte as the text
// arrives: the top-level object's members and, inside each "products" array,
// where every element lies. The walk checks the grammar of everything it
// does not hand on (the top-level object, its keys' places, the colons, the
// commas, the array of products, the white space between them) and finds
// only the extent of each value; the values themselves are parsed by
// JSON.parse, so a text passes the walk and the parses of its pieces exactly
// when it is one JSON text. Structural bytes are ASCII and never occur inside
// a UTF-8 sequence, so the bytes are walked as they came.

interface SnapshotOutline {
  /**
   * A top-level member: [keyStart, keyEnd) its key with its quotes,
   * [valueStart, valueEnd) its value, and whether the key is "products" (an
   * array of products comes as productsBegin, product and productsEnd instead).
   */
  member(keyStart: number, keyEnd: number, valueStart: number, valueEnd: number, isProducts: boolean): void;
  /** A "products" array begins (JSON.parse keeps the last of repeated keys). */
  productsBegin(): void;
  /** The next element of that array lies at [start, end). */
  product(start: number, end: number): void;
  productsEnd(): void;
}

interface SnapshotWalker {
  /** Walks text[at, end) (text holds every byte so far; at is where the last walk stopped). Throws on a grammar fault. */
  walk(text: Uint8Array, end: number): void;
  /** Throws unless the text so far is one whole object. */
  finish(): void;
}

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;
const OPEN_ARRAY = 0x5b;
const CLOSE_ARRAY = 0x5d;
const PRODUCTS = new TextEncoder().encode('"products"');

class SnapshotGrammarError extends Error {}

function isWhitespace(byte: number): boolean {
  return byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09;
}

/** Where a scalar ends: white space or the byte after it in an object or an array. */
function endsScalar(byte: number): boolean {
  return isWhitespace(byte) || byte === COMMA || byte === CLOSE_OBJECT || byte === CLOSE_ARRAY;
}

/** Whether the key text[start, end) (quotes included) names "products", written plainly or with escapes. */
function isProductsKey(text: Uint8Array, start: number, end: number): boolean {
  if (end - start === PRODUCTS.length && PRODUCTS.every((byte, at) => text[start + at] === byte)) return true;
  if (!text.subarray(start, end).includes(BACKSLASH)) return false;
  try {
    return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(text.subarray(start, end))) === 'products';
  } catch {
    throw new SnapshotGrammarError('a key that is no JSON string');
  }
}

// Where the walk is in the outline.
const AT_BEFORE_OBJECT = 0;
const AT_FIRST_MEMBER = 1;
const AT_NEXT_MEMBER = 2;
const AT_KEY = 3;
const AT_COLON = 4;
const AT_VALUE = 5;
const AT_MEMBER_VALUE = 6;
const AT_AFTER_MEMBER = 7;
const AT_AFTER_OBJECT = 8;
const AT_FIRST_PRODUCT = 9;
const AT_NEXT_PRODUCT = 10;
const AT_PRODUCT = 11;
const AT_AFTER_PRODUCT = 12;

// What the scan of a value is inside: an object or an array (outside strings), a string, or a scalar.
const IN_CONTAINER = 0;
const IN_TEXT = 1;
const IN_SCALAR = 2;

export function createSnapshotWalker(outline: SnapshotOutline): SnapshotWalker {
  let at = 0;
  let place = AT_BEFORE_OBJECT;
  let keyStart = 0;
  let keyEnd = 0;
  let keyIsProducts = false;
  let valueStart = 0;
  // The value being scanned: what kind of place the scan is in, the depth of
  // containers around it, and whether a backslash was the last byte seen.
  let scan = IN_CONTAINER;
  let depth = 0;
  let escaped = false;

  const fault = (what: string): never => {
    throw new SnapshotGrammarError(`${what} at byte ${at}`);
  };

  /** Starts the scan of a value at text[at]. */
  const startValue = (byte: number) => {
    valueStart = at;
    escaped = false;
    if (byte === OPEN_OBJECT || byte === OPEN_ARRAY) {
      scan = IN_CONTAINER;
      depth = 1;
    } else if (byte === QUOTE) {
      scan = IN_TEXT;
      depth = 0;
    } else {
      scan = IN_SCALAR;
      depth = 0;
    }
    at += 1;
  };

  /**
   * Scans the value begun by startValue as far as text[end); answers the
   * offset just past it, or -1 when it runs on past the bytes so far. A
   * scalar ends before the byte that ends it.
   */
  const scanValue = (text: Uint8Array, end: number): number => {
    // Products are most of a snapshot's bytes and all of them pass here, so
    // the scan runs on locals and writes its state back only when it stops.
    let index = at;
    if (scan === IN_SCALAR) {
      while (index < end && !endsScalar(text[index])) index += 1;
      at = index;
      return index < end ? index : -1;
    }
    let level = depth;
    let inText = scan === IN_TEXT;
    if (inText && escaped) {
      escaped = false;
      index += 1;
    }
    const stop = (resume: number, wasEscaped: boolean): number => {
      at = index;
      depth = level;
      scan = resume;
      escaped = wasEscaped;
      return -1;
    };
    for (;;) {
      if (inText) {
        for (;;) {
          if (index >= end) return stop(IN_TEXT, false);
          const byte = text[index];
          index += 1;
          if (byte === QUOTE) break;
          if (byte === BACKSLASH) {
            if (index >= end) return stop(IN_TEXT, true);
            index += 1;
          }
        }
        if (level === 0) {
          at = index;
          return index;
        }
      }
      // Outside strings, the scan stops only at the end of the value or at a quote.
      inText = true;
      for (;;) {
        if (index >= end) return stop(IN_CONTAINER, false);
        const byte = text[index];
        index += 1;
        if (byte === QUOTE) break;
        if (byte === OPEN_OBJECT || byte === OPEN_ARRAY) level += 1;
        else if (byte === CLOSE_OBJECT || byte === CLOSE_ARRAY) {
          level -= 1;
          if (level === 0) {
            at = index;
            depth = 0;
            return index;
          }
        }
      }
    }
  };

  const walk = (text: Uint8Array, end: number): void => {
    while (at < end) {
      const byte = text[at];
      switch (place) {
        case AT_KEY:
        case AT_MEMBER_VALUE:
        case AT_PRODUCT: {
          const valueEnd = scanValue(text, end);
          if (valueEnd < 0) return;
          if (place === AT_KEY) {
            keyStart = valueStart;
            keyEnd = valueEnd;
            place = AT_COLON;
          } else if (place === AT_MEMBER_VALUE) {
            outline.member(keyStart, keyEnd, valueStart, valueEnd, keyIsProducts);
            place = AT_AFTER_MEMBER;
          } else {
            outline.product(valueStart, valueEnd);
            place = AT_AFTER_PRODUCT;
          }
          continue;
        }
        default:
          break;
      }
      if (isWhitespace(byte)) {
        at += 1;
        continue;
      }
      switch (place) {
        case AT_BEFORE_OBJECT:
          if (byte !== OPEN_OBJECT) fault('a snapshot that is no object');
          place = AT_FIRST_MEMBER;
          at += 1;
          break;
        case AT_FIRST_MEMBER:
        case AT_NEXT_MEMBER:
          if (byte === CLOSE_OBJECT && place === AT_FIRST_MEMBER) {
            place = AT_AFTER_OBJECT;
            at += 1;
          } else if (byte === QUOTE) {
            startValue(byte);
            place = AT_KEY;
          } else fault('a member without its key');
          break;
        case AT_COLON:
          if (byte !== COLON) fault('a key without its colon');
          place = AT_VALUE;
          at += 1;
          break;
        case AT_VALUE:
          keyIsProducts = isProductsKey(text, keyStart, keyEnd);
          if (byte === OPEN_ARRAY && keyIsProducts) {
            outline.productsBegin();
            place = AT_FIRST_PRODUCT;
            at += 1;
          } else if (byte === COMMA || byte === CLOSE_OBJECT || byte === CLOSE_ARRAY || byte === COLON) {
            fault('a member without its value');
          } else {
            startValue(byte);
            place = AT_MEMBER_VALUE;
          }
          break;
        case AT_AFTER_MEMBER:
          if (byte === COMMA) place = AT_NEXT_MEMBER;
          else if (byte === CLOSE_OBJECT) place = AT_AFTER_OBJECT;
          else fault('members without a comma between them');
          at += 1;
          break;
        case AT_FIRST_PRODUCT:
        case AT_NEXT_PRODUCT:
          if (byte === CLOSE_ARRAY && place === AT_FIRST_PRODUCT) {
            outline.productsEnd();
            place = AT_AFTER_MEMBER;
            at += 1;
          } else if (byte === COMMA || byte === CLOSE_ARRAY || byte === CLOSE_OBJECT || byte === COLON) {
            fault('a product missing between commas');
          } else {
            startValue(byte);
            place = AT_PRODUCT;
          }
          break;
        case AT_AFTER_PRODUCT:
          if (byte === COMMA) place = AT_NEXT_PRODUCT;
          else if (byte === CLOSE_ARRAY) {
            outline.productsEnd();
            place = AT_AFTER_MEMBER;
          } else fault('products without a comma between them');
          at += 1;
          break;
        case AT_AFTER_OBJECT:
          fault('more after the snapshot');
          break;
        default:
          break;
      }
    }
  };

  return {
    walk,
    finish() {
      if (place !== AT_AFTER_OBJECT) fault('a snapshot cut short');
    },
  };
}
