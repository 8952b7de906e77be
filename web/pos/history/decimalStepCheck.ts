// For component tests under happy-dom: imported for its effect.
//
// happy-dom checks a number field's step with a floating-point remainder
// (2 % 0.000001 is not 0), so it would block every valid quantity; a real
// engine compares in decimal, as here (the browser test covers the real one).
function decimalStepMismatch(this: { element: HTMLInputElement }): boolean {
  const { element } = this;
  if (element.type !== 'number' || element.value === '') return false;
  const step = element.getAttribute('step') ?? '1';
  if (step === 'any') return false;
  const decimals = (text: string) => (text.split('.')[1] ?? '').length;
  const scale = 10 ** Math.max(decimals(element.value), decimals(step), decimals(element.min || '0'));
  const offset = Math.round((Number(element.value) - Number(element.min || '0')) * scale);
  return offset % Math.round(Number(step) * scale) !== 0;
}
Object.defineProperty(Object.getPrototypeOf(document.createElement('input').validity), 'stepMismatch', {
  get: decimalStepMismatch,
  configurable: true,
});
