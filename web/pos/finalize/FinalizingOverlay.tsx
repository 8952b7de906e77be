// Covers the whole window while a sale is being finished, so nothing else can
// be pressed until the payment and the receipts are done.

export function FinalizingOverlay() {
  return (
    <div className="pos-finalizing" role="alertdialog" aria-modal="true" aria-labelledby="finalizing-title">
      <h2 id="finalizing-title">Concluindo a venda…</h2>
      <p>Aguarde o pagamento e os comprovantes. Não feche o PDV.</p>
    </div>
  );
}
