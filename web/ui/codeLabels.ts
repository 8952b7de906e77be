// Portuguese labels of status, level and payment codes.

export const STATUS_LABELS: Readonly<Record<string, string>> = Object.freeze({
  ACTIVE: 'Ativo',
  INACTIVE: 'Inativo',
  OPEN: 'Aberto',
  CLOSED: 'Fechado',
  FINALIZED: 'Finalizada',
  DRAFT: 'Rascunho',
  AUTHORIZED: 'Autorizada',
  CANCELLED: 'Cancelada',
  SUSPENDED: 'Suspensa',
  PRE_SALE: 'Pré-venda',
  PENDING: 'Pendente',
  PROCESSING: 'Processando',
  APPLIED: 'Aplicado',
  REJECTED: 'Rejeitado',
  CONFLICT: 'Conflito',
  DEAD_LETTER: 'Falha definitiva',
  ERROR: 'Erro',
  INFO: 'Informação',
  WARNING: 'Aviso',
  CASH: 'Dinheiro',
  PIX_MANUAL: 'Pix manual',
  CARD_MANUAL: 'Cartão manual',
  CARD_TEF: 'Cartão via TEF',
  STORE_CREDIT: 'Crédito da loja',
  SIGNED_ACCOUNT: 'Conta assinada',
  VOUCHER: 'Vale',
});

/** The label of a code; an unknown code is written as words, first letter upper-cased. */
export function labelOf(code: string | null | undefined): string {
  if (code == null || code === '') return '—';
  if (Object.hasOwn(STATUS_LABELS, code)) return STATUS_LABELS[code];
  const words = code
    .split('_')
    .map((piece) => piece.toLocaleLowerCase('pt-BR'))
    .join(' ');
  const [first = '', ...rest] = Array.from(words);
  return first.toLocaleUpperCase('pt-BR') + rest.join('');
}
