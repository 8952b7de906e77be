// Reading and consulting the unsettled Payer attempt of this computer.

import { isPayerTef, type DeviceSet, type PayerAttempt } from '../../devices';
import type { FinaliseContext } from './finaliseContext';

type AttemptContext = Pick<FinaliseContext, 'readUnsettledPayerAttempt' | 'setPendingPayerAttempt'> & {
  devices: Pick<DeviceSet, 'tef'>;
};

/** Reads the unsettled attempt into the screen's state and answers it; a failure is passed on. */
export async function loadPayerAttempt(context: AttemptContext): Promise<PayerAttempt | null> {
  const { tef } = context.devices;
  const attempt = isPayerTef(tef) ? await tef.unsettled() : await context.readUnsettledPayerAttempt();
  context.setPendingPayerAttempt(attempt);
  return attempt;
}

export interface PayerConsultation {
  message: string;
  /** The current sale's attempt was refused or interrupted: its rows are dropped and the dialog closes. */
  releaseCurrentSale: boolean;
}

/** Asks the checkout about the pending attempt; undefined when the step failed (the error bar says why). */
export async function consultPayerResult(
  context: AttemptContext & Pick<FinaliseContext, 'run'>,
  currentSaleId: string | undefined,
): Promise<PayerConsultation | undefined> {
  const { tef } = context.devices;
  if (!isPayerTef(tef)) {
    return { message: 'Volte à configuração Payer de origem para consultar esta ordem. Não repita a cobrança.', releaseCurrentSale: false };
  }
  const result = await context.run(async () => {
    const attempt = await tef.reconcilePending();
    await loadPayerAttempt(context);
    return { attempt };
  });
  if (!result) return undefined;
  const { attempt } = result;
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

/**
 * A finished sale opened from the history whose payments carry the approved
 * Payer transaction: the attempt is marked used without a new charge. A
 * failure is left on the error bar and the caller goes on.
 */
export async function settlePayerAttempt(
  context: Pick<FinaliseContext, 'run' | 'showNotice'> & { devices: Pick<DeviceSet, 'tef'> },
  sale: { id: string; payments?: { reference?: string | null }[] | null },
): Promise<void> {
  const { tef } = context.devices;
  if (!isPayerTef(tef)) return;
  await context.run(async () => {
    const attempt = await tef.unsettled();
    const transactionId = attempt?.authorization?.transactionId;
    if (!attempt || attempt.saleId !== sale.id || attempt.status !== 'APPROVED' || !transactionId) return;
    if (!(sale.payments ?? []).some((payment) => payment.reference === transactionId)) return;
    await tef.completeSale(sale.id);
    context.showNotice('Pagamento Payer já gravado nesta venda. Conciliação local concluída sem nova cobrança.');
  });
}
