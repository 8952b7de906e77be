// The tests' DOM lays nothing out: every box is 0 px tall, so the result
// list's window would find room for no row and draw none. Its box is given
// the height the style sheet allows it at most, as a real engine gives it
// once rows fill it; every other element keeps the DOM's own answer.
const RESULT_BOX_HEIGHT = 210;

if (typeof HTMLElement !== 'undefined') {
  const own = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientHeight');
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', {
    configurable: true,
    get(this: HTMLElement): number {
      if (this.classList.contains('product-results')) return RESULT_BOX_HEIGHT;
      return (own?.get?.call(this) as number | undefined) ?? 0;
    },
  });
}
