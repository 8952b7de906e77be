// The life of one snapshot's catalogue on the page's side, as named states,
// and the one function that moves it from one to the next. What holds in each:
//   reading  its worker has the read request and has not answered; nothing
//            asks it anything yet. Should the worker die now, the page reads
//            the text itself (and every later one).
//   ready    its worker holds the catalogue: asks are posted to it, each
//            waiting under its number until its answer comes.
//   gone     its worker ended after its load: no ask waits (all were failed
//            with the unreadable text when it went), a new ask fails at once,
//            and a read of the stored snapshot may be on its way to make it
//            ready again in a new worker.
//   closed   replaced, discarded, refused or never loaded: its worker is
//            ended, no ask waits, and it never answers again.

export type CatalogueState = 'reading' | 'ready' | 'gone' | 'closed';

const MOVES: Readonly<Record<CatalogueState, readonly CatalogueState[]>> = {
  reading: ['ready', 'closed'],
  ready: ['gone', 'closed'],
  gone: ['ready', 'closed'],
  closed: [],
};

/** The state `to`, when a catalogue in `from` can move there; a move that cannot happen is refused (thrown). */
export function moveCatalogue(from: CatalogueState, to: CatalogueState): CatalogueState {
  if (!MOVES[from].includes(to)) throw new Error(`a catalogue cannot go from ${from} to ${to}`);
  return to;
}
