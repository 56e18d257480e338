// The page's files kept in the browser by its service worker (service-worker.js, which the
// build writes with the list of the build's files), so that the page opens and plays with no
// network. A new build is fetched whole in the background and taken up at the next visit;
// until then this page keeps to its own build.
import { $, tell } from './state.js';

let registered = false;

// Called once the page has all of its files: only then may a new build take over.
export async function keepOffline() {
  if (registered || !navigator.serviceWorker || !window.isSecureContext) return;
  registered = true;
  let registration;
  try {
    registration = await navigator.serviceWorker.register('service-worker.js');
  } catch (error) {
    return;  // the page works as before, from the network
  }
  const takeUp = (worker) => {
    worker.postMessage('take-up');
    // Said once the new build has taken over: a reload before that still opens this one.
    const ready = () => {
      // A warning on the status line stays there.
      if (!$('status').classList.contains('trouble')) {
        tell('A new edition of the page is ready: it opens when the page is loaded again.');
      }
    };
    if (worker.state === 'activated') {
      ready();
    } else {
      worker.addEventListener('statechange', function taken() {
        if (worker.state !== 'activated') return;
        worker.removeEventListener('statechange', taken);
        ready();
      });
    }
  };
  const whenInstalled = (worker) => {
    worker.addEventListener('statechange', () => {
      if (worker.state === 'installed' && navigator.serviceWorker.controller) takeUp(worker);
    });
  };
  if (registration.waiting && navigator.serviceWorker.controller) takeUp(registration.waiting);
  if (registration.installing) whenInstalled(registration.installing);
  registration.addEventListener('updatefound', () => whenInstalled(registration.installing));
  if (navigator.serviceWorker.controller) navigator.serviceWorker.controller.postMessage('opened');
  registration.update().catch(() => {});  // offline: the build in the cache stays
}
