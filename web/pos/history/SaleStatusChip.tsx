import { labelOf } from '../../ui/codeLabels';

/** The sale's status as a chip; the style sheet colours it by "status-" and the code. */
export function SaleStatusChip({ status }: { status: string }) {
  return <span className={`sale-status status-${status.toLocaleLowerCase('pt-BR')}`}>{labelOf(status)}</span>;
}
