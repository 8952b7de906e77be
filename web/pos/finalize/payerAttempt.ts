// Reading and consulting the unsettled Payer attempt of this computer, and
// the recovery dialog that shows it.

import { isPayerTef, type PayerAttempt } from '../../devices';
import { applyChange, type CounterContext } from '../workspace/counterContext';
import {
  closePayerRecovery,
  dropPayment,
  payerRecoveryMessage,
  pendingPayerAttempt,
  showPayerRecovery,
} from '../workspace/counterChanges';
import type { CounterChange } from '../workspace/counterState';

export const PAYER_READ_FAILED_TEXT = 'Não foi possível ler a pendência local. Abra a consulta Payer para verificar.';

type AttemptContext = Pick<CounterContext, 'counter' | 'shell' | 'readUnsettledPayerAttempt' | 'showNotice'>;

/** Reads the unsettled attempt into the screen's state and answers it; a failure is passed on. */
export async function loadPayerAttempt(context: AttemptContext): Promise<PayerAttempt | null> {
  const { tef } = context.shell.get().devices;
  const attempt = isPayerTef(tef) ? await tef.unsettled() : await context.readUnsettledPayerAttempt();
  applyChange(context, pendingPayerAttempt(attempt));
  return attempt;
}

/**
 * The attempt left by an earlier run, read when the screen opens and whenever
 * the card terminal changes; answers the effect's clean-up, after which a
 * late answer is dropped.
 */
export function readPendingPayerAttempt(context: AttemptContext): () => void {
  let current = true;
  const { tef } = context.shell.get().devices;
  const read = isPayerTef(tef) ? tef.unsettled() : context.readUnsettledPayerAttempt();
  read.then(
    (attempt) => {
      if (current) applyChange(context, pendingPayerAttempt(attempt));
    },
    () => {
      if (current) applyChange(context, payerRecoveryMessage(PAYER_READ_FAILED_TEXT));
    },
  );
  return () => {
    current = false;
  };
}

/** "Consultar pendência Payer": the recovery dialog, with the attempt read again. */
export async function openPayerRecovery(context: CounterContext): Promise<CounterChange> {
  applyChange(context, showPayerRecovery());
  const read = await context.run(() => loadPayerAttempt(context));
  return read.ok ? {} : { error: read.error };
}

/** "Fechar e continuar" and "×" of the recovery dialog. */
export function closeRecovery(context: Pick<CounterContext, 'counter' | 'showNotice'>): void {
  applyChange(context, closePayerRecovery());
}

/** What the checkout says of the pending attempt. */
interface PayerConsultation {
  message: string;
  /** The current sale's attempt was refused or interrupted: its rows are dropped and the dialog closes. */
  releaseCurrentSale: boolean;
}

/**
 * "Consultar resultado na Payer": asks the checkout about the pending
 * attempt and shows what it said; a refused attempt of the current sale drops
 * its rows and the payment dialog. Nothing else changes when the step failed:
 * its words are shown.
 */
export async function consultPayer(context: CounterContext): Promise<CounterChange> {
  const { tef } = context.shell.get().devices;
  if (!isPayerTef(tef)) {
    return payerRecoveryMessage('Volte à configuração Payer de origem para consultar esta ordem. Não repita a cobrança.');
  }
  const result = await context.run(async () => {
    const attempt = await tef.reconcilePending();
    await loadPayerAttempt(context);
    return attempt;
  });
  if (!result.ok) return { error: result.error };
  const consultation = consultationOf(result.value, context.counter.get().sale?.id);
  return {
    ...(consultation.releaseCurrentSale ? dropPayment() : {}),
    ...payerRecoveryMessage(consultation.message),
  };
}

function consultationOf(attempt: PayerAttempt | null, currentSaleId: string | undefined): PayerConsultation {
  if (attempt === null || attempt.status === 'REJECTED' || attempt.status === 'ABORTED') {
    return {
      message:
        attempt === null
          ? 'Nenhuma pendência Payer neste computador.'
          : 'Payer confirmou que o pagamento foi recusado ou interrompido. O TEF está liberado; reabra o pagamento para escolher o meio desejado.',
      releaseCurrentSale: attempt !== null && attempt.saleId === currentSaleId,
    };
  }
  if (attempt.status === 'APPROVED') {
    return {
      message:
        'Pagamento aprovado na Payer. Não cobre novamente. Retome a venda original; se ela foi cancelada no TORVIN, confira o estorno no Checkout Payer com o responsável.',
      releaseCurrentSale: false,
    };
  }
  return {
    message:
      'Resultado ainda não confirmado. Apenas novas cobranças pelo Payer ficam bloqueadas; outras vendas podem continuar por meios independentes.',
    releaseCurrentSale: false,
  };
}
