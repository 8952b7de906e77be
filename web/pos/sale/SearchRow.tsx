// The search row of the sale view: the field (Enter searches), "Buscar" and
// "Nova venda".

interface SearchRowProps {
  text: string;
  busy: boolean;
  onText: (text: string) => void;
  onSearch: () => void;
  onNewSale: () => void;
}

export function SearchRow({ text, busy, onText, onSearch, onNewSale }: SearchRowProps) {
  return (
    <form
      className="sale-search"
      role="search"
      onSubmit={(event) => {
        event.preventDefault();
        onSearch();
      }}
    >
      <input
        id="pos-search"
        aria-label="Buscar produto"
        placeholder="F1 · Código, SKU ou nome do produto"
        autoFocus
        autoComplete="off"
        value={text}
        onChange={(event) => onText(event.target.value)}
      />
      <button type="submit">Buscar</button>
      <button type="button" disabled={busy} onClick={onNewSale}>
        Nova venda
      </button>
    </form>
  );
}
