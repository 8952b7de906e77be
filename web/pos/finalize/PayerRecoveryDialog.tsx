// The pending Payer attempt of this computer: what it is, and the only safe
// actions (consult it, go to its sale, or go on with other means).

import type { PayerAttempt } from '../../devices';
import { formatMoney } from '../../api/decimalText';

export interface PayerRecoveryDialogProps {
  attempt: PayerAttempt | null;
  busy: boolean;
  errorText: string;
  message: string;
  onConsult: () => void;
  onOpenSale: (saleId: string) => void;
  onClose: () => void;
}

export function PayerRecoveryDialog({ attempt, busy, errorText, message, onConsult, onOpenSale, onClose }: PayerRecoveryDialogProps) {
  return (
    <div className="payment-overlay" role="presentation">
      <section className="payment-dialog payer-recovery-dialog" role="dialog" aria-modal="true" aria-label="Pendência Payer">
        <header>
          <h2>Pendência Payer</h2>
          <button type="button" className="dialog-close" aria-label="Fechar pendência Payer" disabled={busy} onClick={onClose}>
            ×
          </button>
        </header>
        <p>Cancelar uma venda no TORVIN não confirma o cancelamento do cartão na Payer. Esta consulta não envia cobrança nem estorno.</p>
        {attempt && (
          <p>
            {formatMoney(attempt.amount)} · Venda {attempt.saleId}
            <br />
            {attempt.status === 'APPROVED' ? 'Aprovado, aguardando conciliação' : 'Aguardando resultado confirmado'}
          </p>
        )}
        {errorText !== '' && <p role="alert">{errorText}</p>}
        {message !== '' && <p role="status">{message}</p>}
        <p>
          Novas vendas em dinheiro, Pix manual ou cartão manual podem continuar. Não use outra forma de pagamento para repetir a cobrança
          desta venda enquanto o resultado estiver indefinido.
        </p>
        <footer>
          <button type="button" className="primary" disabled={busy} onClick={onConsult}>
            Consultar resultado na Payer
          </button>
          {attempt && (
            <button type="button" disabled={busy} onClick={() => onOpenSale(attempt.saleId)}>
              Ver venda original
            </button>
          )}
          <button type="button" disabled={busy} onClick={onClose}>
            Fechar e continuar
          </button>
        </footer>
      </section>
    </div>
  );
}
