// @vitest-environment node
// The result list's row reader against a list that counts what it is asked
// for and answers when the test lets it.
import { describe, expect, it } from 'vitest';
import type { Product } from '../../api/records';
import { rowOf, type ResultList, type ResultRow } from '../offline/resultList';
import { createResultRowReader, ROWS_PER_PAGE } from './resultRowReader';

interface Asked {
  start: number;
  end: number;
  answer: () => void;
  fail: (failure: unknown) => void;
}

function heldList(count: number) {
  const asked: Asked[] = [];
  const list: ResultList = {
    count,
    rows: (start, end) =>
      new Promise<readonly ResultRow[]>((resolve, reject) => {
        const rows = Array.from({ length: end - start }, (_none, offset) =>
          rowOf({ id: `p${start + offset}`, sku: `S${start + offset}`, name: `Produto ${start + offset}`, variants: [] } as unknown as Product),
        );
        asked.push({ start, end, answer: () => resolve(rows), fail: reject });
      }),
    product: () => Promise.reject(new Error('not read here')),
  };
  return { list, asked };
}

const windows = (asked: Asked[]) => asked.map(({ start, end }) => [start, end]);
const turn = () => new Promise((resolve) => setImmediate(resolve));

describe('the result list\'s row reader', () => {
  it('reads the pages around the wanted rows once, each a page wide, the last one cut at the count', async () => {
    const { list, asked } = heldList(120);
    const reader = createResultRowReader(list);
    void reader.want(40, 60);
    void reader.want(45, 55); // already on their way
    void reader.want(110, 130);
    expect(windows(asked)).toEqual([
      [0, 50],
      [50, 100],
      [100, 120],
    ]);
    expect(reader.row(45)).toBeUndefined();
    for (const one of asked) one.answer();
    await turn();
    expect(reader.row(45)?.name).toBe('Produto 45');
    expect(reader.row(119)?.name).toBe('Produto 119');
    expect(reader.row(120)).toBeUndefined();
    void reader.want(0, 119);
    expect(asked).toHaveLength(3);
  });

  it('tells its listeners when rows arrive, in whatever order the pages come back', async () => {
    const { list, asked } = heldList(200);
    const reader = createResultRowReader(list);
    const versions: number[] = [];
    reader.subscribe(() => versions.push(reader.version()));
    const wanted = reader.want(0, 120);
    asked[2].answer();
    asked[0].answer();
    await turn();
    expect([reader.row(0)?.name, reader.row(60), reader.row(100)?.name]).toEqual(['Produto 0', undefined, 'Produto 100']);
    asked[1].answer();
    await wanted;
    expect(versions).toEqual([1, 2, 3]);
  });

  it('keeps only the pages near the rows last wanted, and reads a let-go page again when it is wanted again', async () => {
    const { list, asked } = heldList(100_000);
    const reader = createResultRowReader(list, 3);
    for (const first of [0, 50, 100, 150, 200]) {
      const wanted = reader.want(first, first + 10);
      asked.at(-1)!.answer();
      await wanted;
    }
    const held = Array.from({ length: 5 }, (_none, page) => reader.row(page * ROWS_PER_PAGE) !== undefined);
    expect(held).toEqual([false, false, true, true, true]);
    void reader.want(0, 10);
    expect(windows(asked).at(-1)).toEqual([0, 50]);
  });

  it('keeps the page of the focused row however far the view moves from it', async () => {
    const { list, asked } = heldList(100_000);
    const reader = createResultRowReader(list, 2);
    for (const first of [100, 5000, 9000, 20_000]) {
      const wanted = reader.want(first, first + 10, 120);
      asked.at(-1)!.answer();
      await wanted;
    }
    expect([reader.row(120)?.name, reader.row(5000), reader.row(20_000)?.name]).toEqual(['Produto 120', undefined, 'Produto 20000']);
  });

  it('rejects with the list\'s failure, and reads a failed page again on the next call', async () => {
    const { list, asked } = heldList(100);
    const reader = createResultRowReader(list);
    const unreadable = new Error('O catálogo offline salvo neste terminal está ilegível');
    const wanted = reader.want(0, 10);
    asked[0].fail(unreadable);
    await expect(wanted).rejects.toBe(unreadable);
    expect(reader.row(0)).toBeUndefined();
    const again = reader.want(0, 10);
    expect(asked).toHaveLength(2);
    asked[1].answer();
    await again;
    expect(reader.row(0)?.name).toBe('Produto 0');
  });

  it('asks nothing of an empty list or of rows past its end', async () => {
    const { list, asked } = heldList(0);
    await createResultRowReader(list).want(0, 20);
    const short = heldList(10);
    await createResultRowReader(short.list).want(20, 30);
    expect([asked.length, short.asked.length]).toEqual([0, 0]);
  });
});
