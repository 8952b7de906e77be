// A window drawn without accelerated compositing (the host turns it off on a
// software GL renderer) answers a WebDriver screenshot only after its next
// paint, and an idle page paints nothing. Before a screenshot, one invisible
// pixel changes every frame; after it, the pixel goes.

/** An async WebDriver script: starts the pixel, then waits two frames so the window has painted what the page drew. */
export const REPAINT_UNTIL_SCREENSHOT = `const done = arguments[0];
  const dot = document.createElement('div');
  dot.id = 'screenshot-repaint';
  dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
  document.documentElement.appendChild(dot);
  let odd = false;
  const tick = () => {
    if (!dot.isConnected) return;
    odd = !odd;
    dot.style.background = odd ? 'rgba(0,0,0,0.01)' : 'rgba(0,0,0,0.02)';
    requestAnimationFrame(tick);
  };
  tick();
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50)));`;

/** A sync WebDriver script: removes the pixel once the picture is taken. */
export const STOP_REPAINT = "document.getElementById('screenshot-repaint')?.remove();";
