/** A failed answer of the ERP: its message is shown to the operator as it is. */
export class CentralApiError extends Error {
  override readonly name = 'CentralApiError';
  readonly status: number;
  /** The API path as the method passed it, query included, base address excluded. */
  readonly path: string;

  constructor(message: string, status: number, path: string) {
    super(message);
    this.status = status;
    this.path = path;
  }
}

export const INVALID_ANSWER_MESSAGE = 'A API retornou uma resposta inválida';

export function unavailableMessage(status: number): string {
  return `API indisponível (${status})`;
}

/** The ERP no longer knows the configured terminal. */
export function isTerminalNotFound(error: unknown): boolean {
  return (
    error instanceof CentralApiError &&
    error.status === 404 &&
    error.message.toLocaleLowerCase('pt-BR').includes('terminal não encontrado')
  );
}
